#include "link/linewriter.h"

#include "link/writablepath.h"
#include "texts/texts.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QSocketNotifier>
#include <utility>

#ifndef Q_OS_WIN
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

LineWriter::LineWriter(QObject* parent) : QObject(parent) {
#ifndef Q_OS_WIN
    m_stall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this, &LineWriter::drainLater);
#endif
}

LineWriter::~LineWriter() {
    m_finished = nullptr; // told of nothing more
    close();
}

void LineWriter::fail(const QString& reason) {
    if (m_failed) return;
    m_failed = true;
    m_error = reason;
    release();
    // Last: the handler may tell the user at once.
    if (m_onFailure) m_onFailure(reason);
}

#ifdef Q_OS_WIN
bool LineWriter::open(const QString& path) {
    m_error.clear();
    m_failed = false;
    m_path = QFile::encodeName(path);
    m_created = !QFile::exists(path);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

bool LineWriter::isOpen() const {
    return m_file.isOpen();
}

bool LineWriter::write(const QByteArray& line) {
    if (m_failed || !m_file.isOpen()) return false;
    if (m_file.write(line) == line.size()) return true;
    fail(m_file.errorString());
    return false;
}

void LineWriter::close() {
    release();
}

void LineWriter::finish(std::function<void()> done) {
    m_finished = std::move(done);
    release();
}

void LineWriter::release() {
    m_file.close();
    if (m_finished) std::exchange(m_finished, nullptr)();
}

void LineWriter::discard() {
    close();
    if (m_created) QFile::remove(QFile::decodeName(m_path));
}
#else
namespace {
// Writes what the other end takes now; -1, with errno, when the write fails. A reader that has
// gone away must not end the program: SIGPIPE is held back for the write and taken away
// unseen if the write raised it.
ssize_t writeSome(int fd, const char* data, qsizetype size) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool pipeAlreadyPending = sigismember(&pending, SIGPIPE);
    ssize_t n = 0;
    do
        n = ::write(fd, data, size_t(size));
    while (n < 0 && errno == EINTR);
    const int error = errno;
    if (n < 0 && error == EPIPE && !pipeAlreadyPending) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return n;
}

bool wouldWait(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// How often a path is looked at again when a link took the place of its last part.
constexpr int kOpenAttempts = 3;
} // namespace

bool LineWriter::open(const QString& path) {
    close();
    m_error.clear();
    m_failed = false;
    m_finishing = false;
    // Without O_NONBLOCK a named pipe that nobody reads would hold the program in open() for
    // ever; and it stays, so that a reader that stops reading holds up no write. The links on
    // the way are followed as writablePath() allows, and a link put in place of the last part
    // meanwhile is not followed: the path is looked at again then.
    for (int attempt = 0; attempt < kOpenAttempts && m_fd < 0; ++attempt) {
        const WritablePath where = writablePath(path);
        if (!where.ok()) {
            m_error = where.refusal;
            return false;
        }
        m_path = where.target;
        const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                          (where.systemLink ? 0 : O_NOFOLLOW);
        m_created = true;
        m_fd = ::open(m_path.constData(), flags | O_CREAT | O_EXCL, 0666);
        if (m_fd < 0 && errno == EEXIST) {
            m_created = false;
            m_fd = ::open(m_path.constData(), flags);
        }
        if (m_fd < 0 && errno != ELOOP) break;
    }
    if (m_fd < 0) {
        m_created = false;
        m_error = texts::systemReason(errno);
        return false;
    }
    struct stat st {};
    m_seekable = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    return true;
}

bool LineWriter::isOpen() const {
    return m_fd >= 0;
}

bool LineWriter::write(const QByteArray& line) {
    if (m_failed || m_fd < 0 || m_finishing) return false;
    if (m_seekable) return writeToFile(line);
    drain(); // what waits goes first
    if (m_failed) return false;
    if (m_lines.empty()) {
        const ssize_t n = writeSome(m_fd, line.constData(), line.size());
        if (n < 0 && !wouldWait(errno)) {
            fail(texts::systemReason(errno));
            return false;
        }
        if (n == line.size()) {
            if (m_ready) watch(); // nothing waits any more
            return true;
        }
        // The reader falls behind from now on.
        m_lastTaken = Clock::now();
        m_firstWritten = std::max<qsizetype>(n, 0);
        m_backlogBytes = line.size() - m_firstWritten;
    } else {
        m_backlogBytes += line.size();
    }
    m_lines.push_back(line);
    if (m_backlogBytes > kBacklogLimit) {
        giveUp(texts::readerTooSlow());
        return false;
    }
    if (stalled()) {
        giveUp(texts::readerStalled());
        return false;
    }
    watch();
    return true;
}

bool LineWriter::writeToFile(const QByteArray& line) {
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = writeSome(m_fd, line.constData() + done, line.size() - done);
        if (n <= 0) {
            const int error = n == 0 ? EIO : errno;
            // Half a line is no line: take back what got through.
            if (end >= 0) {
                const int truncated = ::ftruncate(m_fd, end);
                Q_UNUSED(truncated);
            }
            fail(texts::systemReason(error));
            return false;
        }
        done += n;
    }
    return true;
}

