#include "ptypair.h"

#include "tools/pty/rawpty.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

Pty::Pty() {
    const RawPty pty = openRawPty();
    if (pty.master < 0) qFatal("%s", pty.error.c_str());
    m_master = pty.master;
    m_path = QString::fromStdString(pty.path);
    m_link = m_dir.filePath("ttyPts" + m_path.section(QLatin1Char('/'), -1));
    QFile::link(m_path, m_link);
}

Pty::~Pty() {
    closeMaster();
}

void Pty::write(const QByteArray& bytes) {
    if (::write(m_master, bytes.constData(), size_t(bytes.size())) != bytes.size())
        qWarning("pty write short");
}

QByteArray Pty::read(int timeoutMs) {
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // the program under test runs on this thread: let it send
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{m_master, POLLIN, 0};
        if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) out.append(buf, n);
        }
    }
    return out;
}

QByteArray Pty::readAvailable() {
    QByteArray out;
    char buf[512];
    ssize_t n = 0;
    while (m_master >= 0 && (n = ::read(m_master, buf, sizeof buf)) > 0)
        out.append(buf, n);
    return out;
}

void Pty::closeMaster() {
    QFile::remove(m_link);
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
}

PtyStream::PtyStream(Pty& pty, QByteArray pattern, std::chrono::microseconds interval) {
    const int fd = pty.masterFd();
    m_thread = std::thread([this, fd, pattern, interval] {
        auto next = std::chrono::steady_clock::now();
        while (!m_stop) {
            if (interval.count() > 0) {
                next += interval;
                std::this_thread::sleep_until(next);
            }
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLOUT)) continue;
            const ssize_t n = ::write(fd, pattern.constData(), size_t(pattern.size()));
            if (n > 0) m_written += n;
        }
    });
}

PtyStream::~PtyStream() {
    m_stop = true;
    m_thread.join();
}

long residentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}
