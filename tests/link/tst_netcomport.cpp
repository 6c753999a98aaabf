// The network port against servers in this process that play a device server from a script:
// the failures to open and their numbers, the Telnet framing of the bytes both ways, a flood
// amid Telnet and the traffic log. tst_ser2net runs it against the real thing; what every kind
// of port does is in tst_portcontract.
#include "link/codepage.h"
#include "link/netcomport.h"
#include "link/trafficlog.h"
#include "tests/support/link/netservers.h"
#include "tests/support/link/portreading.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ctime>

namespace {
using T = TelnetCodec;

QByteArray b(std::initializer_list<int> bytes) {
    QByteArray out;
    for (const int v : bytes)
        out += char(v);
    return out;
}

// ser2net's first words on a Telnet port with RFC 2217.
const QByteArray kOpening =
    b({T::IAC, T::WILL, 3,     T::IAC, T::DO,  3,       T::IAC, T::WILL, 1,     T::IAC,     T::DONT,
       1,      T::IAC,  T::DO, 0,      T::IAC, T::WILL, 0,      T::IAC,  T::DO, T::kComPort});

// A device server on 127.0.0.1 that plays its part from a script.
class ScriptedServer {
  public:
    enum class Play {
        Agrees,      // RFC 2217, and answers the settings as asked
        OtherSpeed,  // RFC 2217, but stays at 115200 baud
        Refuses,     // refuses the com port option
        Silent,      // says nothing at all (a raw port, or a server that hangs)
        InUse,       // says its port is in use and closes
        GreetsInUse, // RFC 2217, greets, and a moment later says its port is in use and closes
        Fails,       // says its device failed and closes
    };

    explicit ScriptedServer(Play play) : m_play(play) {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }
    QString address(const QString& scheme) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_server.serverPort());
    }

    int connections = 0;
    QTcpSocket* client = nullptr; // the latest
    QByteArray wire;              // every byte the client sent
    QByteArray line;              // the line's bytes among them
    QList<QByteArray> comPort;    // the com port commands the client sent, each with its value
    // Whether the next connection is played as held: a server still letting go of the last.
    std::function<bool()> heldNow = [] { return false; };

  private:
    void accept() {
        client = m_server.nextPendingConnection();
        ++connections;
        wire.clear();
        line.clear();
        comPort.clear();
        m_pending.clear();
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, c = client] {
            if (c != client) return;
            const QByteArray got = c->readAll();
            wire += got;
            m_pending += got;
            parse();
        });
        const bool telnet = m_play == Play::Agrees || m_play == Play::OtherSpeed;
        if (heldNow()) {
            client->write((telnet ? kOpening : QByteArray()) + "Port already in use\r\n");
            client->disconnectFromHost();
            return;
        }
        switch (m_play) {
        case Play::Agrees:
        case Play::OtherSpeed:
            client->write(kOpening);
            break;
        case Play::Refuses:
            client->write(b({T::IAC, T::DONT, T::kComPort}));
            break;
        case Play::Silent:
            break;
        case Play::InUse:
            client->write("Port already in use\r\n");
            client->disconnectFromHost();
            break;
        case Play::GreetsInUse:
            client->write(kOpening);
            QTimer::singleShot(20, client, [c = client] {
                c->write("Port already in use\r\n");
                c->disconnectFromHost();
            });
            break;
        case Play::Fails:
            client->write("Device open failure: Value or file not found\r\n");
            client->disconnectFromHost();
            break;
        }
    }

    void parse() {
        if (m_play != Play::Agrees && m_play != Play::OtherSpeed) {
            line += m_pending;
            m_pending.clear();
            return;
        }
        qsizetype i = 0;
        while (i < m_pending.size()) {
            const auto c = uint8_t(m_pending[i]);
            if (c != T::IAC) {
                line += char(c);
                ++i;
                continue;
            }
            if (i + 1 >= m_pending.size()) break;
            const auto verb = uint8_t(m_pending[i + 1]);
            if (verb == T::IAC) {
                line += char(T::IAC);
                i += 2;
            } else if (verb >= T::WILL && verb <= T::DONT) {
                if (i + 2 >= m_pending.size()) break;
                i += 3;
            } else if (verb == T::SB) {
                const qsizetype end = m_pending.indexOf(b({T::IAC, T::SE}), i + 2);
                if (end < 0) break;
                subnegotiation(m_pending.mid(i + 2, end - i - 2));
                i = end + 2;
            } else {
                i += 2;
            }
        }
        m_pending.remove(0, i);
    }

    void subnegotiation(const QByteArray& sub) {
        if (sub.size() < 2 || uint8_t(sub[0]) != T::kComPort) return;
        comPort << sub.mid(1);
        QByteArray value = sub.mid(2);
        if (uint8_t(sub[1]) == T::SetBaudRate && m_play == Play::OtherSpeed)
            value = b({0x00, 0x01, 0xC2, 0x00});
        client->write(b({T::IAC, T::SB, T::kComPort, uint8_t(sub[1]) + T::kServer}) + value +
                      b({T::IAC, T::SE}));
    }

    Play m_play;
    QTcpServer m_server;
    QByteArray m_pending;
};

} // namespace

