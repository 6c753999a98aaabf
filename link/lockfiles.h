#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The lock files by which programs on this system mark a serial device as in use (Qt Serial
// Port, UUCP and HDB write them): whether one holds a device, taking and releasing this
// process's own, and clearing the way for Qt's. Any user can write the lock directories, so
// nothing found there is trusted: it is read without waiting and never followed. Each question
// that a test may need answered otherwise (a lock another process holds, a file this user may
// not remove, a program that locks first) is a virtual function.
class LockFiles {
  public:
    // Process ids are those of the system: 64 bits hold every one.
    using Pid = qint64;

    virtual ~LockFiles() = default;

    // What stands where a lock file is looked for, when it is no plain file. Any user can put
    // one of these in the lock directories; none of them is read, followed or removed.
    enum class Node { File, Directory, Pipe, Socket, Device, Link };
    // A lock file that marks the device as in use.
    struct Lock {
        QString file;
        // The running process it names; 0 when its content names none. For a stale lock, the
        // process that has ended.
        Pid pid = 0;
        Node node = Node::File;
        // It names a process that has ended, but this user may not remove it, and it stands
        // where this program's own lock must go.
        bool stale = false;
        bool removable = true; // this user may remove it
        uint owner = 0;        // the lock file's owner
    };
    // The lock on the device under any of the names programs lock it by (the path, the device
    // the path leads to), in any of the forms in use (a binary process id of exactly four bytes;
    // its decimal digits, alone or followed by more words or lines, as Qt, UUCP and HDB write
    // it). A lock counts unless it is provably stale, that is names a process that has ended:
    // one whose content names no process at all counts too, held by someone unknown, and so
    // does anything that is no plain file. A stale lock counts only where it keeps this program
    // from taking its own lock and this user may not remove it. The one check that probing,
    // connecting and the overview share, so that they never disagree. Reads no more than a few
    // bytes of a plain file and never waits: a pipe in place of a lock file is not opened.
    virtual std::optional<Lock> lock(const QString& path) const;
    // Removes the lock files of the device that name a process that has ended, and no other.
    void removeStaleLocks(const QString& path) const;
    // Whether this user may remove the file from its directory (in a directory with the
    // sticky bit, as /run/lock, only a file of one's own).
    virtual bool mayRemove(const QString& file) const;

    // This process's own lock on a device, as other programs read it: its id in ten characters
    // and a line end (HDB), under the device's name in the first lock directory this process
    // may write. It appears at once and whole (written aside, then linked to its name), and
    // only where no lock file is: error is EEXIST when another program's lock stands there.
    struct OwnLock {
        QString file;
        int error = 0; // 0 when taken, else the system's error number
    };
    virtual OwnLock takeLock(const QString& device) const;
    // Removes the lock that takeLock() returned, if it is still this process's.
    void releaseLock(const QString& file) const;
    // Clears the way for Qt Serial Port's own lock file of a port name that only this process
    // uses: removes a plain file that a run before left there and returns what else stands
    // there, which Qt would wait on or take for held.
    std::optional<Lock> clearPrivateLock(const QString& portName) const;

    // The process whose lock takeLock() writes and releaseLock() recognises.
    virtual Pid ownPid() const;

    // The lock files that may mark path as in use, one per directory that programs keep them
    // in, named as Qt Serial Port and the UUCP convention name them ("LCK..ttyUSB0").
    static QStringList lockFilePaths(const QString& path);
};
