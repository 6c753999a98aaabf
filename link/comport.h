#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class TrafficLog;

// One serial port, chosen by number, with the operations of a classic comm control: the byte
// stream, and why its last open failed. Every operation returns 0 or an error number. onComm()
// is emitted on the GUI thread whenever received characters are waiting, also while a handler
// of onComm() is still running. What is known of the ports without opening them is the
// PortDirectory's.
class ComPort : public QObject {
    Q_OBJECT
  public:
    enum Error : int {
        NoError = 0,
        PortNotFound = 8002, // no device behind the port number
        PortInUse = 8005,    // another program holds the device
        CannotOpen = 8012,   // exists, but cannot be opened as a serial port
        PortClosed = 8018,   // operation needs an open port
        DeviceFailed = 8020, // reading or writing the device failed
    };

    using QObject::QObject;

    virtual int setCommPort(int16_t port) = 0;
    virtual int16_t commPort() const = 0;
    virtual int open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Hands the text to the port and returns at once.
    virtual int output(const QString& text) = 0;
    // At most one character; empty when nothing is waiting.
    virtual int input(QString& ch) = 0;
    virtual int inBufferCount(int16_t& count) = 0;

    // Why the last open() failed, in a few words; empty when it did not fail.
    virtual QString lastFailureReason() const { return {}; }
    // For beneath a message: the device and the cause of the last failed open() in plain
    // German, looked up when asked; empty when it did not fail or nothing is known.
    virtual QString lastFailureDetail() const { return {}; }
    // From now on every byte sent and received goes to log too, or to no log for nullptr; a
    // port that is open tells the log so. The log must outlive its use.
    virtual void setTrafficLog(TrafficLog* log) { Q_UNUSED(log); }

  signals:
    void onComm();
};
