// Identification and format test on an open port: what is sent, how the replies are read, and
// the status the format test shows, against scripted replies; and against the simulator, a box
// that streams its readings all the while.
#include "box/connection.h"
#include "box/identify.h"
#include "commands/readingline.h"
#include "link/clock.h"
#include "link/exchange.h"
#include "link/qtcomport.h"
#include "tests/support/box/boxrig.h"
#include "tests/support/link/boxsimprocess.h"

#include <QTest>

namespace {
using Script = QMap<QString, QString>; // text sent -> reply, line end included

class Display : public ReceiveSink {
  public:
    QString text;
    void AppendToDisplay(const QString& t) override { text += t; }
};

// The identification on the simulator's terminal, as connecting runs it on the open port.
struct SimRig {
    BoxSimProcess sim;
    QtComPort port;
    SteadyClock clock;
    FormState state;
    Display display;
    FakeMessageBoxes messages;
    Exchange exchange{port, state, display, messages, clock};
    Connection connection;
    Identify identify{state, exchange, connection};

    explicit SimRig(const QStringList& args) : sim(args), port(PortMap({sim.path()}, false)) {
        state.setStartUpValues();
        QObject::connect(&port, &ComPort::onComm, &exchange, &Exchange::MSComm1_OnComm);
        port.setCommPort(1);
        port.open();
    }
};
} // namespace

