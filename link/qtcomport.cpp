#include "qtcomport.h"

#include "link/codepage.h"
#include "link/devicediagnosis.h"
#include "link/trafficlog.h"
#include "texts/texts.h"

#include <QFile>
#include <limits>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
// The error number of a failure to open a device. Qt reports a foreign lock file, a busy device
// and a denied access alike: whether the user may read and write the device tells them apart.
int failureNumber(QSerialPort::SerialPortError error, bool mayReadWrite) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return ComPort::PortNotFound;
    case QSerialPort::PermissionError:
        return mayReadWrite ? ComPort::PortInUse : ComPort::CannotOpen;
    default:
        return ComPort::CannotOpen;
    }
}
} // namespace

QtComPort::QtComPort(PortMap map, const SystemFacts* facts, QObject* parent)
    : ComPort(parent), m_map(std::move(map)), m_facts(facts ? facts : &m_systemFacts),
      m_notifier(
          this,
          [this] {
              logReceived();
              const bool outermost = m_notifier.depth() == 1;
              if (outermost) m_poll.start();
              emit onComm();
              if (outermost) m_poll.stop();
          },
          [this] { return m_open && m_port.isOpen() && m_port.bytesAvailable() > 0; }) {
    configure(m_port);
    connect(&m_port, &QSerialPort::readyRead, this, &QtComPort::notify);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtComPort::onError);
    m_poll.setInterval(2);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (m_notifier.pending()) notify();
    });
}

QtComPort::~QtComPort() {
    close();
}

void QtComPort::configure(QSerialPort& port) {
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    port.setReadBufferSize(kReceiveBufferSize);
}

int QtComPort::setCommPort(int16_t port) {
    m_failure.reset();
    if (m_open) return PortInUse;
    if (port < 1) {
        m_failure = Failure{port, {}, QSerialPort::DeviceNotFoundError, {}};
        return PortNotFound;
    }
    m_commPort = port;
    return NoError;
}

int QtComPort::open() {
    m_failureReason.clear();
    m_failure.reset();
    if (m_open) return PortInUse;
    const QString path = m_map.path(m_commPort);
    if (path.isEmpty()) {
        m_failure = Failure{m_commPort, {}, QSerialPort::DeviceNotFoundError, {}};
        m_failureReason = texts::noDevice();
        return PortNotFound;
    }
#ifndef Q_OS_WIN // COM ports are no files; Qt itself tells a missing one there
    const SystemFacts::File file = m_facts->file(path);
    if (file.kind == SystemFacts::Kind::Missing)
        return openFailed(path, QSerialPort::DeviceNotFoundError);
    // Without rights Qt fails as it does on a port in use; no need to try.
    if (!m_facts->mayReadWrite(path)) return openFailed(path, QSerialPort::PermissionError);
    // Another program's lock file, under any name and in any form.
    if (auto held = m_facts->lock(path))
        return openFailed(path, QSerialPort::PermissionError, std::move(held));
    m_facts->removeStaleLocks(path);
    // By its real name, as other programs lock it: a link's name would make the lock file one
    // that they never look at.
    std::optional<LockFiles::Lock> inTheWay;
    const QSerialPort::SerialPortError error =
        openLocked(path, file.canonical.isEmpty() ? path : file.canonical, inTheWay);
    if (error != QSerialPort::NoError) return openFailed(path, error, inTheWay);
    // Now, while the adapter is there: once it is gone, nothing tells its number any more.
    m_opened = {path, m_facts->usbSerialNumber(file.canonical)};
#else
    m_port.setPortName(path);
    const bool opened = m_port.open(QIODevice::ReadWrite);
    m_record->record(path, opened ? QSerialPort::NoError : m_port.error());
    if (!opened) return openFailed(path, m_port.error());
#endif
    m_open = true;
    m_notifier.reset();
    m_logged = 0;
    m_log.opened(m_commPort, path);
    return NoError;
}

#ifndef Q_OS_WIN
QSerialPort::SerialPortError QtComPort::openLocked(const QString& path, const QString& device,
                                                   std::optional<LockFiles::Lock>& inTheWay) {
    // Qt's own lock step takes a lock file that it did not write for stale by its own rules (any
    // older than half a minute, one that names another program) and deletes it, so a lock that
    // another program takes between the check and the open would be lost. So this program takes
    // the lock itself, at once and whole, and Qt opens the device by a name that no other
    // program uses: this process's descriptor that names the device (/proc/PID/fd/N), whose
    // lock file (LCK.._proc_PID_fd_N) only Qt in this process writes. The descriptor opens
    // nothing (O_PATH): the device is opened once, by Qt, and it is the very device locked.
    const LockFiles::OwnLock own = m_facts->takeLock(device);
    // Qt reports a lock it cannot take as a missing permission; so does the program.
    if (own.error != 0) return QSerialPort::PermissionError;
    m_ownLock = own.file;
    m_pinned = ::open(QFile::encodeName(device).constData(), O_PATH | O_CLOEXEC);
    if (m_pinned < 0) {
        const QSerialPort::SerialPortError error =
            errno == ENOENT ? QSerialPort::DeviceNotFoundError : QSerialPort::PermissionError;
        unlock();
        m_record->record(path, error);
        return error;
    }
    const QString name = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_pinned);
    inTheWay = m_facts->clearPrivateLock(name);
    if (inTheWay) {
        unlock();
        return QSerialPort::PermissionError;
    }
    m_port.setPortName(name);
    const bool opened = m_port.open(QIODevice::ReadWrite);
    const QSerialPort::SerialPortError error = opened ? QSerialPort::NoError : m_port.error();
    m_record->record(path, error);
    if (!opened) unlock();
    return error;
}
#endif

