#include "link/anycomport.h"

#include <QHash>

AnyComPort::AnyComPort(PortMap map, const SystemFacts* facts, const Clock* clock, QObject* parent)
    : ComPort(parent), m_map(std::move(map)),
      m_kinds(m_map, m_opened, clock ? *clock : m_steadyClock, facts) {
    m_current = &m_kinds.last();
    // The port whose kind is made at first use joins then.
    connect(&m_current->port(), &ComPort::onComm, this, &ComPort::onComm);
    setCommPort(m_commPort); // the kind of the first port, until the program chooses
}

AnyComPort::~AnyComPort() = default;

PortKind& AnyComPort::kindOf(int16_t port) const {
    return m_kinds.of(m_map.path(port));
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

std::unique_ptr<PortReturn> AnyComPort::Directory::watchReturn(int16_t port) const {
    std::unique_ptr<PortReturn> watch = m_port.kindOf(port).watchReturn(port);
    // Connected first, so the port names the new path before anyone else hears of it.
    if (watch)
        QObject::connect(watch.get(), &PortReturn::returned, &m_port,
                         [this, port](const QString& name) { m_port.movePort(port, name); });
    return watch;
}

void AnyComPort::movePort(int16_t port, const QString& path) {
    if (m_map.path(port) == path) return;
    m_map.move(port, path);
    for (const std::unique_ptr<PortKind>& kind : m_kinds.all())
        kind->portMoved(port, path);
}

void AnyComPort::setTrafficLog(TrafficLog* log) {
    for (const std::unique_ptr<PortKind>& kind : m_kinds.all())
        kind->setTrafficLog(log);
}

void AnyComPort::setOpenTimeout(std::chrono::milliseconds timeout) {
    for (const std::unique_ptr<PortKind>& kind : m_kinds.all())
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
