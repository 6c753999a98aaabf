#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

class TrafficLog;

// One serial port, chosen by number, with the operations of a classic comm control. Every
// operation returns 0 or an error number. onComm() is emitted on the GUI thread whenever
// received characters are waiting, also while a handler of onComm() is still running.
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

    // For tooltips: the device behind a port number, and why the last open() failed.
    virtual QString deviceName(int16_t port) const = 0;
    // The descriptions of several ports at once, in their order: one look at the system where
    // asking port by port would look again for each.
    virtual QStringList deviceDescriptions(const QList<int16_t>& ports) const {
        return QStringList(ports.size());
    }
    virtual QString lastFailureReason() const { return {}; }
    // From now on every byte sent and received goes to log too, or to no log for nullptr; a
    // port that is open tells the log so. The log must outlive its use.
    virtual void setTrafficLog(TrafficLog* log) { Q_UNUSED(log); }
    // For beneath a message: the device and the cause of the last failed open() in plain
    // German, looked up when asked; empty when it did not fail or nothing is known.
    virtual QString lastFailureDetail() const { return {}; }

    // Whether the port list probes this port in the background rather than in turn: opening
    // it may take seconds (a host behind the network that does not answer), where a serial
    // device opens or fails at once.
    virtual bool probedInBackground(int16_t port) const {
        Q_UNUSED(port);
        return false;
    }
    // Probes these ports in the background, all at once, each once: probed() tells each
    // outcome as it comes. A port already being probed is not probed twice; an open() of a
    // port while it is being probed waits for its probe.
    virtual void probeInBackground(const QList<int16_t>& ports) { Q_UNUSED(ports); }
    // Whether a probe of the port runs in the background: probed() is yet to tell its outcome.
    virtual bool probing(int16_t port) const {
        Q_UNUSED(port);
        return false;
    }

  signals:
    void onComm();
    // A probe in the background has come to its end: error is 0 or the number its open()
    // would have returned, reason why it failed in a few words.
    void probed(int16_t port, int error, const QString& reason);
};
