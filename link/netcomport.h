#pragma once

#include "link/clock.h"
#include "link/commnotifier.h"
#include "link/comport.h"
#include "link/netaddress.h"
#include "link/netfailure.h"
#include "link/openrecord.h"
#include "link/portlog.h"
#include "link/telnetcodec.h"

#include <QByteArray>
#include <QHash>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class TrafficLog;

// The connections the program closed lately, by address. A server needs a moment to let go of
// a connection that has just closed, and until then may call itself in use to a new one: the
// ports that reach the same servers (the program's port, the port list's probes) share one
// record, so that each knows when "in use" may be its own doing.
class NetReleases {
  public:
    static constexpr std::chrono::milliseconds kReleaseTime{2000};

    // clock must outlive the record.
    explicit NetReleases(const Clock& clock) : m_clock(clock) {}

    void note(const QString& address);
    bool justReleased(const QString& address) const;

  private:
    const Clock& m_clock;
    QHash<QString, double> m_at; // seconds of the clock
};

// The comm port over the network, for a box on a serial device server: rfc2217://HOST:PORT
// speaks Telnet with the Com Port Control option and sets the server's line to 9600 8N1
// without flow control as it opens; socket://HOST:PORT is a raw TCP connection to a line set
// up at the server. To the program it is a serial port like any other: opening connects,
// closing disconnects, a connection that breaks is a failed line, and the failures to open
// carry the serial layer's numbers (a host not found or refusing: 8002; a server whose serial
// port is held: 8005; the rest: 8012).
class NetComPort final : public ComPort {
    Q_OBJECT
  public:
    // Received characters the port holds until they are read, as a comm control's receive
    // buffer; the socket holds at most kSocketBufferSize more, and a server that sends faster
    // than the program reads is held back by TCP itself.
    static constexpr qsizetype kReceiveBufferSize = 1024;
    static constexpr qint64 kSocketBufferSize = 4096;
    // Bytes handed to the socket that the server has not taken yet: beyond these the line
    // counts as stuck, and output() fails.
    static constexpr qint64 kTransmitBufferSize = 512;
    // Connecting and the negotiation together, unless setOpenTimeout() says otherwise.
    static constexpr std::chrono::milliseconds kOpenTimeout{3000};
    // How long a raw port waits after connecting for a server that closes at once because its
    // serial port is held (it has no negotiation that would show it).
    static constexpr std::chrono::milliseconds kRawSettle{150};
    // Before an RFC 2217 port speaks, it lets the server have its say: until the server has been
    // quiet for kGreetingQuiet, at most kGreetingWait after connecting. A server whose serial
    // port is held greets, says so and closes; bytes of ours that it has not read when it
    // closes make its system reset the connection, and its words may be lost with it.
    static constexpr std::chrono::milliseconds kGreetingQuiet{50};
    static constexpr std::chrono::milliseconds kGreetingWait{200};
    // Within NetReleases::kReleaseTime after the program closed a connection to the address,
    // "in use" is asked again every kRetryPause, as long as the open's time allows.
    static constexpr std::chrono::milliseconds kRetryPause{100};

    // The address behind a port number, as the user wrote it; empty when none.
    using AddressOf = std::function<QString(int16_t port)>;

    // clock, when given, must outlive the port; it times the open and the server's greeting.
    explicit NetComPort(AddressOf addressOf, const Clock* clock = nullptr,
                        QObject* parent = nullptr);
    ~NetComPort() override;

    int setCommPort(int16_t port) override;
    int16_t commPort() const override { return m_commPort; }
    // Connects, and for RFC 2217 negotiates the line, letting the window's events run
    // meanwhile; at most the open time-out.
    int open() override;
    // The same without waiting: false when the port is not closed. openFinished() tells the
    // outcome, at once when there is nothing to connect to.
    bool startOpen();
    void close() override;
    bool isOpen() const override { return m_phase == Phase::Open; }
    // Between startOpen() and openFinished().
    bool isOpening() const { return m_phase != Phase::Closed && m_phase != Phase::Open; }
    int output(const QString& text) override;
    int input(QString& ch) override;
    int inBufferCount(int16_t& count) override;

    // The address behind a port number, as the user wrote it.
    QString deviceName(int16_t port) const;
    QString lastFailureReason() const override;
    QString lastFailureDetail() const override;
    const std::optional<NetFailure>& lastFailure() const { return m_failure; }
    void setTrafficLog(TrafficLog* log) override;

    void setOpenTimeout(std::chrono::milliseconds timeout) { m_openTimeout = timeout; }
    // Keeps what each connection attempt finds in record, and tells and asks releases of the
    // connections it closes; both must outlive the port.
    void recordOpensIn(OpenRecord& record) { m_record = &record; }
    void shareReleases(NetReleases& releases) { m_releases = &releases; }

  signals:
    // An open has come to its end: 0, or the error number of its failure.
    void openFinished(int error);

  private:
    enum class Phase { Closed, Connecting, Greeting, Negotiating, Settling, Pausing, Open };

    void attempt();
    // The attempt under way has its result.
    void finish(std::optional<NetFailure> failure);
    // The open has its result.
    void complete(std::optional<NetFailure> failure);
    void onDeadline();
    NetFailure failure(NetFailure::Cause cause) const;
    // Why a raw port that has settled cannot serve after all: a server that speaks Telnet.
    std::optional<NetFailure> settledFailure() const;

    void onConnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    // The server's greeting is over: the port starts negotiating.
    void speak();
    void checkNegotiation();
    // The connection broke while open: the line failed.
    void lineLost();
    void tuneSocket();
    void ackAtOnce();

    // Moves what the socket holds into the receive buffer, as far as there is room (or all
    // of it), answering what the server negotiates. True when line bytes came.
    bool pull(bool all = false);
    // Pulls more when the program has read the buffer down, as the socket tells of no bytes it
    // holds already.
    void refill();
    void send(const QByteArray& bytes);

    AddressOf m_addressOf;
    SteadyClock m_steadyClock;
    const Clock* m_clock;
    QTcpSocket m_socket;
    std::optional<TelnetCodec> m_codec; // for rfc2217://
    int16_t m_commPort = 1;
    Phase m_phase = Phase::Closed;
    QString m_address; // of the connection under way or open, as the user wrote it
    std::optional<NetAddress> m_target;
    std::chrono::milliseconds m_openTimeout = kOpenTimeout;
    std::optional<NetFailure> m_failure;

    // Seconds of the clock.
    double now() const { return m_clock->seconds(); }
    double m_deadlineAt = 0;
    double m_greetingUntil = 0;
    QByteArray m_opening; // what the port says once the server's greeting is over
    QTimer m_deadline;
    QTimer m_settle;
    QTimer m_retry;
    std::optional<NetFailure> m_heldFailure; // while pausing: the "in use" to ask again

    OpenRecord m_opened;
    OpenRecord* m_record = &m_opened;
    NetReleases m_ownReleases{*m_clock};
    NetReleases* m_releases = &m_ownReleases;

    // Received line bytes not read yet.
    QByteArray m_received;
    bool m_losing = false; // the line is being given up
    CommNotifier m_notifier;
    PortLog m_log;
};
