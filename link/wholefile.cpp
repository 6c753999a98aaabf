#include "link/wholefile.h"

#include "link/systemfacts.h"
#include "link/writablepath.h"
#include "texts/texts.h"

#include <QFile>
#include <cerrno>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

WholeFile::WholeFile() = default;

WholeFile::~WholeFile() {
    cancel();
}

bool WholeFile::fail(int error, const QString& reason) {
    cancel();
    m_errno = error;
    m_error = reason.isEmpty() ? texts::systemReason(error) : reason;
    return false;
}

#ifdef Q_OS_WIN
bool WholeFile::open(const QString& path) {
    cancel();
    m_error.clear();
    m_errno = 0;
    m_target = QFile::encodeName(path);
    m_file = std::make_unique<QSaveFile>(path);
    if (m_file->open(QIODevice::WriteOnly)) return true;
    m_error = m_file->errorString();
    m_errno = EIO;
    m_file.reset();
    return false;
}

bool WholeFile::write(const QByteArray& bytes) {
    if (!m_file) return false;
    if (m_file->write(bytes) == bytes.size()) return true;
    const QString reason = m_file->errorString();
    return fail(EIO, reason);
}

bool WholeFile::commit() {
    if (!m_file) return false;
    if (m_file->commit()) {
        m_file.reset();
        return true;
    }
    const QString reason = m_file->errorString();
    return fail(EIO, reason);
}

void WholeFile::cancel() {
    if (m_file) m_file->cancelWriting();
    m_file.reset();
}
#else
namespace {
// The permissions a new file gets from this process: 0666 less the umask, which only
// /proc tells without changing it.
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

} // namespace

bool WholeFile::writeAll(int fd, QByteArrayView bytes, qint64 at) {
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

bool WholeFile::open(const QString& path) {
    cancel();
    m_error.clear();
    m_errno = 0;
    m_ownerNotKept = false;
    m_target.clear();
    const WritablePath where = writablePath(path);
    if (!where.ok()) return fail(0, where.refusal);
    m_target = where.target;
    if (m_target.endsWith('/')) return fail(EISDIR);
    struct stat old {};
    const bool exists = ::stat(m_target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return fail(EISDIR);
    // A named pipe, a device, or an open file of the process behind /dev/stdout: no file of a
    // name that a new one could take.
    if ((exists && !S_ISREG(old.st_mode)) || where.systemLink)
        return fail(0, texts::notARegularFile());
    // Named after the file and the program, within the longest name a folder takes, so that a
    // killed save's temporary is found and removed by the next.
    const QByteArray name = m_target.mid(m_target.lastIndexOf('/') + 1).left(200);
    m_temporary = folderOf(m_target) + "/." + name + kTemporaryTag.toByteArray() + "XXXXXX";
    m_written = 0;
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_temporary.clear();
        return fail(errno);
    }
    // Locked until it has its name: a clean-up beside it leaves it alone.
    m_lock = ::open(m_temporary.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (m_lock >= 0) ::flock(m_lock, LOCK_EX | LOCK_NB);
    if (!exists) {
        if (::fchmod(m_fd, newFileMode()) != 0) return fail(errno);
        return true;
    }
    // Owner and group first: giving a file away clears its set-user-ID bits, which the
    // permissions then put back.
    if (::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
        const SystemFacts system;
        m_ownerNotKept = true;
        return fail(EPERM,
                    texts::ownerNotKept(system.userName(old.st_uid), system.groupName(old.st_gid)));
    }
    if (::fchmod(m_fd, old.st_mode & 07777) != 0) return fail(errno);
    return true;
}

bool WholeFile::write(const QByteArray& bytes) {
    if (m_fd < 0) return false;
    if (!writeAll(m_fd, bytes, m_written)) return fail(errno);
    m_written += bytes.size();
    return true;
}

bool WholeFile::commit() {
    if (m_fd < 0) return false;
    if (::fsync(m_fd) != 0) return fail(errno);
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0) return fail(errno);
    // rename() takes the name's place whatever stands there, a link included, and follows none.
    if (::rename(m_temporary.constData(), m_target.constData()) != 0) return fail(errno);
    m_temporary.clear();
    if (m_lock >= 0) ::close(m_lock);
    m_lock = -1;
    // The new name on disk too, as far as the folder can be synced.
    const int folder = ::open(folderOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void WholeFile::cancel() {
    const int error = errno;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty()) ::unlink(m_temporary.constData());
    m_temporary.clear();
    if (m_lock >= 0) ::close(m_lock);
    m_lock = -1;
    errno = error;
}
#endif
