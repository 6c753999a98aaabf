#include "link/netconnections.h"

NetConnections::NetConnections(const NetSetup& setup)
    : m_setup(setup), m_releases(*setup.clock), m_port(setup.addressOf, setup.clock) {
    m_port.recordOpensIn(*m_setup.record);
    m_port.shareReleases(m_releases);
    m_port.setTrafficLog(m_setup.log);
    m_port.setOpenTimeout(m_setup.openTimeout);
}

NetConnections::~NetConnections() {
    // Probes end quietly: nobody is left to hear of them.
    for (NetComPort* probe : std::as_const(m_probes)) {
        probe->disconnect();
        delete probe;
    }
}

void NetConnections::setOpenTimeout(std::chrono::milliseconds timeout) {
    m_setup.openTimeout = timeout;
    m_port.setOpenTimeout(timeout);
}

void NetConnections::probe(int16_t port, const PortKind::Probed& done) {
    if (m_probes.contains(port)) return;
    // The program's own connection to it says more than a probe could.
    if (m_port.commPort() == port && busy()) return;
    auto* probe = new NetComPort(m_setup.addressOf, m_setup.clock, &m_probeOwner);
    probe->recordOpensIn(*m_setup.record);
    probe->shareReleases(m_releases);
    probe->setOpenTimeout(m_setup.openTimeout);
    probe->setCommPort(port);
    m_probes.insert(port, probe);
    QObject::connect(probe, &NetComPort::openFinished, probe, [this, port, probe, done](int error) {
        probeFinished(port, probe, error, done);
    });
    probe->startOpen();
}

bool NetConnections::giveWay(int16_t port) {
    NetComPort* const probe = m_probes.value(port);
    // Two connections at once would find each other in use; the probe would only find out what
    // the program's open finds.
    if (probe) probe->close();
    return probe != nullptr;
}

void NetConnections::probeFinished(int16_t port, NetComPort* probe, int error,
                                   const PortKind::Probed& done) {
    m_probes.remove(port);
    const std::optional<NetFailure> failure = probe->lastFailure();
    // A probe opens the far end's serial port, as probing a device opens it: closed at once.
    probe->close();
    probe->deleteLater();
    // A probe that gave way to an open: the open tells what it found.
    if (failure && failure->cause == NetFailure::Cause::Cancelled) return;
    done(port, error, failure ? failure->reason() : QString());
}

// What the program looks up when it loads the module.
extern "C" Q_DECL_EXPORT NetLink* boxtestMakeNetLink(const NetSetup* setup) {
    return new NetConnections(*setup);
}
