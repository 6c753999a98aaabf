// A measurement against the simulated box on a pseudo-terminal: each channel asked in turn in
// each mode, rounds at their interval, never while another exchange waits, the box's own lines
// taken while listening, a stop, and a box unplugged while measuring.
#include "link/exchange.h"
#include "link/qtcomport.h"
#include "measure/measurerun.h"
#include "measure/receivetap.h"
#include "tests/support/link/boxport.h"
#include "tests/support/link/boxsimprocess.h"
#include "tests/support/link/fakes.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

namespace {
const QString kTimeOut = QString::fromUtf8("Time Out, Gerät fehlt");

class CountingDisplay : public ReceiveSink {
  public:
    QString text;
    void AppendToDisplay(const QString& t) override { text += t; }
    void TrimAfterBatch() override {}
};

// The exchange and a measurement on it, as the window wires them: reception's characters go
// to the display and, beside it, to the measurement.
struct Wiring {
    FormState state;
    CountingDisplay display;
    ReceiveTap tap{display};
    FakeMessageBoxes messages;
    Exchange exchange;
    MeasureRun run;
    QList<Reading> readings;
    QList<qint64> takenAt; // ms since the start, per reading
    QElapsedTimer since;
    int stopped = 0;

    Wiring(ComPort& port, const Clock& clock, const QString& mode, const QString& format)
        : exchange(port, state, tap, messages, clock), run(exchange, state, clock) {
        state.Idle = true;
        state.BoxMode = mode;
        state.BoxFormat = format;
        QObject::connect(&port, &ComPort::onComm, &exchange, &Exchange::MSComm1_OnComm);
        tap.setListener([this](const QString& text) { run.heard(text); });
        QObject::connect(&run, &MeasureRun::readingTaken, [this](const Reading& r) {
            readings << r;
            takenAt << since.elapsed();
        });
        QObject::connect(&run, &MeasureRun::stopped, [this] { ++stopped; });
        since.start();
    }
};

struct SimRig {
    BoxSimProcess sim;
    QtComPort port;
    SteadyClock clock;
    std::unique_ptr<Wiring> w;

    SimRig(const QStringList& args, const QString& mode, const QString& format)
        : sim(args), port(PortMap({sim.path()}, false)) {
        w = std::make_unique<Wiring>(port, clock, mode, format);
        port.setCommPort(1);
        port.open();
    }
    MeasureRun& run() { return w->run; }
    QList<Reading>& readings() { return w->readings; }
};

QStringList describe(const QList<Reading>& readings) {
    QStringList out;
    for (const Reading& r : readings)
        out << QString("%1: %2").arg(r.channel).arg(r.ok() ? QString::number(*r.value) + r.unit
                                                           : r.error);
    return out;
}
} // namespace

