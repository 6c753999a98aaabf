// The network port against ser2net, which serves the simulated box's terminal on 127.0.0.1:
// once with RFC 2217, once raw.
#include "link/clock.h"
#include "link/exchange.h"
#include "link/netcomport.h"
#include "tests/support/link/boxsimprocess.h"
#include "tests/support/link/fakes.h"
#include "tests/support/link/netservers.h"
#include "tests/support/link/portreading.h"
#include "tests/support/link/ser2netprocess.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
using Accepter = Ser2NetProcess::Accepter;

// The terminal's settings as the device's side sees them.
termios settingsOf(const QString& device) {
    termios tio{};
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::tcgetattr(fd, &tio);
        ::close(fd);
    }
    return tio;
}

// Opens the port, trying again for a while as long as the server says it is in use.
int openSoon(ComPort& port) {
    int error = -1;
    (void)QTest::qWaitFor([&] { return (error = port.open()) != ComPort::PortInUse; }, 3000);
    return error;
}

// Reads what arrives until `end` or two seconds have passed.
QString readUntil(ComPort& port, const QString& end) {
    QString read, ch;
    (void)QTest::qWaitFor(
        [&] {
            while (port.input(ch) == 0 && !ch.isEmpty())
                read += ch;
            return read.endsWith(end);
        },
        2000);
    return read;
}

class NoDisplay : public ReceiveSink {
  public:
    QString text;
    void AppendToDisplay(const QString& t) override { text += t; }
    void TrimAfterBatch() override {}
};

// The exchange on a network port to a server, wired as the window wires it, with what
// reception shows kept apart.
struct NetExchange {
    NetComPort port;
    FormState state;
    NoDisplay display;
    FakeMessageBoxes messages;
    SteadyClock clock;
    Exchange exchange{port, state, display, messages, clock};

    explicit NetExchange(const QString& address) : port(portOneAt(address)) {
        state.Idle = true;
        QObject::connect(&port, &ComPort::onComm, &exchange, &Exchange::MSComm1_OnComm);
    }
};
} // namespace

