#pragma once

#include "link/comport.h"
#include "link/netcomport.h"
#include "link/openrecord.h"
#include "link/portmap.h"
#include "link/qtcomport.h"

#include <QHash>
#include <chrono>

class SystemFacts;
class TrafficLog;

// The program's comm port: by its number a serial device (QtComPort) or a port behind the
// network (NetComPort), so that everything above it works with both alike. It keeps one record
// of what opening each port found, for the overview, and probes the ports behind the network
// in the background, all at once, each on a connection of its own.
class AnyComPort final : public ComPort {
    Q_OBJECT
  public:
    explicit AnyComPort(PortMap map, TrafficLog* log = nullptr, QObject* parent = nullptr);
    // Asks facts instead of the system about devices; facts must outlive the port.
    AnyComPort(PortMap map, const SystemFacts& facts, QObject* parent = nullptr);
    ~AnyComPort() override;

    int setCommPort(int16_t port) override;
    int16_t commPort() const override { return m_commPort; }
    // A port behind the network that is being probed: the probe gives way, and this open
    // tells probed() what it found in its place.
    int open() override;
    void close() override { m_current->close(); }
    bool isOpen() const override { return m_current->isOpen(); }
    int output(const QString& text) override { return m_current->output(text); }
    int input(QString& ch) override { return m_current->input(ch); }
    int inBufferCount(int16_t& count) override { return m_current->inBufferCount(count); }

    QString deviceName(int16_t port) const override { return m_map.path(port); }
    QStringList deviceDescriptions(const QList<int16_t>& ports) const override;
    QString lastFailureReason() const override { return m_current->lastFailureReason(); }
    QString lastFailureDetail() const override { return m_current->lastFailureDetail(); }
    void setTrafficLog(TrafficLog* log) override;

    bool probedInBackground(int16_t port) const override { return m_map.isNetwork(port); }
    void probeInBackground(const QList<int16_t>& ports) override;
    bool probing(int16_t port) const override { return m_probes.contains(port); }

    // What opening each port found the last time, for the overview.
    const OpenRecord& openRecord() const { return m_opened; }
    // For the ports behind the network and their probes.
    void setOpenTimeout(std::chrono::milliseconds timeout);

  private:
    void probeFinished(int16_t port, NetComPort* probe, int error);

    PortMap m_map;
    OpenRecord m_opened;
    NetReleases m_releases;
    QtComPort m_serial;
    NetComPort m_net;
    ComPort* m_current = &m_serial; // the kind of the port chosen last
    int16_t m_commPort = 1;
    QHash<int16_t, NetComPort*> m_probes; // under way, by port
    std::chrono::milliseconds m_openTimeout = NetComPort::kOpenTimeout;
};
