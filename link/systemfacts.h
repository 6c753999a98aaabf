#pragma once

#include "link/lockfiles.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// What the operating system says of serial devices and of the user: the one place that asks
// it, the lock files that mark a device as in use included (its base, LockFiles). Each question
// is a virtual function, so that a test can answer one of them otherwise (a device without
// rights, a port that another process holds) where it cannot arrange the real thing, for
// instance when it runs as root, to whom every device is open.
class SystemFacts : public LockFiles {
  public:
    enum class Kind { Missing, CharDevice, Regular, Directory, Other };
    struct File {
        Kind kind = Kind::Missing;
        QString linkTarget; // where a symbolic link points, also when that is gone
        QString canonical;  // the path with every link resolved; empty when missing
        uint owner = 0;
        uint group = 0;
        uint permissions = 0; // the nine rwx bits
    };
    // What the system's serial port list says of a device.
    struct SerialPort {
        QString description;
        QString manufacturer;
        QString serialNumber;
        int vendorId = -1; // -1: not known
        int productId = -1;
    };
    virtual ~SystemFacts() = default;

    // The file itself, after following links.
    virtual File file(const QString& path) const;
    // Whether this process may open path for reading and writing.
    virtual bool mayReadWrite(const QString& path) const;
    // Whether the kernel's list of devices has path as a terminal, without opening it; empty
    // when it does not list the device (as a pseudo-terminal) or path is no device.
    virtual std::optional<bool> kernelTerminal(const QString& path) const;

    virtual QString userName(uint uid) const;
    virtual QString groupName(uint gid) const;
    // Whether this process has the group now, and whether the user is listed in it (which a
    // process gets only from a new login).
    virtual bool processHasGroup(uint gid) const;
    virtual bool userListedInGroup(uint gid) const;

    virtual QString processName(Pid pid) const;

    // The system's serial devices that the port list numbers, as they are now.
    virtual QStringList serialDevices() const;
    // The system's serial port list, by canonical device path.
    virtual QMap<QString, SerialPort> serialPorts() const;
    // The stable names under /dev/serial/by-id, by canonical device path.
    virtual QMap<QString, QString> byIdNames() const;
    // The kernel driver behind a device, e.g. "ftdi_sio"; empty when there is none.
    virtual QString driver(const QString& canonical) const;
    // The serial number of the USB adapter behind a device, as its maker wrote it into the
    // adapter; empty for a device that is no USB adapter or whose adapter has none. Read from
    // the kernel's list of devices, which is quick, unlike the serial port list.
    virtual QString usbSerialNumber(const QString& canonical) const;
    // The folder where the system's serial devices appear, and where one that comes back
    // appears again.
    virtual QString deviceFolder() const { return QStringLiteral("/dev"); }
};
