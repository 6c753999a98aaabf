#include "leftovers.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace leftovers {
bool endsInTagged(QByteArrayView name, QByteArrayView tag) {
    constexpr qsizetype kRandom = 6;
    if (name.size() < tag.size() + kRandom) return false;
    const QByteArrayView end = name.last(tag.size() + kRandom);
    if (!end.startsWith(tag)) return false;
    for (const char c : end.sliced(tag.size()))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

#ifdef Q_OS_WIN
void removeStale(const QString&, NameTest, Kind) {}
void holdLock(int) {}
#else
namespace {
// Deep enough for whatever a folder of ours holds, and no deeper.
constexpr int kMaxDepth = 8;

// The names in the folder open as fd.
QList<QByteArray> namesIn(int fd) {
    QList<QByteArray> names;
    const int listing = ::dup(fd);
    if (listing < 0) return names;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << name;
    }
    ::closedir(dir);
    return names;
}

// Empties the folder open as fd: links are removed, not followed.
void removeContents(int fd, int depth) {
    for (const QByteArray& name : namesIn(fd)) {
        struct stat st {};
        if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth >= kMaxDepth) continue;
            const int sub =
                ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) continue;
            removeContents(sub, depth + 1);
            ::close(sub);
            ::unlinkat(fd, name.constData(), AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name.constData(), 0);
        }
    }
}
} // namespace

void removeStale(const QString& folder, NameTest ours, Kind kind) {
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    for (const QByteArray& name : namesIn(dir)) {
        if (!ours(name)) continue;
        // O_NOFOLLOW: a link is no leftover of ours; O_NONBLOCK: neither is a named pipe.
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                          (kind == Kind::Folder ? O_DIRECTORY : 0);
        const int fd = ::openat(dir, name.constData(), flags);
        if (fd < 0) continue;
        struct stat st {};
        const bool ours = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                          (kind == Kind::Folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
        // Locked: a program that runs is using it.
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the same under its name.
            struct stat now {};
            if (::fstatat(dir, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
                if (kind == Kind::Folder) removeContents(fd, 1);
                ::unlinkat(dir, name.constData(), kind == Kind::Folder ? AT_REMOVEDIR : 0);
            }
        }
        ::close(fd);
    }
    ::close(dir);
}

void holdLock(int fd) {
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
}
#endif
} // namespace leftovers
