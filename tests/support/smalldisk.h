#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// A real file system of a few dozen KiB and a few names (a tmpfs), mounted for the lifetime of
// the object, to fill up: writes then fail as on a full disk. Mounting needs root; call
// runAsRootToItself() first thing in main() so that elsewhere the test runs again in a user
// namespace of its own, where the system allows that.
class SmallDisk {
  public:
    SmallDisk();
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    static constexpr const char* kCannotMount =
        "cannot mount a small file system here (needs root or user namespaces)";
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Takes every free block but `spare` bytes.
    void fillBlocks(qint64 spare = 0);
    // Takes every free name: no new file can be made here.
    void fillNames();
    // The names in the folder, hidden ones too, but for the fillers.
    QStringList names() const;

    // Where the process is not root: runs this program again, with the same arguments, in a
    // user and mount namespace of its own and returns its exit code; -1 where that cannot be
    // done or the program already is root (then it goes on, and tests that need a SmallDisk
    // skip). Needs a QCoreApplication.
    static int runAsRootToItself(int argc, char* argv[]);

  private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QFile m_ballast;
};
