#include "openwatch.h"

#include <QFile>
#include <QFileInfo>
#include <sys/inotify.h>
#include <unistd.h>

OpenWatch::OpenWatch(const QStringList& paths) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd < 0) qFatal("inotify_init1 failed");
    for (const QString& path : paths) {
        const QString target = QFileInfo(path).canonicalFilePath();
        const int watch = ::inotify_add_watch(m_fd, QFile::encodeName(target).constData(), IN_OPEN);
        if (watch < 0) qFatal("cannot watch %s", qPrintable(path));
        m_paths.insert(watch, path);
    }
}

OpenWatch::~OpenWatch() {
    ::close(m_fd);
}

QStringList OpenWatch::opens() {
    QStringList out;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) return out;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN) out << m_paths.value(event->wd);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}
