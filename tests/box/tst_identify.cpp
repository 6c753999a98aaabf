// Identification and format test on an open port: what is sent, how the replies are read, and
// the status the format test shows, against scripted replies.
#include "tests/support/box/boxrig.h"

#include <QTest>

namespace {
using Script = QMap<QString, QString>; // text sent -> reply, line end included
}

class TestIdentify : public QObject {
    Q_OBJECT
  private slots:
    void identifyBox_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("ident");
        QTest::newRow("answers I at once: without CR") << Script{{"I", "BOX-1\r\n"}} << "I"
                                                       << "ohneCR"
                                                       << "BOX-1";
        QTest::newRow("answers once a CR follows: with CR") << Script{{"\r", "BOX-2\n"}} << "I\r"
                                                            << "mitCR"
                                                            << "BOX-2";
        QTest::newRow("answers the CR with E: Zelk, its firmware the identification")
            << Script{{"\r", "E,1101\r\n"}, {"1011110000001\r", "ZELK V1\r\n"}}
            << "I\r1011110000001\r"
            << "Zelk"
            << "ZELK V1";
        QTest::newRow("a Zelk box that keeps its firmware to itself")
            << Script{{"\r", "E,1101\r\n"}} << "I\r1011110000001\r"
            << "Zelk"
            << "";
        QTest::newRow("a small e is no Zelk box") << Script{{"\r", "e,1101\r\n"}} << "I\r"
                                                  << "mitCR"
                                                  << "e,1101";
        QTest::newRow("no answer: TO, the identification kept") << Script{} << "I\r"
                                                                << "TO"
                                                                << "earlier box";
    }
    void identifyBox() {
        QFETCH(Script, script);
        QFETCH(QString, sent);
        QFETCH(QString, mode);
        QFETCH(QString, ident);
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
    }

    void testFormat_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("format");
        QTest::newRow("14 characters: short") << "mitCR"
                                              << "K00+0012.34567"
                                              << "1\r"
                                              << "MUX10";
        QTest::newRow("15 characters: long") << "mitCR"
                                             << "01  +0012.3456 "
                                             << "1\r"
                                             << "MUX50";
        QTest::newRow("without CR, long") << "ohneCR"
                                          << "01  +00012.3456 mm"
                                          << "1"
                                          << "MUX50";
        QTest::newRow("no reply: short") << "ohneCR"
                                         << ""
                                         << "1"
                                         << "MUX10";
    }
    void testFormat() {
        QFETCH(QString, mode);
        QFETCH(QString, reply);
        QFETCH(QString, sent);
        QFETCH(QString, format);
        BoxRig rig;
        rig.port.openErrors[1] = 0;
        rig.port.script = {{sent, reply.isEmpty() ? QString() : reply + "\r\n"}};
        QCOMPARE(rig.port.open(), 0);
        rig.state.BoxMode = mode;
        rig.box.identify().TestFormat();
        QCOMPARE(rig.port.sentTo.value(1), sent);
        QCOMPARE(rig.state.BoxFormat, format);
        QCOMPARE(rig.record.lines,
                 QStringList{"unconnected: Das Format der Box wird getestet, bitte warten!"});
    }
};

QTEST_GUILESS_MAIN(TestIdentify)
#include "tst_identify.moc"
