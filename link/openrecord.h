#pragma once

#include "link/netfailure.h"

#include <QFileInfo>
#include <QHash>
#include <QSerialPort>
#include <QSet>
#include <QString>
#include <optional>

// What opening each port found the last time the program opened it: the port list's probing,
// a connect attempt, a recovery. The overview of the ports tells a port's state from this and,
// for a device, from what the system says without opening it, so that looking touches no
// device and connects to no server.
class OpenRecord {
  public:
    void record(const QString& path, QSerialPort::SerialPortError error) {
        m_lastOpen.insert(key(path), error);
        m_seen.insert(path);
    }
    // Empty when the program has not opened the device yet.
    std::optional<QSerialPort::SerialPortError> last(const QString& path) const {
        const auto found = m_lastOpen.constFind(key(path));
        if (found == m_lastOpen.cend()) return std::nullopt;
        return *found;
    }
    // Whether opening path ever found a device there: by the name as given, which stays when a
    // link's target has gone, or by the device itself.
    bool seen(const QString& path) const {
        return m_seen.contains(path) || m_lastOpen.contains(key(path));
    }

    // What connecting to a port behind the network found: no failure when it opened.
    using Connected = std::optional<NetFailure>;
    void recordConnect(const QString& address, const Connected& outcome) {
        m_lastConnect.insert(address, outcome);
    }
    // Empty when the program has not connected to the address yet.
    std::optional<Connected> lastConnect(const QString& address) const {
        const auto found = m_lastConnect.constFind(address);
        if (found == m_lastConnect.cend()) return std::nullopt;
        return *found;
    }

  private:
    // The device itself, whichever link named it.
    static QString key(const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? path : canonical;
    }

    QHash<QString, QSerialPort::SerialPortError> m_lastOpen;
    QSet<QString> m_seen;                    // paths as given
    QHash<QString, Connected> m_lastConnect; // by address as the port list shows it
};
