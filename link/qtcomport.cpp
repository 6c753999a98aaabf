#include "qtcomport.h"

#include "link/codepage.h"
#include "link/devicediagnosis.h"
#include "link/trafficlog.h"
#include "texts/texts.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <limits>

QtComPort::QtComPort(PortMap map, TrafficLog* log, QObject* parent)
    : ComPort(parent), m_map(std::move(map)), m_log(log) {
    configure(m_port);
    connect(&m_port, &QSerialPort::readyRead, this, &QtComPort::notify);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtComPort::onError);
    m_poll.setInterval(2);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (bytesWaiting()) notify();
    });
}

QtComPort::QtComPort(PortMap map, const SystemFacts& facts, QObject* parent)
    : QtComPort(std::move(map), nullptr, parent) {
    m_facts = &facts;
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
        m_failure = Failure{port, {}, QSerialPort::DeviceNotFoundError};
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
        m_failure = Failure{m_commPort, {}, QSerialPort::DeviceNotFoundError};
        m_failureReason = texts::noDevice();
        return PortNotFound;
    }
#ifndef Q_OS_WIN // COM ports are no files; Qt itself tells a missing one there
    if (!QFileInfo::exists(path)) return openFailed(path, QSerialPort::DeviceNotFoundError);
    // Without rights Qt fails as it does on a port in use; no need to try.
    if (!m_facts->mayReadWrite(path)) return openFailed(path, QSerialPort::PermissionError);
    // Another program's lock, under any name and in any form, before Qt sees it: Qt takes a lock
    // file it did not write for stale and deletes it, and knows the device by one name only.
    if (m_facts->lock(path)) return openFailed(path, QSerialPort::PermissionError);
    m_facts->removeStaleLocks(path);
    // By its real name, as other programs lock it: a link's name would make Qt's lock file one
    // that they never look at.
    const QString device = QFileInfo(path).canonicalFilePath();
    m_port.setPortName(device.isEmpty() ? path : device);
#else
    m_port.setPortName(path);
#endif
    const bool opened = m_port.open(QIODevice::ReadWrite);
    m_opened.record(path, opened ? QSerialPort::NoError : m_port.error());
    if (!opened) return openFailed(path, m_port.error());
    m_open = true;
    m_lineFailed = false;
    m_receivedBeforeFailure.clear();
    m_logged = 0;
    if (m_log) m_log->portOpened(m_commPort, path);
    return NoError;
}

int QtComPort::openFailed(const QString& path, QSerialPort::SerialPortError error) {
    m_failure = Failure{m_commPort, path, error};
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        m_failureReason = texts::deviceMissing();
        return PortNotFound;
    case QSerialPort::PermissionError:
#ifndef Q_OS_WIN
        // Qt reports a foreign lock file, a busy device and a denied access alike.
        if (!m_facts->mayReadWrite(path)) {
            m_failureReason = texts::noAccess();
            return CannotOpen;
        }
#endif
        m_failureReason = texts::heldByOther();
        return PortInUse;
    default:
        m_failureReason = texts::notSerial();
        return CannotOpen;
    }
}

QString QtComPort::lastFailureDetail() const {
    if (!m_failure) return {};
    if (m_failure->path.isEmpty()) return DeviceDiagnosis::noDevice(m_failure->port).explanation();
    return DeviceDiagnosis::ofFailedOpen(m_failure->path, m_failure->error, *m_facts).explanation();
}

void QtComPort::close() {
    if (m_open && m_log) {
        logReceived(); // received, even if the program never reads it
        m_log->portClosed();
    }
    // First, so that errors the closing itself may report are not taken for a failed line.
    m_open = false;
    m_lineFailed = false;
    m_receivedBeforeFailure.clear();
    m_logged = 0;
    m_poll.stop();
    if (m_port.isOpen()) m_port.close();
}

int QtComPort::output(const QString& text) {
    if (!m_open) return PortClosed;
    if (m_lineFailed) return DeviceFailed;
    const QByteArray bytes = toCp1252(text);
    logReceived(); // what came in before goes first
    if (m_port.write(bytes) != bytes.size()) return DeviceFailed;
    if (m_log) m_log->sent(bytes);
    m_port.flush();
    return m_lineFailed ? DeviceFailed : NoError;
}

