#pragma once

#include "link/clock.h"
#include "link/comport.h"
#include "link/openrecord.h"
#include "link/portdirectory.h"
#include "link/portkind.h"
#include "link/portkinds.h"
#include "link/portmap.h"
#include "link/systemfacts.h"

#include <chrono>

class TrafficLog;

// The program's comm port: each port number is a port of the kind that takes its name (a
// serial device, a port behind the network), so that everything above it works with all kinds
// alike. It keeps one record of what opening each port found, for the overview, and its
// directory() knows the ports from their kinds and probes those of the kinds that are probed
// in the background.
class AnyComPort final : public ComPort {
    Q_OBJECT
  public:
    // facts and clock, when given, are asked instead of the system and its steady clock; both
    // must outlive the port.
    explicit AnyComPort(PortMap map, const SystemFacts* facts = nullptr,
                        const Clock* clock = nullptr, QObject* parent = nullptr);
    ~AnyComPort() override;

    int setCommPort(int16_t port) override;
    int16_t commPort() const override { return m_commPort; }
    // A port that is being probed in the background: the probe gives way, and this open tells
    // the directory's probed() what it found in its place.
    int open() override;
    void close() override { m_current->port().close(); }
    bool isOpen() const override { return m_current->port().isOpen(); }
    int output(const QString& text) override { return m_current->port().output(text); }
    int input(QString& ch) override { return m_current->port().input(ch); }
    int inBufferCount(int16_t& count) override { return m_current->port().inBufferCount(count); }

    QString lastFailureReason() const override { return m_current->port().lastFailureReason(); }
    QString lastFailureDetail() const override { return m_current->port().lastFailureDetail(); }
    void setTrafficLog(TrafficLog* log) override;

    // What is known of its ports without opening them, each from its kind.
    PortDirectory& directory() { return m_directory; }
    const PortDirectory& directory() const { return m_directory; }

    // What opening each port found the last time, and the kinds that tell from it what each
    // port's state is, for the overview.
    const OpenRecord& openRecord() const { return m_opened; }
    const PortKinds& kinds() const { return m_kinds; }
    // For the ports whose opening can take long.
    void setOpenTimeout(std::chrono::milliseconds timeout);

  private:
    class Directory final : public PortDirectory {
      public:
        explicit Directory(AnyComPort& port) : m_port(port) {}
        QString deviceName(int16_t port) const override { return m_port.m_map.path(port); }
        QStringList deviceDescriptions(const QList<int16_t>& ports) const override;
        bool probedInBackground(int16_t port) const override {
            return m_port.kindOf(port).probedInBackground();
        }
        bool unreachableIsNoLoss(int16_t port) const override {
            return m_port.kindOf(port).unreachableIsNoLoss();
        }
        void probeInBackground(const QList<int16_t>& ports) override;
        bool probing(int16_t port) const override { return m_port.kindOf(port).probing(port); }
        std::unique_ptr<PortReturn> watchReturn(int16_t port) const override;

      private:
        AnyComPort& m_port;
    };

    // The first kind of the list that takes the port's name.
    PortKind& kindOf(int16_t port) const;
    // The port's device came back at another path: the port's number names it there.
    void movePort(int16_t port, const QString& path);

    PortMap m_map;
    OpenRecord m_opened;
    SteadyClock m_steadyClock;
    // Before the kinds: a probe that ends as they go still finds it.
    Directory m_directory{*this};
    PortKinds m_kinds;
    PortKind* m_current; // the kind of the port chosen last
    int16_t m_commPort = 1;
};
