#pragma once

#include "link/netcomport.h"
#include "link/portkind.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// The ports behind the network: rfc2217://HOST:PORT and socket://HOST:PORT. The program's own
// port, and the probes of the port list, each on a connection of its own, all at once; all of
// them share one record of what each connection found and of the connections closed lately. A
// port's state in the overview is what the last connection to it found.
class NetKind final : public PortKind {
  public:
    // record and clock must outlive the kind.
    NetKind(std::function<QString(int16_t port)> addressOf, OpenRecord& record, const Clock& clock);
    ~NetKind() override;

    // Whether a name is meant as a port behind the network, valid or not; such a name is never
    // a file's.
    static bool claims(const QString& name);
    // The address in the one spelling the port list shows; empty for no valid address.
    static std::optional<QString> spelling(const QString& name);

    bool takes(const QString& name) const override { return claims(name); }
    ComPort& port() override { return m_port; }
    bool busy() const override { return m_port.isOpen() || m_port.isOpening(); }
    void setTrafficLog(TrafficLog* log) override { m_port.setTrafficLog(log); }
    bool probedInBackground() const override { return true; }
    bool unreachableIsNoLoss() const override { return true; }
    bool listedUntilFoundUnusable() const override { return true; }
    void probe(int16_t port, const Probed& done) override;
    bool probing(int16_t port) const override { return m_probes.contains(port); }
    bool giveWay(int16_t port) override;
    void setOpenTimeout(std::chrono::milliseconds timeout) override;
    QStringList describe(const QStringList& names) const override;
    DeviceDiagnosis diagnose(const QString& name, const OpenRecord& opened) const override {
        return diagnosis(name, opened);
    }
    // A port behind the network, from what the last connection to it found: Missing for a host
    // that is not to be reached, Held for a server whose serial port is in use, Unusable for the
    // rest. Nothing is asked of the network.
    static DeviceDiagnosis diagnosis(const QString& address, const OpenRecord& opened);

  private:
    void probeFinished(int16_t port, NetComPort* probe, int error, const Probed& done);

    NetComPort::AddressOf m_addressOf;
    OpenRecord& m_record;
    const Clock& m_clock;
    std::chrono::milliseconds m_openTimeout = NetComPort::kOpenTimeout;
    NetReleases m_releases;
    NetComPort m_port;
    QObject m_probeOwner;                 // of every probe, also of those that wait to be deleted
    QHash<int16_t, NetComPort*> m_probes; // under way, by port
};
