#include "link/writablepath.h"

#include "link/systemfacts.h"
#include "texts/texts.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <climits>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#ifdef Q_OS_WIN
WritablePath writablePath(const QString& path) {
    return {QFile::encodeName(path), {}};
}
#else
namespace {
// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

void prependParts(std::deque<QByteArray>& parts, const QByteArray& path) {
    const QList<QByteArray> split = path.split('/');
    for (auto part = split.crbegin(); part != split.crend(); ++part)
        if (!part->isEmpty() && *part != ".") parts.push_front(*part);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    if (folder.isEmpty()) return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The folder above a path without links in it, which ".." leads to.
QByteArray parentOf(const QByteArray& path) {
    if (path == "/") return path;
    if (path.isEmpty() || path == ".." || path.endsWith("/..")) return joined(path, "..");
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return {};
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// Whether a folder is the kernel's view of its processes, whose links it alone follows.
bool inProc(const QByteArray& folder) {
#ifdef Q_OS_LINUX
    struct statfs fs {};
    return ::statfs(folder.constData(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

QByteArray rest(const QByteArray& from, const std::deque<QByteArray>& parts) {
    QByteArray out = from;
    for (const QByteArray& part : parts)
        out = joined(out, part);
    return out;
}
} // namespace

WritablePath writablePath(const QString& path) {
    const QByteArray given = QFile::encodeName(path);
    WritablePath result;
    if (given.isEmpty()) return result; // opening it fails, and tells why
    QByteArray done = given.startsWith('/') ? QByteArray("/") : QByteArray(); // no link in it
    std::deque<QByteArray> parts;
    prependParts(parts, given);
    int links = 0;
    while (!parts.empty()) {
        const QByteArray part = parts.front();
        parts.pop_front();
        if (part == "..") {
            done = parentOf(done);
            continue;
        }
        const QByteArray next = joined(done, part);
        struct stat link {};
        if (::lstat(next.constData(), &link) != 0 ||
            (!S_ISLNK(link.st_mode) && !parts.empty() && !S_ISDIR(link.st_mode))) {
            // Missing, out of reach or no folder: opening the path fails there, or creates its
            // last part.
            result.target = rest(next, parts);
            if (given.endsWith('/')) result.target += '/';
            return result;
        }
        if (!S_ISLNK(link.st_mode)) {
            done = next;
            continue;
        }
        const QByteArray folder = done.isEmpty() ? QByteArray(".") : done;
        if (inProc(folder)) {
            result.target = rest(next, parts);
            result.systemLink = true;
            return result;
        }
        struct stat in {};
        if (::stat(folder.constData(), &in) == 0 && (in.st_mode & S_ISVTX) &&
            (in.st_mode & S_IWOTH) && link.st_uid != ::geteuid() && link.st_uid != in.st_uid) {
            result.refusal =
                texts::foreignLink(QFile::decodeName(next), SystemFacts().userName(link.st_uid),
                                   QFile::decodeName(folder));
            return result;
        }
        char buffer[PATH_MAX + 1];
        const ssize_t n = ::readlink(next.constData(), buffer, sizeof buffer);
        const int error = n < 0                         ? errno
                          : n == 0                      ? ENOENT
                          : n >= ssize_t(sizeof buffer) ? ENAMETOOLONG
                          : ++links > kMaxLinks         ? ELOOP
                                                        : 0;
        if (error != 0) {
            result.refusal = texts::systemReason(error);
            return result;
        }
        const QByteArray to(buffer, n);
        if (to.startsWith('/')) done = "/";
        prependParts(parts, to);
    }
    result.target = done.isEmpty() ? QByteArray(".") : done;
    if (given.endsWith('/') && !result.target.endsWith('/')) result.target += '/';
    return result;
}
#endif