void QtComPort::unlock() {
#ifndef Q_OS_WIN
    if (m_pinned >= 0) ::close(m_pinned);
    m_pinned = -1;
    m_facts->releaseLock(m_ownLock);
    m_ownLock.clear();
#endif
}

int QtComPort::openFailed(const QString& path, QSerialPort::SerialPortError error,
                          std::optional<LockFiles::Lock> lock) {
    m_failure = Failure{m_commPort, path, error, std::move(lock)};
#ifndef Q_OS_WIN
    const bool mayReadWrite = error != QSerialPort::PermissionError || m_facts->mayReadWrite(path);
#else
    const bool mayReadWrite = true;
#endif
    const int number = failureNumber(error, mayReadWrite);
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        m_failureReason = texts::deviceMissing();
        break;
    case QSerialPort::PermissionError:
        m_failureReason = !mayReadWrite                               ? texts::noAccess()
                          : m_failure->lock && m_failure->lock->stale ? texts::staleLockState()
                                                                      : texts::heldByOther();
        break;
    default:
        m_failureReason = texts::notSerial();
        break;
    }
    return number;
}

QString QtComPort::lastFailureDetail() const {
    if (!m_failure) return {};
    if (m_failure->path.isEmpty()) return DeviceDiagnosis::noDevice(m_failure->port).explanation();
    return DeviceDiagnosis::ofFailedOpen(m_failure->path, m_failure->error, *m_facts,
                                         m_record->seen(m_failure->path), m_failure->lock)
        .explanation();
}

void QtComPort::setTrafficLog(TrafficLog* log) {
    if (log == m_log.log()) return;
    if (m_open) logReceived(); // what came in so far, to the log it came in under
    m_log.switchTo(log);
    // What the port holds already came in before: the new log starts with what comes next.
    m_logged = m_open && m_port.isOpen() ? m_port.bytesAvailable() : 0;
}

void QtComPort::close() {
    if (m_open) logReceived(); // received, even if the program never reads it
    m_log.closed();
    // First, so that errors the closing itself may report are not taken for a failed line.
    m_open = false;
    m_notifier.reset();
    m_logged = 0;
    m_poll.stop();
    if (m_port.isOpen()) m_port.close();
    unlock();
}

int QtComPort::output(const QString& text) {
    if (!m_open) return PortClosed;
    if (m_notifier.failed()) return DeviceFailed;
    const QByteArray bytes = toCp1252(text);
    logReceived(); // what came in before goes first
    if (m_port.write(bytes) != bytes.size()) return DeviceFailed;
    m_log.sent(bytes);
    m_port.flush();
    return m_notifier.failed() ? DeviceFailed : NoError;
}

int QtComPort::input(QString& ch) {
    ch.clear();
    if (!m_open) return PortClosed;
    if (m_notifier.failed()) return m_notifier.readHeld(ch);
    logReceived();
    if (m_port.bytesAvailable() > 0) {
        ch = fromCp1252(m_port.read(1));
        if (m_logged > 0) --m_logged;
        m_notifier.read(); // Qt reads the device again once its full buffer is read empty
    }
    return NoError;
}

int QtComPort::inBufferCount(int16_t& count) {
    count = 0;
    if (!m_open) return PortClosed;
    if (m_notifier.failed()) return m_notifier.heldCount(count);
    logReceived();
    count = static_cast<int16_t>(
        std::min<qint64>(m_port.bytesAvailable(), std::numeric_limits<int16_t>::max()));
    return NoError;
}

void QtComPort::notify() {
    m_notifier.notify();
}

void QtComPort::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) return;
    // Failures of opening are classified by open(); this is about a port that is open.
    if (!m_open || m_notifier.failed() || !m_port.isOpen()) return;
    // A vanished device makes Qt report the same error without end: stop it at the first one,
    // keep what was received before, and tell the program, whose recovery finds out whether
    // the device is still there.
    logReceived();
    m_log.lineFailed();
    m_logged = 0;
    // First, so that errors the closing may report find the line failed already.
    m_notifier.fail(m_port.readAll());
    m_port.close();
    // The device is gone: its name is free for the next device that takes it.
    unlock();
    m_poll.stop();
}

void QtComPort::logReceived() {
    if (!m_log.logging() || !m_port.isOpen()) return;
    // Qt adds what it reads from the device behind what the program has not read yet.
    const qint64 available = m_port.bytesAvailable();
    if (available <= m_logged) return;
    m_log.received(m_port.peek(available).mid(m_logged));
    m_logged = available;
}
