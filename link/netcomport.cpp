#include "link/netcomport.h"

#include "link/codepage.h"
#include "link/trafficlog.h"
#include "texts/texts.h"

#include <QEventLoop>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

using Cause = NetFailure::Cause;

namespace {
double seconds(std::chrono::milliseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

// The cause of a connection's failure that Qt reports while it is being opened; a close by the
// server is told by NetFailure::ofClose().
Cause ofSocketError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return Cause::Unresolved;
    case QAbstractSocket::ConnectionRefusedError:
        return Cause::Refused;
    case QAbstractSocket::SocketTimeoutError:
        return Cause::TimedOut;
    case QAbstractSocket::NetworkError:
        return Cause::Unreachable;
    default:
        return Cause::Other;
    }
}

// A failure of the socket that has no cause of its own, in the words the user reads where the
// system's error is known, else as Qt words it.
QString socketReason(QAbstractSocket::SocketError error, const QString& qtText) {
    switch (error) {
    case QAbstractSocket::SocketAccessError:
        return texts::systemReason(EACCES);
    default:
        return qtText;
    }
}
} // namespace

void NetReleases::note(const QString& address) {
    const double now = m_clock.seconds();
    // Only the recent ones count: the record stays as small as the program's list of ports.
    m_at.removeIf([&](const auto& entry) { return now - entry.value() >= seconds(kReleaseTime); });
    m_at.insert(address, now);
}

bool NetReleases::justReleased(const QString& address) const {
    const auto found = m_at.constFind(address);
    return found != m_at.cend() && m_clock.seconds() - *found < seconds(kReleaseTime);
}

NetComPort::NetComPort(AddressOf addressOf, const Clock* clock, QObject* parent)
    : ComPort(parent), m_addressOf(std::move(addressOf)), m_clock(clock ? clock : &m_steadyClock),
      m_notifier(
          this, [this] { emit onComm(); },
          [this] { return m_phase == Phase::Open && !m_received.isEmpty(); }) {
    m_socket.setReadBufferSize(kSocketBufferSize);
    connect(&m_socket, &QTcpSocket::connected, this, &NetComPort::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetComPort::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetComPort::onSocketError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetComPort::onDisconnected);
    for (QTimer* timer : {&m_deadline, &m_settle, &m_retry}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_deadline, &QTimer::timeout, this, &NetComPort::onDeadline);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Greeting) speak();
        if (m_phase != Phase::Settling) return;
        pull(); // what came and has not been told yet
        if (m_phase == Phase::Settling) finish(settledFailure());
    });
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Pausing) attempt();
    });
}

NetComPort::~NetComPort() {
    close();
    m_socket.disconnect(this);
}

int NetComPort::setCommPort(int16_t port) {
    m_failure.reset();
    if (m_phase != Phase::Closed) return PortInUse;
    if (port < 1) {
        m_failure = failure(Cause::NoAddress);
        m_failure->port = port;
        return PortNotFound;
    }
    m_commPort = port;
    return NoError;
}

QString NetComPort::deviceName(int16_t port) const {
    return m_addressOf ? m_addressOf(port) : QString();
}

QString NetComPort::lastFailureReason() const {
    return m_failure ? m_failure->reason() : QString();
}

QString NetComPort::lastFailureDetail() const {
    return m_failure ? m_failure->detail() : QString();
}

int NetComPort::open() {
    if (!startOpen()) {
        m_failure.reset();
        return PortInUse;
    }
    if (isOpening()) {
        // Sleeps until the next event, as the exchange's waits do: the window stays responsive.
        QEventLoop loop;
        connect(this, &NetComPort::openFinished, &loop, &QEventLoop::quit);
        loop.exec();
        // An event loop ends early when the program is ending: the open gives up.
        if (isOpening()) close();
    }
    if (isOpen()) return NoError;
    return m_failure ? m_failure->number() : int(CannotOpen);
}

bool NetComPort::startOpen() {
    if (m_phase != Phase::Closed) return false;
    m_failure.reset();
    m_address = deviceName(m_commPort);
    m_target = NetAddress::parse(m_address);
    if (!m_target) {
        complete(failure(Cause::NoAddress));
        return true;
    }
    m_deadlineAt = now() + seconds(m_openTimeout);
    m_deadline.start(m_openTimeout);
    attempt();
    return true;
}

