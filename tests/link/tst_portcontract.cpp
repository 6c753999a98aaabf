// What every kind of port promises the program, one table of behaviours for all of them: a
// serial device on a pseudo-terminal, a port behind ser2net with RFC 2217 and raw (the device
// behind ser2net a pseudo-terminal as well), and the in-process fake the other layers' tests
// use. What only one kind does is tested with that kind (tst_comport, tst_netcomport).
#include "link/codepage.h"
#include "link/comport.h"
#include "link/netcomport.h"
#include "link/portmap.h"
#include "link/qtcomport.h"
#include "tests/support/link/fakes.h"
#include "tests/support/link/portreading.h"
#include "tests/support/link/ptypair.h"
#include "tests/support/link/ser2netprocess.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <utility>

namespace {
// A port of one kind with the box's end of its line.
class Line {
  public:
    virtual ~Line() = default;
    virtual ComPort& port() = 0;
    // The box sends.
    virtual void send(const QByteArray& bytes) = 0;
    // What reached the box, within a moment.
    virtual QByteArray received() = 0;
    // The line breaks: the adapter is pulled, the server is gone.
    virtual void unplug() = 0;
    // Why the kind cannot be tested here; empty when it can.
    virtual QString missing() const { return {}; }
};

class SerialLine final : public Line {
  public:
    ComPort& port() override { return m_port; }
    void send(const QByteArray& bytes) override { m_pty.write(bytes); }
    QByteArray received() override { return m_pty.read(); }
    void unplug() override { m_pty.closeMaster(); }

  private:
    Pty m_pty;
    QtComPort m_port{PortMap({m_pty.slavePath()}, false)};
};

class Ser2NetLine final : public Line {
  public:
    explicit Ser2NetLine(Ser2NetProcess::Accepter accepter)
        : m_server(m_pty.slavePath(), accepter, QStringLiteral("9600n81")),
          m_port(
              [address = m_server.address()](int16_t n) { return n == 1 ? address : QString(); }) {}
    ComPort& port() override { return m_port; }
    void send(const QByteArray& bytes) override { m_pty.write(bytes); }
    QByteArray received() override { return m_pty.read(); }
    void unplug() override { m_server.stop(); }
    QString missing() const override {
        return m_server.started() ? QString() : QStringLiteral("ser2net: ") + m_server.error();
    }

  private:
    Pty m_pty;
    Ser2NetProcess m_server;
    NetComPort m_port;
};

class FakeLine final : public Line {
  public:
    FakeLine() { m_port.openErrors[1] = 0; }
    ComPort& port() override { return m_port; }
    void send(const QByteArray& bytes) override { m_port.arrive(fromCp1252(bytes)); }
    QByteArray received() override { return toCp1252(std::exchange(m_port.sent, {})); }
    void unplug() override { m_port.failLine(); }

  private:
    FakeComPort m_port;
};

std::unique_ptr<Line> lineOf(const QString& kind) {
    if (kind == "serial") return std::make_unique<SerialLine>();
    if (kind == "RFC 2217") return std::make_unique<Ser2NetLine>(Ser2NetProcess::Accepter::Rfc2217);
    if (kind == "raw") return std::make_unique<Ser2NetLine>(Ser2NetProcess::Accepter::Raw);
    return std::make_unique<FakeLine>();
}

int waiting(ComPort& port) {
    int16_t n = 0;
    port.inBufferCount(n);
    return n;
}
} // namespace

class TestPortContract : public QObject {
    Q_OBJECT

    // The kinds that the behaviour is asked of; the fake only where it plays the part.
    static void kinds(bool fake = true) {
        QTest::addColumn<QString>("kind");
        const bool ser2net = !Ser2NetProcess::program().isEmpty();
        QTest::newRow("serial") << "serial";
        if (ser2net) {
            QTest::newRow("RFC 2217") << "RFC 2217";
            QTest::newRow("raw") << "raw";
        }
        if (fake) QTest::newRow("fake") << "fake";
    }

    // The line of the row's kind, opened.
    static std::unique_ptr<Line> openLine() {
        QFETCH(QString, kind);
        std::unique_ptr<Line> line = lineOf(kind);
        if (!line->missing().isEmpty()) return line;
        if (line->port().setCommPort(1) != 0 || line->port().open() != 0) return nullptr;
        return line;
    }

  private slots:
    void aClosedPortRefusesEveryOperation_data() { kinds(); }
    void aClosedPortRefusesEveryOperation() {
        QFETCH(QString, kind);
        const std::unique_ptr<Line> line = lineOf(kind);
        ComPort& port = line->port();
        QString ch = "x";
        int16_t n = 7;
        for (int round = 0; round < 2; ++round) { // before the first open, and after a close
            QVERIFY(!port.isOpen());
            QCOMPARE(port.output("x"), int(ComPort::PortClosed));
            QCOMPARE(port.input(ch), int(ComPort::PortClosed));
            QVERIFY(ch.isEmpty());
            QCOMPARE(port.inBufferCount(n), int(ComPort::PortClosed));
            QCOMPARE(int(n), 0);
            if (round == 0) {
                if (!line->missing().isEmpty()) QSKIP(qPrintable(line->missing()));
                QCOMPARE(port.open(), 0);
                QVERIFY(port.isOpen());
                QCOMPARE(port.open(), int(ComPort::PortInUse)); // open already
                port.close();
            }
        }
    }

