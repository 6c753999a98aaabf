#include "link/devicewatch.h"

#include "link/systemfacts.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <optional>

namespace {
// The folder of path, or the nearest one above it that exists.
QString nearestFolder(const QString& path) {
    QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        if (up == folder) return {};
        folder = up;
    }
    return folder;
}

// Looks again at once after the folders changed, but not without end while they keep
// changing: the next change is told anyway.
constexpr int kMaxLooks = 4;
} // namespace

DeviceWatch::DeviceWatch(Device device, const SystemFacts& facts, QObject* parent)
    : PortReturn(parent), m_device(std::move(device)), m_facts(facts) {
    m_fallback.setInterval(kFallback);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceWatch::look);
    connect(&m_fallback, &QTimer::timeout, this, &DeviceWatch::look);
    // Watching first: whatever changes after the first look is told.
    watch();
    QMetaObject::invokeMethod(this, &DeviceWatch::look, Qt::QueuedConnection);
}

bool DeviceWatch::usable(const QString& path) const {
    if (path.isEmpty() || m_facts.file(path).kind != SystemFacts::Kind::CharDevice) return false;
    // A device the kernel lists as something else than a terminal (/dev/null, say) is no port;
    // a pseudo-terminal it does not list.
    const std::optional<bool> terminal = m_facts.kernelTerminal(path);
    if (terminal && !*terminal) return false;
    return m_facts.mayReadWrite(path);
}

QString DeviceWatch::find() const {
    if (usable(m_device.path)) return m_device.path;
    if (m_device.serialNumber.isEmpty()) return {};
    for (const QString& path : m_facts.serialDevices()) {
        const QString canonical = m_facts.file(path).canonical;
        if (!canonical.isEmpty() && m_facts.usbSerialNumber(canonical) == m_device.serialNumber &&
            usable(path))
            return path;
    }
    return {};
}

void DeviceWatch::look() {
    for (int looks = 0; !m_told && looks < kMaxLooks; ++looks) {
        const QString found = find();
        if (!found.isEmpty()) {
            m_told = true;
            m_fallback.stop();
            if (!m_watcher.directories().isEmpty()) m_watcher.removePaths(m_watcher.directories());
            emit returned(found);
            return;
        }
        // A folder watched from now on may have changed before: look once more.
        if (!watch()) return;
    }
}

bool DeviceWatch::watch() {
    QSet<QString> wanted;
    if (const QString folder = nearestFolder(m_device.path); !folder.isEmpty()) wanted << folder;
    // A link that is there, to a device not ready yet (its rights not set, say): the change
    // comes in the folder of the device.
    const QFileInfo link(m_device.path);
    if (link.isSymLink())
        if (const QString folder = nearestFolder(link.symLinkTarget()); !folder.isEmpty())
            wanted << folder;
    if (!m_device.serialNumber.isEmpty()) wanted << QDir::cleanPath(m_facts.deviceFolder());

    const QStringList watched = m_watcher.directories();
    QStringList gone;
    for (const QString& folder : watched)
        if (!wanted.contains(folder)) gone << folder;
    if (!gone.isEmpty()) m_watcher.removePaths(gone);
    QStringList added;
    for (const QString& folder : std::as_const(wanted))
        if (!watched.contains(folder)) added << folder;
    const QStringList refused = added.isEmpty() ? QStringList() : m_watcher.addPaths(added);
    // Where the system cannot tell of a folder (no inotify, or no more watches), look now and
    // then instead.
    if (refused.isEmpty())
        m_fallback.stop();
    else if (!m_fallback.isActive())
        m_fallback.start();
    return refused.size() < added.size();
}
