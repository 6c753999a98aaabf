#pragma once

#include <QString>
#include <QStringList>

// Which device a port number means. The devices named on the command line come first (port 1,
// 2, ...), then the system's own serial devices: by kind and number, or on Windows COM1, COM2,
// ... (without devices named on the command line port N is COMN). A port named on the command
// line may also be one behind the network (rfc2217://HOST:PORT, socket://HOST:PORT).
class PortMap {
  public:
    PortMap(QStringList explicitDevices, bool includeSystemDevices);
    // With the system's devices as given rather than as found under /dev.
    PortMap(QStringList explicitDevices, bool includeSystemDevices, const QStringList& systemPaths);

    // Empty when no device has that number; a port behind the network as its address.
    QString path(int port) const;
    // The numbered devices: port N is the N-th. On Windows only those given on the command line,
    // the COM ports follow them.
    const QStringList& devices() const { return m_devices; }
    bool includesSystemDevices() const { return m_includesSystemDevices; }
    // The device of a port is at another path now (a USB adapter came back under another name):
    // from now on the port's number names that path, and a number that named it before names
    // the port's old path, so that each device keeps one number and the box its own.
    void move(int port, const QString& path);

    // The system's serial devices found under dir, in a stable order.
    static QStringList systemDevices(const QString& dir = QStringLiteral("/dev"));

  private:
    QStringList m_devices;
    bool m_includesSystemDevices;
};