class TestIdentify : public QObject {
    Q_OBJECT
  private slots:
    void identifyBox_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("display"); // what reached the receive display
        QTest::newRow("answers I at once: without CR") << Script{{"I", "BOX-1\r\n"}} << "I"
                                                       << "ohneCR"
                                                       << "BOX-1"
                                                       << "";
        QTest::newRow("answers once a CR follows: with CR") << Script{{"\r", "BOX-2\n"}} << "I\r"
                                                            << "mitCR"
                                                            << "BOX-2"
                                                            << "";
        QTest::newRow("answers the CR with E: Zelk, its firmware the identification")
            << Script{{"\r", "E,1101\r\n"}, {"1011110000001\r", "ZELK V1\r\n"}}
            << "I\r1011110000001\r"
            << "Zelk"
            << "ZELK V1"
            << "";
        QTest::newRow("a Zelk box that keeps its firmware to itself")
            << Script{{"\r", "E,1101\r\n"}} << "I\r1011110000001\r"
            << "Zelk"
            << ""
            << "";
        QTest::newRow("a small e is no Zelk box") << Script{{"\r", "e,1101\r\n"}} << "I\r"
                                                  << "mitCR"
                                                  << "e,1101"
                                                  << "";
        QTest::newRow("no answer: TO, the identification kept") << Script{} << "I\r"
                                                                << "TO"
                                                                << "earlier box"
                                                                << "";
        // A box that streams its readings (a channel and a number, in any format) sends them
        // while it is asked: they reach the display, and the box is what it is without them.
        QTest::newRow("readings before the answer to I: without CR")
            << Script{{"I", "K00+0013.349\r\nK00+0014.349\r\nBOX-1\r\n"}} << "I"
            << "ohneCR"
            << "BOX-1"
            << "K00+0013.349\r\nK00+0014.349\r\n";
        QTest::newRow("readings for I, and before the answer to the CR: with CR")
            << Script{{"I", "01  +00013.3450 mm\r\n"}, {"\r", "02  +00014.3450 mm\nBOX-2\n"}}
            << "I\r"
            << "mitCR"
            << "BOX-2"
            << "01  +00013.3450 mm\r\n02  +00014.3450 mm\n";
        QTest::newRow("a reading right behind the answer")
            << Script{{"\r", "BOX-2\r\nK00+0013.349\r\n"}} << "I\r"
            << "mitCR"
            << "BOX-2"
            << "K00+0013.349\r\n";
        QTest::newRow("foot switch lines around E and the firmware: Zelk")
            << Script{{"I", "03,+0012.3460\r"},
                      {"\r", "04,+0012.3470\rE,1101\r"},
                      {"1011110000001\r", "01,+0012.3480\r\nZELK V1\r\n"}}
            << "I\r1011110000001\r"
            << "Zelk"
            << "ZELK V1"
            << "03,+0012.3460\r04,+0012.3470\r01,+0012.3480\r\n";
        QTest::newRow("a reading cut off by the wait for I: its rest is no answer either")
            << Script{{"I", "K00+00"}, {"\r", "13.349\r\nBOX-2\r\n"}} << "I\r"
            << "mitCR"
            << "BOX-2"
            << "K00+0013.349\r\n";
        QTest::newRow("readings only: TO")
            << Script{{"I", "K00+0013.349\r\n"}, {"\r", "K00+0014.349\r\n"}} << "I\r"
            << "TO"
            << "earlier box"
            << "K00+0013.349\r\nK00+0014.349\r\n";
        QTest::newRow("a time-out marker is no reading") << Script{{"I", "K01 ---.---\r\n"}} << "I"
                                                         << "ohneCR"
                                                         << "K01 ---.---"
                                                         << "";
    }
    void identifyBox() {
        QFETCH(Script, script);
        QFETCH(QString, sent);
        QFETCH(QString, mode);
        QFETCH(QString, ident);
        QFETCH(QString, display);
        BoxRig rig;
        rig.port.openErrors[1] = 0;
        rig.port.script = script;
        QCOMPARE(rig.port.open(), 0);
        rig.state.BoxIdent = "earlier box";
        rig.box.identify().IdentifyBox();
        QCOMPARE(rig.port.sentTo.value(1), sent);
        QCOMPARE(rig.state.BoxMode, mode);
        QCOMPARE(rig.state.BoxIdent, ident);
        QVERIFY(rig.state.Idle);
        QVERIFY(rig.record.lines.isEmpty()); // the identification shows nothing
        QCOMPARE(rig.view.received, display);
    }

    void testFormat_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("before"); // on its way as the test begins
        QTest::newRow("14 characters: short") << "mitCR"
                                              << "K00+0012.34567"
                                              << "1\r"
                                              << "MUX10"
                                              << "";
        QTest::newRow("15 characters: long") << "mitCR"
                                             << "01  +0012.3456 "
                                             << "1\r"
                                             << "MUX50"
                                             << "";
        QTest::newRow("without CR, long") << "ohneCR"
                                          << "01  +00012.3456 mm"
                                          << "1"
                                          << "MUX50"
                                          << "";
        // The reply is a reading, and so is each line a box that streams sends meanwhile, in the
        // same format; what follows the first in the same burst is no part of it.
        QTest::newRow("a streamed line behind the reply: short") << "mitCR"
                                                                 << "K00+0012.345\r\nK00+0013.349"
                                                                 << "1\r"
                                                                 << "MUX10"
                                                                 << "";
        QTest::newRow("a long line on its way as the test begins: its whole length") << "mitCR"
                                                                                     << "3.3450 mm"
                                                                                     << "1\r"
                                                                                     << "MUX50"
                                                                                     << "01  +0001";
        QTest::newRow("what is on its way and can be no reading is no part of it") << "ohneCR"
                                                                                   << "K00+0012.345"
                                                                                   << "1"
                                                                                   << "MUX10"
                                                                                   << "BOX";
        QTest::newRow("no reply: short") << "ohneCR"
                                         << ""
                                         << "1"
                                         << "MUX10"
                                         << "";
    }
    void testFormat() {
        QFETCH(QString, mode);
        QFETCH(QString, reply);
        QFETCH(QString, sent);
        QFETCH(QString, format);
        QFETCH(QString, before);
        BoxRig rig;
        rig.port.openErrors[1] = 0;
        rig.port.script = {{sent, reply.isEmpty() ? QString() : reply + "\r\n"}};
        QCOMPARE(rig.port.open(), 0);
        rig.port.arrive(before);
        QCOMPARE(rig.view.received, before);
        rig.state.BoxMode = mode;
        rig.box.identify().TestFormat();
        QCOMPARE(rig.port.sentTo.value(1), sent);
        QCOMPARE(rig.state.BoxFormat, format);
        QCOMPARE(rig.record.lines,
                 QStringList{"unconnected: Das Format der Box wird getestet, bitte warten!"});
    }

    // A box that streams is asked while its readings come, 5 to 100 a second, and on a line
    // paced at 9600 baud, where a reading is on its way most of the time: it is found as the
    // same box with the same format as one that does not, asked the same, and its readings go
    // to the display.
    void aBoxThatStreams_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("sent");
        const QList<std::pair<const char*, QStringList>> streaming = {
            {"5 a second", {"--rate", "5"}},
            {"20 a second", {"--rate", "20"}},
            {"100 a second", {"--rate", "100"}},
            {"40 a second at 9600 baud", {"--rate", "40", "--baud", "9600"}},
        };
        for (const auto& [rate, streams] : streaming) {
            QTest::addRow("without CR, short, %s", rate)
                << QStringList{"--kind", "ohnecr"} + streams << "ohneCR"
                << "MUX10"
                << "MUX-8 V3.2"
                << "I1";
            QTest::addRow("without CR, long, %s", rate)
                << QStringList{"--kind", "ohnecr", "--format", "long"} + streams << "ohneCR"
                << "MUX50"
                << "MUX-8 V3.2"
                << "I1";
            QTest::addRow("with CR, short, %s", rate)
                << QStringList{"--kind", "mitcr"} + streams << "mitCR"
                << "MUX10"
                << "MUX-8 V3.2"
                << "I<CR>1<CR>";
            QTest::addRow("with CR, long, %s", rate)
                << QStringList{"--kind", "mitcr", "--format", "long"} + streams << "mitCR"
                << "MUX50"
                << "MUX-8 V3.2"
                << "I<CR>1<CR>";
            QTest::addRow("Zelk, its foot switch, %s", rate)
                << QStringList{"--kind", "zelk"} + streams << "Zelk"
                << ""
                << "ZELK-MUX V2.10"
                << "I<CR>1011110000001<CR>";
        }
    }
    void aBoxThatStreams() {
        QFETCH(QStringList, args);
        QFETCH(QString, mode);
        QFETCH(QString, format);
        QFETCH(QString, ident);
        QFETCH(QString, sent);
        SimRig rig(args);
        QVERIFY(rig.sim.started());
        QTRY_VERIFY(rig.display.text.contains('\n')); // it streams before it is asked

        rig.identify.IdentifyBox();
        QCOMPARE(rig.state.BoxMode, mode);
        QCOMPARE(rig.state.BoxIdent, ident);
        // The display shows the readings whole, and nothing else.
        QStringList lines = rig.display.text.split("\r\n");
        lines.removeLast(); // the line on its way
        QVERIFY(!lines.isEmpty());
        for (const QString& line : std::as_const(lines))
            QVERIFY2(
                readingLine(line),
                qPrintable(QString(rig.display.text).replace("\r", "<CR>").replace("\n", "<LF>")));

        if (mode != "Zelk") rig.identify.TestFormat();
        QCOMPARE(rig.state.BoxFormat, format);
        QVERIFY(rig.sim.waitReceived(sent));
        QCOMPARE(rig.sim.received(), sent); // once asked is enough
        QVERIFY(rig.messages.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestIdentify)
#include "tst_identify.moc"
