#pragma once

#include "link/portreturn.h"

#include <QFileSystemWatcher>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>

class SystemFacts;

// Watches for a serial device that went away to be there again: at its path, as a terminal
// device this process may open (a file or another kind of device there is not it), or, for a
// USB adapter with a serial number, as a device of the system whose adapter has that number,
// at whatever path it now has. It hears of every change in the folders where the device can
// appear from the system (inotify) and does nothing in between; only where the system cannot
// tell it of a folder does it look there now and then, slowly.
class DeviceWatch final : public PortReturn {
    Q_OBJECT
  public:
    struct Device {
        QString path;         // as the port map names it
        QString serialNumber; // of its USB adapter when it was opened; empty for none
    };
    // How often it looks where the system cannot tell it of changes.
    static constexpr std::chrono::seconds kFallback{2};

    // facts must outlive the watch. It looks first on the next turn of the event loop.
    DeviceWatch(Device device, const SystemFacts& facts, QObject* parent = nullptr);

    // Where the device is now; empty while it is not there.
    QString find() const;
    // The folders it is told of now: the nearest folder of the path that exists (a folder that
    // held only the device's name goes with it, as /dev/serial/by-id), the folder a link there
    // points into, and for an adapter with a serial number the system's device folder.
    QStringList folders() const { return m_watcher.directories(); }
    // Whether it looks now and then, where the system could not take a folder.
    bool looksNowAndThen() const { return m_fallback.isActive(); }

  private:
    void look();
    // Watches the folders where the device may appear now; true when one was added.
    bool watch();
    bool usable(const QString& path) const;

    Device m_device;
    const SystemFacts& m_facts;
    QFileSystemWatcher m_watcher;
    QTimer m_fallback;
    bool m_told = false;
};
