#pragma once

#include <QString>
#include <QStringList>

// Which device a port number means. On Windows port N is COMN. Elsewhere the devices named on
// the command line come first (port 1, 2, ...), then the system's own serial devices by kind
// and number.
class PortMap {
  public:
    PortMap(QStringList explicitDevices, bool includeSystemDevices);

    // Empty when no device has that number.
    QString path(int port) const;

    // The system's serial devices found under dir, in a stable order.
    static QStringList systemDevices(const QString& dir = QStringLiteral("/dev"));

  private:
    QStringList m_devices;
};
