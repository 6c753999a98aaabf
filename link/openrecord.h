#pragma once

#include <QFileInfo>
#include <QHash>
#include <QSerialPort>
#include <QString>
#include <optional>

// What opening each device found the last time the program opened it: the port list's probing,
// a connect attempt, a recovery. The overview of the serial devices tells a device's state from
// this and from what the system says without opening it, so that looking touches no device.
class OpenRecord {
  public:
    void record(const QString& path, QSerialPort::SerialPortError error) {
        m_lastOpen.insert(key(path), error);
    }
    // Empty when the program has not opened the device yet.
    std::optional<QSerialPort::SerialPortError> last(const QString& path) const {
        const auto found = m_lastOpen.constFind(key(path));
        if (found == m_lastOpen.cend()) return std::nullopt;
        return *found;
    }

  private:
    // The device itself, whichever link named it.
    static QString key(const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? path : canonical;
    }

    QHash<QString, QSerialPort::SerialPortError> m_lastOpen;
};
