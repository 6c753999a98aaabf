#include "link/anycomport.h"

#include "link/systemfacts.h"
#include "texts/texts.h"

AnyComPort::AnyComPort(PortMap map, TrafficLog* log, QObject* parent)
    : ComPort(parent), m_map(std::move(map)), m_serial(m_map, log),
      m_net([this](int16_t port) { return m_map.path(port); }, log) {
    m_serial.recordOpensIn(m_opened);
    m_net.recordOpensIn(m_opened);
    m_net.shareReleases(m_releases);
    connect(&m_serial, &ComPort::onComm, this, &ComPort::onComm);
    connect(&m_net, &ComPort::onComm, this, &ComPort::onComm);
    setCommPort(m_commPort); // the kind of the first port, until the program chooses
}

AnyComPort::AnyComPort(PortMap map, const SystemFacts& facts, QObject* parent)
    : ComPort(parent), m_map(std::move(map)), m_serial(m_map, facts),
      m_net([this](int16_t port) { return m_map.path(port); }) {
    m_serial.recordOpensIn(m_opened);
    m_net.recordOpensIn(m_opened);
    m_net.shareReleases(m_releases);
    connect(&m_serial, &ComPort::onComm, this, &ComPort::onComm);
    connect(&m_net, &ComPort::onComm, this, &ComPort::onComm);
    setCommPort(m_commPort); // the kind of the first port, until the program chooses
}

AnyComPort::~AnyComPort() {
    // Probes end quietly: nobody is left to hear of them.
    for (NetComPort* probe : std::as_const(m_probes)) {
        probe->disconnect(this);
        delete probe;
    }
}

int AnyComPort::setCommPort(int16_t port) {
    // The port in use answers for itself: it cannot change while open, or being opened.
    if (m_current->isOpen() || (m_current == &m_net && m_net.isOpening()))
        return m_current->setCommPort(port);
    m_current = m_map.isNetwork(port) ? static_cast<ComPort*>(&m_net) : &m_serial;
    const int error = m_current->setCommPort(port);
    if (error == NoError) m_commPort = port;
    return error;
}

int AnyComPort::open() {
    NetComPort* const probe = m_current == &m_net ? m_probes.value(m_commPort) : nullptr;
    // Two connections at once would find each other in use; the probe would only find out
    // what this open finds.
    if (probe) probe->close();
    const int error = m_current->open();
    if (probe) emit probed(m_commPort, error, m_current->lastFailureReason());
    return error;
}

QStringList AnyComPort::deviceDescriptions(const QList<int16_t>& ports) const {
    // The serial devices in one look at the system, as the serial port asks it.
    QList<int16_t> serial;
    for (const int16_t port : ports)
        if (!m_map.isNetwork(port)) serial << port;
    const QStringList serialDescriptions = m_serial.deviceDescriptions(serial);
    QStringList out;
    qsizetype next = 0;
    for (const int16_t port : ports) {
        if (!m_map.isNetwork(port)) {
            out << serialDescriptions.value(next++);
            continue;
        }
        const std::optional<NetAddress> address = NetAddress::parse(m_map.path(port));
        out << (address ? texts::netDescription(address->kind == NetAddress::Kind::Rfc2217)
                        : QString());
    }
    return out;
}

void AnyComPort::setTrafficLog(TrafficLog* log) {
    m_serial.setTrafficLog(log);
    m_net.setTrafficLog(log);
}

void AnyComPort::setOpenTimeout(std::chrono::milliseconds timeout) {
    m_openTimeout = timeout;
    m_net.setOpenTimeout(timeout);
}

void AnyComPort::probeInBackground(const QList<int16_t>& ports) {
    for (const int16_t port : ports) {
        if (!m_map.isNetwork(port) || m_probes.contains(port)) continue;
        // The program's own connection to it says more than a probe could.
        if (m_net.commPort() == port && (m_net.isOpen() || m_net.isOpening())) continue;
        auto* probe = new NetComPort([this](int16_t p) { return m_map.path(p); }, nullptr, this);
        probe->recordOpensIn(m_opened);
        probe->shareReleases(m_releases);
        probe->setOpenTimeout(m_openTimeout);
        probe->setCommPort(port);
        m_probes.insert(port, probe);
        connect(probe, &NetComPort::openFinished, this,
                [this, port, probe](int error) { probeFinished(port, probe, error); });
        probe->startOpen();
    }
}

void AnyComPort::probeFinished(int16_t port, NetComPort* probe, int error) {
    m_probes.remove(port);
    const std::optional<NetFailure> failure = probe->lastFailure();
    // A probe opens the far end's serial port, as probing a device opens it: closed at once.
    probe->close();
    probe->deleteLater();
    // A probe that gave way to an open: the open tells what it found.
    if (failure && failure->cause == NetFailure::Cause::Cancelled) return;
    emit probed(port, error, failure ? failure->reason() : QString());
}
