#pragma once

#include "link/commnotifier.h"
#include "link/comport.h"
#include "link/lockfiles.h"
#include "link/openrecord.h"
#include "link/portlog.h"
#include "link/portmap.h"
#include "link/systemfacts.h"

#include <QByteArray>
#include <QSerialPort>
#include <QTimer>
#include <memory>
#include <optional>

class TrafficLog;

// The comm port over QSerialPort at 9600 8N1. With a traffic log, every byte it sends and
// receives goes there too: a write as it is handed to the device, a batch of received bytes as
// soon as the port notices it, always before the program reads its first character.
class QtComPort final : public ComPort {
    Q_OBJECT
  public:
    // Received characters the port holds until they are read, as a comm control's receive
    // buffer. A box that sends faster than the program reads is held back in the system's
    // terminal buffer; what overflows there is lost, as on any real line.
    static constexpr qint64 kReceiveBufferSize = 1024;

    // Asks facts, when given, instead of the system why a device fails; facts must outlive the
    // port.
    explicit QtComPort(PortMap map, const SystemFacts* facts = nullptr, QObject* parent = nullptr);
    ~QtComPort() override;

    int setCommPort(int16_t port) override;
    int16_t commPort() const override { return m_commPort; }
    int open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    int output(const QString& text) override;
    int input(QString& ch) override;
    int inBufferCount(int16_t& count) override;

    // The device behind a port number.
    QString deviceName(int16_t port) const { return m_map.path(port); }
    // The port's device is at another path now (PortMap::move).
    void movePort(int16_t port, const QString& path) { m_map.move(port, path); }
    // The serial number of the USB adapter that path led to when the port last opened it, so
    // that the adapter is known again wherever it comes back; empty for none, or for a path it
    // did not open last.
    QString openedSerialNumber(const QString& path) const {
        return path == m_opened.path ? m_opened.serialNumber : QString();
    }
    QString lastFailureReason() const override { return m_failureReason; }
    void setTrafficLog(TrafficLog* log) override;
    QString lastFailureDetail() const override;
    // Keeps what each open finds in record, which must outlive the port.
    void recordOpensIn(OpenRecord& record) { m_record = &record; }

  private:
    void notify();
    void onError(QSerialPort::SerialPortError error);
    // Logs the bytes that arrived since the last look.
    void logReceived();
    // Records why opening path failed, as Qt names it, and returns the error number for it;
    // lock: the lock file that stood in the way, as it was found then.
    int openFailed(const QString& path, QSerialPort::SerialPortError error,
                   std::optional<LockFiles::Lock> lock = std::nullopt);
    // Opens the device (path's canonical name) under this process's own lock, and records what
    // opening it found. Returns the error, or NoError; inTheWay: what kept Qt from its lock.
    QSerialPort::SerialPortError openLocked(const QString& path, const QString& device,
                                            std::optional<LockFiles::Lock>& inTheWay);
    // Lets go of the lock and of the device's descriptor that openLocked() took.
    void unlock();

    // The settings every open() takes over.
    static void configure(QSerialPort& port);

    PortMap m_map;
    SystemFacts m_systemFacts;
    const SystemFacts* m_facts = &m_systemFacts;
    QSerialPort m_port;
    int16_t m_commPort = 1;
    QString m_failureReason;
    // The last failure of setCommPort() or open(), for lastFailureDetail(), which looks up the
    // rest only when asked: probing a list of ports pays for no detail that nobody reads.
    struct Failure {
        int16_t port = 0;
        QString path; // empty: no device has the number
        QSerialPort::SerialPortError error = QSerialPort::NoError;
        std::optional<LockFiles::Lock> lock;
    };
    std::optional<Failure> m_failure;
    // While the device is open: this process's lock file on it, and a descriptor that only
    // names the device (no open of the device itself), by which Qt Serial Port opens it.
    QString m_ownLock;
    int m_pinned = -1;
    OpenRecord m_ownRecord;
    OpenRecord* m_record = &m_ownRecord;
    // What the last open() opened: its path, and its USB adapter's serial number.
    struct Opened {
        QString path;
        QString serialNumber;
    };
    Opened m_opened;
    // Open as the program sees it, from a successful open() to close(). When the device fails
    // underneath, the serial port is closed at once (Qt would report the error without end),
    // but the port stays open for the program until it closes it: what was received before the
    // failure can still be read, then every operation fails and the program's recovery runs.
    bool m_open = false;
    CommNotifier m_notifier;
    // QSerialPort does not announce bytes that arrive while a readyRead handler is still
    // running, so while one runs this timer looks for them itself.
    QTimer m_poll;
    PortLog m_log;
    // How many of the bytes QSerialPort holds are in the log: those at its front.
    qint64 m_logged = 0;
};
