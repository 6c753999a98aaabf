#pragma once

#include "link/portkind.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Clock;

// The connections of the ports behind the network: the program's own and the probes'. They live
// in a module of their own (netconnections.cpp), which brings the network library with it and
// is loaded when a port behind the network is first chosen or probed: a program that reaches
// none never loads it.
class NetLink {
  public:
    virtual ~NetLink() = default;
    virtual ComPort& port() = 0;
    virtual bool busy() const = 0;
    virtual void setTrafficLog(TrafficLog* log) = 0;
    virtual void probe(int16_t port, const PortKind::Probed& done) = 0;
    virtual bool probing(int16_t port) const = 0;
    virtual bool giveWay(int16_t port) = 0;
    virtual void setOpenTimeout(std::chrono::milliseconds timeout) = 0;
};

// What the module's connections are made with; everything in it outlives them.
struct NetSetup {
    std::function<QString(int16_t port)> addressOf; // as the user wrote it; empty when none
    OpenRecord* record = nullptr;
    TrafficLog* log = nullptr;
    std::chrono::milliseconds openTimeout{3000};
    const Clock* clock = nullptr;
};

// The function by which the module makes its connections, and its name there.
using MakeNetLink = NetLink* (*)(const NetSetup* setup);
inline constexpr char kMakeNetLink[] = "boxtestMakeNetLink";

// The ports behind the network: rfc2217://HOST:PORT and socket://HOST:PORT. Each is probed in
// the background, all at once, on a connection of its own; its state in the overview is what
// the last connection to it found.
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
    ComPort& port() override { return link().port(); }
    bool busy() const override { return m_link && m_link->busy(); }
    void setTrafficLog(TrafficLog* log) override;
    bool probedInBackground() const override { return true; }
    void probe(int16_t port, const Probed& done) override { link().probe(port, done); }
    bool probing(int16_t port) const override { return m_link && m_link->probing(port); }
    bool giveWay(int16_t port) override { return m_link && m_link->giveWay(port); }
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
    // The connections, the module loaded at the first call.
    NetLink& link();

    NetSetup m_setup;
    std::unique_ptr<NetLink> m_link;
};