void LineWriter::giveUp(const QString& reason) {
    // The reader is still there, and may yet read on: a line it has taken in part is finished
    // then, so that it never reads half a line. The lines after it are dropped.
    if (m_firstWritten > 0 && m_ready) {
        m_lines.resize(1);
        m_backlogBytes = m_lines.front().size() - m_firstWritten;
        m_stall.stop();
        m_failed = true;
        m_error = reason;
        if (m_onFailure) m_onFailure(reason);
        return;
    }
    fail(reason);
}

void LineWriter::drain() {
    while (!m_lines.empty()) {
        const QByteArray& first = m_lines.front();
        const ssize_t n =
            writeSome(m_fd, first.constData() + m_firstWritten, first.size() - m_firstWritten);
        if (n < 0 && !wouldWait(errno)) {
            if (m_failed) {
                release(); // a line cut off before stays so
            } else {
                fail(texts::systemReason(errno));
            }
            return;
        }
        if (n <= 0) break;
        m_lastTaken = Clock::now();
        m_firstWritten += n;
        m_backlogBytes -= n;
        if (m_firstWritten == first.size()) {
            m_lines.pop_front();
            m_firstWritten = 0;
        }
    }
    // Nothing more comes: all is out. After a failure only a line cut off waited: it is whole
    // now.
    if ((m_failed || m_finishing) && m_lines.empty()) release();
}

void LineWriter::drainLater() {
    if (m_fd < 0) return;
    drain();
    if (m_fd < 0) return;
    if (!m_failed && stalled()) {
        giveUp(texts::readerStalled());
        return;
    }
    watch();
}

bool LineWriter::stalled() const {
    return (m_backlogBytes >= kBacklogFull || m_finishing) &&
           Clock::now() - m_lastTaken >= m_stallTime;
}

void LineWriter::watch() {
    const bool waiting = !m_lines.empty();
    // Before the program's event loop exists the next write drains what waits.
    const bool loop = QAbstractEventDispatcher::instance(thread()) != nullptr;
    if (waiting && loop && !m_ready) {
        m_ready = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        connect(m_ready, &QSocketNotifier::activated, this, &LineWriter::drainLater);
    }
    if (m_ready) m_ready->setEnabled(waiting);
    if (waiting && loop && !m_failed && (m_backlogBytes >= kBacklogFull || m_finishing)) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(m_lastTaken + m_stallTime - Clock::now());
        m_stall.start(std::max(left, std::chrono::milliseconds(0)));
    } else {
        m_stall.stop();
    }
}

void LineWriter::finish(std::function<void()> done) {
    m_finished = std::move(done);
    if (m_fd < 0) {
        release();
        return;
    }
    m_finishing = true;
    if (!m_seekable) drain(); // may be all
    if (m_fd < 0) return;
    if (m_lines.empty() || !QAbstractEventDispatcher::instance(thread())) {
        close();
        return;
    }
    watch();
}

void LineWriter::close() {
    // After a failure nothing is waited for: the reader was given up.
    if (m_fd >= 0 && !m_failed && !m_lines.empty()) {
        const Clock::time_point limit = Clock::now() + kCloseLimit;
        Clock::time_point taken = Clock::now();
        while (m_fd >= 0 && !m_lines.empty()) {
            const qsizetype before = m_backlogBytes;
            drain();
            if (m_fd < 0 || m_lines.empty()) break;
            const Clock::time_point now = Clock::now();
            if (m_backlogBytes < before) taken = now;
            const Clock::time_point until = std::min(taken + kClosePatience, limit);
            if (now >= until) {
                if (!m_failed) fail(now >= limit ? texts::readerTooSlow() : texts::readerStalled());
                break;
            }
            pollfd ready{m_fd, POLLOUT, 0};
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
            ::poll(&ready, 1, int(wait.count())); // an error or a gone reader: the write tells
        }
    }
    release();
}

void LineWriter::discard() {
    close();
    if (m_created && m_seekable) ::unlink(m_path.constData());
}

void LineWriter::release() {
    delete m_ready;
    m_ready = nullptr;
    m_stall.stop();
    m_lines.clear();
    m_firstWritten = 0;
    m_backlogBytes = 0;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_finishing = false;
    if (m_finished) std::exchange(m_finished, nullptr)();
}
#endif
