#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

class QSaveFile;

// A file written whole or not at all. What is written goes to a temporary beside the file
// (".NAME.boxtest-XXXXXX", locked while it is written, so that a clean-up of what killed saves
// left leaves it alone), which takes the file's place only once it is complete on disk: a
// failure leaves the old file as it was, and no partial file behind. The path's links are
// followed as writablePath() allows, and the temporary takes the place of what stands at the
// name then, never of what a link put there meanwhile leads to. The new file keeps the old
// one's owner, group and permissions; where it could not (another user's file, and the caller
// may not give a file away), the old one is not replaced. A new file gets the permissions a
// file made by this process gets.
class WholeFile {
  public:
    WholeFile();
    ~WholeFile(); // a temporary not committed goes
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Makes the temporary. False, with errorString() and systemError(), when it cannot be.
    bool open(const QString& path);
    bool write(const QByteArray& bytes);
    // The temporary, complete on disk, takes the file's place.
    bool commit();
    void cancel();

    QString errorString() const { return m_error; }
    // The system's error number of the failure; 0 where a link was refused or the file is no
    // regular file; EPERM where the owner could not be kept, and ownerNotKept() then.
    int systemError() const { return m_errno; }
    bool ownerNotKept() const { return m_ownerNotKept; }
    // Where the file is, all links followed, as the system names it; set by open() also when
    // it fails, unless a link was refused.
    QByteArray target() const { return m_target; }

    // What a temporary's name ends in before its six random letters and digits.
    static constexpr QByteArrayView kTemporaryTag = ".boxtest-";

#ifndef Q_OS_WIN
    // Writes all the bytes to fd from offset `at` on, going on after an interruption or a
    // short write; false, with errno, when that fails.
    static bool writeAll(int fd, QByteArrayView bytes, qint64 at);
#endif

  private:
    bool fail(int error, const QString& reason = {});

    QByteArray m_target;
    QByteArray m_temporary;
    int m_fd = -1;
    qint64 m_written = 0;
    int m_lock = -1;
#ifdef Q_OS_WIN
    std::unique_ptr<QSaveFile> m_file;
#endif
    QString m_error;
    int m_errno = 0;
    bool m_ownerNotKept = false;
};
