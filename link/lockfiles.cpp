#include "link/lockfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>
#include <limits>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QStringList LockFiles::lockFilePaths(const QString& path) {
    // Where Qt Serial Port and other programs put lock files, in Qt's order.
    const QStringList directories = {
        QStringLiteral("/var/lock"),
        QStringLiteral("/etc/locks"),
        QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),
        QStringLiteral("/tmp"),
        QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"),
        QStringLiteral("/run/lock"),
        QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
    // A device under /dev is named without it; every other path whole; slashes become "_".
    QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
    name.replace(QChar('/'), QChar('_'));
    QStringList out;
    for (const QString& dir : directories) {
        const QString file = dir + QStringLiteral("/LCK..") + name;
        if (!out.contains(file)) out << file;
    }
    return out;
}

namespace {
// A lock file is a small text; anything longer is no lock file of ours.
constexpr qint64 kMaxSmallFile = 256;
// No process id on Linux is larger (PID_MAX_LIMIT on 64-bit systems).
constexpr qint64 kHighestPid = 4 * 1024 * 1024;

bool isText(char c) {
    return (c >= 0x20 && c < 0x7f) || c == '\n' || c == '\r' || c == '\t';
}

// The process a lock file's content names: a binary id, or decimal digits first; 0 when it names
// none (no number, not a process id). Four bytes of text ("abc\n") are text, not a binary id.
LockFiles::Pid lockedBy(const QByteArray& text) {
    const bool binary = text.size() == 4 &&
                        !std::all_of(text.cbegin(), text.cend(), [](char c) { return isText(c); });
    qint64 pid = 0;
    if (binary) {
        qint32 value = 0;
        std::memcpy(&value, text.constData(), sizeof value);
        pid = value;
    } else {
        const QByteArray first = text.simplified();
        qsizetype digits = 0;
        while (digits < first.size() && first.at(digits) >= '0' && first.at(digits) <= '9')
            ++digits;
        bool ok = false;
        pid = digits > 0 && digits <= 10 ? first.left(digits).toLongLong(&ok) : 0;
        if (!ok) return 0;
    }
    // Anything but a plain process id (0, negative, too large) would make kill() ask about
    // whole process groups; a binary value beyond every process id is no id at all.
    if (binary && pid > kHighestPid) return 0;
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? pid : 0;
}
} // namespace

namespace {
// The lock files that may name the device, by the path and by the device the path leads to.
QStringList lockFilesOf(const QString& path) {
    QStringList names = {path};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != path) names << canonical;
    QStringList out;
    for (const QString& name : names)
        out << LockFiles::lockFilePaths(name);
    return out;
}

bool running(LockFiles::Pid pid) {
#ifndef Q_OS_WIN
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#else
    Q_UNUSED(pid);
    return true;
#endif
}

#ifndef Q_OS_WIN
// What stands at a lock file's place, read without waiting and without following a link.
struct LockRead {
    LockFiles::Node node = LockFiles::Node::File;
    bool readable = false; // a plain file this process could read
    QByteArray text;
    uint owner = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

LockFiles::Node nodeOf(mode_t mode) {
    using Node = LockFiles::Node;
    if (S_ISREG(mode)) return Node::File;
    if (S_ISDIR(mode)) return Node::Directory;
    if (S_ISFIFO(mode)) return Node::Pipe;
    if (S_ISSOCK(mode)) return Node::Socket;
    if (S_ISLNK(mode)) return Node::Link;
    return Node::Device;
}

// Empty when nothing is there (or this process cannot see whether anything is).
std::optional<LockRead> readLock(const QString& file) {
    const QByteArray name = QFile::encodeName(file);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return std::nullopt;
    LockRead out;
    out.node = nodeOf(st.st_mode);
    out.owner = st.st_uid;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    if (out.node != LockFiles::Node::File) return out;
    // Whatever was put there meanwhile: a pipe opened this way does not wait for a writer, a
    // link is not followed, and only a plain file is read.
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) out.node = LockFiles::Node::Link;
        return out;
    }
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return out;
    }
    if (!S_ISREG(st.st_mode)) { // put there between the two looks
        out.node = nodeOf(st.st_mode);
        ::close(fd);
        return out;
    }
    out.owner = st.st_uid;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.readable = true;
    char buffer[kMaxSmallFile];
    qint64 got = 0;
    while (got < kMaxSmallFile) {
        const ssize_t n = ::read(fd, buffer + got, size_t(kMaxSmallFile - got));
        if (n > 0) {
            got += n;
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    out.text = QByteArray(buffer, got);
    return out;
}

// Removes file if it is still the one that was read, not one put in its place since.
void removeIfUnchanged(const QString& file, const LockRead& read) {
    const QByteArray name = QFile::encodeName(file);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return;
    if (st.st_dev == read.device && st.st_ino == read.inode) ::unlink(name.constData());
}

// The file's place with its directory's links resolved, to compare two names of one place.
QString placeOf(const QString& file) {
    const QFileInfo info(file);
    const QString dir = QFileInfo(info.path()).canonicalFilePath();
    return dir.isEmpty() ? file : dir + QChar('/') + info.fileName();
}

bool isWritableDirectory(const QString& dir) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(dir);
    return ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(name.constData(), W_OK | X_OK) == 0;
}

