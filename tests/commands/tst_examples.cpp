// The example commands: what SetupExamples shows for each kind of box, and what a click sends
// and shows, against scripted replies.
#include "tests/support/commands/commandsrig.h"

#include <QTest>

class TestExamples : public QObject {
    Q_OBJECT
  private slots:
    void setupExamples_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<bool>("composer");
        const QStringList mux = {
            "Firmwareversion der Box:", "Messmittel an Kanal 1:", "Messmittel an Kanal 5:"};
        QTest::newRow("Zelk")
            << "Zelk" << QStringList{"1011110000001\r", "1011110001001\r", "1051110179001\r"}
            << QStringList{"Firmwareversion der Box:", "Mitutoyo-Messmittel an Kanal 1:",
                           "Standard Opto an Kanal 5:"}
            << true;
        QTest::newRow("with CR") << "mitCR" << QStringList{"I\r", "1\r", "5\r"} << mux << false;
        QTest::newRow("without CR") << "ohneCR" << QStringList{"I", "1", "5"} << mux << false;
        QTest::newRow("no box: the commands stay")
            << "TO" << QStringList{"before 1", "before 2", "before 3"} << mux << false;
    }
    void setupExamples() {
        QFETCH(QString, mode);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, captions);
        QFETCH(bool, composer);
        CommandsRig rig;
        rig.state.ExampleCommand1 = "before 1";
        rig.state.ExampleCommand2 = "before 2";
        rig.state.ExampleCommand3 = "before 3";
        rig.state.BoxMode = mode;
        const ExampleSetup setup = rig.examples.SetupExamples();
        QCOMPARE(QStringList(setup.captions.begin(), setup.captions.end()), captions);
        QCOMPARE(setup.composerShown, composer);
        QCOMPARE((QStringList{rig.state.ExampleCommand1, rig.state.ExampleCommand2,
                              rig.state.ExampleCommand3}),
                 commands);
    }

    void click_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("reply"); // as it arrives
        QTest::addColumn<QString>("shown");
        QTest::newRow("Zelk, a maker it does not know") << "Zelk"
                                                        << "E,1103\r\n"
                                                        << "Messmittel nicht bekannt";
        QTest::newRow("Zelk, a measurement") << "Zelk"
                                             << "01,+0012.3450\r"
                                             << "01,+0012.3450";
        QTest::newRow("MUX10, a time-out") << "MUX10"
                                           << "K01 ---.---\n"
                                           << QString::fromUtf8("Time Out, Gerät fehlt");
        QTest::newRow("MUX50, a time-out") << "MUX50"
                                           << "05 TO  -----.---- mm\r\n"
                                           << QString::fromUtf8("Time Out, Gerät fehlt");
        QTest::newRow("no line end: what came, after the wait") << "MUX10"
                                                                << "K00+12"
                                                                << "K00+12";
        QTest::newRow("no reply: empty after the wait") << "MUX10"
                                                        << ""
                                                        << "";
    }
    void click() {
        QFETCH(QString, format);
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        CommandsRig rig;
        rig.port.openErrors[1] = 0;
        rig.port.script = {{"5\r", reply}};
        QCOMPARE(rig.port.open(), 0);
        rig.state.BoxFormat = format;
        rig.state.ExampleCommand3 = "5\r";
        const double start = rig.clock.seconds();
        rig.examples.Anf_Click(2);
        QCOMPARE(rig.port.sentTo.value(1), QString("5\r")); // exactly as stored
        // the label is emptied before the exchange, and shows the decoded reply after it
        QCOMPARE(rig.record.lines, (QStringList{"result 3 ", "result 3 " + shown}));
        QVERIFY(rig.view.received.isEmpty()); // the reply goes to the label only
        QVERIFY(rig.view.replies.isEmpty());
        const double waited = rig.clock.seconds() - start;
        QVERIFY2(reply.contains('\r') || reply.contains('\n') ? waited < 0.1 : waited >= 3.0,
                 qPrintable(QString::number(waited)));
    }
};

QTEST_GUILESS_MAIN(TestExamples)
#include "tst_examples.moc"
