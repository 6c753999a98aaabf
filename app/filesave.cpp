#include "filesave.h"

#include "texts/texts.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
QString saveWhole(const QString& path, const QByteArray& bytes) {
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile()) return texts::notARegularFile();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return {};
}
#else
namespace {
// The old content is kept in memory while a file is rewritten in place; a file larger than
// this is not rewritten in place.
constexpr qint64 kMaxInPlace = 256 * 1024 * 1024;

QString reason(int error) {
    return texts::systemReason(error);
}

bool writeAll(int fd, const char* data, qint64 size, off_t at = -1) {
    for (qint64 done = 0; done < size;) {
        const ssize_t n = at < 0 ? ::write(fd, data + done, size_t(size - done))
                                 : ::pwrite(fd, data + done, size_t(size - done), at + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

// The permissions a new file gets from this process: 0666 less the umask.
mode_t newFileMode() {
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) mask = mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    return 0666 & ~mask;
}

// A new file beside the old one, renamed over it once complete. Sets errno when it fails.
bool replace(const QByteArray& target, const QByteArray& bytes, const struct stat* old) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : target.left(std::max<qsizetype>(slash, 1));
    QByteArray temporary = folder + "/." + target.mid(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    int error = 0;
    if (old) {
        // The file keeps its owner where the system lets it, and its permissions.
        const int owned = ::fchown(fd, old->st_uid, old->st_gid);
        Q_UNUSED(owned); // a user cannot give a file away: it is then the user's
        ::fchmod(fd, old->st_mode & 07777);
    } else {
        ::fchmod(fd, newFileMode());
    }
    if (!writeAll(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        errno = error;
        return false;
    }
    // The new name on disk too, as far as the folder can be synced.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Rewrites the file in place, putting the old content back if that fails. Sets errno when it
// fails; `restored` tells whether the old content is whole again.
bool rewrite(const QByteArray& target, const QByteArray& bytes, bool& restored) {
    restored = true;
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size > kMaxInPlace) {
        const int error = st.st_size > kMaxInPlace ? EFBIG : errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // Room for the new content first: without it nothing is touched.
    if (bytes.size() > st.st_size &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    QByteArray old(qsizetype(st.st_size), Qt::Uninitialized);
    for (qint64 done = 0; done < old.size();) {
        const ssize_t n = ::pread(fd, old.data() + done, size_t(old.size() - done), off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n == 0 ? EIO : errno;
            ::close(fd);
            errno = error;
            return false;
        }
        done += n;
    }
    int error = 0;
    if (!writeAll(fd, bytes.constData(), bytes.size(), 0) ||
        ::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0)
        error = errno;
    if (error != 0) {
        restored = writeAll(fd, old.constData(), old.size(), 0) &&
                   ::ftruncate(fd, off_t(old.size())) == 0 && ::fsync(fd) == 0;
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    errno = error;
    return error == 0;
}
} // namespace

QString saveWhole(const QString& path, const QByteArray& bytes) {
    QByteArray target = QFile::encodeName(path);
    struct stat st {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return texts::notARegularFile();
    // A link stays a link: the file it leads to is written.
    if (exists) target = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    if (replace(target, bytes, exists ? &st : nullptr)) return {};
    const int error = errno;
    // The folder takes no new file (no rights, no room for a name): write the file itself.
    if (exists && (error == EACCES || error == EPERM || error == EROFS || error == EDQUOT ||
                   error == ENOSPC)) {
        bool restored = true;
        if (rewrite(target, bytes, restored)) return {};
        const int rewriteError = errno;
        return restored ? reason(rewriteError) : texts::notRestored(reason(rewriteError));
    }
    return reason(error);
}
#endif
