#include "link/netcomport.h"

#include "link/codepage.h"
#include "link/trafficlog.h"

#include <QEventLoop>
#include <limits>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

using Cause = NetFailure::Cause;

NetComPort::NetComPort(AddressOf addressOf, TrafficLog* log, QObject* parent)
    : ComPort(parent), m_addressOf(std::move(addressOf)), m_log(log) {
    m_socket.setReadBufferSize(kSocketBufferSize);
    connect(&m_socket, &QTcpSocket::connected, this, &NetComPort::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetComPort::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetComPort::onSocketError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetComPort::onDisconnected);
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Settling) finish(std::nullopt);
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
    m_failure.reset();
    if (m_phase != Phase::Closed) return PortInUse;
    m_address = deviceName(m_commPort);
    const std::optional<NetAddress> address = NetAddress::parse(m_address);
    if (!address) {
        m_failure = failure(Cause::NoAddress);
        return PortNotFound;
    }
    const Clock::time_point deadline = Clock::now() + m_openTimeout;
    for (;;) {
        std::optional<NetFailure> failed = attempt(*address, deadline);
        if (!failed) break;
        // Our own connection of a moment ago may still hold the server's serial port.
        if (failed->cause == Cause::InUse && justReleased(m_address) &&
            Clock::now() + kRetryPause < deadline) {
            m_phase = Phase::Pausing;
            m_attempt = {};
            waitFor(Clock::now() + kRetryPause);
            m_phase = Phase::Closed;
            if (!m_attempt.done) continue;
            failed = m_attempt.failure; // cancelled meanwhile
        }
        m_failure = failed;
        return m_failure->number();
    }
    m_phase = Phase::Open;
    m_lineFailed = false;
    m_failureTold = false;
    if (m_log) {
        m_log->portOpened(m_commPort, m_address);
        if (!m_received.isEmpty()) m_log->received(m_received);
    }
    if (!m_received.isEmpty()) {
        m_unannounced = true;
        notifyLater();
    }
    return NoError;
}

std::optional<NetFailure> NetComPort::attempt(const NetAddress& address,
                                              Clock::time_point deadline) {
    m_codec.reset();
    if (address.kind == NetAddress::Kind::Rfc2217) m_codec.emplace();
    m_received.clear();
    m_attempt = {};
    m_phase = Phase::Connecting;
    m_socket.connectToHost(address.host, address.port);
    waitFor(deadline);
    if (!m_attempt.done) {
        // Out of time: the connection, or the server's answer to the option, never came.
        if (m_phase == Phase::Connecting) {
            m_attempt.failure = failure(Cause::TimedOut);
        } else if (m_phase == Phase::Negotiating) {
            m_attempt.failure = failure(Cause::NoNegotiation);
        }
        // A raw port that stays connected to the end is fine.
    }
    m_settle.stop();
    if (m_attempt.failure) {
        m_phase = Phase::Closed;
        m_socket.abort();
        m_received.clear();
        m_codec.reset();
    }
    return m_attempt.failure;
}

void NetComPort::waitFor(Clock::time_point until) {
    if (m_attempt.done) return;
    // Sleeps until the next event, as the exchange's waits do: the window stays responsive.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    deadline.start(std::max(left, std::chrono::milliseconds(0)));
    QEventLoop* const outer = m_waiting;
    m_waiting = &loop;
    loop.exec();
    m_waiting = outer;
}

