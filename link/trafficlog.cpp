#include "trafficlog.h"

#include "link/codepage.h"
#include "texts/texts.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString tag(const char* name) {
    return QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>');
}
} // namespace

TrafficLog::TrafficLog(const QString& path, Now now) : m_path(path), m_now(std::move(now)) {}

TrafficLog::~TrafficLog() {
    write(m_now(), texts::logEnded());
    closeFile();
}

#ifdef Q_OS_WIN
bool TrafficLog::open(Start start) {
    m_error.clear();
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    write(m_now(), start == Start::Recording ? texts::logRecordingStarted() : texts::logStarted());
    if (m_failed) m_error = m_writeError;
    return !m_failed;
}

bool TrafficLog::writeWhole(const QByteArray& line) {
    return m_file.write(line) == line.size();
}

void TrafficLog::closeFile() {
    m_file.close();
}
#else
bool TrafficLog::open(Start start) {
    m_error.clear();
    const QByteArray name = QFile::encodeName(m_path);
    // Without O_NONBLOCK a named pipe that nobody reads would hold the program in open() for
    // ever. Writes block again afterwards, so that no line is cut off.
    const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    bool created = true;
    m_fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0666);
    if (m_fd < 0 && errno == EEXIST) {
        created = false;
        m_fd = ::open(name.constData(), flags);
    }
    if (m_fd < 0) {
        m_error = texts::systemReason(errno);
        return false;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    struct stat st {};
    m_seekable = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    write(m_now(), start == Start::Recording ? texts::logRecordingStarted() : texts::logStarted());
    if (!m_failed) return true;
    // Not even the first line: leave no empty file behind.
    m_error = m_writeError;
    if (created && m_seekable) ::unlink(name.constData());
    return false;
}

bool TrafficLog::writeWhole(const QByteArray& line) {
    const off_t end = m_seekable ? ::lseek(m_fd, 0, SEEK_END) : 0;
    // A reader that has gone away must not end the program: SIGPIPE is held back for the write
    // and taken away unseen if the write raised it.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool pipeAlreadyPending = sigismember(&pending, SIGPIPE);
    bool ok = true;
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = ::write(m_fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            ok = false;
            break;
        }
        done += n;
    }
    const int error = errno;
    if (!ok && error == EPIPE && !pipeAlreadyPending) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // Half a line is no line: in a file, take back what got through.
    if (!ok && m_seekable && end >= 0) {
        const int truncated = ::ftruncate(m_fd, end);
        Q_UNUSED(truncated);
    }
    errno = error;
    return ok;
}

void TrafficLog::closeFile() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}
#endif

void TrafficLog::stopRecording() {
    write(m_now(), texts::logRecordingStopped());
    closeFile();
}

void TrafficLog::portOpened(int port, const QString& device, Opened when) {
    m_port = Port{m_now(), port, device, when};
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
    write(m_port->at, m_port->when == Opened::Before
                          ? texts::logPortOpenBefore(m_port->port, m_port->device)
                          : texts::logPortOpened(m_port->port, m_port->device));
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
#ifdef Q_OS_WIN
    if (m_failed || !m_file.isOpen()) return;
#else
    if (m_failed || m_fd < 0) return;
#endif
    const QByteArray line =
        (at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + text + QLatin1Char('\n'))
            .toUtf8();
    // Straight to the system, so that the line is in its hands at once.
    if (writeWhole(line)) return;
    m_failed = true;
#ifdef Q_OS_WIN
    m_writeError = m_file.errorString();
#else
    m_writeError = texts::systemReason(errno);
#endif
    closeFile();
    if (m_onFailure) m_onFailure(m_writeError);
}