void NetComPort::attempt() {
    m_codec.reset();
    m_opening.clear();
    if (m_target->kind == NetAddress::Kind::Rfc2217) m_codec.emplace();
    m_received.clear();
    m_phase = Phase::Connecting;
    m_socket.connectToHost(m_target->host, m_target->port);
}

void NetComPort::finish(std::optional<NetFailure> failure) {
    if (m_phase != Phase::Connecting && m_phase != Phase::Greeting &&
        m_phase != Phase::Negotiating && m_phase != Phase::Settling)
        return;
    m_settle.stop();
    if (!failure) {
        complete(std::nullopt);
        return;
    }
    // The program's own connection of a moment ago may still hold the server's serial port.
    const bool again = failure->cause == Cause::InUse && m_releases->justReleased(m_address) &&
                       now() + seconds(kRetryPause) < m_deadlineAt;
    // A connection the server took, or may have taken before the answer came back: it needs a
    // moment to let go of it. One that the server closed itself it has let go of: its "in use"
    // is another client's.
    const bool closedByServer =
        failure->cause == Cause::InUse || failure->cause == Cause::ClosedByServer;
    if (!closedByServer && (m_socket.state() == QAbstractSocket::ConnectedState ||
                            m_socket.state() == QAbstractSocket::ConnectingState))
        m_releases->note(m_address);
    // Before the abort, whose disconnection is no news any more.
    m_phase = again ? Phase::Pausing : Phase::Closed;
    m_socket.abort();
    m_received.clear();
    m_codec.reset();
    if (!again) {
        complete(std::move(failure));
        return;
    }
    m_heldFailure = std::move(failure);
    m_retry.start(kRetryPause);
}

void NetComPort::complete(std::optional<NetFailure> failure) {
    m_deadline.stop();
    m_settle.stop();
    m_retry.stop();
    m_heldFailure.reset();
    if (failure) {
        m_phase = Phase::Closed;
        if (m_socket.state() != QAbstractSocket::UnconnectedState) m_socket.abort();
        m_received.clear();
        m_codec.reset();
        m_failure = std::move(failure);
        // Neither says anything about the far end.
        if (m_failure->cause != Cause::Cancelled && m_failure->cause != Cause::NoAddress)
            m_record->recordConnect(m_address, m_failure);
        emit openFinished(m_failure->number());
        return;
    }
    m_phase = Phase::Open;
    m_notifier.reset();
    m_record->recordConnect(m_address, std::nullopt);
    m_log.opened(m_commPort, m_address);
    m_log.received(m_received); // what came while the line was being set up
    if (!m_received.isEmpty()) m_notifier.came();
    emit openFinished(NoError);
}

void NetComPort::onDeadline() {
    // Out of time: the connection, or the server's answer to the option, never came. While the
    // server calls itself in use, asked again, that is what it said last.
    if (m_heldFailure && m_phase != Phase::Settling) {
        complete(m_heldFailure);
        return;
    }
    switch (m_phase) {
    case Phase::Connecting:
        finish(failure(Cause::TimedOut));
        break;
    case Phase::Greeting:
    case Phase::Negotiating:
        finish(failure(Cause::NoNegotiation));
        break;
    case Phase::Settling: // a raw port that stays connected to the end is fine
        finish(settledFailure());
        break;
    default:
        break;
    }
}

NetFailure NetComPort::failure(Cause cause) const {
    NetFailure f;
    f.cause = cause;
    f.port = m_commPort;
    f.address = m_address;
    if (const std::optional<NetAddress> address = NetAddress::parse(m_address))
        f.host = address->host;
    f.timeout = m_openTimeout;
    return f;
}

std::optional<NetFailure> NetComPort::settledFailure() const {
    // Its negotiations would be taken for the box's bytes.
    if (NetFailure::isTelnet(m_received)) return failure(Cause::TelnetServer);
    return std::nullopt;
}

void NetComPort::onConnected() {
    if (m_phase != Phase::Connecting) return;
    tuneSocket();
    if (m_codec) {
        m_phase = Phase::Greeting;
        m_opening = m_codec->start();
        m_greetingUntil = now() + seconds(kGreetingWait);
        m_settle.start(kGreetingQuiet);
    } else {
        m_phase = Phase::Settling;
        m_settle.start(kRawSettle);
    }
}