class TestMeasureRun : public QObject {
    Q_OBJECT
  private slots:
    // One round, as the example commands ask channels 1 and 5.
    void asksEachChannelInTurn_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<int>>("channels");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("readings");
        QTest::newRow("without CR")
            << QStringList{"--kind", "ohnecr"} << "ohneCR"
            << "MUX10" << QList<int>{1, 5} << "15" << QStringList{"1: 13.345", "5: 17.346"};
        QTest::newRow("with CR, long format") << QStringList{"--format", "long"} << "mitCR"
                                              << "MUX50" << QList<int>{1, 5} << "1<CR>5<CR>"
                                              << QStringList{"1: 13.345mm", "5: 17.346mm"};
        QTest::newRow("Zelk, maker 179")
            << QStringList{"--kind", "zelk"} << "Zelk"
            << "Zelk" << QList<int>{1, 5} << "1011110179001<CR>1051110179001<CR>"
            << QStringList{"1: 12.345", "5: 12.346"};
        QTest::newRow("a channel without a gauge") << QStringList{"--gauges", "4"} << "mitCR"
                                                   << "MUX10" << QList<int>{4, 5} << "4<CR>5<CR>"
                                                   << QStringList{"4: 16.345", "5: " + kTimeOut};
        QTest::newRow("Zelk, a channel without a gauge")
            << QStringList{"--kind", "zelk", "--gauges", "4"} << "Zelk"
            << "Zelk" << QList<int>{5} << "1051110179001<CR>" << QStringList{"5: " + kTimeOut};
    }
    void asksEachChannelInTurn() {
        QFETCH(QStringList, args);
        QFETCH(QString, mode);
        QFETCH(QString, format);
        QFETCH(QList<int>, channels);
        QFETCH(QString, sent);
        QFETCH(QStringList, readings);
        SimRig rig(args, mode, format);
        QVERIFY(rig.sim.started());
        rig.run().setChannels(channels);
        rig.run().setMaker(179);
        // One round: stopped as its last reading comes.
        QObject::connect(&rig.run(), &MeasureRun::readingTaken, [&] {
            if (rig.readings().size() == readings.size()) rig.run().stop();
        });
        QVERIFY(rig.run().start());
        QTRY_COMPARE_WITH_TIMEOUT(rig.readings().size(), readings.size(), 5000);
        QCOMPARE(describe(rig.readings()), readings);
        QTest::qWait(100); // nothing more is asked
        QCOMPARE(rig.sim.received(), sent);
        QCOMPARE(rig.w->display.text, QString()); // every reply went to its request
        for (const Reading& r : rig.readings())
            QVERIFY(r.at.isValid());
    }

    void startRefuses_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<int>>("channels");
        QTest::addColumn<bool>("listening");
        QTest::newRow("nothing to ask, not listening") << "mitCR" << QList<int>{} << false;
        QTest::newRow("a channel the mode cannot ask") << "ohneCR" << QList<int>{1, 10} << true;
        QTest::newRow("no box") << "TO" << QList<int>{1} << false;
    }
    void startRefuses() {
        QFETCH(QString, mode);
        QFETCH(QList<int>, channels);
        QFETCH(bool, listening);
        FakeComPort port;
        SteadyClock clock;
        Wiring w(port, clock, mode, "MUX10");
        w.run.setChannels(channels);
        w.run.setListening(listening);
        int started = 0;
        QObject::connect(&w.run, &MeasureRun::started, [&] { ++started; });
        QVERIFY(!w.run.start());
        QVERIFY(!w.run.running());
        QCOMPARE(started, 0);
    }

    // A round starts its interval after the one before started; with no interval, at once.
    void roundsFollowTheInterval() {
        SimRig rig({"--kind", "mitcr"}, "mitCR", "MUX10");
        QVERIFY(rig.sim.started());
        rig.run().setChannels({1, 2});
        rig.run().setInterval(std::chrono::milliseconds(300));
        QList<qint64> asked; // when each command went out
        QObject::connect(&rig.run(), &MeasureRun::asking, [&] { asked << rig.w->since.elapsed(); });
        QVERIFY(rig.run().start());
        QTRY_VERIFY_WITH_TIMEOUT(rig.readings().size() >= 6, 5000);
        rig.run().stop();
        QCOMPARE(rig.sim.received().left(18), QString("1<CR>2<CR>").repeated(3).left(18));
        for (int i = 2; i + 1 < 6; i += 2) {
            QVERIFY2(asked[i] - asked[i - 2] >= 295,
                     qPrintable(QString::number(asked[i] - asked[i - 2])));
            // the round's second channel at once after the first's reply, not an interval later
            QVERIFY(asked[i + 1] - rig.w->takenAt[i] < 150);
        }

        SimRig fast({"--kind", "mitcr", "--delay", "0"}, "mitCR", "MUX10");
        fast.run().setChannels({1});
        QVERIFY(fast.run().start());
        QTRY_VERIFY_WITH_TIMEOUT(fast.readings().size() >= 20, 3000);
    }

    // A command of the window waits for its reply: the measurement asks after it, and the
    // window's reply stays the window's.
    void waitsWhileAnotherExchangeWaits() {
        SimRig rig({"--kind", "mitcr", "--delay", "200"}, "mitCR", "MUX10");
        QVERIFY(rig.sim.started());
        rig.run().setChannels({1});
        QObject::connect(&rig.run(), &MeasureRun::readingTaken, [&] { rig.run().stop(); });
        QVERIFY(rig.run().start());
        rig.w->exchange.Wait4Com("I\r", 3.0f); // the measurement's turn comes inside this wait
        QCOMPARE(rig.w->state.Response, QString("MUX-8 V3.2"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.readings().size(), 1, 3000);
        QCOMPARE(describe(rig.readings()), QStringList{"1: 13.345"});
        QCOMPARE(rig.sim.received(), QString("I<CR>1<CR>"));
    }

    // A command of the window sent while the measurement waits takes the measurement's reply
    // (the exchange credits a reply to whichever command waits): that reply is no reading.
    void aReplyAnotherExchangeTookIsNoReading() {
        SimRig rig({"--kind", "mitcr", "--delay", "200"}, "mitCR", "MUX10");
        QVERIFY(rig.sim.started());
        rig.run().setChannels({1});
        rig.run().setInterval(std::chrono::milliseconds(1500));
        QString windowsReply;
        QTimer::singleShot(50, [&] {
            rig.w->exchange.Wait4Com("5\r", 3.0f);
            windowsReply = rig.w->state.Response;
        });
        QVERIFY(rig.run().start());
        QTRY_COMPARE_WITH_TIMEOUT(windowsReply, QString("K00+0013.345"), 3000); // channel 1's
        QTest::qWait(500); // channel 5's reply too has come, to the display
        QCOMPARE(rig.readings().size(), 0);
        // The next round asks again, and its reply is its own.
        QTRY_COMPARE_WITH_TIMEOUT(rig.readings().size(), 1, 3000);
        QCOMPARE(describe(rig.readings()), QStringList{"1: 13.347"});
        rig.run().stop();
    }

    // What the box sends of its own accord, while listening: each line a reading of the
    // channel it names, or of no known channel.
    void listening_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSet<int>>("channels");
        QTest::addColumn<QString>("unit");
        QTest::newRow("long format")
            << QStringList{"--format", "long"} << "MUX50" << QSet<int>{1, 2, 3, 4} << "mm";
        QTest::newRow("Zelk, its foot switch")
            << QStringList{"--kind", "zelk"} << "Zelk" << QSet<int>{1, 2, 3, 4} << "";
        QTest::newRow("short format names no channel")
            << QStringList{} << "MUX10" << QSet<int>{0} << "";
    }
    void listening() {
        QFETCH(QStringList, args);
        QFETCH(QString, format);
        QFETCH(QSet<int>, channels);
        QFETCH(QString, unit);
        SimRig rig(args << "--rate"
                        << "40",
                   "mitCR", format);
        QVERIFY(rig.sim.started());
        QTRY_VERIFY(!rig.w->display.text.isEmpty()); // the stream runs
        rig.run().setListening(true);
        QVERIFY(rig.run().start()); // listening only, no channel asked
        QTRY_VERIFY_WITH_TIMEOUT(rig.readings().size() >= 8, 5000);
        rig.run().stop();
        QSet<int> seen;
        for (const Reading& r : std::as_const(rig.readings())) {
            QVERIFY2(r.ok(), qPrintable(r.reply)); // no line is cut at its start
            QCOMPARE(r.unit, unit);
            seen << r.channel;
        }
        QCOMPARE(seen, channels);
        const auto taken = rig.readings().size();
        QTest::qWait(200);
        QCOMPARE(rig.readings().size(), taken); // stopped: no longer listening
        QCOMPARE(rig.sim.received(), QString());
    }

    // Asking and listening at once: the replies are taken once, as the replies of their
    // channel; the box's own lines beside them.
    void askingWhileListening() {
        SimRig rig({"--format", "long", "--rate", "20"}, "mitCR", "MUX50");
        QVERIFY(rig.sim.started());
        rig.run().setChannels({6});
        rig.run().setInterval(std::chrono::milliseconds(100));
        rig.run().setListening(true);
        QVERIFY(rig.run().start());
        QTRY_VERIFY_WITH_TIMEOUT(rig.readings().size() >= 20, 5000);
        rig.run().stop();
        QTest::qWait(100);
        int asked = 0;
        for (const Reading& r : std::as_const(rig.readings())) {
            if (r.channel == 6) ++asked;
            QVERIFY2(r.reply.startsWith(QString("%1  ").arg(r.channel, 2, 10, QChar('0'))),
                     qPrintable(QString("%1: %2").arg(r.channel).arg(r.reply)));
        }
        // each command's reply, but one that came after the stop
        const auto sent = rig.sim.received().count("6<CR>");
        QVERIFY2(asked == sent || asked == sent - 1,
                 qPrintable(QString("%1 of %2").arg(asked).arg(sent)));
        QVERIFY(asked > 0 && asked < rig.readings().size());
    }

    // A line the box sent of its own accord arrives while a command waits, and the exchange
    // takes it for the reply: it names another channel, so it is that channel's line (a reading
    // of it while listening), and the request waits on for the reply that follows it.
    void aLineOfItsOwnBeforeTheReply_data() {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QStringList>("readings");
        QTest::newRow("listening") << true << QStringList{"1: 13.345mm", "6: 16.345mm"};
        QTest::newRow("not listening") << false << QStringList{"6: 16.345mm"};
    }
    void aLineOfItsOwnBeforeTheReply() {
        QFETCH(bool, listening);
        QFETCH(QStringList, readings);
        BoxPort port;
        port.openErrors[1] = 0;
        port.script["6\r"] = "01  +00013.3450 mm\r\n";
        SteadyClock clock;
        Wiring w(port, clock, "mitCR", "MUX50");
        port.setCommPort(1);
        port.open();
        w.run.setChannels({6});
        w.run.setInterval(std::chrono::seconds(10));
        w.run.setListening(listening);
        // The reply, once the exchange has ended with the line before it.
        QTimer::singleShot(50, [&] {
            QVERIFY(!w.exchange.waiting());
            port.arrive("06  +00016.3450 mm\r\n");
        });
        QVERIFY(w.run.start());
        QTest::qWait(200);
        QCOMPARE(describe(w.readings), readings);
        QCOMPARE(port.sent, QString("6\r")); // one round so far
    }

    // A line the box began before a command lost its rest to that command's reply (the
    // exchange credits what comes to whichever command waits): its start is no reading, nor
    // part of the next line.
    void aLineBrokenByAnExchange() {
        BoxPort port;
        port.openErrors[1] = 0;
        port.script["1\r"] = "999\r\n"; // the rest of the box's own line
        SteadyClock clock;
        Wiring w(port, clock, "mitCR", "MUX10");
        port.setCommPort(1);
        port.open();
        w.run.setListening(true);
        QVERIFY(w.run.start());
        port.arrive("05,+0099.");
        QTest::qWait(10);
        w.exchange.Wait4Com("1\r", 3.0f);
        QCOMPARE(w.state.Response, QString("999"));
        port.arrive("+0012.3460\r\n");
        QTest::qWait(10);
        QCOMPARE(describe(w.readings), QStringList{"0: 12.346"});
    }

    void stopTakesNoMore() {
        SimRig rig({"--kind", "mitcr", "--delay", "200"}, "mitCR", "MUX10");
        QVERIFY(rig.sim.started());
        rig.run().setChannels({1, 2});
        QTimer::singleShot(50, [&] { rig.run().stop(); }); // while its reply is on the way
        QVERIFY(rig.run().start());
        QTest::qWait(600);
        QCOMPARE(rig.w->stopped, 1);
        QCOMPARE(rig.readings().size(), 0);
        QCOMPARE(rig.sim.received(), QString("1<CR>"));
        QVERIFY(!rig.run().running());
    }

    void anUnpluggedBoxStopsIt() {
        SimRig rig({"--kind", "mitcr"}, "mitCR", "MUX10");
        QVERIFY(rig.sim.started());
        rig.run().setChannels({1});
        rig.run().setInterval(std::chrono::milliseconds(50));
        QVERIFY(rig.run().start());
        QTRY_VERIFY_WITH_TIMEOUT(rig.readings().size() >= 2, 3000);
        rig.sim.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.run().running(), 5000);
        QCOMPARE(rig.w->stopped, 1);
        QVERIFY(rig.w->exchange.portLost());
        QCOMPARE(rig.w->messages.shown.size(), 1); // the exchange's, and no other
        QVERIFY(rig.w->messages.texts().first().contains("nicht mehr verfügbar"));
    }

    // A box that stops answering in the middle of a run (as under SIGSTOP) and goes on later
    // answers the request its wait gave up on and the one after it back to back: no value is
    // ever counted for a channel it was not read from, the request that got no reply is its
    // channel's error, and the run is in step again at once.
    void aBoxThatStopsInTheMiddle_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("named"); // the replies name their channel
        QTest::newRow("long format, replies name their channel")
            << QStringList{"--format", "long", "--delay", "0"} << "MUX50" << true;
        QTest::newRow("short format, replies name no channel")
            << QStringList{"--delay", "0"} << "MUX10" << false;
    }
    void aBoxThatStopsInTheMiddle() {
        QFETCH(QStringList, args);
        QFETCH(QString, format);
        QFETCH(bool, named);
        SimRig rig(args, "mitCR", format);
        QVERIFY(rig.sim.started());
        QList<RunStep> steps;
        QObject::connect(&rig.run(), &MeasureRun::stepDone, [&](const RunStep& s) {
            steps << s;
            if (steps.size() == 6) { // stopped for three waits, while channel 1 is asked
                rig.sim.pause();
                QTimer::singleShot(1000, [&] { rig.sim.resume(); });
            }
        });
        int ended = 0;
        QObject::connect(&rig.run(), &MeasureRun::stopped, [&] { ++ended; });
        rig.run().setChannels({1, 2});
        rig.run().setRounds(12);
        rig.run().setWait(0.3f);
        QElapsedTimer took;
        took.start();
        QVERIFY(rig.run().start());
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 10000);
        QCOMPARE(steps.size(), 24);
        int missed = 0; // no reply within the wait
        int late = 0;   // the reply was an earlier request's
        for (const RunStep& s : std::as_const(steps)) {
            const Reading& r = s.reading;
            QCOMPARE(r.channel, s.channel);
            if (!r.ok()) {
                ++(s.lineEnd ? late : missed);
                continue;
            }
            // Channel N's gauge reads N + 12.345 and a little more.
            QVERIFY2(std::floor(*r.value) == s.channel + 12,
                     qPrintable(QString("channel %1 read %2 (%3)").arg(s.channel).arg(r.reply)));
            if (named) QCOMPARE(leadingChannel(r.reply), s.channel);
        }
        // The requests the box did not answer in time, and for a box whose replies name no
        // channel those whose reply was an earlier request's: a handful, not the run.
        QVERIFY2(missed >= 2 && missed <= 4, qPrintable(QString::number(missed)));
        QVERIFY2(late <= (named ? 0 : missed), qPrintable(QString::number(late)));
        for (qsizetype i = steps.size() - 6; i < steps.size(); ++i)
            QVERIFY2(steps[i].reading.ok(), qPrintable(steps[i].reply));
        // Every reading counted is one of the run's steps, for its own channel.
        const Measurements& m = rig.run().measurements();
        QCOMPARE(m.stats(1).count() + m.stats(1).errors() + m.stats(2).count() +
                     m.stats(2).errors(),
                 qint64(24));
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    }

    // Lines right behind a reply that names no channel show it was an earlier request's: that
    // request is its channel's error, and the lines are kept with it.
    void aLineRightBehindTheReply() {
        BoxPort port;
        port.openErrors[1] = 0;
        port.script["1\r"] = "K00+0013.345\r\nK00+0013.346\r\n";
        SteadyClock clock;
        Wiring w(port, clock, "mitCR", "MUX10");
        port.setCommPort(1);
        port.open();
        QList<RunStep> steps;
        QObject::connect(&w.run, &MeasureRun::stepDone, [&](const RunStep& s) { steps << s; });
        w.run.setChannels({1});
        w.run.setRounds(1);
        QVERIFY(w.run.start());
        QTRY_COMPARE(steps.size(), 1);
        QCOMPARE(steps[0].reply, QString("K00+0013.345"));
        QCOMPARE(steps[0].after, QStringList{"K00+0013.346"});
        QCOMPARE(describe(w.readings), QStringList{QString::fromUtf8("1: verspätete Antwort")});
    }

    // A slow reply that comes within its wait costs its own time and no more: the box's line
    // is not suspected for it, and no later request waits longer.
    void oneSlowReplyCostsOneStep() {
        BoxPort port;
        port.openErrors[1] = 0;
        SteadyClock clock;
        port.clock = &clock;
        port.boxes[1].kind = BoxModel::Kind::WithCr;
        Wiring w(port, clock, "mitCR", "MUX10");
        port.setCommPort(1);
        port.open();
        int asked = 0;
        QObject::connect(&w.run, &MeasureRun::asking, [&] {
            if (++asked == 20)
                port.delays["1\r"] = 1.0;
            else
                port.delays.remove("1\r");
        });
        int ended = 0;
        QObject::connect(&w.run, &MeasureRun::stopped, [&] { ++ended; });
        w.run.setChannels({1});
        w.run.setRounds(40);
        QElapsedTimer took;
        took.start();
        QVERIFY(w.run.start());
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 20000);
        QCOMPARE(w.readings.size(), 40);
        for (const Reading& r : std::as_const(w.readings))
            QVERIFY2(r.ok(), qPrintable(r.error));
        // About a second: listening after each reply as long as the slowest took would take
        // twenty more.
        QVERIFY2(took.elapsed() < 4000, qPrintable(QString::number(took.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestMeasureRun)
#include "tst_measurerun.moc"
