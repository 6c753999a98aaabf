#include "link/anycomport.h"

#include "link/netkind.h"
#include "link/serialkind.h"

#include <QHash>

AnyComPort::AnyComPort(PortMap map, const SystemFacts* facts, const Clock* clock, QObject* parent)
    : ComPort(parent), m_map(std::move(map)) {
    m_kinds.push_back(std::make_unique<NetKind>([this](int16_t port) { return m_map.path(port); },
                                                m_opened, clock ? *clock : m_steadyClock));
    m_kinds.push_back(std::make_unique<SerialKind>(m_map, m_opened, facts));
    m_current = m_kinds.back().get();
    // The port whose kind is made at first use joins then.
    connect(&m_current->port(), &ComPort::onComm, this, &ComPort::onComm);
    setCommPort(m_commPort); // the kind of the first port, until the program chooses
}

AnyComPort::~AnyComPort() = default;

PortKind& AnyComPort::kindOf(int16_t port) const {
    const QString name = m_map.path(port);
    for (const std::unique_ptr<PortKind>& kind : m_kinds)
        if (kind->takes(name)) return *kind;
    return *m_kinds.back();
}

int AnyComPort::setCommPort(int16_t port) {
    // The port in use answers for itself: it cannot change while open, or being opened.
    if (m_current->busy()) return m_current->port().setCommPort(port);
    PortKind& kind = kindOf(port);
    if (&kind != m_current) {
        m_current = &kind;
        // Each kind's port joins once; a second connection would tell every batch twice.
        connect(&kind.port(), &ComPort::onComm, this, &ComPort::onComm, Qt::UniqueConnection);
    }
    const int error = m_current->port().setCommPort(port);
    if (error == NoError) m_commPort = port;
    return error;
}

int AnyComPort::open() {
    const bool gaveWay = m_current->giveWay(m_commPort);
    const int error = m_current->port().open();
    if (gaveWay) emit m_directory.probed(m_commPort, error, m_current->port().lastFailureReason());
    return error;
}

QStringList AnyComPort::Directory::deviceDescriptions(const QList<int16_t>& ports) const {
    // Each kind describes its ports at once, in one look at the system.
    QHash<const PortKind*, QList<qsizetype>> byKind;
    for (qsizetype i = 0; i < ports.size(); ++i)
        byKind[&m_port.kindOf(ports.at(i))] << i;
    QStringList out(ports.size());
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
        QStringList names;
        for (const qsizetype i : it.value())
            names << m_port.m_map.path(ports.at(i));
        const QStringList described = it.key()->describe(names);
        for (qsizetype n = 0; n < it.value().size(); ++n)
            out[it.value().at(n)] = described.value(n);
    }
    return out;
}

void AnyComPort::setTrafficLog(TrafficLog* log) {
    for (const std::unique_ptr<PortKind>& kind : m_kinds)
        kind->setTrafficLog(log);
}

void AnyComPort::setOpenTimeout(std::chrono::milliseconds timeout) {
    for (const std::unique_ptr<PortKind>& kind : m_kinds)
        kind->setOpenTimeout(timeout);
}

void AnyComPort::Directory::probeInBackground(const QList<int16_t>& ports) {
    for (const int16_t port : ports) {
        PortKind& kind = m_port.kindOf(port);
        if (!kind.probedInBackground()) continue;
        kind.probe(port, [this](int16_t p, int error, const QString& reason) {
            emit probed(p, error, reason);
        });
    }
}
