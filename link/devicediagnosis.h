#pragma once

#include "link/lockfiles.h"
#include "link/openrecord.h"
#include "link/systemfacts.h"

#include <QSerialPort>
#include <QString>
#include <optional>

// Whether a device, or a port of another kind, can serve as the program's serial port, and
// if not, why: what the user reads beneath a message about a port and in the overview of the
// serial devices.
struct DeviceDiagnosis {
    enum class State {
        Usable,       // it opened the last time the program opened it
        NotProbed,    // nothing speaks against it, but the program has not opened it yet
        Held,         // another program (or this one) uses it
        NoPermission, // the user may not read and write it
        NotSerial,    // a plain file, a directory, a device that is no terminal
        Missing,      // nothing there (any more), or a link to nothing
        NoDevice,     // no device has that port number
        Unusable,     // a terminal device that fails to open, e.g. a UART that is not there
    };
    State state = State::Missing;
    QString path;
    int port = 0; // NoDevice: the number without a device

    QString linkTarget;       // Missing: where a link points
    bool seenBefore = false;  // Missing: the program found the device there before
    SystemFacts::Pid pid = 0; // Held: from a lock file; 0 if unknown
    QString lockFile;         // Held: the lock file, where one is
    QString program;          // Held: that process's name
    bool heldHere = false;    // Held: by this very program
    LockFiles::Node lockNode = LockFiles::Node::File; // Held: what stands at lockFile
    bool staleLock = false;       // Held: lockFile names pid, which has ended, and stays in the way
    bool lockRemovable = true;    // Held: this user may remove lockFile
    QString lockOwner;            // Held: whose lockFile is
    QString owner;                // NoPermission: the device's owner
    QString group;                // NoPermission: the device's group
    uint permissions = 0;         // NoPermission: its rwx bits
    bool processHasGroup = false; // NoPermission: this session has it
    bool userListedInGroup = false;                      // NoPermission: the user is in it
    SystemFacts::Kind kind = SystemFacts::Kind::Missing; // NotSerial: what it is instead
    int systemError = 0;                                 // Unusable: the system's error number
    // Where the port's kind words its state itself (a port behind the network: what the last
    // connection to it found), the cause in full and in a few words; empty where the state's
    // own texts serve.
    QString kindDetail;
    QString kindSummary;

    // Looks at the device afresh without opening it: what the system says of it now, and what
    // opening it found the last time the program opened it.
    static DeviceDiagnosis of(const QString& path, const SystemFacts& system,
                              const OpenRecord& opened);
    // Why opening path with Qt Serial Port failed with error, without opening it again;
    // seenBefore: the program found a device there before (OpenRecord::seen); lock: a lock file
    // that stood in the way, where the system's lock() would not find it.
    static DeviceDiagnosis ofFailedOpen(const QString& path, QSerialPort::SerialPortError error,
                                        const SystemFacts& system, bool seenBefore,
                                        const std::optional<LockFiles::Lock>& lock = {});
    static DeviceDiagnosis noDevice(int port);

    // The device and the cause in plain German, with the remedy where there is one.
    QString explanation() const;
    // The state in a few words, for a table.
    QString summary() const;
    // Whether the port list lists a device in this state.
    bool listed() const { return state == State::Usable || state == State::Held; }
};
