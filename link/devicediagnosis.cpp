#include "link/devicediagnosis.h"

#include "texts/texts.h"

#include <cerrno>

namespace {
using State = DeviceDiagnosis::State;
using Kind = SystemFacts::Kind;

void findHolder(DeviceDiagnosis& d, const SystemFacts& system,
                const std::optional<LockFiles::Lock>& found = {}) {
    d.state = State::Held;
    const auto lock = found ? found : system.lock(d.path);
    if (!lock) return;
    d.lockFile = lock->file;
    d.pid = lock->pid;
    d.lockNode = lock->node;
    d.staleLock = lock->stale;
    d.lockRemovable = lock->removable;
    d.lockOwner = system.userName(lock->owner);
    if (d.pid == 0 || d.staleLock) return;
    d.heldHere = d.pid == system.ownPid();
    d.program = system.processName(d.pid);
}

void findRights(DeviceDiagnosis& d, const SystemFacts::File& file, const SystemFacts& system) {
    d.state = State::NoPermission;
    d.owner = system.userName(file.owner);
    d.group = system.groupName(file.group);
    d.permissions = file.permissions;
    d.processHasGroup = system.processHasGroup(file.group);
    d.userListedInGroup = system.userListedInGroup(file.group);
}

void notSerial(DeviceDiagnosis& d, Kind kind) {
    d.state = State::NotSerial;
    d.kind = kind;
}

void missing(DeviceDiagnosis& d, const SystemFacts::File& file, bool seenBefore) {
    d.state = State::Missing;
    d.linkTarget = file.linkTarget;
    d.seenBefore = seenBefore;
}

QString kindText(Kind kind) {
    switch (kind) {
    case Kind::Regular:
        return texts::regularFile();
    case Kind::Directory:
        return texts::directory();
    case Kind::CharDevice:
        return texts::noTerminal();
    default:
        return texts::otherFile();
    }
}

QString nodeText(LockFiles::Node node) {
    switch (node) {
    case LockFiles::Node::Directory:
        return texts::directory();
    case LockFiles::Node::Pipe:
        return texts::namedPipe();
    case LockFiles::Node::Socket:
        return texts::socketFile();
    case LockFiles::Node::Device:
        return texts::deviceFile();
    case LockFiles::Node::Link:
        return texts::symbolicLink();
    case LockFiles::Node::File:
        break;
    }
    return texts::regularFile();
}

// "rw-rw----"
QString rwx(uint permissions) {
    QString out;
    for (int shift = 6; shift >= 0; shift -= 3) {
        out += (permissions >> shift) & 4 ? 'r' : '-';
        out += (permissions >> shift) & 2 ? 'w' : '-';
        out += (permissions >> shift) & 1 ? 'x' : '-';
    }
    return out;
}
} // namespace

DeviceDiagnosis DeviceDiagnosis::of(const QString& path, const SystemFacts& system,
                                    const OpenRecord& opened) {
    DeviceDiagnosis d;
    d.path = path;
    const SystemFacts::File file = system.file(path);
    if (file.kind == Kind::Missing) {
        missing(d, file, opened.seen(path));
        return d;
    }
    if (file.kind != Kind::CharDevice) {
        notSerial(d, file.kind);
        return d;
    }
    // Rights first: a process that may not open the device learns nothing more by trying.
    if (!system.mayReadWrite(path)) {
        findRights(d, file, system);
        return d;
    }
    // A lock file is all that shows a port in use to root, whom exclusive mode does not stop.
    if (system.lock(path)) {
        findHolder(d, system);
        return d;
    }
    if (system.kernelTerminal(path) == false) {
        notSerial(d, Kind::CharDevice);
        return d;
    }
    // The rest only opening tells: what it found the last time the program opened the device.
    const auto last = opened.last(path);
    if (!last) {
        d.state = State::NotProbed;
        return d;
    }
    if (*last == QSerialPort::NoError) {
        d.state = State::Usable;
        return d;
    }
    return ofFailedOpen(path, *last, system, true);
}

