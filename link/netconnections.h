#pragma once

#include "link/netcomport.h"
#include "link/netkind.h"

#include <QHash>
#include <QObject>

// The connections of the ports behind the network, in the module that brings the network
// library: the program's own port, and the probes of the port list, each on a connection of its
// own, all at once. All of them share one record of what each connection found and of the
// connections closed lately.
class NetConnections final : public NetLink {
  public:
    explicit NetConnections(const NetSetup& setup);
    ~NetConnections() override;

    ComPort& port() override { return m_port; }
    bool busy() const override { return m_port.isOpen() || m_port.isOpening(); }
    void setTrafficLog(TrafficLog* log) override { m_port.setTrafficLog(log); }
    void probe(int16_t port, const PortKind::Probed& done) override;
    bool probing(int16_t port) const override { return m_probes.contains(port); }
    bool giveWay(int16_t port) override;
    void setOpenTimeout(std::chrono::milliseconds timeout) override;

  private:
    void probeFinished(int16_t port, NetComPort* probe, int error, const PortKind::Probed& done);

    NetSetup m_setup;
    NetReleases m_releases;
    NetComPort m_port;
    QObject m_probeOwner;                 // of every probe, also of those that wait to be deleted
    QHash<int16_t, NetComPort*> m_probes; // under way, by port
};
