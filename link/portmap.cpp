#include "portmap.h"

#include "link/portkinds.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

PortMap::PortMap(QStringList explicitDevices, bool includeSystemDevices)
    : PortMap(std::move(explicitDevices), includeSystemDevices,
              includeSystemDevices ? systemDevices() : QStringList()) {}

PortMap::PortMap(QStringList explicitDevices, bool includeSystemDevices,
                 const QStringList& systemPaths)
    : m_devices(std::move(explicitDevices)), m_includesSystemDevices(includeSystemDevices) {
    // An address as the port list shows it, in one spelling for each.
    for (QString& device : m_devices)
        if (const std::optional<QString> spelled = PortKinds::spelling(device)) device = *spelled;
#ifndef Q_OS_WIN
    // Qt Serial Port takes a name without a leading slash for one under /dev: a relative path
    // means the file the user named, from the directory the program started in.
    for (QString& device : m_devices)
        if (!device.isEmpty() && !PortKinds::claimsName(device) && QFileInfo(device).isRelative())
            device = QFileInfo(device).absoluteFilePath();
    if (includeSystemDevices) {
        for (const QString& dev : systemPaths) {
            const QString canonical = QFileInfo(dev).canonicalFilePath();
            const bool named =
                std::any_of(m_devices.cbegin(), m_devices.cend(), [&](const QString& d) {
                    return !PortKinds::claimsName(d) &&
                           QFileInfo(d).canonicalFilePath() == canonical;
                });
            if (!named) m_devices.append(dev);
        }
    }
#else
    Q_UNUSED(systemPaths);
#endif
}

QString PortMap::path(int port) const {
#ifdef Q_OS_WIN
    // The COM ports come after the devices named on the command line, as the system's devices
    // do elsewhere: none of them is out of reach.
    if (port >= 1 && port <= m_devices.size()) return m_devices.at(port - 1);
    return port >= 1 ? QStringLiteral("COM%1").arg(port - m_devices.size()) : QString();
#else
    if (port < 1 || port > m_devices.size()) return {};
    return m_devices.at(port - 1);
#endif
}

void PortMap::move(int port, const QString& path) {
    if (port < 1 || port > m_devices.size()) return;
    const QString old = m_devices.at(port - 1);
    const qsizetype other = m_devices.indexOf(path);
    if (other >= 0) m_devices[other] = old;
    m_devices[port - 1] = path;
}

QStringList PortMap::systemDevices(const QString& dir) {
    // Kinds in the order a user meets them: built-in UARTs, USB adapters, modems, boards,
    // bluetooth.
    static const QStringList kinds = {"ttyS",   "ttyUSB",   "ttyACM", "ttyAMA",
                                      "ttymxc", "ttyXRUSB", "rfcomm"};
    struct Found {
        int kind;
        int number;
        QString path;
    };
    std::vector<Found> found;
    // The names are sorted out by hand: a name filter would cost a regular expression engine.
    QDirIterator entries(dir, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QString entry = entries.nextFileInfo().fileName();
        // The kind's name, then its number and nothing else ("ttyS1", not "ttyS1a").
        qsizetype digits = entry.size();
        while (digits > 0 && entry[digits - 1].isDigit() && entry[digits - 1].unicode() < 128)
            --digits;
        if (digits == entry.size()) continue;
        const int kind = kinds.indexOf(entry.left(digits));
        if (kind < 0) continue;
        bool ok = false;
        const int number = entry.mid(digits).toInt(&ok);
        if (!ok) continue;
        found.push_back({kind, number, dir + '/' + entry});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.kind, a.number) < std::tie(b.kind, b.number);
    });
    QStringList out;
    for (const Found& f : found)
        out.append(f.path);
    return out;
}