class TestSer2Net : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        if (Ser2NetProcess::program().isEmpty())
            QSKIP("ser2net is not installed (Debian: apt-get install ser2net; ./dev test "
                  "installs it): the network port is not tested against it");
    }

    void accepters_data() {
        QTest::addColumn<Accepter>("accepter");
        QTest::newRow("RFC 2217") << Accepter::Rfc2217;
        QTest::newRow("raw") << Accepter::Raw;
    }

    void exchangesWithTheBox_data() { accepters_data(); }
    void exchangesWithTheBox() {
        QFETCH(Accepter, accepter);
        BoxSimProcess sim;
        QVERIFY(sim.started());
        Ser2NetProcess server(sim.path(), accepter, "9600n81");
        QVERIFY2(server.started(), qPrintable(server.error()));
        NetComPort port(portOneAt(server.address()));
        QCOMPARE(port.open(), 0);

        QCOMPARE(port.output("I\r"), 0);
        QCOMPARE(readUntil(port, "\n"), QString("MUX-8 V3.2\r\n"));
        // 0xFF reaches the box once, whatever Telnet made of it on the way.
        QCOMPARE(port.output(QString::fromUtf8("ÿ\r")), 0);
        QVERIFY2(sim.waitReceived("I<CR>" + QString(QChar(0xFF)) + "<CR>"),
                 qPrintable(sim.received()));
        port.close();
    }

    // A box that writes its reply in pieces: the line end still comes within the exchange
    // (a CR waits 10 ms for its LF), not late into the receive display.
    void aReplyInPiecesEndsWithinItsExchange_data() { accepters_data(); }
    void aReplyInPiecesEndsWithinItsExchange() {
        QFETCH(Accepter, accepter);
        BoxSimProcess sim({"--split", "1"});
        QVERIFY(sim.started());
        Ser2NetProcess server(sim.path(), accepter, "9600n81");
        QVERIFY2(server.started(), qPrintable(server.error()));
        NetExchange rig(server.address());
        auto& [port, state, display, messages, clock, exchange] = rig;
        QCOMPARE(port.open(), 0);
        for (int i = 0; i < 5; ++i) {
            exchange.Wait4Com("I\r", 3.0f);
            QCOMPARE(state.Response, QString("MUX-8 V3.2"));
            QVERIFY(state.ResponseComplete);
            QTest::qWait(100);
            QCOMPARE(display.text, QString());
        }
    }

    // ser2net opens the device at the speed of its configuration; the port's negotiation
    // sets it to 9600 8N1 without flow control.
    void rfc2217SetsTheServersLine() {
        BoxSimProcess sim;
        QVERIFY(sim.started());
        Ser2NetProcess server(sim.path(), Accepter::Rfc2217, "115200e72,rtscts");
        QVERIFY2(server.started(), qPrintable(server.error()));
        {
            // A client that does not negotiate: the device as configured.
            QTcpSocket plain;
            plain.connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(plain.waitForConnected(2000));
            const auto speed = [&] {
                const termios now = settingsOf(sim.path());
                return cfgetospeed(&now);
            };
            QTRY_COMPARE(speed(), speed_t(B115200));
            // A pseudo-terminal keeps 8 data bits and no parity whatever it is told: the stop
            // bits and the flow control show that the server's settings arrived.
            const termios before = settingsOf(sim.path());
            QVERIFY(before.c_cflag & CSTOPB);
            QVERIFY(before.c_cflag & CRTSCTS);
            plain.disconnectFromHost();
        }
        NetComPort port(portOneAt(server.address()));
        QCOMPARE(openSoon(port), 0); // ser2net may still let go of the first client
        const termios after = settingsOf(sim.path());
        QCOMPARE(cfgetospeed(&after), speed_t(B9600));
        QCOMPARE(cfgetispeed(&after), speed_t(B9600));
        QCOMPARE(after.c_cflag & CSIZE, tcflag_t(CS8));
        QVERIFY(!(after.c_cflag & PARENB));
        QVERIFY(!(after.c_cflag & CSTOPB));
        QVERIFY(!(after.c_cflag & CRTSCTS));
        QVERIFY(!(after.c_iflag & (IXON | IXOFF)));
    }

    // The wrong scheme: ser2net's Telnet accepter reached as a raw port greets with Telnet
    // negotiation, which would be taken for the box's bytes. The open fails and names the
    // address to use, at once rather than after the time-out.
    void aTelnetServerBehindARawAddress() {
        BoxSimProcess sim;
        QVERIFY(sim.started());
        Ser2NetProcess server(sim.path(), Accepter::Rfc2217);
        QVERIFY2(server.started(), qPrintable(server.error()));
        const QString raw = QStringLiteral("socket://127.0.0.1:%1").arg(server.port());
        NetComPort port(portOneAt(raw));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(port.open(), 8012);
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(port.lastFailureDetail(),
                 QStringLiteral("Der Server spricht Telnet/RFC 2217: rfc2217://127.0.0.1:%1 "
                                "verwenden")
                     .arg(server.port()));
        QCOMPARE(port.lastFailureReason(), QString("Server spricht Telnet/RFC 2217"));
        QCOMPARE(sim.received(), QString()); // not a byte reached the box
    }

    // The server goes away while a command waits for its reply: the line fails at once, the
    // recovery finds the server gone and tells so once, as for an unplugged adapter.
    void ser2netStoppedDuringAnExchange_data() { accepters_data(); }
    void ser2netStoppedDuringAnExchange() {
        QFETCH(Accepter, accepter);
        BoxSimProcess sim;
        QVERIFY(sim.started());
        Ser2NetProcess server(sim.path(), accepter);
        QVERIFY2(server.started(), qPrintable(server.error()));
        NetExchange rig(server.address());
        auto& [port, state, display, messages, clock, exchange] = rig;
        int lost = 0;
        exchange.setRecoveryFailedHandler([&] { ++lost; });
        QCOMPARE(port.open(), 0);

        QTimer::singleShot(300, this, [&] { server.stop(); });
        QElapsedTimer elapsed;
        elapsed.start();
        exchange.Wait4Com("I", 3.0f); // no line end: the box waits for more, and says nothing
        QVERIFY2(elapsed.elapsed() < 2500, "the failure ends the wait, not the time-out");
        QCOMPARE(lost, 1);
        QCOMPARE(messages.texts(),
                 QStringList({QString::fromUtf8(
                     "Com 1 ist nicht mehr verfügbar!\r Bitte schließen Sie die Box wieder an!")}));
        QCOMPARE(messages.shown[0].detail,
                 server.address() + QString::fromUtf8(": Der Rechner lehnt die Verbindung ab – "
                                                      "an diesem Port nimmt kein Server "
                                                      "Verbindungen an."));
        QVERIFY(!port.isOpen());
    }

    void aSecondClientFindsThePortInUse_data() { accepters_data(); }
    void aSecondClientFindsThePortInUse() {
        QFETCH(Accepter, accepter);
        BoxSimProcess sim;
        QVERIFY(sim.started());
        Ser2NetProcess server(sim.path(), accepter);
        QVERIFY2(server.started(), qPrintable(server.error()));
        NetComPort first(portOneAt(server.address()));
        QCOMPARE(first.open(), 0);
        NetComPort second(portOneAt(server.address()));
        QCOMPARE(second.open(), 8005);
        QCOMPARE(second.lastFailureDetail(),
                 server.address() +
                     QString::fromUtf8(": Der Server hat die Verbindung sofort wieder "
                                       "geschlossen („Port already in use“): Seine "
                                       "Schnittstelle wird von einem anderen Programm benutzt."));
        first.close();
        QCOMPARE(openSoon(second), 0);
    }

    // As the recovery does: closing and opening again at once, while the server still lets
    // go of the connection just closed.
    void reopensAtOnce_data() { accepters_data(); }
    void reopensAtOnce() {
        QFETCH(Accepter, accepter);
        BoxSimProcess sim;
        QVERIFY(sim.started());
        Ser2NetProcess server(sim.path(), accepter);
        QVERIFY2(server.started(), qPrintable(server.error()));
        NetComPort port(portOneAt(server.address()));
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(port.open(), 0);
            QCOMPARE(port.output("I\r"), 0);
            QCOMPARE(readUntil(port, "\n"), QString("MUX-8 V3.2\r\n"));
            port.close();
        }
    }
};

QTEST_GUILESS_MAIN(TestSer2Net)
#include "tst_ser2net.moc"