// Where this process puts its own lock on a device: under the device's name in the first lock
// directory that it may write, in Qt's order; empty when there is none.
QString ownLockFile(const QString& device) {
    for (const QString& file : LockFiles::lockFilePaths(device))
        if (isWritableDirectory(QFileInfo(file).path())) return file;
    return {};
}

QString canonicalOrSelf(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QByteArray hdbText(LockFiles::Pid pid) {
    return QByteArray::number(pid).rightJustified(10, ' ') + '\n';
}
#endif
} // namespace

std::optional<LockFiles::Lock> LockFiles::lock(const QString& path) const {
#ifndef Q_OS_WIN
    const QString ownFile = ownLockFile(canonicalOrSelf(path));
    const QString own = ownFile.isEmpty() ? QString() : placeOf(ownFile);
    for (const QString& file : lockFilesOf(path)) {
        const std::optional<LockRead> read = readLock(file);
        if (!read) continue;
        Lock lock{file, 0, read->node, false, true, read->owner};
        // There, but no plain file or not to be read: nothing proves it stale.
        if (read->node != Node::File || !read->readable) {
            lock.removable = mayRemove(file);
            return lock;
        }
        lock.pid = lockedBy(read->text);
        if (lock.pid == 0 || running(lock.pid)) {
            lock.removable = mayRemove(file);
            return lock;
        }
        // A lock of a process that has ended holds nothing, unless it stays in the way.
        if (!own.isEmpty() && placeOf(file) == own && !mayRemove(file)) {
            lock.stale = true;
            lock.removable = false;
            return lock;
        }
    }
#else
    Q_UNUSED(path);
#endif
    return std::nullopt;
}

void LockFiles::removeStaleLocks(const QString& path) const {
#ifndef Q_OS_WIN
    for (const QString& file : lockFilesOf(path)) {
        const std::optional<LockRead> read = readLock(file);
        if (!read || read->node != Node::File || !read->readable) continue;
        const Pid pid = lockedBy(read->text);
        if (pid != 0 && !running(pid) && mayRemove(file)) removeIfUnchanged(file, *read);
    }
#else
    Q_UNUSED(path);
#endif
}

bool LockFiles::mayRemove(const QString& file) const {
#ifndef Q_OS_WIN
    const QString dir = QFileInfo(file).path();
    if (!isWritableDirectory(dir)) return false;
    struct stat dirStat {};
    struct stat fileStat {};
    if (::stat(QFile::encodeName(dir).constData(), &dirStat) != 0 ||
        ::lstat(QFile::encodeName(file).constData(), &fileStat) != 0)
        return false;
    const uid_t me = ::geteuid();
    return !(dirStat.st_mode & S_ISVTX) || me == 0 || fileStat.st_uid == me || dirStat.st_uid == me;
#else
    Q_UNUSED(file);
    return true;
#endif
}

LockFiles::OwnLock LockFiles::takeLock(const QString& device) const {
    OwnLock out;
#ifndef Q_OS_WIN
    out.file = ownLockFile(device);
    if (out.file.isEmpty()) {
        out.error = EACCES;
        return out;
    }
    QByteArray aside =
        QFile::encodeName(QFileInfo(out.file).path() + QStringLiteral("/LTMP.XXXXXX"));
    const int fd = ::mkostemp(aside.data(), O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    const QByteArray text = hdbText(ownPid());
    // Readable by every program that looks for locks, as lock files are.
    if (::fchmod(fd, 0644) != 0) out.error = errno;
    qint64 done = 0;
    while (out.error == 0 && done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0)
            out.error = EIO;
        else if (errno != EINTR)
            out.error = errno;
    }
    ::close(fd);
    if (out.error == 0 && ::link(aside.constData(), QFile::encodeName(out.file).constData()) != 0)
        out.error = errno;
    ::unlink(aside.constData());
#else
    Q_UNUSED(device);
#endif
    return out;
}

void LockFiles::releaseLock(const QString& file) const {
#ifndef Q_OS_WIN
    if (file.isEmpty()) return;
    const std::optional<LockRead> read = readLock(file);
    // Only while it is the lock this process wrote: another program may have taken the name
    // after someone removed it.
    if (read && read->node == Node::File && read->readable && read->text == hdbText(ownPid()))
        removeIfUnchanged(file, *read);
#else
    Q_UNUSED(file);
#endif
}

std::optional<LockFiles::Lock> LockFiles::clearPrivateLock(const QString& portName) const {
#ifndef Q_OS_WIN
    // Where Qt puts it: the first lock directory that it may read and where the file is or
    // that it may write.
    for (const QString& file : lockFilePaths(portName)) {
        const QByteArray dir = QFile::encodeName(QFileInfo(file).path());
        if (::access(dir.constData(), R_OK) != 0) continue;
        const std::optional<LockRead> read = readLock(file);
        if (!read) {
            if (::access(dir.constData(), W_OK) == 0) return std::nullopt;
            continue;
        }
        if (read->node == Node::File && mayRemove(file)) {
            removeIfUnchanged(file, *read);
            if (!readLock(file)) return std::nullopt;
        }
        return Lock{file, 0, read->node, false, mayRemove(file), read->owner};
    }
#else
    Q_UNUSED(portName);
#endif
    return std::nullopt;
}

LockFiles::Pid LockFiles::ownPid() const {
    return QCoreApplication::applicationPid();
}
