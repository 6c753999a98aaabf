#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

// A folder where anybody may make files, as /tmp is (sticky and world-writable: 1777), inside
// a temporary folder of the test's own, with links and files that belong to another user
// (nobody): how another user turns a program's report, log or save against a file of their
// choosing. Giving a file away needs root; where that fails, the test skips with kCannotChown.
class StickyFolder {
  public:
    static constexpr uid_t kNobody = 65534;
    static constexpr const char* kCannotChown =
        "cannot give a file to user nobody (65534) here: needs root";

    StickyFolder() {
        const QByteArray top = QFile::encodeName(m_dir.path());
        m_path = m_dir.filePath("shared");
        // Others pass through the test's folder, as through / to /tmp.
        m_ok = m_dir.isValid() && ::chmod(top.constData(), 0711) == 0 &&
               ::mkdir(QFile::encodeName(m_path).constData(), 0700) == 0 &&
               ::chmod(QFile::encodeName(m_path).constData(), 01777) == 0 &&
               ::mkdir(QFile::encodeName(m_dir.filePath("own")).constData(), 0755) == 0;
        // Whether a file can be given away here at all.
        m_ok = m_ok && link("probe", "nowhere", kNobody) &&
               ::unlink(QFile::encodeName(filePath("probe")).constData()) == 0;
    }
    StickyFolder(const StickyFolder&) = delete;
    StickyFolder& operator=(const StickyFolder&) = delete;

    bool made() const { return m_ok; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + '/' + name; }
    // A folder of the caller's own beside it, where nobody else makes files.
    QString ownPath(const QString& name) const { return m_dir.filePath("own/" + name); }

    // A symbolic link in the folder to target, belonging to owner.
    bool link(const QString& name, const QString& target, uid_t owner) const {
        const QByteArray at = QFile::encodeName(filePath(name));
        return ::symlink(QFile::encodeName(target).constData(), at.constData()) == 0 &&
               ::lchown(at.constData(), owner, owner) == 0;
    }
    // A file with the content, owner and permissions given (a path of its own).
    static bool makeFile(const QString& path, const QByteArray& content, uid_t owner, mode_t mode) {
        QFile file(path);
        const QByteArray name = QFile::encodeName(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
               file.flush() && ::chown(name.constData(), owner, owner) == 0 &&
               ::chmod(name.constData(), mode) == 0;
    }
    // The folder itself given to owner, as a user's own sticky folder.
    bool giveTo(uid_t owner) const {
        return ::chown(QFile::encodeName(m_path).constData(), owner, owner) == 0;
    }
    // Anybody may make files here, but without the sticky bit.
    bool dropStickyBit() const { return ::chmod(QFile::encodeName(m_path).constData(), 0777) == 0; }

  private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_ok = false;
};
