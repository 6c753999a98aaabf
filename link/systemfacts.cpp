#include "link/systemfacts.h"

#include "link/portmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <vector>

#ifndef Q_OS_WIN
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {
// A process name is a small text.
constexpr qint64 kMaxSmallFile = 256;

QByteArray readSmallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(kMaxSmallFile);
}

QString canonicalOr(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}
} // namespace

SystemFacts::File SystemFacts::file(const QString& path) const {
    File f;
    const QFileInfo info(path);
    if (info.isSymLink()) f.linkTarget = info.symLinkTarget();
#ifndef Q_OS_WIN
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return f;
    f.kind = S_ISCHR(st.st_mode)   ? Kind::CharDevice
             : S_ISREG(st.st_mode) ? Kind::Regular
             : S_ISDIR(st.st_mode) ? Kind::Directory
                                   : Kind::Other;
    f.owner = st.st_uid;
    f.group = st.st_gid;
    f.permissions = st.st_mode & 0777;
#else
    if (!info.exists()) return f;
    f.kind = info.isDir() ? Kind::Directory : info.isFile() ? Kind::Regular : Kind::Other;
#endif
    f.canonical = info.canonicalFilePath();
    return f;
}

bool SystemFacts::mayReadWrite(const QString& path) const {
#ifndef Q_OS_WIN
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
#else
    const QFileInfo info(path);
    return info.isReadable() && info.isWritable();
#endif
}

std::optional<bool> SystemFacts::kernelTerminal(const QString& path) const {
#ifndef Q_OS_WIN
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
    const QString subsystem = QFileInfo(QStringLiteral("/sys/dev/char/%1:%2/subsystem")
                                            .arg(major(st.st_rdev))
                                            .arg(minor(st.st_rdev)))
                                  .canonicalFilePath();
    if (subsystem.isEmpty()) return {};
    return QFileInfo(subsystem).fileName() == QLatin1String("tty");
#else
    Q_UNUSED(path);
    return {};
#endif
}

QString SystemFacts::userName(uint uid) const {
#ifndef Q_OS_WIN
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
#endif
    return QString::number(uid);
}

QString SystemFacts::groupName(uint gid) const {
#ifndef Q_OS_WIN
    std::vector<char> buffer(16384);
    group gr{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
#endif
    return QString::number(gid);
}

bool SystemFacts::processHasGroup(uint gid) const {
#ifndef Q_OS_WIN
    if (::getegid() == gid) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid) return true;
#else
    Q_UNUSED(gid);
#endif
    return false;
}

bool SystemFacts::userListedInGroup(uint gid) const {
#ifndef Q_OS_WIN
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    if (found->pw_gid == gid) return true;
    int n = 64;
    std::vector<gid_t> groups;
    for (int attempt = 0; attempt < 4; ++attempt) {
        groups.resize(static_cast<size_t>(n));
        int count = n;
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
            for (int i = 0; i < count; ++i)
                if (groups[static_cast<size_t>(i)] == gid) return true;
            return false;
        }
        n = std::max(count, n * 4); // too small: count says how many there are
    }
#else
    Q_UNUSED(gid);
#endif
    return false;
}

QString SystemFacts::processName(Pid pid) const {
    return QString::fromLocal8Bit(
        readSmallFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed());
}

QStringList SystemFacts::serialDevices() const {
    return PortMap::systemDevices(deviceFolder());
}

QMap<QString, SystemFacts::SerialPort> SystemFacts::serialPorts() const {
    QMap<QString, SerialPort> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPort p;
        p.description = info.description();
        p.manufacturer = info.manufacturer();
        p.serialNumber = info.serialNumber();
        if (info.hasVendorIdentifier()) p.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) p.productId = info.productIdentifier();
        out.insert(canonicalOr(info.systemLocation()), p);
    }
    return out;
}

QMap<QString, QString> SystemFacts::byIdNames() const {
    QMap<QString, QString> out;
    const QDir dir(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo& link :
         dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty() && !out.contains(target)) out.insert(target, link.fileName());
    }
    return out;
}

namespace {
// The device's folder in the kernel's list of devices, for a device right under /dev; empty
// for any other.
QString kernelDevice(const QString& canonical) {
    if (!canonical.startsWith(QLatin1String("/dev/")) || canonical.indexOf('/', 5) >= 0) return {};
    return QFileInfo(QStringLiteral("/sys/class/tty/") + canonical.mid(5) +
                     QStringLiteral("/device"))
        .canonicalFilePath();
}
} // namespace

QString SystemFacts::usbSerialNumber(const QString& canonical) const {
    // Above the tty's device lie the USB interface and then the USB device, which has the
    // vendor's number and, where the maker gave one, the serial number.
    QString device = kernelDevice(canonical);
    for (int level = 0; level < 4 && device.startsWith(QLatin1String("/sys/devices/")); ++level) {
        if (QFileInfo::exists(device + QStringLiteral("/idVendor")))
            return QString::fromLatin1(readSmallFile(device + QStringLiteral("/serial"))).trimmed();
        device = QFileInfo(device).path();
    }
    return {};
}

QString SystemFacts::driver(const QString& canonical) const {
    // Only a device right under /dev has its own entry in the kernel's tty class.
    QString device = kernelDevice(canonical);
    // Newer kernels put the serial core's own port and controller devices between the tty
    // and the device that its driver (8250, pnp, a USB adapter's) drives.
    for (int level = 0; level < 3 && !device.isEmpty(); ++level) {
        const QString driver = QFileInfo(device + QStringLiteral("/driver")).canonicalFilePath();
        if (!driver.contains(QLatin1String("/bus/serial-base/")))
            return driver.isEmpty() ? QString() : QFileInfo(driver).fileName();
        device = QFileInfo(device).path();
    }
    return {};
}
