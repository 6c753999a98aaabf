#include "filesave.h"

#include "app/leftovers.h"
#include "link/messageboxes.h"
#include "texts/texts.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {
SaveResult failed(const QString& reason) {
    return {false, false, reason};
}
} // namespace

void removeStaleTemporaries(const QString& folder) {
    // .NAME.boxtest-XXXXXX, as a save's temporary is named: NAME at least one character, and
    // no line end anywhere
    leftovers::removeStale(
        folder,
        [](QByteArrayView name) {
            constexpr QByteArrayView tag = ".boxtest-";
            return name.size() > 1 + tag.size() + 6 && name.startsWith('.') &&
                   !name.contains('\n') && leftovers::endsInTagged(name, tag);
        },
        leftovers::Kind::File);
}

#ifdef Q_OS_WIN
SaveResult saveWhole(const QString& path, const QByteArray& bytes, bool) {
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
        return failed(texts::notARegularFile());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit()) return failed(file.errorString());
    return {true, false, {}};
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

QByteArray folderOf(const QByteArray& target) {
    const qsizetype slash = target.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : target.left(std::max<qsizetype>(slash, 1));
}

// A new file beside the old one, renamed over it once complete. Sets errno when it fails.
bool replace(const QByteArray& target, const QByteArray& bytes, const struct stat* old) {
    const QByteArray folder = folderOf(target);
    // Named after the file and the program, within the longest name a folder takes: a killed
    // save's temporary is found and removed by the next (removeStaleTemporaries()).
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1).left(200);
    QByteArray temporary = folder + "/." + name + ".boxtest-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Locked until it has its name: a save running beside this one leaves it alone.
    const int lock = ::open(temporary.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    leftovers::holdLock(lock);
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
    if (error != 0) ::unlink(temporary.constData());
    if (lock >= 0) ::close(lock);
    if (error != 0) {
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

// Whether the file may be written and the disk has room for `size` bytes in it, without
// touching it.
bool roomInPlace(const QByteArray& target, qint64 size) {
    const int fd = ::open(target.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    struct statvfs disk {};
    const bool room = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxInPlace &&
                      (size <= st.st_size ||
                       (::fstatvfs(fd, &disk) == 0 &&
                        qint64(disk.f_bavail) * qint64(disk.f_frsize) >= size - st.st_size));
    ::close(fd);
    return room;
}
} // namespace

SaveResult saveWhole(const QString& path, const QByteArray& bytes, bool inPlace) {
    QByteArray target = QFile::encodeName(path);
    struct stat st {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return failed(texts::notARegularFile());
    // A link stays a link: the file it leads to is written.
    if (exists) target = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    removeStaleTemporaries(QFile::decodeName(folderOf(target)));
    if (replace(target, bytes, exists ? &st : nullptr)) return {true, false, {}};
    const int error = errno;
    // The folder takes no new file (no rights, no room for a name): only the file itself could
    // be written, if it takes the text.
    if (!exists || (error != EACCES && error != EPERM && error != EDQUOT && error != ENOSPC) ||
        !roomInPlace(target, bytes.size()))
        return failed(reason(error));
    if (!inPlace) return {false, true, {}};
    bool restored = true;
    if (rewrite(target, bytes, restored)) return {true, false, {}};
    const int rewriteError = errno;
    return failed(restored ? reason(rewriteError) : texts::notRestored(reason(rewriteError)));
}
#endif

bool saveAsking(MessageBoxes& messages, const QString& path,
                const std::function<QByteArray()>& bytes,
                const std::function<Message(const QString& shown, const QString& reason)>& failed) {
    const QString shown = QDir::toNativeSeparators(path);
    SaveResult result = saveWhole(path, bytes());
    if (result.onlyInPlace) {
        // Nothing keeps the old content should the program die in the middle: the user decides.
        if (messages.show(texts::overwriteInPlace(shown)) != MessageBoxes::Yes) return false;
        result = saveWhole(path, bytes(), true);
    }
    if (!result.saved) messages.show(failed(shown, result.reason));
    return result.saved;
}
