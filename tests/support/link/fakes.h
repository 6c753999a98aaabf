#pragma once

#include "link/clock.h"
#include "link/commnotifier.h"
#include "link/comport.h"
#include "link/messageboxes.h"
#include "link/portdirectory.h"
#include "link/systemfacts.h"

#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

// Records every message box and answers from a script (OK when the script is empty).
class FakeMessageBoxes : public MessageBoxes {
  public:
    struct Shown {
        QString text;
        int flags;
        QString title;
        QString detail;
    };
    QList<Shown> shown;
    QList<int> answers;
    std::function<void()> whileShown; // runs as if the user acted while the box is open

    int show(const Message& m) override {
        shown.append({m.text, m.flags, m.title, m.detail});
        if (whileShown) whileShown();
        return answers.isEmpty() ? MessageBoxes::Ok : answers.takeFirst();
    }
    QStringList texts() const {
        QStringList out;
        for (const Shown& s : shown)
            out << s.text;
        return out;
    }
};

// A port whose open() answers from a table of error numbers by port; everything else works
// on an in-memory line.
class FakeComPort : public ComPort {
  public:
    QMap<int, int> openErrors;                // port -> error; ports not in the map do not exist
    QMap<int, QString> failureDetails;        // port -> what lastFailureDetail() tells
    std::function<void(int port)> beforeOpen; // may change openErrors as time goes by
    QList<int> opened;                        // every successful open, by port
    int outputError = 0;                      // error every output() returns while set
    QString sent;                             // everything output()
    QString incoming;                         // what input() hands out
    std::function<void()> afterInput;         // runs after each successful input()

    int setCommPort(int16_t port) override {
        if (m_open) return PortInUse;
        m_port = port;
        return 0;
    }
    int16_t commPort() const override { return m_port; }
    int open() override {
        if (m_open) return PortInUse;
        if (beforeOpen) beforeOpen(m_port);
        const int error = openErrors.value(m_port, PortNotFound);
        m_failedPort = error ? m_port : 0;
        if (error == 0) {
            m_open = true;
            opened << m_port;
        }
        return error;
    }
    void close() override {
        m_open = false;
        m_failed = false;
    }
    bool isOpen() const override { return m_open; }
    int output(const QString& text) override {
        if (!m_open) return PortClosed;
        if (m_failed) return DeviceFailed;
        if (outputError) return outputError;
        sent += text;
        return 0;
    }
    int input(QString& ch) override {
        ch.clear();
        if (!m_open) return PortClosed;
        if (m_failed) return DeviceFailed;
        ch = incoming.left(1);
        incoming.remove(0, ch.size());
        if (!ch.isEmpty()) m_notifier.read();
        if (afterInput) afterInput();
        return 0;
    }
    // Characters arrive on the line as on a real port's: told through onComm on a later turn
    // of the event loop, also to a handler that waits, and told again while a handler leaves
    // some unread. (Characters put into incoming directly are told by the test, if at all.)
    void arrive(const QString& text) {
        incoming += text;
        m_notifier.came();
    }
    int inBufferCount(int16_t& count) override {
        count = 0;
        if (!m_open) return PortClosed;
        if (m_failed) return DeviceFailed;
        count = static_cast<int16_t>(incoming.size());
        return 0;
    }
    // The line fails while open, as when an adapter is pulled: told at once, then every
    // operation fails until the port is closed.
    // With tell false the port says nothing until the next operation fails.
    void failLine(bool tell = true) {
        m_failed = true;
        if (tell) emit onComm();
    }
    QString lastFailureDetail() const override { return failureDetails.value(m_failedPort); }
    QMap<int, QString> failureReasons; // port -> what lastFailureReason() tells
    QString lastFailureReason() const override { return failureReasons.value(m_failedPort); }

  private:
    int16_t m_port = 1;
    int m_failedPort = 0;
    bool m_open = false;
    bool m_failed = false;
    CommNotifier m_notifier{this, [this] { emit onComm(); },
                            [this] { return m_open && !m_failed && !incoming.isEmpty(); }};
};

// A watch for a lost port's device whose return the test tells.
class FakePortReturn : public PortReturn {
  public:
    void comeBack(const QString& name) { emit returned(name); }
};

// What a fake knows of the ports: a device name for each number, the descriptions a test gives,
// and the ports it probes in the background, which it only records; a test tells their
// outcomes through probed(). It watches every lost port but those in `unwatched`, and a test
// brings their devices back.
class FakePortDirectory : public PortDirectory {
  public:
    QList<int> unwatched;                                // ports whose kind cannot watch
    mutable QMap<int, QPointer<FakePortReturn>> watches; // handed out, while they live
    std::unique_ptr<PortReturn> watchReturn(int16_t port) const override {
        if (unwatched.contains(port)) return nullptr;
        auto watch = std::make_unique<FakePortReturn>();
        watches[port] = watch.get();
        return watch;
    }
    // The device of a watched port is back; false when no watch of it lives.
    bool bringBack(int port) {
        const QPointer<FakePortReturn> watch = watches.value(port);
        if (!watch) return false;
        watch->comeBack(deviceName(port));
        return true;
    }

