// Every exchange waits as long as it should, and no longer: a box that answers just inside the
// wait is heard, one that answers just after it is not. On a fake line under a clock that
// counts the turns of the event loop, so that the waits are exact and take no real time.
#include "tests/support/box/boxrig.h"

#include <QMap>
#include <QTest>
#include <functional>

namespace {
const QString CR = QStringLiteral("\r");

// How much earlier or later than the end of its wait the box answers.
constexpr double kMargin = 0.02;

// One exchange: what the box answers at once, the command it answers only after a delay, what
// the user does, and what that leaves to see.
struct TimedExchange {
    QString mode;              // BoxMode before
    QMap<QString, QString> at; // command -> reply, at once
    QString command;           // answered after the delay
    QString reply;             // without its line end
    std::function<void(BoxRig&)> act;
    std::function<QString(const BoxRig&)> outcome;
};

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

QString boxMode(const BoxRig& rig) {
    return rig.state.BoxMode;
}
QString replies(const BoxRig& rig) {
    return rig.view.replies.join('|');
}
// An example button pressed on a box that answers with CR, in the short format.
TimedExchange example(int index) {
    const QString commands[] = {"I" + CR, "1" + CR, "5" + CR};
    return {"mitCR",
            {},
            commands[index],
            "K00+0012.345",
            [index](BoxRig& rig) {
                rig.state.BoxFormat = "MUX10";
                rig.box.examples().SetupExamples();
                rig.box.examples().Anf_Click(index);
            },
            [index](const BoxRig& rig) { return rig.shown().exampleResults.at(index); }};
}
} // namespace

Q_DECLARE_METATYPE(TimedExchange)

class TestWaits : public QObject {
    Q_OBJECT
  private slots:
    void aReplyIsHeardUntilTheWaitEnds_data() {
        QTest::addColumn<TimedExchange>("exchange");
        QTest::addColumn<double>("delay");
        QTest::addColumn<QString>("outcome");
        auto rows = [](const char* name, double wait, const TimedExchange& exchange,
                       const QString& heard, const QString& missed) {
            QTest::addRow("%s, just inside", name) << exchange << wait - kMargin << heard;
            QTest::addRow("%s, just after", name) << exchange << wait + kMargin << missed;
        };
        const auto identify = [](BoxRig& rig) { rig.box.identify().IdentifyBox(); };
        // A late answer to "I" answers the CR that follows it.
        rows("identification without CR", 0.25, {"", {}, "I", "MUX-8", identify, boxMode}, "ohneCR",
             "mitCR");
        rows("identification with CR", 0.25, {"", {}, CR, "MUX-8", identify, boxMode}, "mitCR",
             "TO");
        rows("firmware of a Zelk box", 0.25,
             {"",
              {{CR, "E,1101"}},
              "1011110000001" + CR,
              "ZELK V2",
              identify,
              [](const BoxRig& rig) { return rig.state.BoxMode + ' ' + rig.state.BoxIdent; }},
             "Zelk ZELK V2", "Zelk ");
        // The long format's reply is 17 characters.
        rows("format test", 3.0,
             {"mitCR",
              {},
              "1" + CR,
              "01  +0012.3450 mm",
              [](BoxRig& rig) { rig.box.identify().TestFormat(); },
              [](const BoxRig& rig) { return rig.state.BoxFormat; }},
             "MUX50", "MUX10");
        rows("Anf1", 3.0, example(0), "K00+0012.345", "");
        rows("Anf2", 3.0, example(1), "K00+0012.345", "");
        rows("Anf3", 3.0, example(2), "K00+0012.345", "");
        rows("composer", 3.0,
             {"Zelk",
              {},
              "1011110001001" + CR,
              "01,+0012.3450",
              [](BoxRig& rig) {
                  rig.state.BoxFormat = "Zelk";
                  rig.view.fields = {"1", "1", "1"};
                  rig.box.composer().Command1_Click();
              },
              replies},
             "01,+0012.3450", "");
        rows("send line", 3.0,
             {"",
              {},
              "X" + CR,
              "OK",
              [](BoxRig& rig) {
                  rig.view.sendLine = "X";
                  int16_t enter = 13;
                  rig.box.sendLine().Sendepuffer_KeyPress(enter);
              },
              replies},
             "OK", "");
    }
    void aReplyIsHeardUntilTheWaitEnds() {
        QFETCH(TimedExchange, exchange);
        QFETCH(double, delay);
        QFETCH(QString, outcome);
        WaitRig rig;
        rig.state.BoxMode = exchange.mode;
        for (auto it = exchange.at.cbegin(); it != exchange.at.cend(); ++it)
            rig.answer(it.key(), it.value());
        rig.answer(exchange.command, exchange.reply, delay);
        exchange.act(rig);
        QCOMPARE(exchange.outcome(rig), outcome);
    }
};

QTEST_GUILESS_MAIN(TestWaits)
#include "tst_waits.moc"
