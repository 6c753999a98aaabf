// Sending a command and collecting its reply, reception while idle, and the recovery of a
// failing port.
#include "link/exchange.h"
#include "link/qtcomport.h"
#include "tests/support/link/fakes.h"
#include "tests/support/link/ptypair.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {
// Records what reception hands to the receive display.
class RecordingDisplay : public ReceiveSink {
  public:
    QString text;
    QStringList calls;  // "A" per append, "T" per trim
    bool record = true; // off for endless streams: only count
    qint64 appended = 0;
    void AppendToDisplay(const QString& t) override {
        QVERIFY(t.size() <= 1); // one character per read
        ++appended;
        if (!record) return;
        text += t;
        calls << "A";
    }
    void TrimAfterBatch() override {
        if (record) calls << "T";
    }
};

// A box's own lines, as simple as can tell them: a plus and digits.
class PlusLines : public OwnLines {
  public:
    bool isOwn(QStringView line) const override { return line.size() > 1 && mayBecomeOwn(line); }
    bool mayBecomeOwn(QStringView start) const override {
        for (qsizetype i = 0; i < start.size(); ++i)
            if (i == 0 ? start[i] != u'+' : !start[i].isDigit()) return false;
        return true;
    }
};

struct Rig {
    Pty pty;
    QtComPort port{PortMap({pty.slavePath()}, false)};
    FormState state;
    RecordingDisplay display;
    FakeMessageBoxes messages;
    SteadyClock clock;
    Exchange exchange{port, state, display, messages, clock};
    int lost = 0;

    Rig() {
        state.Idle = true;
        QObject::connect(&port, &ComPort::onComm, &exchange, &Exchange::MSComm1_OnComm);
        exchange.setRecoveryFailedHandler([this] { ++lost; });
        port.setCommPort(1);
        port.open();
    }
    // The far end answers `reply` as soon as it has received `command`.
    void answer(const QByteArray& command, const QByteArray& reply) {
        QTimer::singleShot(0, [this, command, reply] {
            if (pty.read(100).endsWith(command)) pty.write(reply);
        });
    }
};
} // namespace