    // The device behind a number; /dev/fakeN unless set.
    std::function<QString(int16_t port)> names;
    QString deviceName(int16_t port) const override {
        return names ? names(port) : QStringLiteral("/dev/fake%1").arg(port);
    }
    QMap<int, QString> descriptions;    // what the system says of a port's device
    mutable int descriptionLookups = 0; // how often the system was asked for them
    QStringList deviceDescriptions(const QList<int16_t>& ports) const override {
        ++descriptionLookups;
        QStringList out;
        for (const int16_t port : ports)
            out << descriptions.value(port);
        return out;
    }
    // Ports probed in the background, never opened, and passed by when they cannot be reached:
    // as ports behind the network are.
    QList<int> inBackground;
    QList<QList<int16_t>> backgroundProbes; // each call of probeInBackground()
    bool probedInBackground(int16_t port) const override { return inBackground.contains(port); }
    bool unreachableIsNoLoss(int16_t port) const override { return inBackground.contains(port); }
    void probeInBackground(const QList<int16_t>& ports) override { backgroundProbes << ports; }
};

// A clock that stands still unless a test moves it: a wait under it can only end by its reply.
class FakeClock : public Clock {
  public:
    double now = 1000;
    double seconds() const override { return now; }
};

// The real system, but for what a test sets: devices the user may not use, processes that
// hold devices by a lock file, and the system's own serial devices (none unless set, so that
// a test does not see the machine's).
class FakeSystemFacts : public SystemFacts {
  public:
    static constexpr uint kDialout = 4242; // the group of the devices in noPermission

    // Devices of group "dialout" with rw-rw---- that this process may not open.
    QStringList noPermission;
    bool inGroupNow = false;        // this process has the group
    bool inGroupAfterLogin = false; // the user is listed in it
    uint permissions = 0660;        // of the devices in noPermission
    QMap<QString, Pid> holders;     // device -> the process a lock file names
    QStringList fixedFiles;         // files that this user may not remove
    // Runs just before the port takes its own lock: another program's moment to take it first.
    std::function<void()> beforeLocking;
    QMap<Pid, QString> programs;
    QStringList systemDevices;
    QMap<QString, SerialPort> ports;      // by canonical path
    QMap<QString, QString> byId;          // by canonical path
    QMap<QString, QString> serialNumbers; // of USB adapters, by canonical path; none for others
    QString devices;                      // where the system's devices appear; /dev unless set

    File file(const QString& path) const override {
        File f = SystemFacts::file(path);
        if (noPermission.contains(path)) {
            f.group = kDialout;
            f.permissions = permissions;
        }
        return f;
    }
    bool mayReadWrite(const QString& path) const override {
        return !noPermission.contains(path) && SystemFacts::mayReadWrite(path);
    }
    QString groupName(uint gid) const override {
        return gid == kDialout ? QStringLiteral("dialout") : SystemFacts::groupName(gid);
    }
    bool processHasGroup(uint gid) const override {
        return gid == kDialout ? inGroupNow : SystemFacts::processHasGroup(gid);
    }
    bool userListedInGroup(uint gid) const override {
        return gid == kDialout ? inGroupAfterLogin : SystemFacts::userListedInGroup(gid);
    }
    std::optional<Lock> lock(const QString& path) const override {
        if (!holders.contains(path)) return SystemFacts::lock(path);
        return Lock{QStringLiteral("/run/lock/LCK..fake"), holders.value(path)};
    }
    bool mayRemove(const QString& file) const override {
        // By its place: /var/lock and /run/lock are one directory.
        const auto place = [](const QString& f) {
            const QFileInfo info(f);
            return QFileInfo(info.path()).canonicalFilePath() + '/' + info.fileName();
        };
        for (const QString& fixed : fixedFiles)
            if (place(fixed) == place(file)) return false;
        return SystemFacts::mayRemove(file);
    }
    OwnLock takeLock(const QString& device) const override {
        if (beforeLocking) beforeLocking();
        return SystemFacts::takeLock(device);
    }
    QString processName(Pid pid) const override {
        return programs.contains(pid) ? programs.value(pid) : SystemFacts::processName(pid);
    }
    QStringList serialDevices() const override { return systemDevices; }
    QMap<QString, SerialPort> serialPorts() const override { return ports; }
    QMap<QString, QString> byIdNames() const override { return byId; }
    QString usbSerialNumber(const QString& canonical) const override {
        return serialNumbers.value(canonical);
    }
    QString deviceFolder() const override {
        return devices.isEmpty() ? SystemFacts::deviceFolder() : devices;
    }
};
