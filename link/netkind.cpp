#include "link/netkind.h"

#include "link/comport.h"
#include "link/netaddress.h"
#include "link/netfailure.h"
#include "link/openrecord.h"
#include "texts/texts.h"

NetKind::NetKind(std::function<QString(int16_t port)> addressOf, OpenRecord& record,
                 const Clock& clock)
    : m_addressOf(std::move(addressOf)), m_record(record), m_clock(clock), m_releases(clock),
      m_port(m_addressOf, &clock) {
    m_port.recordOpensIn(m_record);
    m_port.shareReleases(m_releases);
}

NetKind::~NetKind() {
    // Probes end quietly: nobody is left to hear of them.
    for (NetComPort* probe : std::as_const(m_probes)) {
        probe->disconnect();
        delete probe;
    }
}

bool NetKind::claims(const QString& name) {
    return NetAddress::looksLikeOne(name);
}

std::optional<QString> NetKind::spelling(const QString& name) {
    if (const std::optional<NetAddress> address = NetAddress::parse(name)) return address->text();
    return std::nullopt;
}

void NetKind::setOpenTimeout(std::chrono::milliseconds timeout) {
    m_openTimeout = timeout;
    m_port.setOpenTimeout(timeout);
}

void NetKind::probe(int16_t port, const Probed& done) {
    if (m_probes.contains(port)) return;
    // The program's own connection to it says more than a probe could.
    if (m_port.commPort() == port && busy()) return;
    auto* probe = new NetComPort(m_addressOf, &m_clock, &m_probeOwner);
    probe->recordOpensIn(m_record);
    probe->shareReleases(m_releases);
    probe->setOpenTimeout(m_openTimeout);
    probe->setCommPort(port);
    m_probes.insert(port, probe);
    QObject::connect(probe, &NetComPort::openFinished, probe, [this, port, probe, done](int error) {
        probeFinished(port, probe, error, done);
    });
    probe->startOpen();
}

bool NetKind::giveWay(int16_t port) {
    NetComPort* const probe = m_probes.value(port);
    // Two connections at once would find each other in use; the probe would only find out what
    // the program's open finds.
    if (probe) probe->close();
    return probe != nullptr;
}

void NetKind::probeFinished(int16_t port, NetComPort* probe, int error, const Probed& done) {
    m_probes.remove(port);
    const std::optional<NetFailure> failure = probe->lastFailure();
    // A probe opens the far end's serial port, as probing a device opens it: closed at once.
    probe->close();
    probe->deleteLater();
    // A probe that gave way to an open: the open tells what it found.
    if (failure && failure->cause == NetFailure::Cause::Cancelled) return;
    done(port, error, failure ? failure->reason() : QString());
}

QStringList NetKind::describe(const QStringList& names) const {
    QStringList out;
    for (const QString& name : names) {
        const std::optional<NetAddress> address = NetAddress::parse(name);
        out << (address ? texts::netDescription(address->kind == NetAddress::Kind::Rfc2217)
                        : QString());
    }
    return out;
}

DeviceDiagnosis NetKind::diagnosis(const QString& address, const OpenRecord& opened) {
    using State = DeviceDiagnosis::State;
    DeviceDiagnosis d;
    d.path = address;
    const std::optional<OpenRecord::Connected> last = opened.lastConnect(address);
    if (!last) {
        d.state = State::NotProbed;
        d.kindDetail = texts::netNotProbedDetail(address);
        return d;
    }
    const std::optional<NetFailure>& failure = *last;
    if (!failure) {
        d.state = State::Usable;
        d.kindDetail = texts::netUsableDetail(address);
        return d;
    }
    switch (failure->number()) {
    case ComPort::PortNotFound:
        d.state = State::Missing;
        break;
    case ComPort::PortInUse:
        d.state = State::Held;
        break;
    default:
        d.state = State::Unusable;
        break;
    }
    d.kindDetail = failure->detail();
    d.kindSummary = failure->reason();
    return d;
}