class TestExchange : public QObject {
    Q_OBJECT
  private slots:
    void collectsTheReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("response");
        QTest::addColumn<bool>("complete");
        QTest::newRow("CR LF") << QByteArray("E,1101\r\n") << "E,1101" << true;
        QTest::newRow("CR alone") << QByteArray("E,1101\r") << "E,1101" << true;
        QTest::newRow("LF alone") << QByteArray("E,1101\n") << "E,1101" << true;
        QTest::newRow("no line end") << QByteArray("12") << "12" << false;
        QTest::newRow("no reply") << QByteArray() << "" << false;
        QTest::newRow("characters after the line end") << QByteArray("AB\r\nCD") << "ABCD" << true;
        QTest::newRow("Windows-1252")
            << QByteArray("Ger\xE4t\r\n") << QString::fromUtf8("Gerät") << true;
    }
    void collectsTheReply() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, response);
        QFETCH(bool, complete);
        Rig rig;
        if (!reply.isEmpty()) rig.answer("1\r", reply);
        rig.exchange.Wait4Com("1\r", complete ? 3.0f : 0.4f);
        QTest::qWait(50); // nothing of the reply may arrive late
        QCOMPARE(rig.state.Response, response);
        QCOMPARE(rig.state.ResponseComplete, complete);
        QVERIFY(rig.state.Idle);
        QCOMPARE(rig.display.text, QString());
    }

    void sendsTheCommandExactly() {
        Rig rig;
        rig.exchange.Wait4Com(QString::fromUtf8("I ü\r"), 0.05f);
        QCOMPARE(rig.pty.read(), QByteArray("I \xFC\r"));
    }

    void idleDataGoesToTheDisplay() {
        Rig rig;
        rig.pty.write("K00+12.345\r\nK00");
        QTRY_COMPARE(rig.display.text, QString("K00+12.345\r\nK00"));
        QCOMPARE(rig.display.calls.last(), QString("T"));
        QVERIFY(!rig.display.calls.join("").contains("TT")); // one trim per run, after its appends
        QVERIFY(rig.state.Response.isEmpty());
    }

    void aLateReplyGoesToTheDisplay() {
        Rig rig;
        rig.exchange.Wait4Com("1\r", 0.1f);
        rig.pty.write("late\r\n");
        QTRY_COMPARE(rig.display.text, QString("late\r\n"));
        QCOMPARE(rig.state.Response, QString());
    }

    void aSecondExchangeDuringAWait() {
        // The inner exchange ends first; the outer one then finds its reply and ends at once
        // (under a clock that stands still it could end no other way).
        Rig rig;
        FakeClock frozen;
        Exchange exchange(rig.port, rig.state, rig.display, rig.messages, frozen);
        QTimer::singleShot(50, [&] {
            rig.answer("2\r", "second\r\n");
            exchange.Wait4Com("2\r", 3.0f);
            QVERIFY(rig.state.Idle);
        });
        exchange.Wait4Com("1\r", 3.0f);
        QCOMPARE(rig.state.Response, QString("second"));
        QVERIFY(rig.state.Idle);
    }

    void waitZeroReturnsAtOnce() {
        Rig rig;
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        rig.exchange.Wait(0);
        QVERIFY(!ran);
        rig.exchange.Wait(0.05f);
        QVERIFY(ran);
    }

    void aClosedPortIsReopenedAndTheCommandSent() {
        Rig rig;
        rig.port.close();
        rig.exchange.Wait4Com("I", 0.05f);
        QVERIFY(rig.port.isOpen());
        QCOMPARE(rig.pty.read(), QByteArray("I"));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void anExchangeEndsByItsTimeOutHoweverTheBoxStreams_data() {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<int>("intervalUs");
        // "12.3" CR LF 160 times a second fills a 9600 baud line
        QTest::newRow("measurements at line rate") << QByteArray("12.3\r\n") << 6250;
        QTest::newRow("a flood of CRs") << QByteArray(4096, '\r') << 0;
        QTest::newRow("a flood without CR") << QByteArray(4096, '7') << 0;
    }
    void anExchangeEndsByItsTimeOutHoweverTheBoxStreams() {
        QFETCH(QByteArray, pattern);
        QFETCH(int, intervalUs);
        Rig rig;
        rig.display.record = false;
        PtyStream stream(rig.pty, pattern, std::chrono::microseconds(intervalUs));
        QTest::qWait(300); // well under way
        const long memoryBefore = residentKiB();

        for (const float wait : {3.0f, 0.25f, 0.25f}) {
            QElapsedTimer timer;
            timer.start();
            rig.exchange.Wait4Com("1\r", wait);
            QVERIFY2(timer.elapsed() < qint64(wait * 1000) + 500,
                     qPrintable(QString("took %1 ms").arg(timer.elapsed())));
            QVERIFY(rig.state.Idle);
            QVERIFY(rig.state.Response.size() <= Exchange::kMaxResponse);
            int16_t waiting = 0;
            QCOMPARE(rig.port.inBufferCount(waiting), 0);
            QVERIFY(waiting <= QtComPort::kReceiveBufferSize);
        }
        QVERIFY(stream.written() > 0);
        QTRY_VERIFY(rig.display.appended > 0); // what comes between exchanges is shown
        QVERIFY2(!kResidentMemoryMeaningful || residentKiB() - memoryBefore < 64 * 1024,
                 qPrintable(QString("grew by %1 KiB").arg(residentKiB() - memoryBefore)));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void aLateLfStillEndsItsReply() {
        // The wait after a CR lets an LF that comes a little later be read with the reply.
        Rig rig;
        QTimer::singleShot(0, [&] {
            if (!rig.pty.read(100).endsWith("1\r")) return;
            rig.pty.write("12.3\r");
            QTimer::singleShot(3, [&] { rig.pty.write("\n"); });
        });
        rig.exchange.Wait4Com("1\r", 3.0f);
        QCOMPARE(rig.state.Response, QString("12.3"));
        QTest::qWait(50);
        QCOMPARE(rig.display.text, QString()); // the LF went with the reply
    }

    // An exchange that knows the box's own lines: they go to the display as between exchanges,
    // and the reply is what it would be without them.
    void ownLinesAreNoReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("response");
        QTest::addColumn<int>("firstLine"); // its length, -1 when no line came
        QTest::addColumn<QString>("display");
        QTest::newRow("before the reply, CR LF")
            << QByteArray("+12\r\nBOX\r\n") << "BOX" << 3 << "+12\r\n";
        QTest::newRow("before the reply, CR alone")
            << QByteArray("+12\rBOX\r") << "BOX" << 3 << "+12\r";
        QTest::newRow("before the reply, LF alone")
            << QByteArray("+12\n+13\nBOX\n") << "BOX" << 3 << "+12\n+13\n";
        QTest::newRow("behind the reply in the same burst")
            << QByteArray("BOX\r\n+12\r\n+13\r\n") << "BOX" << 3 << "+12\r\n+13\r\n";
        QTest::newRow("other characters behind the reply stay in it")
            << QByteArray("BOX\r\n+12\r\nCD") << "BOXCD" << 3 << "+12\r\n";
        QTest::newRow("own lines only: no reply")
            << QByteArray("+12\r\n+13\r\n") << "" << -1 << "+12\r\n+13\r\n";
        QTest::newRow("one cut off by the end of the wait: its rest follows on the display")
            << QByteArray("+12\r\n+1") << "" << -1 << "+12\r\n+1";
        QTest::newRow("a reply without line end that can be no own line")
            << QByteArray("+1X") << "+1X" << -1 << "";
        QTest::newRow("a line like one but longer is a reply")
            << QByteArray("+12 V1\r\n") << "+12 V1" << 6 << "";
    }
    void ownLinesAreNoReply() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, response);
        QFETCH(int, firstLine);
        QFETCH(QString, display);
        const bool complete = firstLine >= 0;
        Rig rig;
        const PlusLines own;
        rig.answer("1\r", reply);
        rig.exchange.Wait4Com("1\r", complete ? 3.0f : 0.3f, &own);
        QCOMPARE(rig.state.Response, response);
        QCOMPARE(rig.state.ResponseComplete, complete);
        QCOMPARE(rig.exchange.firstLineLength(), firstLine);
        QVERIFY(rig.state.Idle);
        QCOMPARE(rig.display.text, display);
        if (!display.isEmpty()) QCOMPARE(rig.display.calls.last(), QString("T"));
        QCOMPARE(rig.exchange.endedMidLine(), !reply.endsWith('\r') && !reply.endsWith('\n'));
    }

    // The line the box was sending when the exchange began is judged whole, and the LF of a
    // CR that ended a line on the display (between exchanges, or an own line during one) is
    // that line's, not an empty reply.
    void anOwnLineAcrossExchanges() {
        Rig rig;
        const PlusLines own;
        rig.pty.write("+0\r");
        QTRY_COMPARE(rig.display.text, QString("+0\r"));
        rig.answer("0\r", "\nBOX\r\n");
        rig.exchange.Wait4Com("0\r", 3.0f, &own);
        QCOMPARE(rig.state.Response, QString("BOX"));
        QCOMPARE(rig.display.text, QString("+0\r\n"));
        rig.display.text.clear();

        rig.pty.write("+1");
        QTRY_COMPARE(rig.display.text, QString("+1"));
        rig.answer("I", "2\rBOX\r");
        rig.exchange.Wait4Com("I", 3.0f, &own);
        QCOMPARE(rig.state.Response, QString("BOX"));
        QCOMPARE(rig.display.text, QString("+12\r"));

        rig.answer("\r", "+3\r");
        rig.exchange.Wait4Com("\r", 0.2f, &own);
        QCOMPARE(rig.state.Response, QString());
        rig.answer("1\r", "\nK00\r\n");
        rig.exchange.Wait4Com("1\r", 3.0f);
        QCOMPARE(rig.state.Response, QString("K00"));
        QCOMPARE(rig.display.text, QString("+12\r+3\r\n"));

        // Without own lines the rest of a line is the reply, and so is an LF, as ever.
        rig.pty.write("+4");
        QTRY_VERIFY(rig.display.text.endsWith("+4"));
        rig.answer("2\r", "5\r\n");
        rig.exchange.Wait4Com("2\r", 3.0f);
        QCOMPARE(rig.state.Response, QString("5"));
        rig.pty.write("+6\r");
        QTRY_VERIFY(rig.display.text.endsWith("+6\r"));
        rig.answer("3\r", "\n7\r\n");
        rig.exchange.Wait4Com("3\r", 3.0f);
        QCOMPARE(rig.exchange.firstLineLength(), 0);
    }

    // Own lines neither end the wait nor make it longer: a reply among them is found in its
    // time, and without one the wait ends when it would.
    void ownLinesLeaveTheWaitAsItIs() {
        Rig rig;
        rig.display.record = false;
        const PlusLines own;
        PtyStream stream(rig.pty, "+1234\r\n", std::chrono::milliseconds(2));
        QTest::qWait(50);
        QElapsedTimer timer;
        timer.start();
        rig.exchange.Wait4Com("I", 0.25f, &own);
        const qint64 took = timer.elapsed();
        QVERIFY2(took >= 245 && took < 400, qPrintable(QString("took %1 ms").arg(took)));
        QCOMPARE(rig.state.Response, QString());
        QVERIFY(stream.written() > 50);

        QTimer::singleShot(100, [&] { rig.pty.write("BOX\r\n"); });
        timer.restart();
        rig.exchange.Wait4Com("I", 3.0f, &own);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString("took %1 ms").arg(timer.elapsed())));
        QCOMPARE(rig.state.Response, QString("BOX"));
    }

    void aLineFailureIsRecoveredAtOnce_data() {
        QTest::addColumn<int>("reopen");
        QTest::addColumn<bool>("exchanging");
        QTest::newRow("a glitch while idle") << 0 << false;
        QTest::newRow("a glitch during an exchange") << 0 << true;
        QTest::newRow("unplugged while idle") << int(ComPort::PortNotFound) << false;
        QTest::newRow("unplugged during an exchange") << int(ComPort::PortNotFound) << true;
    }
    void aLineFailureIsRecoveredAtOnce() {
        QFETCH(int, reopen);
        QFETCH(bool, exchanging);
        FakeComPort port;
        port.openErrors[1] = 0;
        port.open();
        FormState state;
        state.Idle = true;
        RecordingDisplay display;
        FakeMessageBoxes messages;
        SteadyClock clock;
        Exchange exchange(port, state, display, messages, clock);
        QObject::connect(&port, &ComPort::onComm, &exchange, &Exchange::MSComm1_OnComm);
        int lost = 0;
        exchange.setRecoveryFailedHandler([&] { ++lost; });
        port.openErrors[1] = reopen;

        QElapsedTimer timer;
        timer.start();
        if (exchanging) {
            QTimer::singleShot(50, [&] { port.failLine(); });
            exchange.Wait4Com("1\r", reopen == 0 ? 0.3f : 3.0f);
        } else {
            port.failLine();
        }
        if (reopen == 0) {
            QVERIFY(messages.shown.isEmpty()); // work goes on
            QVERIFY(port.isOpen());
            QCOMPARE(port.opened.size(), 2);
            QVERIFY(!exchange.portLost());
            return;
        }
        QCOMPARE(messages.texts(),
                 QStringList{QString::fromUtf8(
                     "Com 1 ist nicht mehr verfügbar!\r Bitte schließen Sie die Box wieder an!")});
        QCOMPARE(lost, 1);
        QVERIFY(exchange.portLost());
        QVERIFY(!port.isOpen());
        QVERIFY(timer.elapsed() < 1000); // the exchange did not wait for its time-out
        QVERIFY(state.Idle);

        // The rest of the click touches the port no more and says nothing more.
        exchange.Wait4Com("1\r", 3.0f);
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(port.opened.size(), 1);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(port.sent, exchanging ? QString("1\r") : QString());
    }

    void aVanishedPortIsReported() {
        Rig rig;
        rig.pty.closeMaster();
        QTRY_COMPARE(rig.messages.shown.size(), 1); // at once, without a command
        QVERIFY(!rig.port.isOpen());
        rig.exchange.Wait4Com("I", 3.0f);
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown[0].title, QString("ComPort 1 Fehler"));
        QCOMPARE(rig.messages.shown[0].text,
                 QString::fromUtf8(
                     "Com 1 ist nicht mehr verfügbar!\r Bitte schließen Sie die Box wieder an!"));
        QCOMPARE(rig.messages.shown[0].flags, 0x10);
        // the terminal's link went with it
        QCOMPARE(rig.messages.shown[0].detail, rig.pty.slavePath() + " ist nicht mehr vorhanden.");
        QVERIFY(rig.state.Idle);
        QCOMPARE(rig.lost, 1);
    }

    // What was read before the port failed for good stays in the reply.
    void theLastCharacterBeforeAFailedRecoveryIsKept() {
        FakeComPort port;
        port.openErrors[1] = 0;
        port.open();
        FormState state;
        RecordingDisplay display;
        FakeMessageBoxes messages;
        FakeClock clock;
        Exchange exchange(port, state, display, messages, clock);
        QObject::connect(&port, &ComPort::onComm, &exchange, &Exchange::MSComm1_OnComm);
        port.openErrors[1] = ComPort::PortNotFound; // the device is gone: no reopening
        QTimer::singleShot(0, [&] {
            port.incoming = "AB";
            // The line fails as the last character is read: the count after it fails.
            port.afterInput = [&] {
                if (port.incoming.isEmpty()) port.failLine(false);
            };
            emit port.onComm();
        });
        exchange.Wait4Com("1\r", 3.0f);
        QCOMPARE(state.Response, QString("AB"));
        QVERIFY(exchange.portLost());
        QCOMPARE(messages.shown.size(), 1);
    }

    void aStepThatKeepsFailingGivesUp() {
        FakeComPort port;
        port.openErrors[1] = 0;
        port.open();
        port.outputError = 8020;
        FormState state;
        RecordingDisplay display;
        FakeMessageBoxes messages;
        SteadyClock clock;
        Exchange exchange(port, state, display, messages, clock);
        int lost = 0;
        exchange.setRecoveryFailedHandler([&] { ++lost; });

        exchange.Wait4Com("I", 3.0f);
        QCOMPARE(port.opened.size(), 1 + Exchange::kMaxRetries);
        QVERIFY(!port.isOpen());
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].text.startsWith("Fehler Nr. 8020"));
        QCOMPARE(lost, 1);
        QVERIFY(state.Idle);
    }

    void aFailedReopenNamesTheError() {
        FakeComPort port;
        port.openErrors[3] = 0;
        port.setCommPort(3);
        FormState state;
        RecordingDisplay display;
        FakeMessageBoxes messages;
        SteadyClock clock;
        Exchange exchange(port, state, display, messages, clock);
        port.openErrors[3] = 8010;
        port.failureDetails[3] = "/dev/fake3: was das System sagt";
        QVERIFY(!exchange.HandleComError());
        QCOMPARE(
            messages.shown[0].text,
            QString::fromUtf8("Fehler Nr. 8010 ist beim Öffnen von ComPort 3 aufgetreten!   "));
        QCOMPARE(messages.shown[0].title, QString("ComPort 3 Fehler"));
        QCOMPARE(messages.shown[0].detail, QString("/dev/fake3: was das System sagt"));
    }
};

QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