void NetComPort::finish(std::optional<NetFailure> failure) {
    if (m_attempt.done) return;
    m_attempt.done = true;
    m_attempt.failure = std::move(failure);
    if (m_waiting) m_waiting->quit();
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

bool NetComPort::justReleased(const QString& address) const {
    return m_released && m_released->address == address &&
           Clock::now() - m_released->at < kReleaseTime;
}

void NetComPort::onConnected() {
    if (m_phase != Phase::Connecting) return;
    tuneSocket();
    if (m_codec) {
        m_phase = Phase::Negotiating;
        send(m_codec->start());
    } else {
        m_phase = Phase::Settling;
        m_settle.start(kRawSettle);
    }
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
    case Phase::Negotiating:
        pull();
        checkNegotiation();
        break;
    case Phase::Settling:
        pull();
        break;
    case Phase::Open:
        if (!m_lineFailed && pull()) {
            m_unannounced = true;
            notifyLater();
        }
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
    case Phase::Negotiating:
    case Phase::Settling: {
        if (error != QAbstractSocket::RemoteHostClosedError) {
            NetFailure f = failure(NetFailure::ofSocketError(error));
            f.socketErrorText = m_socket.errorString();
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
    if (m_lineFailed) return;
    m_lineFailed = true;
    m_failureTold = false;
    // What the server sent before it went can still be read.
    pull(true);
    if (m_log) m_log->lineFailed();
    m_socket.abort();
    notifyLater();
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
            if (m_phase == Phase::Open && m_log) m_log->received(data);
            came = true;
        }
        // After the data: a failure this reports reads what follows behind it.
        if (m_codec) send(m_codec->takeAnswer());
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

void NetComPort::close() {
    switch (m_phase) {
    case Phase::Closed:
        return;
    case Phase::Open:
        break;
    default:
        // Being opened: the open gives up.
        finish(failure(Cause::Cancelled));
        return;
    }
    if (m_log) {
        if (!m_lineFailed) pull(true); // received, even if the program never reads it
        m_log->portClosed();
    }
    // First, so that the disconnection it causes is not taken for a failed line.
    m_phase = Phase::Closed;
    if (!m_lineFailed) {
        m_socket.flush();
        m_socket.disconnectFromHost();
        m_released = Release{m_address, Clock::now()};
    }
    if (m_socket.state() != QAbstractSocket::UnconnectedState) m_socket.abort();
    m_lineFailed = false;
    m_received.clear();
    m_codec.reset();
}

int NetComPort::output(const QString& text) {
    if (m_phase != Phase::Open) return PortClosed;
    if (m_lineFailed) return DeviceFailed;
    pull(); // what came in before goes first in the log
    if (m_lineFailed) return DeviceFailed;
    if (m_socket.bytesToWrite() > kTransmitBufferSize) return DeviceFailed;
    const QByteArray bytes = toCp1252(text);
    const QByteArray wire = m_codec ? TelnetCodec::encode(bytes) : bytes;
    if (m_socket.write(wire) != wire.size()) return DeviceFailed;
    if (m_log) m_log->sent(bytes);
    m_socket.flush();
    return m_lineFailed ? DeviceFailed : NoError;
}

int NetComPort::input(QString& ch) {
    ch.clear();
    if (m_phase != Phase::Open) return PortClosed;
    if (!m_lineFailed) refill();
    if (m_received.isEmpty()) return m_lineFailed ? DeviceFailed : NoError;
    ch = fromCp1252(m_received.left(1));
    m_received.remove(0, 1);
    ++m_charactersRead;
    return NoError;
}

int NetComPort::inBufferCount(int16_t& count) {
    count = 0;
    if (m_phase != Phase::Open) return PortClosed;
    if (!m_lineFailed) refill();
    if (m_received.isEmpty() && m_lineFailed) return DeviceFailed;
    count = static_cast<int16_t>(
        std::min<qsizetype>(m_received.size(), std::numeric_limits<int16_t>::max()));
    return NoError;
}

void NetComPort::notify() {
    if (m_lineFailed) m_failureTold = true;
    m_unannounced = false;
    const quint64 readBefore = m_charactersRead;
    ++m_notifyDepth;
    emit onComm();
    --m_notifyDepth;
    if (m_notifyDepth > 0) return;
    // Characters left after the handler announce themselves no more: pass them on, as long
    // as the handler reads (one that reads nothing would only be called again and again).
    if (m_charactersRead != readBefore && m_phase == Phase::Open && !m_received.isEmpty())
        notifyLater();
}

void NetComPort::notifyLater() {
    if (m_notifyPosted) return;
    m_notifyPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_notifyPosted = false;
            if (m_phase != Phase::Open) return;
            // A failure is told at once, also to a handler that is still running, and once;
            // so are characters that came since the last notification. Characters left over
            // wait for a running handler, which reads them itself.
            const bool failure = m_lineFailed && !m_failureTold;
            const bool waiting = !m_received.isEmpty() && (m_unannounced || m_notifyDepth == 0);
            if (failure || waiting) notify();
        },
        Qt::QueuedConnection);
}
