#include "netservers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

DeafPort::DeafPort() {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(m_listener, 0);
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    // The one connection the queue holds.
    m_filler.connectToHost(QHostAddress::LocalHost, m_port);
    m_filler.waitForConnected(2000);
}

DeafPort::~DeafPort() {
    ::close(m_listener);
}

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

CountingServer::CountingServer(bool oneAtATime) : m_oneAtATime(oneAtATime) {
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            ++m_connections;
            if (m_oneAtATime && !m_open.isEmpty()) {
                client->write("Port already in use\r\n");
                client->disconnectFromHost();
                QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
                continue;
            }
            m_open << client;
            m_most = std::max(m_most, int(m_open.size()));
            QObject::connect(client, &QTcpSocket::readyRead, client,
                             [this, client] { m_received += client->readAll(); });
            QObject::connect(client, &QTcpSocket::disconnected, client, [this, client] {
                m_open.removeOne(client);
                client->deleteLater();
            });
        }
    });
}

CountingServer::~CountingServer() {
    // Its clients go with the server: what they would tell of it is of no use any more.
    for (QTcpSocket* client : m_server.findChildren<QTcpSocket*>())
        client->disconnect();
}

QString CountingServer::address(const QString& scheme) const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_server.serverPort());
}

QTcpSocket* CountingServer::client() const {
    return m_open.isEmpty() ? nullptr : m_open.last();
}