class TestNetComPort : public QObject {
    Q_OBJECT
  private slots:
    void addresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("rfc2217");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rfc2217") << "rfc2217://box.local:4001" << true << true << "box.local"
                                 << 4001 << "rfc2217://box.local:4001";
        QTest::newRow("raw, any case, trailing slash")
            << "SOCKET://10.0.0.5:23/" << true << false << "10.0.0.5" << 23
            << "socket://10.0.0.5:23";
        QTest::newRow("IPv6") << "rfc2217://[::1]:4001" << true << true << "::1" << 4001
                              << "rfc2217://[::1]:4001";
        QTest::newRow("no port") << "rfc2217://box" << false << false << "" << 0 << "";
        QTest::newRow("port 0") << "socket://box:0" << false << false << "" << 0 << "";
        QTest::newRow("port too large") << "socket://box:65536" << false << false << "" << 0 << "";
        QTest::newRow("port not a number") << "socket://box:ab" << false << false << "" << 0 << "";
        QTest::newRow("no host") << "rfc2217://:4001" << false << false << "" << 0 << "";
        QTest::newRow("a user") << "rfc2217://me@box:4001" << false << false << "" << 0 << "";
        QTest::newRow("a path") << "rfc2217://box:4001/tty" << false << false << "" << 0 << "";
        QTest::newRow("options") << "rfc2217://box:4001?logging=debug" << false << false << "" << 0
                                 << "";
        QTest::newRow("another scheme") << "telnet://box:23" << false << false << "" << 0 << "";
        QTest::newRow("a device") << "/dev/ttyUSB0" << false << false << "" << 0 << "";
    }
    void addresses() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(bool, rfc2217);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, shown);
        const std::optional<NetAddress> address = NetAddress::parse(text);
        QCOMPARE(address.has_value(), valid);
        QCOMPARE(NetAddress::looksLikeOne(text),
                 text.contains("://") && !text.startsWith("telnet"));
        if (!valid) return;
        QCOMPARE(address->kind == NetAddress::Kind::Rfc2217, rfc2217);
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
        QCOMPARE(address->text(), shown);
    }

    // Each failure gets the number whose message fits it, and a detail naming the address and
    // the cause; meanwhile the window's events run.
    void failuresToOpen_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("where"); // a play of ScriptedServer, "deaf", "closed",
                                            // "unknown name" or "none"
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("detail"); // %1: the address
        QTest::newRow("nobody listens")
            << "rfc2217"
            << "closed" << 8002
            << QString::fromUtf8("%1: Der Rechner lehnt die Verbindung ab – an diesem Port nimmt "
                                 "kein Server Verbindungen an.");
        QTest::newRow("a name that does not resolve")
            << "socket"
            << "unknown name" << 8002
            << QString::fromUtf8("%1: Den Rechnernamen boxserver.invalid kennt das Netz nicht.\r"
                                 "Ist er richtig geschrieben?");
        QTest::newRow("no answer")
            << "rfc2217"
            << "deaf" << 8002
            << QString::fromUtf8("%1: Keine Antwort nach 0,5 Sekunden.\rIst der Rechner "
                                 "eingeschaltet und im Netz erreichbar?");
        QTest::newRow("held, raw")
            << "socket"
            << "InUse" << 8005
            << QString::fromUtf8("%1: Der Server hat die Verbindung sofort wieder geschlossen "
                                 "(„Port already in use“): Seine Schnittstelle wird von einem "
                                 "anderen Programm benutzt.");
        QTest::newRow("held, RFC 2217")
            << "rfc2217"
            << "InUse" << 8005
            << QString::fromUtf8("%1: Der Server hat die Verbindung sofort wieder geschlossen "
                                 "(„Port already in use“): Seine Schnittstelle wird von einem "
                                 "anderen Programm benutzt.");
        QTest::newRow("the server's device failed")
            << "socket"
            << "Fails" << 8012
            << QString::fromUtf8("%1: Der Server hat die Verbindung sofort wieder geschlossen "
                                 "(„Device open failure: Value or file not found“).");
        QTest::newRow("RFC 2217 refused")
            << "rfc2217"
            << "Refuses" << 8012
            << QString::fromUtf8("%1: Der Server lehnt RFC 2217 ab und kann die Leitung nicht "
                                 "auf 9600 Baud, 8N1 einstellen.\rIst sie dort schon so "
                                 "eingestellt, geht es ohne RFC 2217: %2");
        QTest::newRow("RFC 2217 never answered")
            << "rfc2217"
            << "Silent" << 8012
            << QString::fromUtf8("%1: Der Server hat in 0,5 Sekunden nicht auf RFC 2217 "
                                 "geantwortet – vermutlich ein reiner TCP-Port.\rIst die Leitung "
                                 "dort auf 9600 Baud, 8N1 eingestellt, geht es so: %2");
        QTest::newRow("a Telnet server behind a raw address")
            << "socket"
            << "Agrees" << 8012
            << QString::fromUtf8("Der Server spricht Telnet/RFC 2217: %3 verwenden");
        QTest::newRow("the server keeps its speed")
            << "rfc2217"
            << "OtherSpeed" << 8012
            << QString::fromUtf8("%1: Der Server hat die Leitung nicht auf 9600 8N1 eingestellt, "
                                 "er meldet 115200 8N1.");
        QTest::newRow("no address behind the number")
            << ""
            << "none" << 8002 << QString::fromUtf8("Zu Com 1 gehört kein Gerät.");
    }
    void failuresToOpen() {
        QFETCH(QString, scheme);
        QFETCH(QString, where);
        QFETCH(int, error);
        QFETCH(QString, detail);
        std::unique_ptr<ScriptedServer> server;
        std::unique_ptr<DeafPort> deaf;
        QString address;
        if (where == "closed") {
            address = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(closedPort());
        } else if (where == "unknown name") {
            address = scheme + "://boxserver.invalid:4001";
        } else if (where == "deaf") {
            deaf = std::make_unique<DeafPort>();
            address = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(deaf->port());
        } else if (where != "none") {
            const QMap<QString, ScriptedServer::Play> plays = {
                {"InUse", ScriptedServer::Play::InUse},
                {"Fails", ScriptedServer::Play::Fails},
                {"Refuses", ScriptedServer::Play::Refuses},
                {"Silent", ScriptedServer::Play::Silent},
                {"Agrees", ScriptedServer::Play::Agrees},
                {"OtherSpeed", ScriptedServer::Play::OtherSpeed}};
            server = std::make_unique<ScriptedServer>(plays.value(where));
            address = server->address(scheme);
        }
        NetComPort port(portOneAt(address));
        // Short where the time-out is the point; elsewhere a slow name service has its time.
        const bool waits = where == "deaf" || where == "Silent";
        const std::chrono::milliseconds timeout =
            waits ? std::chrono::milliseconds(500) : NetComPort::kOpenTimeout;
        port.setOpenTimeout(timeout);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(10);
        QElapsedTimer clock;
        clock.start();

        QCOMPARE(port.open(), error);
        QVERIFY(clock.elapsed() < timeout.count() + 2000);
        QVERIFY(!port.isOpen());
        QString raw = address;
        raw.replace("rfc2217://", "socket://");
        QString rfc2217 = address;
        rfc2217.replace("socket://", "rfc2217://");
        QCOMPARE(port.lastFailureDetail(),
                 detail.replace("%1", address).replace("%2", raw).replace("%3", rfc2217));
        QVERIFY(!port.lastFailureReason().isEmpty());
        if (waits) {
            QVERIFY(clock.elapsed() >= 450);
            QVERIFY2(ticks > 5, "the window's events must run while the port waits");
        }
        // The port is as good as new.
        QString ch;
        QCOMPARE(port.input(ch), int(ComPort::PortClosed));
        QCOMPARE(port.output("x"), int(ComPort::PortClosed));
    }

    void bytesGoBothWays_data() {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("RFC 2217") << "rfc2217";
        QTest::newRow("raw") << "socket";
    }
    void bytesGoBothWays() {
        QFETCH(QString, scheme);
        const bool telnet = scheme == "rfc2217";
        ScriptedServer server(telnet ? ScriptedServer::Play::Agrees : ScriptedServer::Play::Silent);
        NetComPort port(portOneAt(server.address(scheme)));
        QCOMPARE(port.open(), 0);
        QVERIFY(port.isOpen());
        QCOMPARE(port.deviceName(1), server.address(scheme));
        if (telnet) {
            // The line's settings went to the server as the port opened.
            QCOMPARE(server.comPort, QList<QByteArray>({b({1, 0x00, 0x00, 0x25, 0x80}), b({2, 8}),
                                                        b({3, 1}), b({4, 1}), b({5, 1})}));
        } else {
            QCOMPARE(server.wire, QByteArray()); // not a byte of Telnet
        }

        QCOMPARE(port.output(QString::fromUtf8("I\rÿ")), 0);
        QTRY_COMPARE(server.line, QByteArray("I\r\xff"));
        QVERIFY(server.wire.endsWith(telnet ? "I\r\xff\xff" : "I\r\xff"));

        QSignalSpy notified(&port, &ComPort::onComm);
        // The server's 0xFF doubled, a notification and a no-operation amid the data.
        server.client->write(
            telnet ? QByteArray("A") + b({T::IAC, T::IAC}) + "B" +
                         b({T::IAC, T::SB, T::kComPort, 107, 0x30, T::IAC, T::SE, T::IAC, 241}) +
                         "\r\n"
                   : QByteArray("A\xff"
                                "B\r\n"));
        QVERIFY(notified.wait(2000));
        QTRY_COMPARE(
            [&] {
                int16_t n = 0;
                port.inBufferCount(n);
                return int(n);
            }(),
            5);
        QCOMPARE(readAll(port), QString::fromUtf8("AÿB\r\n"));
        int16_t count = -1;
        QCOMPARE(port.inBufferCount(count), 0);
        QCOMPARE(int(count), 0);

        port.close();
        QVERIFY(!port.isOpen());
        QTRY_COMPARE(server.client->state(), QAbstractSocket::UnconnectedState);
    }

    // A server that sends far more than the port holds while nobody reads: the port keeps at
    // most its buffer, and what was held back follows in order once the program reads.
    void aFloodIsHeldBack_data() {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("RFC 2217") << "rfc2217";
        QTest::newRow("raw") << "socket";
    }
    void aFloodIsHeldBack() {
        QFETCH(QString, scheme);
        const bool telnet = scheme == "rfc2217";
        ScriptedServer server(telnet ? ScriptedServer::Play::Agrees : ScriptedServer::Play::Silent);
        NetComPort port(portOneAt(server.address(scheme)));
        QCOMPARE(port.open(), 0);
        QByteArray sent;
        QByteArray wire;
        for (int i = 0; sent.size() < 64 * 1024; ++i) {
            const QByteArray piece = QByteArray::number(i) + (i % 7 ? " " : "\xff");
            sent += piece;
            wire += telnet ? T::encode(piece) + b({T::IAC, 241}) : piece;
        }
        server.client->write(wire);
        QTest::qWait(300);
        int16_t count = 0;
        QCOMPARE(port.inBufferCount(count), 0);
        QVERIFY(count > 0);
        QVERIFY(count <= NetComPort::kReceiveBufferSize);
        // Held back, nothing spins while nobody reads.
        const std::clock_t cpuBefore = std::clock();
        QTest::qWait(500);
        const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        QVERIFY2(cpuMs < 250, qPrintable(QString("%1 ms of CPU").arg(cpuMs)));

        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QString ch;
                while (port.inBufferCount(count) == 0 && count > 0 && port.input(ch) == 0)
                    received += toCp1252(ch);
                return received.size() >= sent.size();
            }(),
            10000);
        QCOMPARE(received, sent);
    }

    // The log shows the line as the box sees it: no Telnet, 0xFF once, and the address.
    void theTrafficLogShowsTheLine() {
        QTemporaryDir dir;
        TrafficLog log(dir.filePath("traffic.log"));
        QVERIFY(log.open());
        ScriptedServer server(ScriptedServer::Play::Agrees);
        const QString address = server.address("rfc2217");
        NetComPort port(portOneAt(address));
        port.setTrafficLog(&log);
        QCOMPARE(port.open(), 0);
        QCOMPARE(port.output(QString::fromUtf8("I\rÿ")), 0);
        QTRY_COMPARE(server.line, QByteArray("I\r\xff"));
        QSignalSpy notified(&port, &ComPort::onComm);
        server.client->write(QByteArray("OK") + b({T::IAC, T::IAC, T::IAC, 241}) + "\r\n");
        QVERIFY(notified.wait(2000));
        QString read;
        QTRY_COMPARE(read += readAll(port), QString::fromUtf8("OKÿ\r\n"));
        server.client->abort();
        int16_t count = 0;
        QTRY_COMPARE(port.inBufferCount(count), int(ComPort::DeviceFailed));
        port.close();

        QCOMPARE(
            untimedLines(dir.filePath("traffic.log")),
            QStringList({"-- boxtest gestartet", QString::fromUtf8("-- Com 1 geöffnet: ") + address,
                         QString::fromUtf8("tx I<CR>ÿ"), QString::fromUtf8("rx OKÿ<CR><LF>"),
                         "-- Com 1: Leitung unterbrochen oder Gerät entfernt",
                         "-- Com 1 geschlossen"}));
    }

    void whileOpening() {
        ScriptedServer server(ScriptedServer::Play::Silent);
        NetComPort port(portOneAt(server.address("rfc2217")));
        int again = -1;
        QElapsedTimer clock;
        QTimer::singleShot(50, this, [&] {
            again = port.open(); // a second open inside the first one's wait
            port.close();        // gives up the first
        });
        clock.start();
        QCOMPARE(port.open(), 8012);
        QCOMPARE(again, 8005);
        QVERIFY(clock.elapsed() < NetComPort::kOpenTimeout.count());
        QCOMPARE(port.lastFailureDetail(),
                 server.address("rfc2217") +
                     QString::fromUtf8(": Der Verbindungsaufbau wurde abgebrochen."));
        QVERIFY(!port.isOpen());
    }

    // A server whose serial port is held greets as always and says so a moment later: the port
    // lets it finish before it says a word of its own, so that the server closes a connection
    // with nothing unread, and its words are not lost to a reset.
    void theServerHasItsSayFirst() {
        ScriptedServer server(ScriptedServer::Play::GreetsInUse);
        NetComPort port(portOneAt(server.address("rfc2217")));
        QCOMPARE(port.open(), 8005);
        QCOMPARE(port.lastFailureReason(), QString("von einem anderen Programm belegt"));
        QVERIFY2(port.lastFailureDetail().contains(QString::fromUtf8("(„Port already in use“)")),
                 qPrintable(port.lastFailureDetail()));
        QCOMPARE(server.wire, QByteArray());
        // A server that greets and goes on listening hears the port once it has been quiet.
        ScriptedServer agreeing(ScriptedServer::Play::Agrees);
        NetComPort other(portOneAt(agreeing.address("rfc2217")));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(other.open(), 0);
        QVERIFY(clock.elapsed() >= NetComPort::kGreetingQuiet.count());
        QVERIFY(agreeing.wire.startsWith(TelnetCodec().start()));
    }

    // A server that closed the connection itself ("in use") has let go of it: another port that
    // shares the record of releases, as the port list's probe and the program's port do, is
    // told "in use" at once, not after asking again until its time is up.
    void anInUseOfTheServersOwnIsNoRelease() {
        ScriptedServer server(ScriptedServer::Play::InUse);
        SteadyClock steady;
        NetReleases releases(steady);
        NetComPort probe(portOneAt(server.address("rfc2217")));
        probe.shareReleases(releases);
        QCOMPARE(probe.open(), 8005);
        NetComPort port(portOneAt(server.address("rfc2217")));
        port.shareReleases(releases);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(port.open(), 8005);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(server.connections, 2);
        QVERIFY(port.lastFailureDetail().contains(QString::fromUtf8("„Port already in use“")));
    }

    // A server takes a moment to let go of a connection that has just closed and meanwhile
    // calls itself in use: reopening at once, as the recovery does, asks again.
    void reopeningAtOnceWaitsForTheServer() {
        ScriptedServer server(ScriptedServer::Play::Agrees);
        QElapsedTimer sinceClose;
        server.heldNow = [&] { return sinceClose.isValid() && sinceClose.elapsed() < 250; };
        NetComPort port(portOneAt(server.address("rfc2217")));
        QCOMPARE(port.open(), 0);
        port.close();
        sinceClose.start();
        QCOMPARE(port.open(), 0);
        QVERIFY(server.connections > 2);

        // Another port never had the server: in use is in use.
        port.close();
        sinceClose.start();
        NetComPort other(portOneAt(server.address("rfc2217")));
        QCOMPARE(other.open(), 8005);
    }
};

QTEST_GUILESS_MAIN(TestNetComPort)
#include "tst_netcomport.moc"