int QtComPort::input(QString& ch) {
    ch.clear();
    if (!m_open) return PortClosed;
    if (!m_receivedBeforeFailure.isEmpty()) {
        ch = fromCp1252(m_receivedBeforeFailure.left(1));
        m_receivedBeforeFailure.remove(0, 1);
        ++m_charactersRead;
        return NoError;
    }
    if (m_lineFailed) return DeviceFailed;
    logReceived();
    if (m_port.bytesAvailable() > 0) {
        ch = fromCp1252(m_port.read(1));
        if (m_logged > 0) --m_logged;
        ++m_charactersRead; // Qt reads the device again once its full buffer is read empty
    }
    return NoError;
}

int QtComPort::inBufferCount(int16_t& count) {
    count = 0;
    if (!m_open) return PortClosed;
    if (!m_receivedBeforeFailure.isEmpty()) {
        count = static_cast<int16_t>(m_receivedBeforeFailure.size());
        return NoError;
    }
    if (m_lineFailed) return DeviceFailed;
    logReceived();
    count = static_cast<int16_t>(
        std::min<qint64>(m_port.bytesAvailable(), std::numeric_limits<int16_t>::max()));
    return NoError;
}

QStringList QtComPort::deviceDescriptions(const QList<int16_t>& ports) const {
    // The system's port list is slow to read (tens of milliseconds, whatever is asked of it):
    // read it once for all.
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    QStringList out;
    for (const int16_t port : ports) {
        const QString path = m_map.path(port);
        const QString canonical = QFileInfo(path).canonicalFilePath();
        QStringList parts;
        for (const QSerialPortInfo& info : infos) {
            if (path.isEmpty() || QFileInfo(info.systemLocation()).canonicalFilePath() != canonical)
                continue;
            if (!info.description().isEmpty()) parts << info.description();
            if (!info.manufacturer().isEmpty()) parts << info.manufacturer();
            break;
        }
        out << parts.join(QStringLiteral(", "));
    }
    return out;
}

bool QtComPort::bytesWaiting() const {
    return m_open &&
           (!m_receivedBeforeFailure.isEmpty() || (m_port.isOpen() && m_port.bytesAvailable() > 0));
}

void QtComPort::notify() {
    logReceived();
    if (m_lineFailed) m_failureTold = true;
    const quint64 readBefore = m_charactersRead;
    ++m_notifyDepth;
    if (m_notifyDepth == 1) m_poll.start();
    emit onComm();
    --m_notifyDepth;
    if (m_notifyDepth > 0) return;
    m_poll.stop();
    // Bytes that came in while the handler ran announce themselves no more: pass them on, as
    // long as the handler reads (one that reads nothing would only be called again and again).
    if (m_charactersRead != readBefore && bytesWaiting()) notifyLater();
}

void QtComPort::notifyLater() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A failure is told at once, also to a handler that is still running, and once;
            // bytes wait for a running handler, which reads them itself.
            const bool failure = m_open && m_lineFailed && !m_failureTold;
            if (failure || (m_notifyDepth == 0 && bytesWaiting())) notify();
        },
        Qt::QueuedConnection);
}

void QtComPort::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) return;
    // Failures of opening are classified by open(); this is about a port that is open.
    if (!m_open || m_lineFailed || !m_port.isOpen()) return;
    // A vanished device makes Qt report the same error without end: stop it at the first one,
    // keep what was received before, and tell the program, whose recovery finds out whether
    // the device is still there.
    m_lineFailed = true;
    m_failureTold = false;
    logReceived();
    m_receivedBeforeFailure = m_port.readAll();
    m_logged = 0;
    if (m_log) m_log->lineFailed();
    m_port.close();
    m_poll.stop();
    notifyLater();
}

void QtComPort::logReceived() {
    if (!m_log || !m_port.isOpen()) return;
    // Qt adds what it reads from the device behind what the program has not read yet.
    const qint64 available = m_port.bytesAvailable();
    if (available <= m_logged) return;
    m_log->received(m_port.peek(available).mid(m_logged));
    m_logged = available;
}
