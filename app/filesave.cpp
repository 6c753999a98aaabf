#include "filesave.h"

#include "app/leftovers.h"
#include "link/messageboxes.h"
#include "link/wholefile.h"
#include "link/writablepath.h"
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
            constexpr QByteArrayView tag = WholeFile::kTemporaryTag;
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

// Rewrites the file in place, putting the old content back if that fails. Sets errno when it
// fails; `restored` tells whether the old content is whole again.
bool rewrite(const QByteArray& target, const QByteArray& bytes, bool& restored) {
    restored = true;
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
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
    if (!WholeFile::writeAll(fd, bytes, 0) || ::ftruncate(fd, off_t(bytes.size())) != 0 ||
        ::fsync(fd) != 0)
        error = errno;
    if (error != 0) {
        restored = WholeFile::writeAll(fd, old, 0) && ::ftruncate(fd, off_t(old.size())) == 0 &&
                   ::fsync(fd) == 0;
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    errno = error;
    return error == 0;
}

// Whether the file may be written and the disk has room for `size` bytes in it, without
// touching it.
bool roomInPlace(const QByteArray& target, qint64 size) {
    const int fd =
        ::open(target.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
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
    // A link stays a link: the file it leads to is written, where it may be.
    const WritablePath where = writablePath(path);
    if (!where.ok()) return failed(where.refusal);
    const QByteArray target = where.target;
    struct stat st {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || where.systemLink))
        return failed(texts::notARegularFile());
    removeStaleTemporaries(QFileInfo(QFile::decodeName(target)).path());
    WholeFile file;
    if (file.open(path) && file.write(bytes) && file.commit()) return {true, false, {}};
    const int error = file.systemError();
    if (error == 0) return failed(file.errorString()); // refused: no system error to get round
    // The folder takes no new file (no rights, no room for a name), or a new file would belong
    // to another user: only the file itself could be written, if it takes the text.
    if (!exists || (error != EACCES && error != EPERM && error != EDQUOT && error != ENOSPC) ||
        !roomInPlace(target, bytes.size()))
        return failed(file.errorString());
    if (!inPlace) return {false, true, file.ownerNotKept() ? file.errorString() : QString()};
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
        if (messages.show(texts::overwriteInPlace(shown, result.reason)) != MessageBoxes::Yes)
            return false;
        result = saveWhole(path, bytes(), true);
    }
    if (!result.saved) messages.show(failed(shown, result.reason));
    return result.saved;
}
