// boxtest-check's parts without a process: its command line, the default answers to the
// window's messages, its reports, and a check on a fake port.
#include "check/boxcheck.h"
#include "check/checkoptions.h"
#include "check/checkreport.h"
#include "tests/support/link/boxport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
CheckOptions parse(const QStringList& args) {
    QByteArrayList raw{"boxtest-check"};
    for (const QString& a : args)
        raw << a.toUtf8();
    return CheckOptions::parse(raw);
}

// The actions as "send <line>" and "compose <fields> <foot>".
QStringList actions(const CheckOptions& o) {
    QStringList out;
    for (const CheckAction& a : o.actions)
        out << (a.kind == CheckAction::Send
                    ? "send " + a.line
                    : QString("compose %1|%2|%3 %4")
                          .arg(a.fields[0], a.fields[1], a.fields[2], a.footSwitch ? "on" : "off"));
    return out;
}
} // namespace

class TestCheckParts : public QObject {
    Q_OBJECT
  private slots:
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("com");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("a port") << QStringList{"--com", "3"} << 3 << QStringList{};
        QTest::newRow("leading zeros") << QStringList{"--com=007"} << 7 << QStringList{};
        QTest::newRow("the largest port")
            << QStringList{"--com", "32767"} << 32767 << QStringList{};
        QTest::newRow("a search") << QStringList{"--search"} << 0 << QStringList{};
        QTest::newRow("sends and composes in the order given")
            << QStringList{"--send", "I",         "--compose", "5,179,1", "--search",
                           "--send", "",          "--compose", ",,,fuss", "--send",
                           "1 2",    "--compose", "1,2,3,0"}
            << 0 << QStringList{"send I",   "compose 5|179|1 off", "send ", "compose || on",
                                "send 1 2", "compose 1|2|3 off"};
        QTest::newRow("the foot switch's words")
            << QStringList{"--com",     "1",         "--compose", "1,1,1,Fuß", "--compose",
                           "1,1,1,ein", "--compose", "1,1,1,1",   "--compose", "1,1,1,aus"}
            << 1
            << QStringList{"compose 1|1|1 on", "compose 1|1|1 on", "compose 1|1|1 on",
                           "compose 1|1|1 off"};
        QTest::newRow("fields as typed, normalised later")
            << QStringList{"--com", "1", "--compose", "123, 7,-3"} << 1
            << QStringList{"compose 123| 7|-3 off"};
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, com);
        QFETCH(QStringList, actions);
        const CheckOptions o = parse(args << "--port"
                                          << "/dev/a"
                                          << "--json");
        QVERIFY2(!o.exit, qPrintable(o.message));
        QCOMPARE(int(o.com), com);
        QCOMPARE(::actions(o), actions);
        QVERIFY(o.json);
        QCOMPARE(o.ports, QStringList{"/dev/a"});
    }

    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("port beyond 16 bits") << QStringList{"--com", "32768"};
        QTest::newRow("negative port") << QStringList{"--com", "-1"};
        QTest::newRow("blank in the port") << QStringList{"--com", " 1"};
        QTest::newRow("compose, five fields")
            << QStringList{"--com", "1", "--compose", "1,2,3,4,5"};
        QTest::newRow("compose, no value") << QStringList{"--com", "1", "--compose"};
        QTest::newRow("--log twice") << QStringList{"--com", "1", "--log", "a", "--log", "b"};
    }
    void refused() {
        QFETCH(QStringList, args);
        const CheckOptions o = parse(args);
        QVERIFY(o.exit);
        QCOMPARE(o.exitCode, 2);
        QVERIFY2(o.message.startsWith("boxtest-check: ") &&
                     o.message.endsWith("\nTry 'boxtest-check --help' for more information.\n"),
                 qPrintable(o.message));
    }

    // A mistake's message names the value given without its control characters.
    void controlCharactersInValuesAreShownByNumber() {
        for (const QStringList& args : {QStringList{"--com", "\x1b[31m1"},
                                        QStringList{"--com", "1", "--compose", "1,\x1b[2J"}}) {
            const CheckOptions o = parse(args);
            QVERIFY(o.exit);
            QCOMPARE(o.exitCode, 2);
            QVERIFY2(o.message.contains("<1B>[") && !o.message.contains('\x1b'),
                     qPrintable(o.message));
        }
    }

    // A text to send that does not decode would reach the box as something else.
    void undecodableTextIsRefused() {
        const CheckOptions o =
            CheckOptions::parse({"boxtest-check", "--com", "1", "--send", "A\xFF"});
        QVERIFY(o.exit);
        QCOMPARE(o.exitCode, 2);
        QVERIFY2(o.message.startsWith(R"(boxtest-check: --send "A\xFF": the text is not valid)"),
                 qPrintable(o.message));
    }

    void defaultAnswers_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << 0x30 << int(MessageBoxes::Ok);
        QTest::newRow("M5: Abort, Retry, Ignore with the third as default")
            << 0x242 << int(MessageBoxes::Ignore);
        QTest::newRow("Abort, Retry, Ignore") << 0x2 << int(MessageBoxes::Abort);
        QTest::newRow("Yes, No with the second as default") << 0x104 << int(MessageBoxes::No);
        QTest::newRow("a third button where there are two") << 0x204 << int(MessageBoxes::Yes);
    }
    void defaultAnswers() {
        QFETCH(int, flags);
        QFETCH(int, answer);
        QCOMPARE(CheckMessages::defaultAnswer(flags), answer);
    }

    // Text from the box and the system reaches a terminal as one line without control
    // characters, and JSON as it is.
    void reports() {
        CheckResult r;
        r.port = 2;
        r.device = "/dev/tty\x1b[2J";
        r.mode = "mitCR";
        r.format = "MUX10";
        r.box = "BOX\x1b]0;x\x07";
        r.steps << CheckStep{"I\r", "A\tB", "A\tB", 1.24, true, true, {}};
        r.steps << CheckStep{"2\r", "E,1101", "E,1101", 2.0, true, false, "late reply: \"X\r\n\""};
        r.messages << CheckMessage{"ComPort 2 Fehler", "eins\rzwei", "/dev/x\rmehr", 0x30, 1};
        r.messages << CheckMessage{"Box Suche", " \r eins  \r\rzwei \r\r", "", 0x30, 1};

        const QStringList text = textReport(r).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(text,
                 (QStringList{"port:   Com 2 (/dev/tty<1B>[2J)", "box:    \"BOX<1B>]0;x<07>\"",
                              "mode:   mitCR", "format: MUX10",
                              "step 1: sent I<CR>, reply \"A<09>B\", shown \"A<09>B\", 1.2 ms: ok",
                              "step 2: sent 2<CR>, reply \"E,1101\", shown \"E,1101\", 2.0 ms: "
                              "FAILED (late reply: \"X<CR><LF>\")",
                              "result: fail"}));
        QCOMPARE(messageLine(r.messages[0]), QString("ComPort 2 Fehler: eins zwei [/dev/x mehr]"));

        const QByteArray json = jsonReport(r);
        QVERIFY(json.endsWith("}\n"));
        QVERIFY(json.contains(R"("command":"I\r")"));
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        QCOMPARE(o["result"].toString(), QString("fail"));
        QCOMPARE(o["port"].toInt(), 2);
        QCOMPARE(o["device"].toString(), r.device);
        QCOMPARE(o["box"].toString(), r.box);
        QCOMPARE(o["steps"][0]["reply"].toString(), QString("A\tB"));
        QCOMPARE(o["steps"][0]["ms"].toDouble(), 1.2);
        // a failed step says why; one that passed has nothing to say
        QVERIFY(!o["steps"][0].toObject().contains("why"));
        QCOMPARE(o["steps"][1]["why"].toString(), QString("late reply: \"X\r\n\""));
        // a message's text as the window shows it: its lines, without blanks at their ends
        QCOMPARE(o["messages"][0]["text"].toString(), QString("eins\nzwei"));
        QCOMPARE(o["messages"][0]["detail"].toString(), QString("/dev/x\nmehr"));
        QCOMPARE(o["messages"][1]["text"].toString(), QString("eins\n\nzwei"));
        QCOMPARE(o.keys(), (QStringList{"box", "channels", "device", "duration_ms", "errors",
                                        "format", "messages", "mode", "port", "properties",
                                        "result", "started", "steps", "version", "why"}));
    }

    // The window's code on a fake port: a search past a held port, answered with Ignore.
    void checkOnAFakePort() {
        BoxPort port;
        port.openErrors = {{1, 0}, {2, 0}};
        port.boxes[2].kind = BoxModel::Kind::WithoutCr;
        port.beforeOpen = [&, done = false](int n) mutable {
            if (n == 99 && !done) port.openErrors[1] = ComPort::PortInUse, done = true;
        };
        TurnClock clock;
        QStringList told;
        BoxCheck check(port, clock, [&](const CheckMessage& m) { told << m.title; });
        const CheckResult r = check.run(0, {});
        QCOMPARE(told, QStringList{"ComPort 1 Fehler"});
        QCOMPARE(r.messages[0].answer, int(MessageBoxes::Ignore));
        QVERIFY(r.pass());
        QCOMPARE(int(r.port), 2);
        QCOMPARE(r.device, QString("/dev/fake2"));
        QCOMPARE(r.steps.size(), 3);
        QCOMPARE(port.sentTo.value(2), QString("I1I15"));
        QVERIFY(!port.isOpen()); // left as Verbinden leaves, the port free
    }
};

QTEST_GUILESS_MAIN(TestCheckParts)
#include "tst_checkparts.moc"