DeviceDiagnosis DeviceDiagnosis::ofFailedOpen(const QString& path,
                                              QSerialPort::SerialPortError error,
                                              const SystemFacts& system, bool seenBefore,
                                              const std::optional<LockFiles::Lock>& lock) {
    DeviceDiagnosis d;
    d.path = path;
#ifdef Q_OS_WIN
    // COM ports are no files: what Qt says is all there is to know.
    Q_UNUSED(system);
    Q_UNUSED(lock);
    d.state = error == QSerialPort::DeviceNotFoundError ? State::Missing
              : error == QSerialPort::PermissionError   ? State::Held
                                                        : State::Unusable;
    d.seenBefore = seenBefore;
#else
    const SystemFacts::File file = system.file(path);
    if (file.kind == Kind::Missing) {
        missing(d, file, seenBefore);
        return d;
    }
    switch (error) {
    case QSerialPort::DeviceNotFoundError: // a device file with no device behind it
        d.state = State::Unusable;
        d.systemError = ENODEV;
        break;
    case QSerialPort::PermissionError:
        // Qt reports a foreign lock file, a busy device and a denied access alike.
        if (!system.mayReadWrite(path))
            findRights(d, file, system);
        else
            findHolder(d, system, lock);
        break;
    case QSerialPort::UnsupportedOperationError: // no terminal
        notSerial(d, file.kind);
        break;
    default:
        if (file.kind != Kind::CharDevice) {
            notSerial(d, file.kind);
        } else {
            d.state = State::Unusable;
            d.systemError = error == QSerialPort::ResourceError ? EIO : 0;
        }
        break;
    }
#endif
    return d;
}

DeviceDiagnosis DeviceDiagnosis::noDevice(int port) {
    DeviceDiagnosis d;
    d.state = State::NoDevice;
    d.port = port;
    return d;
}

QString DeviceDiagnosis::explanation() const {
    if (!kindDetail.isEmpty()) return kindDetail;
    switch (state) {
    case State::Usable:
        return texts::usableDetail(path);
    case State::NotProbed:
        return texts::notProbedDetail(path);
    case State::Held:
        if (heldHere) return texts::heldHereDetail(path);
        if (staleLock) return texts::staleLockDetail(path, lockFile, pid, lockOwner);
        if (lockNode != LockFiles::Node::File)
            return texts::lockNoFileDetail(path, lockFile, nodeText(lockNode),
                                           lockNode == LockFiles::Node::Directory, lockRemovable);
        if (pid != 0) return texts::heldByProcessDetail(path, pid, program);
        if (!lockFile.isEmpty()) return texts::heldByLockFileDetail(path, lockFile);
        return texts::heldDetail(path);
    case State::NoPermission: {
        const bool groupMayReadWrite = (permissions & 060) == 060;
        if (groupMayReadWrite && !processHasGroup && !userListedInGroup)
            return texts::notInGroupDetail(path, group);
        if (groupMayReadWrite && !processHasGroup) return texts::loginAgainDetail(path, group);
        return texts::permissionsDetail(path, rwx(permissions), owner, group);
    }
    case State::NotSerial:
        return texts::notSerialDetail(path, kindText(kind));
    case State::Missing:
        return texts::missingDetail(path, linkTarget, seenBefore);
    case State::NoDevice:
        return texts::noDeviceDetail(port);
    case State::Unusable:
        switch (systemError) {
        case EIO:
            return texts::unusableDetail(path, texts::ioError());
        case ENXIO:
        case ENODEV:
            return texts::unusableDetail(path, texts::nothingBehind());
        case 0:
            return texts::unusableDetail(path, QString());
        default:
            return texts::unusableDetail(path, texts::systemError(systemError));
        }
    }
    return {};
}

QString DeviceDiagnosis::summary() const {
    if (!kindSummary.isEmpty()) return kindSummary;
    switch (state) {
    case State::Usable:
        return texts::usableState();
    case State::NotProbed:
        return texts::notProbedState();
    case State::Held:
        if (staleLock) return texts::staleLockState();
        return texts::heldState(heldHere, lockNode == LockFiles::Node::File ? pid : 0, program);
    case State::NoPermission:
        // Name the group where joining it helps; otherwise the rights are the cause.
        return (permissions & 060) == 060 ? texts::noPermissionState(group)
                                          : texts::noRightsState(rwx(permissions));
    case State::NotSerial:
        return texts::notSerialState(kindText(kind));
    case State::Missing:
    case State::NoDevice:
        return texts::missingState();
    case State::Unusable:
        return texts::unusableState();
    }
    return {};
}
