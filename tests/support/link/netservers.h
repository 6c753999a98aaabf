#pragma once

#include "link/netcomport.h"

#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// Port 1 of a network port is the address; no other number has one.
inline NetComPort::AddressOf portOneAt(const QString& address) {
    return [address](int16_t port) { return port == 1 ? address : QString(); };
}

// A port on 127.0.0.1 that takes no connection: its queue is full, so a new one is never
// answered, as with a host that is switched off.
class DeafPort {
  public:
    DeafPort();
    ~DeafPort();
    DeafPort(const DeafPort&) = delete;
    DeafPort& operator=(const DeafPort&) = delete;
    quint16 port() const { return m_port; }

  private:
    int m_listener = -1;
    quint16 m_port = 0;
    QTcpSocket m_filler;
};

// A port on 127.0.0.1 nobody listens on.
quint16 closedPort();

// A raw TCP server on 127.0.0.1 that takes every connection and holds it until the client
// closes it, counting them: how many came, and how many it held at once at most. One at a time,
// it plays a device server whose serial port takes one client: a further one is told "Port
// already in use" and closed.
class CountingServer {
  public:
    explicit CountingServer(bool oneAtATime = false);
    ~CountingServer();
    CountingServer(const CountingServer&) = delete;
    CountingServer& operator=(const CountingServer&) = delete;
    QString address(const QString& scheme = QStringLiteral("socket")) const;
    int connections() const { return m_connections; }
    int mostAtOnce() const { return m_most; }
    // The client of the latest connection, while it is open.
    QTcpSocket* client() const;
    QByteArray received() const { return m_received; }

  private:
    QTcpServer m_server;
    bool m_oneAtATime;
    QList<QTcpSocket*> m_open;
    int m_connections = 0;
    int m_most = 0;
    QByteArray m_received;
};
