#include "link/netkind.h"

#include "link/comport.h"
#include "link/netaddress.h"
#include "link/netfailure.h"
#include "link/openrecord.h"
#include "texts/texts.h"

#include <QHash>

#ifdef BOXTEST_NET_BUILT_IN
extern "C" NetLink* boxtestMakeNetLink(const NetSetup* setup);
#else
#include "link/modulefunction.h"
#endif

namespace {
// Stands in for the connections when the module cannot be loaded (an installation that lacks
// it): every port behind the network fails to open, and says why.
class MissingNetLink final : public NetLink {
  public:
    MissingNetLink(const NetSetup& setup, QString why) : m_port(setup, std::move(why)) {}

    ComPort& port() override { return m_port; }
    bool busy() const override { return false; }
    void setTrafficLog(TrafficLog* log) override { Q_UNUSED(log); }
    void probe(int16_t port, const PortKind::Probed& done) override {
        m_port.setCommPort(port);
        done(port, m_port.open(), m_port.lastFailureReason());
    }
    bool probing(int16_t port) const override {
        Q_UNUSED(port);
        return false;
    }
    bool giveWay(int16_t port) override {
        Q_UNUSED(port);
        return false;
    }
    void setOpenTimeout(std::chrono::milliseconds timeout) override { Q_UNUSED(timeout); }

  private:
    class Port final : public ComPort {
      public:
        Port(const NetSetup& setup, QString why) : m_setup(setup), m_why(std::move(why)) {}
        int setCommPort(int16_t port) override {
            m_port = port;
            return NoError;
        }
        int16_t commPort() const override { return m_port; }
        int open() override {
            m_failure = NetFailure{};
            m_failure.port = m_port;
            m_failure.address = deviceName(m_port);
            m_failure.socketErrorText = m_why;
            m_setup.record->recordConnect(m_failure.address, m_failure);
            return m_failure.number();
        }
        void close() override {}
        bool isOpen() const override { return false; }
        int output(const QString& text) override {
            Q_UNUSED(text);
            return PortClosed;
        }
        int input(QString& ch) override {
            ch.clear();
            return PortClosed;
        }
        int inBufferCount(int16_t& count) override {
            count = 0;
            return PortClosed;
        }
        QString deviceName(int16_t port) const { return m_setup.addressOf(port); }
        QString lastFailureReason() const override { return m_failure.reason(); }
        QString lastFailureDetail() const override { return m_failure.detail(); }

      private:
        const NetSetup& m_setup;
        QString m_why;
        int16_t m_port = 1;
        NetFailure m_failure;
    };
    Port m_port;
};

// The module's function that makes the connections; empty, and why, when it cannot be loaded.
// Loaded once, and never unloaded: what it made may live until the program ends.
MakeNetLink loadModule(QString& why) {
#ifdef BOXTEST_NET_BUILT_IN
    Q_UNUSED(why);
    return &boxtestMakeNetLink;
#else
    return reinterpret_cast<MakeNetLink>(moduleFunction(BOXTEST_NET_MODULE, kMakeNetLink, why));
#endif
}
} // namespace

NetKind::NetKind(std::function<QString(int16_t port)> addressOf, OpenRecord& record,
                 const Clock& clock) {
    m_setup.addressOf = std::move(addressOf);
    m_setup.record = &record;
    m_setup.clock = &clock;
}

NetKind::~NetKind() = default;

bool NetKind::claims(const QString& name) {
    return NetAddress::looksLikeOne(name);
}

std::optional<QString> NetKind::spelling(const QString& name) {
    if (const std::optional<NetAddress> address = NetAddress::parse(name)) return address->text();
    return std::nullopt;
}

NetLink& NetKind::link() {
    if (m_link) return *m_link;
    struct Module {
        MakeNetLink make;
        QString why;
    };
    static const Module module = [] {
        Module m;
        m.make = loadModule(m.why);
        return m;
    }();
    if (module.make) m_link.reset(module.make(&m_setup));
    if (!m_link) m_link = std::make_unique<MissingNetLink>(m_setup, module.why);
    return *m_link;
}

void NetKind::setTrafficLog(TrafficLog* log) {
    m_setup.log = log;
    if (m_link) m_link->setTrafficLog(log);
}

void NetKind::setOpenTimeout(std::chrono::milliseconds timeout) {
    m_setup.openTimeout = timeout;
    if (m_link) m_link->setOpenTimeout(timeout);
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
