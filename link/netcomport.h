#pragma once

#include "link/comport.h"
#include "link/netaddress.h"
#include "link/netfailure.h"
#include "link/telnetcodec.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class QEventLoop;
class TrafficLog;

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
    // A server needs a moment to let go of a connection this port has just closed; until then
    // it may take a new one for a second client. Within this time after a close, "in use" is
    // asked again, every kRetryPause, as long as the open's time allows.
    static constexpr std::chrono::milliseconds kReleaseTime{2000};
    static constexpr std::chrono::milliseconds kRetryPause{100};

    // The address behind a port number, as the user wrote it; empty when none.
    using AddressOf = std::function<QString(int16_t port)>;

    explicit NetComPort(AddressOf addressOf, TrafficLog* log = nullptr, QObject* parent = nullptr);
    ~NetComPort() override;

    int setCommPort(int16_t port) override;
    int16_t commPort() const override { return m_commPort; }
    // Connects, and for RFC 2217 negotiates the line, letting the window's events run
    // meanwhile; at most the open time-out.
    int open() override;
    void close() override;
    bool isOpen() const override { return m_phase == Phase::Open; }
    int output(const QString& text) override;
    int input(QString& ch) override;
    int inBufferCount(int16_t& count) override;

    QString deviceName(int16_t port) const override;
    QString lastFailureReason() const override;
    QString lastFailureDetail() const override;
    const std::optional<NetFailure>& lastFailure() const { return m_failure; }

    void setOpenTimeout(std::chrono::milliseconds timeout) { m_openTimeout = timeout; }

  private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { Closed, Connecting, Negotiating, Settling, Pausing, Open };

    std::optional<NetFailure> attempt(const NetAddress& address, Clock::time_point deadline);
    // Runs the window's events until the attempt under way has its result or until `until`.
    void waitFor(Clock::time_point until);
    void finish(std::optional<NetFailure> failure);
    NetFailure failure(NetFailure::Cause cause) const;
    bool justReleased(const QString& address) const;

    void onConnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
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

    void notify();
    // Announces waiting characters or a failed line on a later turn of the event loop.
    void notifyLater();

    AddressOf m_addressOf;
    TrafficLog* m_log;
    QTcpSocket m_socket;
    std::optional<TelnetCodec> m_codec; // for rfc2217://
    int16_t m_commPort = 1;
    Phase m_phase = Phase::Closed;
    QString m_address; // of the connection under way or open, as the user wrote it
    std::chrono::milliseconds m_openTimeout = kOpenTimeout;
    std::optional<NetFailure> m_failure;

    // The result of the attempt under way.
    struct Attempt {
        bool done = false;
        std::optional<NetFailure> failure;
    };
    Attempt m_attempt;
    QEventLoop* m_waiting = nullptr;
    QTimer m_settle;

    struct Release {
        QString address;
        Clock::time_point at;
    };
    std::optional<Release> m_released;

    // Received line bytes not read yet; after a failure what came before it, and then every
    // operation fails until the program closes the port.
    QByteArray m_received;
    bool m_lineFailed = false;
    bool m_failureTold = false;
    bool m_unannounced = false;
    bool m_notifyPosted = false;
    int m_notifyDepth = 0;
    quint64 m_charactersRead = 0;
};