    // One character per read, in the Windows-1252 code page; then none, and the count says so.
    void readsOneCharacterAtATime_data() { kinds(); }
    void readsOneCharacterAtATime() {
        const std::unique_ptr<Line> line = openLine();
        QVERIFY(line);
        if (!line->missing().isEmpty()) QSKIP(qPrintable(line->missing()));
        ComPort& port = line->port();
        QSignalSpy notified(&port, &ComPort::onComm);
        line->send("A\xFC\xFF\r");
        QVERIFY(notified.wait(2000));
        QTRY_COMPARE(waiting(port), 4);
        QString read;
        for (int i = 0; i < 4; ++i) {
            QString ch;
            QCOMPARE(port.input(ch), 0);
            QCOMPARE(ch.size(), 1);
            read += ch;
        }
        QCOMPARE(read, QString::fromUtf8("Aüÿ\r"));
        int16_t count = -1;
        QCOMPARE(port.inBufferCount(count), 0);
        QCOMPARE(int(count), 0);
        QString ch = "x";
        QCOMPARE(port.input(ch), 0);
        QVERIFY(ch.isEmpty());
    }

    // What the program sends reaches the box byte for byte, whatever framing the kind adds.
    void sendsTheBytesUnchanged_data() { kinds(); }
    void sendsTheBytesUnchanged() {
        const std::unique_ptr<Line> line = openLine();
        QVERIFY(line);
        if (!line->missing().isEmpty()) QSKIP(qPrintable(line->missing()));
        QCOMPARE(line->port().output(QString::fromUtf8("I\r1 üÿ")), 0);
        QByteArray got;
        QTRY_COMPARE(got += line->received(), QByteArray("I\r1 \xFC\xFF"));
    }

    // A handler that waits inside the notification still hears the bytes that arrive
    // meanwhile: the notification runs again, nested.
    void notifiesAgainWhileItsHandlerWaits_data() { kinds(); }
    void notifiesAgainWhileItsHandlerWaits() {
        const std::unique_ptr<Line> line = openLine();
        QVERIFY(line);
        if (!line->missing().isEmpty()) QSKIP(qPrintable(line->missing()));
        ComPort& port = line->port();
        int depth = 0;
        int deepest = 0;
        QString read;
        connect(&port, &ComPort::onComm, this, [&] {
            ++depth;
            deepest = std::max(deepest, depth);
            QString ch;
            port.input(ch);
            read += ch;
            if (ch == "1") {
                line->send("2");
                QTest::qWait(150);
            }
            --depth;
        });
        line->send("1");
        QTRY_COMPARE(read, QString("12"));
        QCOMPARE(deepest, 2);
    }

    // A handler that reads only one character hears of the rest again.
    void bytesLeftAfterTheHandlerAreAnnounced_data() { kinds(); }
    void bytesLeftAfterTheHandlerAreAnnounced() {
        const std::unique_ptr<Line> line = openLine();
        QVERIFY(line);
        if (!line->missing().isEmpty()) QSKIP(qPrintable(line->missing()));
        ComPort& port = line->port();
        QString read;
        connect(&port, &ComPort::onComm, this, [&] {
            QString ch;
            port.input(ch);
            read += ch;
        });
        line->send("abc");
        QTRY_COMPARE(read, QString("abc"));
    }

    // A broken line is told once and at once, not in a storm; the port stays open for the
    // program until it closes it: first what came before, then every operation fails. The fake
    // fails at once, with nothing held (see FakeComPort::failLine).
    void aBrokenLineIsToldOnce_data() { kinds(false); }
    void aBrokenLineIsToldOnce() {
        const std::unique_ptr<Line> line = openLine();
        QVERIFY(line);
        if (!line->missing().isEmpty()) QSKIP(qPrintable(line->missing()));
        ComPort& port = line->port();
        int notifications = 0;
        connect(&port, &ComPort::onComm, this, [&] { ++notifications; }); // reads nothing
        line->send("ab");
        QTRY_COMPARE(waiting(port), 2);
        QTest::qWait(50);
        const int before = notifications;

        line->unplug();
        QTRY_COMPARE(notifications, before + 1);
        QTest::qWait(300);
        QCOMPARE(notifications, before + 1);

        QVERIFY(port.isOpen());
        QCOMPARE(readAll(port), QString("ab"));
        QString ch;
        int16_t count = 0;
        QCOMPARE(port.inBufferCount(count), int(ComPort::DeviceFailed));
        QCOMPARE(port.input(ch), int(ComPort::DeviceFailed));
        QCOMPARE(port.output("x"), int(ComPort::DeviceFailed));
        port.close();
        QCOMPARE(port.output("x"), int(ComPort::PortClosed));
        QCOMPARE(port.open(), int(ComPort::PortNotFound)); // the device, the server is gone
    }

    // A box that sends far more than the port holds while nobody reads: the port keeps at most
    // its receive buffer of a comm control, and what was held back follows in order.
    void aFastBoxIsHeldBack_data() { kinds(false); }
    void aFastBoxIsHeldBack() {
        const std::unique_ptr<Line> line = openLine();
        QVERIFY(line);
        if (!line->missing().isEmpty()) QSKIP(qPrintable(line->missing()));
        ComPort& port = line->port();
        QByteArray sent;
        for (int i = 0; sent.size() < 3 * 1024; ++i)
            sent += QByteArray::number(i) + ' ';
        line->send(sent);
        QTest::qWait(300);
        QVERIFY(waiting(port) > 0);
        QVERIFY(waiting(port) <= 1024);

        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                received += toCp1252(readAll(port));
                return received.size() >= sent.size();
            }(),
            5000);
        QCOMPARE(received, sent);
    }
};

QTEST_GUILESS_MAIN(TestPortContract)
#include "tst_portcontract.moc"
