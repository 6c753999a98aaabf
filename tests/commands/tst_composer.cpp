// The composer and the send line against a recording view: what they read, rewrite and send,
// and where the replies go.
#include "tests/support/commands/commandsrig.h"

#include <QLocale>
#include <QTest>

namespace {
// Connected to a Zelk box on Com 1, the record emptied.
// A Zelk box that knows the maker numbers up to 99: 179 gets its error reply.
struct ZelkRig : CommandsRig {
    ZelkRig() {
        connectTo(1, BoxModel::Kind::Zelk, BoxModes::Zelk, BoxFormats::Zelk).makers = 99;
        record.lines.clear();
        port.sentTo.clear();
    }
};
} // namespace

class TestComposer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void command1_data() {
        QTest::addColumn<QStringList>("fields"); // Kanal, FNum, Anzahl
        QTest::addColumn<bool>("foot");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("reply");
        QTest::newRow("example") << QStringList{"5", "179", "1"} << false << "1051110179001\r"
                                 << "E,1103";
        QTest::newRow("foot switch") << QStringList{"5", "179", "1"} << true << "1051111179001\r"
                                     << "E,1103";
        QTest::newRow("no channel") << QStringList{"", "1", "1"} << false << "11110001001\r"
                                    << "E,1101";
        QTest::newRow("all empty") << QStringList{"", "", ""} << false << "11110\r"
                                   << "E,1101";
        QTest::newRow("negative count")
            << QStringList{"5", "179", "-3"} << false << "1051110179-003\r"
            << "E,1101";
        QTest::newRow("a measurement") << QStringList{"1", "1", "1"} << false << "1011110001001\r"
                                       << "01,+0012.3450";
    }
    void command1() {
        QFETCH(QStringList, fields);
        QFETCH(bool, foot);
        QFETCH(QString, sent);
        QFETCH(QString, reply);
        ZelkRig rig;
        for (int i = 0; i < 3; ++i)
            rig.view.fields.at(i) = fields.at(i);
        rig.view.foot = foot;
        rig.composer.Command1_Click();
        QCOMPARE(rig.port.sentTo.value(1), sent);
        // raw, not decoded, once; nothing rewritten
        QCOMPARE(rig.record.lines, QStringList{"reply " + reply});
    }

    // A change of a field's text rewrites it once: the rewrite is itself a change of the text,
    // which the guard lets pass.
    void changesAreNormalisedOnce_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Kanal, too many digits") << int(ComposerFields::Kanal) << "123"
                                                << "12";
        QTest::newRow("Kanal, a leading zero") << int(ComposerFields::Kanal) << "07"
                                               << "7";
        QTest::newRow("Kanal, a letter") << int(ComposerFields::Kanal) << "1x"
                                         << "";
        QTest::newRow("FNum, five digits") << int(ComposerFields::FNum) << "12345"
                                           << "123";
        QTest::newRow("Anzahl, zero stays") << int(ComposerFields::Anzahl) << "0"
                                            << "0";
        QTest::newRow("Anzahl, beyond 16 bits") << int(ComposerFields::Anzahl) << "1e5"
                                                << "";
    }
    void changesAreNormalisedOnce() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        CommandsRig rig;
        Composer& composer = rig.composer;
        auto change = [&](int f) {
            if (f == ComposerFields::Kanal) composer.Kanal_Change();
            if (f == ComposerFields::FNum) composer.FNum_Change();
            if (f == ComposerFields::Anzahl) composer.Anzahl_Change();
        };
        rig.view.rewritten = [&](ComposerFields::Field f) { change(f); };
        rig.view.fields.at(field) = typed;
        change(field);
        static const char* const names[] = {"Kanal", "FNum", "Anzahl"};
        QCOMPARE(rig.record.lines, QStringList{QString("rewrite %1 %2").arg(names[field], shown)});
        QCOMPARE(rig.view.fields.at(field), shown);
        QVERIFY(rig.state.ChangeEnabled);
        QVERIFY(rig.port.sentTo.isEmpty());
    }

    void sendLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("sent");
        QTest::newRow("a command") << "1011110001001"
                                   << "1011110001001\r";
        QTest::newRow("an empty line: a lone CR") << ""
                                                  << "\r";
        QTest::newRow("blanks at the end stay") << "I  "
                                                << "I  \r";
    }
    void sendLine() {
        QFETCH(QString, line);
        QFETCH(QString, sent);
        ZelkRig rig;
        rig.view.sendLine = line;
        for (int16_t key : {int16_t('x'), int16_t(8), int16_t(10)}) {
            int16_t code = key;
            rig.sendLine.Sendepuffer_KeyPress(code);
            QCOMPARE(code, key); // handed on unchanged
        }
        QVERIFY(rig.port.sentTo.isEmpty()); // keys other than Enter only edit
        int16_t enter = 13;
        rig.sendLine.Sendepuffer_KeyPress(enter);
        QCOMPARE(enter, int16_t(13));
        QCOMPARE(rig.port.sentTo.value(1), sent);
        QCOMPARE(rig.view.replies.size(), 1); // the raw reply, once
        QVERIFY(!rig.view.replies[0].contains('\r'));
        QCOMPARE(rig.view.sendLine, line); // kept: Enter again repeats it
    }

    void sendLineRepliesAreRaw() {
        ZelkRig rig;
        rig.view.sendLine = "I";
        int16_t enter = 13;
        rig.sendLine.Sendepuffer_KeyPress(enter);
        QCOMPARE(rig.record.lines, QStringList{"reply E,1101"});
        // silence: what came (nothing) after the wait
        rig.port.boxes[1].kind = BoxModel::Kind::Silent;
        rig.sendLine.Sendepuffer_KeyPress(enter);
        QCOMPARE(rig.view.replies, (QStringList{"E,1101", ""}));
    }
};

QTEST_GUILESS_MAIN(TestComposer)
#include "tst_composer.moc"
