#include "qtcomport.h"

#include "codepage.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <limits>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

QtComPort::QtComPort(PortMap map, QObject* parent) : ComPort(parent), m_map(std::move(map)) {
    // Taken over by every open().
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    connect(&m_port, &QSerialPort::readyRead, this, &QtComPort::notify);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtComPort::onError);
    m_poll.setInterval(2);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (m_port.isOpen() && m_port.bytesAvailable() > 0) notify();
    });
}

QtComPort::~QtComPort() {
    if (m_port.isOpen()) m_port.close();
}

int QtComPort::setCommPort(int16_t port) {
    if (m_port.isOpen()) return PortInUse;
    if (port < 1) return PortNotFound;
    m_commPort = port;
    return NoError;
}

int QtComPort::open() {
    m_failureReason.clear();
    if (m_port.isOpen()) return PortInUse;
    const QString path = m_map.path(m_commPort);
    if (path.isEmpty()) {
        m_failureReason = tr("kein Gerät");
        return PortNotFound;
    }
#ifndef Q_OS_WIN // COM ports are no files; Qt itself tells a missing one there
    if (!QFileInfo::exists(path)) {
        m_failureReason = tr("Gerät fehlt");
        return PortNotFound;
    }
#endif
    m_port.setPortName(path);
    if (m_port.open(QIODevice::ReadWrite)) return NoError;
    return classifyOpenFailure(path, m_port.error());
}

int QtComPort::classifyOpenFailure(const QString& path, QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        m_failureReason = tr("Gerät fehlt");
        return PortNotFound;
    case QSerialPort::PermissionError:
#ifndef Q_OS_WIN
        // Qt reports a foreign lock file, a busy device and a denied access alike.
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0) {
            m_failureReason = tr("kein Zugriff (Benutzer nicht in der Gruppe dialout?)");
            return CannotOpen;
        }
#endif
        m_failureReason = tr("von einem anderen Programm belegt");
        return PortInUse;
    default:
        m_failureReason = tr("keine serielle Schnittstelle");
        return CannotOpen;
    }
}

void QtComPort::close() {
    m_poll.stop();
    if (m_port.isOpen()) m_port.close();
}

int QtComPort::output(const QString& text) {
    if (!m_port.isOpen()) return PortClosed;
    const QByteArray bytes = toCp1252(text);
    if (m_port.write(bytes) != bytes.size()) return m_port.isOpen() ? DeviceFailed : PortClosed;
    m_port.flush();
    return m_port.isOpen() ? NoError : DeviceFailed;
}

int QtComPort::input(QString& ch) {
    ch.clear();
    if (!m_port.isOpen()) return PortClosed;
    if (m_port.bytesAvailable() > 0) ch = fromCp1252(m_port.read(1));
    return NoError;
}

int QtComPort::inBufferCount(int16_t& count) {
    count = 0;
    if (!m_port.isOpen()) return PortClosed;
    count = static_cast<int16_t>(
        std::min<qint64>(m_port.bytesAvailable(), std::numeric_limits<int16_t>::max()));
    return NoError;
}

QString QtComPort::deviceDescription(int16_t port) const {
    const QString path = m_map.path(port);
    if (path.isEmpty()) return {};
    const QSerialPortInfo info(path);
    QStringList parts;
    if (!info.description().isEmpty()) parts << info.description();
    if (!info.manufacturer().isEmpty()) parts << info.manufacturer();
    return parts.join(QStringLiteral(", "));
}

void QtComPort::notify() {
    ++m_notifyDepth;
    if (m_notifyDepth == 1) m_poll.start();
    emit onComm();
    --m_notifyDepth;
    if (m_notifyDepth > 0) return;
    m_poll.stop();
    // Bytes that came in while the handler ran announce themselves no more: pass them on.
    if (m_port.isOpen() && m_port.bytesAvailable() > 0) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_notifyDepth == 0 && m_port.isOpen() && m_port.bytesAvailable() > 0) notify();
            },
            Qt::QueuedConnection);
    }
}

void QtComPort::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) return;
    // A vanished device makes Qt report the same error without end: stop it at the first one.
    // The next operation then fails and the recovery finds out whether the device is back.
    if (m_port.isOpen()) close();
}
