// Every exchange waits as long as it should, and no longer: a box that answers just inside the
// wait is heard, one that answers just after it is not. On a fake line under a clock that
// counts the turns of the event loop, so that the waits are exact and take no real time.
#include "tests/support/box/boxrig.h"

#include <QTest>

namespace {
const QString CR = QStringLiteral("\r");

// How much earlier or later than the end of its wait the box answers.
constexpr double kMargin = 0.02;

struct WaitRig : BoxRig {
    WaitRig() {
        port.clock = &clock;
        port.openErrors[1] = 0;
        port.setCommPort(1);
        port.open();
    }
    // The box answers `command` with `reply` after `delay` seconds.
    void answer(const QString& command, const QString& reply, double delay = 0) {
        port.script[command] = reply + CR + "\n";
        if (delay > 0) port.delays[command] = delay;
    }
};
} // namespace

class TestWaits : public QObject {
    Q_OBJECT
  private slots:
    void aReplyIsHeardUntilTheWaitEnds_data() {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<double>("wait");
        const QList<QPair<QString, double>> exchanges = {{"identification without CR", 0.25},
                                                         {"identification with CR", 0.25},
                                                         {"firmware of a Zelk box", 0.25},
                                                         {"format test", 3.0},
                                                         {"Anf1", 3.0},
                                                         {"Anf2", 3.0},
                                                         {"Anf3", 3.0},
                                                         {"composer", 3.0},
                                                         {"send line", 3.0}};
        for (const auto& [name, wait] : exchanges) {
            QTest::addRow("%s, just inside", qPrintable(name)) << name << wait - kMargin;
            QTest::addRow("%s, just after", qPrintable(name)) << name << wait + kMargin;
        }
    }
    void aReplyIsHeardUntilTheWaitEnds() {
        QFETCH(QString, exchange);
        QFETCH(double, wait);
        const bool inside = QString(QTest::currentDataTag()).endsWith("inside");
        WaitRig rig;
        FormState& s = rig.state;
        bool heard = false;
        if (exchange == "identification without CR") {
            rig.answer("I", "MUX-8", wait);
            rig.box.identify().IdentifyBox();
            heard = s.BoxMode == "ohneCR"; // else the late reply answers the CR: "mitCR"
        } else if (exchange == "identification with CR") {
            rig.answer(CR, "MUX-8", wait);
            rig.box.identify().IdentifyBox();
            heard = s.BoxMode == "mitCR";
        } else if (exchange == "firmware of a Zelk box") {
            rig.answer(CR, "E,1101");
            rig.answer("1011110000001" + CR, "ZELK V2", wait);
            rig.box.identify().IdentifyBox();
            QCOMPARE(s.BoxMode, QString("Zelk"));
            heard = s.BoxIdent == "ZELK V2";
        } else if (exchange == "format test") {
            s.BoxMode = "mitCR";
            rig.answer("1" + CR, "01  +0012.3450 mm", wait); // long format: 17 characters
            rig.box.identify().TestFormat();
            heard = s.BoxFormat == "MUX50";
        } else if (exchange.startsWith("Anf")) {
            s.BoxMode = "mitCR";
            s.BoxFormat = "MUX10";
            rig.box.examples().SetupExamples();
            const int index = exchange.right(1).toInt() - 1;
            const QString commands[] = {"I" + CR, "1" + CR, "5" + CR};
            rig.answer(commands[index], "K00+0012.345", wait);
            rig.box.examples().Anf_Click(index);
            heard = rig.shown().exampleResults.at(index) == "K00+0012.345";
        } else if (exchange == "composer") {
            s.BoxMode = "Zelk";
            s.BoxFormat = "Zelk";
            rig.view.fields = {"1", "1", "1"};
            rig.answer("1011110001001" + CR, "01,+0012.3450", wait);
            rig.box.composer().Command1_Click();
            heard = rig.view.replies == QStringList{"01,+0012.3450"};
        } else {
            rig.view.sendLine = "X";
            rig.answer("X" + CR, "OK", wait);
            int16_t enter = 13;
            rig.box.sendLine().Sendepuffer_KeyPress(enter);
            heard = rig.view.replies == QStringList{"OK"};
        }
        QCOMPARE(heard, inside);
    }
};

QTEST_GUILESS_MAIN(TestWaits)
#include "tst_waits.moc"
