#include "trafficlog.h"

#include "link/codepage.h"
#include "texts/texts.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
QString tag(const char* name) {
    return QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>');
}
} // namespace

TrafficLog::TrafficLog(const QString& path, Now now) : m_path(path), m_now(std::move(now)) {}

TrafficLog::~TrafficLog() {
    if (m_file.isOpen()) write(m_now(), texts::logEnded());
}

bool TrafficLog::open() {
    m_error.clear();
#ifdef Q_OS_WIN
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
#else
    // Without O_NONBLOCK a named pipe that nobody reads would hold the program in open() for
    // ever. Writes block again afterwards, so that no line is cut off.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                     QFile::AutoCloseHandle)) {
        m_error = m_file.errorString();
        ::close(fd);
        return false;
    }
#endif
    write(m_now(), texts::logStarted());
    if (m_failed) m_error = m_writeError;
    return !m_failed;
}

void TrafficLog::portOpened(int port, const QString& device) {
    m_port = Opened{m_now(), port, device};
}

void TrafficLog::portClosed() {
    if (m_port && m_port->shown) write(m_now(), texts::logPortClosed(m_port->port));
    m_port.reset();
}

void TrafficLog::lineFailed() {
    showPort();
    write(m_now(), texts::logLineFailed(m_port ? m_port->port : 0));
}

void TrafficLog::sent(const QByteArray& bytes) {
    showPort();
    write(m_now(), QStringLiteral("tx ") + visible(bytes));
}

void TrafficLog::received(const QByteArray& bytes) {
    showPort();
    write(m_now(), QStringLiteral("rx ") + visible(bytes));
}

void TrafficLog::showPort() {
    if (!m_port || m_port->shown) return;
    m_port->shown = true;
    // At the time of opening: nothing else was written since, so the lines stay in order.
    write(m_port->at, texts::logPortOpened(m_port->port, m_port->device));
}

QString TrafficLog::visible(const QByteArray& bytes) {
    const QString decoded = fromCp1252(bytes); // one character for each byte
    QString out;
    out.reserve(decoded.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c == '\r')
            out += tag("CR");
        else if (c == '\n')
            out += tag("LF");
        // The five codes Windows-1252 leaves undefined come through as C1 controls.
        else if (c == '<' || decoded.at(i).category() == QChar::Other_Control)
            out += QStringLiteral("<%1>").arg(c, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += decoded.at(i);
    }
    return out;
}

void TrafficLog::write(const QDateTime& at, const QString& text) {
    if (m_failed || !m_file.isOpen()) return;
    const QByteArray line =
        (at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + text + QLatin1Char('\n'))
            .toUtf8();
    // One write per line: the file is unbuffered, so the line is in the system's hands at once.
    if (m_file.write(line) == line.size()) return;
    m_failed = true;
    m_writeError = m_file.errorString();
    m_file.close();
    if (m_onFailure) m_onFailure(m_writeError);
}