void NetComPort::speak() {
    m_phase = Phase::Negotiating;
    // First what it would have said at once, then its answers to the greeting.
    send(std::exchange(m_opening, {}) + m_codec->takeAnswer());
    checkNegotiation();
}

void NetComPort::tuneSocket() {
    // Commands are a few bytes each: sent at once, not gathered.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    // A server that vanishes without closing (power lost, cable pulled) is a failed line
    // within half a minute, not after the system's two hours.
    const int fd = static_cast<int>(m_socket.socketDescriptor());
    const int idle = 10, interval = 5, count = 3;
    const unsigned userTimeout = 20000; // ms for sent bytes that are never acknowledged
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
#endif
}

void NetComPort::ackAtOnce() {
#ifdef Q_OS_LINUX
    // A server that writes in pieces (ser2net answers each setting on its own, a box may send
    // a reply so) waits with each further piece for the acknowledgement of the last (Nagle),
    // which the system delays by up to 40 ms: opening took 50 ms instead of 5 against ser2net.
    // The system falls back to delaying now and then, so this is said again on every read.
    const int on = 1;
    ::setsockopt(static_cast<int>(m_socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on,
                 sizeof on);
#endif
}

void NetComPort::onReadyRead() {
    ackAtOnce();
    switch (m_phase) {
    case Phase::Greeting: {
        pull();
        // Until the server has been quiet for a moment, or the greeting's time is up.
        const auto left =
            std::chrono::milliseconds(static_cast<qint64>((m_greetingUntil - now()) * 1000));
        m_settle.start(std::clamp(left, std::chrono::milliseconds(0), kGreetingQuiet));
        break;
    }
    case Phase::Negotiating:
        pull();
        checkNegotiation();
        break;
    case Phase::Settling:
        pull();
        if (const std::optional<NetFailure> failure = settledFailure()) finish(failure);
        break;
    case Phase::Open:
        if (!m_notifier.failed() && pull()) m_notifier.came();
        break;
    default:
        break;
    }
}

void NetComPort::checkNegotiation() {
    if (m_phase != Phase::Negotiating) return;
    switch (m_codec->comPortOption()) {
    case TelnetCodec::Option::Refused:
        finish(failure(Cause::NoRfc2217));
        break;
    case TelnetCodec::Option::Agreed:
        if (!m_codec->settingsAnswered()) break;
        if (m_codec->serverSettings() == m_codec->settings()) {
            finish(std::nullopt);
        } else {
            NetFailure f = failure(Cause::SettingsRejected);
            f.wanted = m_codec->settings();
            f.reported = m_codec->serverSettings();
            finish(f);
        }
        break;
    case TelnetCodec::Option::Pending:
        break;
    }
}

void NetComPort::onSocketError(QAbstractSocket::SocketError error) {
    switch (m_phase) {
    case Phase::Connecting:
    case Phase::Greeting:
    case Phase::Negotiating:
    case Phase::Settling: {
        if (error != QAbstractSocket::RemoteHostClosedError) {
            NetFailure f = failure(ofSocketError(error));
            f.socketErrorText = socketReason(error, m_socket.errorString());
            finish(f);
            break;
        }
        // Closed before the port was open: what the server said tells why.
        pull(true);
        NetFailure f = failure(NetFailure::ofClose(m_received));
        f.serverText = NetFailure::shownText(m_received);
        finish(f);
        break;
    }
    case Phase::Open:
        // Errors of a single call (a time-out of a blocking wait) leave the connection as it is.
        if (error != QAbstractSocket::SocketTimeoutError &&
            error != QAbstractSocket::TemporaryError)
            lineLost();
        break;
    default:
        break;
    }
}

void NetComPort::onDisconnected() {
    if (m_phase == Phase::Open)
        lineLost();
    else if (m_phase != Phase::Closed && m_phase != Phase::Pausing)
        onSocketError(QAbstractSocket::RemoteHostClosedError);
}

void NetComPort::lineLost() {
    if (m_notifier.failed() || m_losing) return;
    m_losing = true;
    // What the server sent before it went can still be read.
    pull(true);
    m_log.lineFailed();
    m_losing = false;
    // The server may not have let go of its end yet (it is shutting down, or has not noticed):
    // the recovery's new connection may find the port in use for a moment.
    m_releases->note(m_address);
    m_notifier.fail(std::exchange(m_received, {}));
    m_socket.abort();
}

bool NetComPort::pull(bool all) {
    bool came = false;
    // The socket may close under the loop: answering the server can find the connection gone.
    while (m_socket.isReadable()) {
        const qint64 room =
            all ? m_socket.bytesAvailable() : kReceiveBufferSize - m_received.size();
        if (room <= 0) break;
        const QByteArray raw = m_socket.read(room);
        if (raw.isEmpty()) break;
        const QByteArray data = m_codec ? m_codec->decode(raw) : raw;
        if (!data.isEmpty()) {
            m_received += data;
            if (m_phase == Phase::Open) m_log.received(data);
            came = true;
        }
        // After the data: a failure this reports reads what follows behind it. During the
        // greeting the answers wait until the port speaks.
        if (m_codec && m_phase != Phase::Greeting) send(m_codec->takeAnswer());
    }
    return came;
}

void NetComPort::refill() {
    // In pieces of half the buffer or more, not a byte per character read.
    if (m_received.size() <= kReceiveBufferSize / 2) pull();
}

void NetComPort::send(const QByteArray& bytes) {
    // Answers to a server that takes nothing are dropped, rather than held without end.
    if (bytes.isEmpty() || m_socket.bytesToWrite() > kTransmitBufferSize) return;
    m_socket.write(bytes);
    m_socket.flush();
}

void NetComPort::setTrafficLog(TrafficLog* log) {
    // What came in so far was logged as it came, under the log of its time.
    m_log.switchTo(log);
}

void NetComPort::close() {
    switch (m_phase) {
    case Phase::Closed:
        return;
    case Phase::Open:
        break;
    case Phase::Pausing:
        complete(failure(Cause::Cancelled));
        return;
    default:
        // Being opened: the open gives up.
        finish(failure(Cause::Cancelled));
        return;
    }
    const bool failed = m_notifier.failed();
    if (m_log.logging() && !failed) pull(true); // received, even if the program never reads it
    m_log.closed();
    // First, so that the disconnection it causes is not taken for a failed line.
    m_phase = Phase::Closed;
    if (!failed) {
        m_socket.flush();
        m_socket.disconnectFromHost();
        m_releases->note(m_address);
    }
    if (m_socket.state() != QAbstractSocket::UnconnectedState) m_socket.abort();
    m_notifier.reset();
    m_received.clear();
    m_codec.reset();
}

int NetComPort::output(const QString& text) {
    if (m_phase != Phase::Open) return PortClosed;
    if (m_notifier.failed()) return DeviceFailed;
    pull(); // what came in before goes first in the log
    if (m_notifier.failed()) return DeviceFailed;
    if (m_socket.bytesToWrite() > kTransmitBufferSize) return DeviceFailed;
    const QByteArray bytes = toCp1252(text);
    const QByteArray wire = m_codec ? TelnetCodec::encode(bytes) : bytes;
    if (m_socket.write(wire) != wire.size()) return DeviceFailed;
    m_log.sent(bytes);
    m_socket.flush();
    return m_notifier.failed() ? DeviceFailed : NoError;
}

int NetComPort::input(QString& ch) {
    ch.clear();
    if (m_phase != Phase::Open) return PortClosed;
    if (!m_notifier.failed()) refill();
    if (m_notifier.failed()) return m_notifier.readHeld(ch);
    if (m_received.isEmpty()) return NoError;
    ch = fromCp1252(m_received.left(1));
    m_received.remove(0, 1);
    m_notifier.read();
    return NoError;
}

int NetComPort::inBufferCount(int16_t& count) {
    count = 0;
    if (m_phase != Phase::Open) return PortClosed;
    if (!m_notifier.failed()) refill();
    if (m_notifier.failed()) return m_notifier.heldCount(count);
    count = static_cast<int16_t>(
        std::min<qsizetype>(m_received.size(), std::numeric_limits<int16_t>::max()));
    return NoError;
}
