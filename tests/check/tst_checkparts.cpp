// boxtest-check's parts without a process: its command line, the default answers to the
// window's messages, its reports, and a check on a fake port.
#include "check/boxcheck.h"
#include "check/checkoptions.h"
#include "check/checkreport.h"
#include "cli/options.h"
#include "link/makecomnum.h"
#include "tests/support/box/scenarios.h"
#include "tests/support/link/boxport.h"
#include "texts/clitexts.h"
#include "texts/texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QXmlStreamReader>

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

// A step as the check records it.
CheckStep makeStep(const QString& command, const QString& reply, const QString& text, double ms,
                   bool lineEnd, bool ok, const texts::Reason& why) {
    CheckStep step;
    step.command = command;
    step.reply = reply;
    step.text = text;
    step.ms = ms;
    step.lineEnd = lineEnd;
    step.ok = ok;
    step.why = why;
    return step;
}

// The options of a bench as one line each, for the table.
QStringList bench(const CheckOptions& o) {
    QStringList out;
    QStringList examples;
    for (const int e : o.examples)
        examples << QString::number(e);
    out << "examples " + examples.join(',');
    for (const CheckAction& a : o.actions)
        if (a.expect) out << "expect " + a.given + " " + a.expect->pattern();
    if (o.measure)
        out << QString("measure %1 x%2 every %3 s maker %4%5")
                   .arg(o.measure->channels)
                   .arg(o.measure->count)
                   .arg(o.measure->interval)
                   .arg(o.measure->maker)
                   .arg(o.measure->expect ? " expect " + o.measure->expect->pattern() : "");
    for (auto it = o.limits.cbegin(); it != o.limits.cend(); ++it)
        out << QString("limits %1: %2 %3")
                   .arg(it.key())
                   .arg(it->lower ? QString::number(*it->lower) : "-")
                   .arg(it->upper ? QString::number(*it->upper) : "-");
    if (o.repeat != 1) out << QString("repeat %1").arg(o.repeat);
    if (o.stopOnFail) out << "stop on fail";
    if (o.timeout) out << QString("timeout %1").arg(*o.timeout);
    if (o.waitPort > 0) out << QString("wait %1").arg(o.waitPort);
    for (const auto& [name, value] : o.properties)
        out << "property " + name + " = " + value;
    if (o.progress) out << (*o.progress ? "progress" : "no progress");
    if (!o.csvPath.isEmpty()) out << "csv " + o.csvPath;
    if (!o.junitPath.isEmpty()) out << "junit " + o.junitPath;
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

    // What Qt's parser finds wrong is told in German too.
    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("what");
        QTest::newRow("port beyond 16 bits")
            << QStringList{"--com", "32768"}
            << "--com \"32768\": eine Portnummer ist eine ganze Zahl von 1 bis 32767.";
        QTest::newRow("negative port") << QStringList{"--com", "-1"} << "--com \"-1\": ";
        QTest::newRow("blank in the port") << QStringList{"--com", " 1"} << "--com \" 1\": ";
        QTest::newRow("compose, five fields")
            << QStringList{"--com", "1", "--compose", "1,2,3,4,5"}
            << "--compose \"1,2,3,4,5\": KANAL,FNUM,ANZAHL angeben";
        QTest::newRow("compose, no value")
            << QStringList{"--com", "1", "--compose"} << "Nach \"--compose\" fehlt ein Wert.";
        QTest::newRow("a value to a switch")
            << QStringList{"--com", "1", "--json=yes"} << "\"--json\" nimmt keinen Wert.";
        QTest::newRow("an unknown option")
            << QStringList{"--com", "1", "--jsn"} << "Unbekannte Option \"jsn\".";
        QTest::newRow("an argument") << QStringList{"--com", "1", "x"} << "Unbekanntes Argument: x";
        QTest::newRow("--log twice") << QStringList{"--com", "1", "--log", "a", "--log", "b"}
                                     << "--log nennt eine Datei, und nur einmal.";
    }
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, what);
        const CheckOptions o = parse(args);
        QVERIFY(o.exit);
        QCOMPARE(o.exitCode, 2);
        QVERIFY2(o.message.startsWith("boxtest-check: " + what) &&
                     o.message.endsWith("\n„boxtest-check --help“ sagt mehr.\n"),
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
        QVERIFY2(
            o.message.startsWith(R"(boxtest-check: --send "A\xFF": der Text ist in der Kodierung)"),
            qPrintable(o.message));
    }

    void benchOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("bench");
        QTest::newRow("the defaults") << QStringList{} << QStringList{"examples 1,2,3"};
        QTest::newRow("measuring")
            << QStringList{"--measure", "1-3, 7",  "--count", "10",       "--interval",
                           "0,5",       "--maker", "179",     "--expect", "0\\d,.*"}
            << QStringList{"examples 1,2,3",
                           "measure 1-3, 7 x10 every 0.5 s maker 179 expect \\A(?:0\\d,.*)\\z"};
        QTest::newRow("each --expect after its step, --measure wherever it stands")
            << QStringList{"--send", "I",         "--expect", "MUX.*",    "--measure",
                           "2",      "--compose", "1,2,3",    "--expect", "E,1101"}
            << QStringList{"examples 1,2,3", "expect I \\A(?:MUX.*)\\z",
                           "expect 1,2,3 \\A(?:E,1101)\\z", "measure 2 x1 every 0 s maker 1"};
        QTest::newRow("limits: either side may be empty, a decimal point or comma")
            << QStringList{"--limits", "5:12.3..12,4", "--limits", "1:..-0.5",
                           "--limits", "99:+3..",      "--limits", "2:14.344..14.35"}
            << QStringList{"examples 1,2,3", "limits 1: - -0.5", "limits 2: 14.344 14.35",
                           "limits 5: 12.3 12.4", "limits 99: 3 -"};
        QTest::newRow("seconds with a decimal comma or point")
            << QStringList{"--measure", "1", "--interval", ",25", "--timeout", "2.5"}
            << QStringList{"examples 1,2,3", "measure 1 x1 every 0.25 s maker 1", "timeout 2.5"};
        QTest::newRow("a bench")
            << QStringList{"--examples",
                           "3,1",
                           "--repeat",
                           "50",
                           "--stop-on-fail",
                           "--timeout",
                           "10",
                           "--wait-port",
                           "30",
                           "--property",
                           "serial=A-1",
                           "--property",
                           "operator=",
                           "--no-progress",
                           "--csv",
                           "r.csv",
                           "--junit",
                           "j.xml"}
            << QStringList{"examples 3,1",         "repeat 50",   "stop on fail",
                           "timeout 10",           "wait 30",     "property serial = A-1",
                           "property operator = ", "no progress", "csv r.csv",
                           "junit j.xml"};
        QTest::newRow("no examples, progress")
            << QStringList{"--no-examples", "--progress"} << QStringList{"examples ", "progress"};
    }
    void benchOptions() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, bench);
        const CheckOptions o = parse(QStringList{"--com", "1"} + args);
        QVERIFY2(!o.exit, qPrintable(o.message));
        QCOMPARE(::bench(o), bench);
    }

    // A mistake in a bench's options: the one line that says what, exit status 2.
    void benchOptionsRefused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("what");
        QTest::newRow("--expect before any step")
            << QStringList{"--expect", "x", "--send", "I"}
            << "--expect \"x\" gehört hinter das --send, --compose oder --measure, das es prüft.";
        QTest::newRow("two expectations for one step")
            << QStringList{"--send", "I", "--expect", "a", "--expect", "b"}
            << "--expect \"b\": --send \"I\" hat schon ein --expect.";
        QTest::newRow("not a regular expression")
            << QStringList{"--send", "I", "--expect", "(a"}
            << "--expect \"(a\": kein regulärer Ausdruck (PCRE2: ";
        QTest::newRow("--count without --measure")
            << QStringList{"--count", "3"} << "--count gehört zu --measure.";
        QTest::newRow("a channel beyond any box")
            << QStringList{"--measure", "1-100"}
            << "--measure \"1-100\": Kanal 100 gibt es bei dieser Box nicht";
        QTest::newRow("no reading asked") << QStringList{"--measure", "1", "--count", "0"}
                                          << "--count \"0\": eine ganze Zahl von 1 bis 100000.";
        QTest::newRow("a negative interval") << QStringList{"--measure", "1", "--interval", "-1"}
                                             << "--interval \"-1\": Sekunden von 0 bis 86400";
        QTest::newRow("limits the wrong way round")
            << QStringList{"--limits", "5:13..12"} << "--limits \"5:13..12\": ";
        QTest::newRow("limits without a limit")
            << QStringList{"--limits", "5:.."}
            << "--limits \"5:..\": eine untere Grenze, eine obere oder beide angeben.";
        // A number that is none is told as the window tells it.
        QTest::newRow("limits, not numbers")
            << QStringList{"--limits", "5:1e3..x"}
            << "--limits \"5:1e3..x\": " + texts::notANumber("1e3") + ".";
        QTest::newRow("limits, thousands and decimals")
            << QStringList{"--limits", "5:1..1.000,5"}
            << "--limits \"5:1..1.000,5\": " + texts::notANumber("1.000,5") + ".";
        QTest::newRow("limits, a third dot")
            << QStringList{"--limits", "5:1...2"}
            << "--limits \"5:1...2\": " + texts::notANumber("1.") + ".";
        QTest::newRow("limits without their dots")
            << QStringList{"--limits", "5:1-2"} << "--limits \"5:1-2\": CHANNEL:LOW..HIGH angeben";
        QTest::newRow("an interval with thousands")
            << QStringList{"--measure", "1", "--interval", "1.000,5"}
            << "--interval \"1.000,5\": " + texts::notANumber("1.000,5") + ".";
        QTest::newRow("a timeout with an exponent")
            << QStringList{"--timeout", "1e1"}
            << "--timeout \"1e1\": " + texts::notANumber("1e1") + ".";
        QTest::newRow("a wait with a blank inside")
            << QStringList{"--wait-port", "1 0"}
            << "--wait-port \"1 0\": " + texts::notANumber("1 0") + ".";
        QTest::newRow("an empty interval")
            << QStringList{"--measure", "1", "--interval", ""}
            << "--interval \"\": Sekunden von 0 bis 86400, z. B. 0,5.";
        QTest::newRow("limits twice for a channel")
            << QStringList{"--limits", "5:1..2", "--limits", "5:..3"}
            << "--limits \"5:..3\": Kanal 5 hat schon Grenzen.";
        QTest::newRow("an example that is none")
            << QStringList{"--examples", "1,4"} << "--examples \"1,4\": die Beispiel-Knöpfe";
        QTest::newRow("--examples with --no-examples")
            << QStringList{"--examples", "1", "--no-examples"}
            << "Entweder --examples oder --no-examples angeben.";
        QTest::newRow("more steps than a check makes")
            << QStringList{"--measure", "1-99", "--count", "1000", "--repeat", "2"}
            << "198006 Schritte sind mehr als die 100000, die eine Prüfung macht";
        QTest::newRow("no wait") << QStringList{"--timeout", "0"}
                                 << "--timeout \"0\": Sekunden von 0,1 bis 3600, z. B. 10.";
        QTest::newRow("a property without a value")
            << QStringList{"--property", "serial"} << "--property \"serial\": NAME=VALUE angeben";
        QTest::newRow("a property of the report's own")
            << QStringList{"--property", "port=3"}
            << "--property \"port=3\": port nennen die Berichte selbst.";
        QTest::newRow("an option given twice")
            << QStringList{"--repeat", "2", "--repeat", "3"} << "--repeat nur einmal angeben.";
    }
    void benchOptionsRefused() {
        QFETCH(QStringList, args);
        QFETCH(QString, what);
        const CheckOptions o = parse(QStringList{"--com", "1"} + args);
        QVERIFY(o.exit);
        QCOMPARE(o.exitCode, 2);
        const QStringList lines = o.message.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("boxtest-check: " + what), qPrintable(lines[0]));
    }

    // --wait-port waits for the one port of --com.
    void waitPortNeedsACom() {
        const CheckOptions o = parse({"--search", "--wait-port", "5"});
        QVERIFY(o.exit);
        QVERIFY2(o.message.startsWith("boxtest-check: --wait-port wartet auf den Port von --com N"),
                 qPrintable(o.message));
    }

    // Pass, fail or error: the bench's trouble outweighs the box's, and the first reason is
    // told.
    void outcome_data() {
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("why");   // in the JSON
        QTest::addColumn<QString>("shown"); // for people: here the JSON's in upper case
        QTest::newRow("all passed") << "ok ok"
                                    << "pass"
                                    << ""
                                    << "";
        QTest::newRow("a step failed") << "ok fail"
                                       << "fail"
                                       << "s2: bad"
                                       << "s2: BAD";
        QTest::newRow("a step failed, the port lost after it") << "fail lost"
                                                               << "error"
                                                               << "s2: lost"
                                                               << "s2: LOST";
        QTest::newRow("a file failed") << "ok ok file"
                                       << "error"
                                       << "--csv: full"
                                       << "--CSV: FULL";
        QTest::newRow("a compose for another box") << "ok compose"
                                                   << "fail"
                                                   << "not Zelk"
                                                   << "NOT ZELK";
        QTest::newRow("no box") << "nobox"
                                << "fail"
                                << "no box answered"
                                << "NO BOX ANSWERED";
        QTest::newRow("a port that cannot be used") << "held"
                                                    << "error"
                                                    << "held"
                                                    << "HELD";
    }
    void outcome() {
        QFETCH(QString, found);
        QFETCH(QString, outcome);
        QFETCH(QString, why);
        CheckResult r;
        r.connected = true;
        for (const QString& what : found.split(' ')) {
            CheckStep step;
            step.name = QString("s%1").arg(r.steps.size() + 1);
            step.ok = what == "ok";
            const auto reason = [](const QString& json) {
                return texts::Reason{json, json.toUpper()};
            };
            if (what == "fail") step.why = reason("bad");
            if (what == "lost") step.why = reason("lost"), step.couldNotTest = true;
            if (what == "ok" || what == "fail" || what == "lost") r.steps << step;
            if (what == "file") r.errors << CheckError{"--csv x", reason("--csv: full"), true};
            if (what == "compose")
                r.errors << CheckError{"--compose 1,2,3", reason("not Zelk"), false};
            if (what == "nobox" || what == "held") {
                r.connected = false;
                r.connectWhy = reason(what == "held" ? "held" : "no box answered");
                r.connectCouldNotTest = what == "held";
            }
        }
        r.conclude();
        const char* names[] = {"pass", "fail", "error"};
        QCOMPARE(QString(names[int(r.outcome)]), outcome);
        QFETCH(QString, shown);
        QCOMPARE(r.why.json, why);
        QCOMPARE(r.why.text, shown);
    }

    // JUnit XML from what a box sent, control characters and markup included: well formed,
    // its counts those of its cases.
    void junitOfUntrustedText() {
        CheckResult r;
        r.port = 1;
        r.connected = true;
        r.mode = "mitCR";
        r.format = "MUX10";
        r.box = "<BOX & \x1b[2J\">";
        r.connectMs = 250;
        r.steps << makeStep("1\r", "<a>\x01", "<a>\x01", 1.5, true, true, {});
        r.steps.last().name = "Kanal 1 #1 ]]>";
        r.steps << makeStep("2\r", "E", "E", 2.0, true, false, texts::check::lateReply("\x02"));
        r.steps.last().name = "Kanal 2 #1";
        r.steps << makeStep("3\r", "", "", 2.0, false, false, texts::check::portLost());
        r.steps.last().couldNotTest = true;
        r.steps.last().name = "Kanal 3 #1";
        r.properties << QPair<QString, QString>{"serial", "A\"1<"};
        r.conclude();
        const QByteArray xml = junitReport(r);
        QXmlStreamReader reader(xml);
        QStringList cases;
        QMap<QString, QString> suite;
        QMap<QString, QString> properties;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement) continue;
            const auto a = reader.attributes();
            if (reader.name() == u"testsuite")
                for (const char* n : {"tests", "failures", "errors"})
                    suite[n] = a.value(n).toString();
            if (reader.name() == u"property")
                properties[a.value("name").toString()] = a.value("value").toString();
            if (reader.name() == u"testcase") cases << a.value("name").toString();
            if (reader.name() == u"failure" || reader.name() == u"error")
                cases.last() +=
                    " " + reader.name().toString() + ": " + a.value("message").toString();
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(cases, (QStringList{"Verbinden", "Kanal 1 #1 ]]>",
                                     "Kanal 2 #1 failure: verspätete Antwort: „<02>“",
                                     "Kanal 3 #1 error: Schnittstelle verloren"}));
        QCOMPARE(suite["tests"], QString("4"));
        QCOMPARE(suite["failures"], QString("1"));
        QCOMPARE(suite["errors"], QString("1"));
        QCOMPARE(properties["box"], QString("<BOX & <1B>[2J\">"));
        QCOMPARE(properties["serial"], QString("A\"1<"));
    }

    // Every test case's class name names the adapter, so that the reports of a rack's adapters
    // hold different ids: the serial number given, else the device, else the port.
    void junitClassNames_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("serial"); // empty: none given
        QTest::addColumn<QString>("classname");
        QTest::newRow("the device") << 1 << "/dev/ttyUSB3"
                                    << ""
                                    << "boxtest-check /dev/ttyUSB3";
        QTest::newRow("a serial number given") << 1 << "/dev/ttyUSB3"
                                               << "A1234"
                                               << "boxtest-check serial=A1234";
        QTest::newRow("no device") << 3 << ""
                                   << ""
                                   << "boxtest-check Com 3";
        QTest::newRow("a search that found no box") << 0 << ""
                                                    << ""
                                                    << "boxtest-check";
        QTest::newRow("control characters") << 1 << "/dev/tty\x1b[2J"
                                            << ""
                                            << "boxtest-check /dev/tty<1B>[2J";
    }
    void junitClassNames() {
        QFETCH(int, port);
        QFETCH(QString, device);
        QFETCH(QString, serial);
        QFETCH(QString, classname);
        CheckResult r;
        r.port = int16_t(port);
        r.device = device;
        r.properties << QPair<QString, QString>{"station", "3"};
        if (!serial.isEmpty()) r.properties << QPair<QString, QString>{"serial", serial};
        r.steps << makeStep("1\r", "+1.0", "+1.0", 1.0, true, true, {});
        r.errors << CheckError{"--csv x", texts::Reason::same("voll"), true};
        r.conclude();
        QXmlStreamReader reader(junitReport(r));
        QStringList classnames;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"testcase")
                classnames << reader.attributes().value("classname").toString();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(classnames, QStringList(3, classname));
    }

    // Both programs tell how the ports are numbered and named, after what they do and before
    // their options.
    void helpTellsThePorts() {
        for (const QString& help : {Options::parse({"boxtest", "--help"}).message,
                                    CheckOptions::parse({"boxtest-check", "--help"}).message}) {
            const qsizetype ports = help.indexOf("\n\nPort N („Com N“) ist das N-te Gerät");
            QVERIFY2(ports > 0 && ports < help.indexOf("\nOptionen:\n"), qPrintable(help));
            QVERIFY2(help.contains("verbindet sich beim Öffnen, innerhalb von 3 Sekunden"),
                     qPrintable(help));
            QVERIFY2(help.startsWith("Aufruf: "), qPrintable(help));
        }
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
        CheckMessages messages({});
        QCOMPARE(messages.show({"Text", flags, "Titel"}), answer);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].answer, answer);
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
        r.steps << makeStep("I\r", "A\tB", "A\tB", 1.24, true, true, {});
        r.steps << makeStep("2\r", "E,1101", "E,1101", 2.0, true, false,
                            texts::check::lateReply("X\r\n"));
        r.messages << CheckMessage{"ComPort 2 Fehler", "eins\rzwei", "/dev/x\rmehr", 0x30, 1};
        r.messages << CheckMessage{"Box Suche", " \r eins  \r\rzwei \r\r", "", 0x30, 1};

        const QStringList text = textReport(r).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(text,
                 (QStringList{"Port:   Com 2 (/dev/tty<1B>[2J)", "Box:    „BOX<1B>]0;x<07>“",
                              "Modus:  mitCR", "Format: MUX10",
                              "Schritt 1: gesendet I<CR>, Antwort „A<09>B“, angezeigt „A<09>B“, "
                              "1,2 ms: i.O.",
                              "Schritt 2: gesendet 2<CR>, Antwort „E,1101“, angezeigt „E,1101“, "
                              "2,0 ms: n.i.O. (verspätete Antwort: „X<CR><LF>“)",
                              "Ergebnis: n.i.O."}));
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
                                        "format", "gaps", "messages", "mode", "port", "properties",
                                        "result", "started", "steps", "version", "why"}));
    }

    // The shared scenarios as the check reports them: connected or not, where, to what, and
    // the three examples of a box found.
    void scenarios_data() { addConnectScenarios(false); }
    void scenarios() {
        QFETCH(ConnectScenario, scenario);
        BoxPort port;
        scenario.plugInto(port);
        FakePortDirectory directory;
        TurnClock clock;
        BoxCheck check(port, directory, clock, {});
        const int16_t com = MakeComNum(scenario.entry);
        const CheckResult r = check.run(com, {});
        QStringList messages;
        for (const CheckMessage& m : r.messages)
            messages << m.title + ": " + m.text;
        QCOMPARE(messages, scenario.messages);
        QCOMPARE(r.connected, scenario.foundOn > 0);
        QCOMPARE(r.pass(), scenario.foundOn > 0);
        QCOMPARE(int(r.port), scenario.foundOn ? scenario.foundOn : int(com));
        QCOMPARE(r.mode, scenario.mode);
        QCOMPARE(r.format, scenario.boxFormat);
        QCOMPARE(r.box, scenario.ident);
        QCOMPARE(r.steps.size(), scenario.foundOn ? 3 : 0);
        if (scenario.foundOn) QCOMPARE(r.steps[0].text, scenario.ident);
        QVERIFY(!port.isOpen()); // left as Verbinden leaves
    }

    // The window's code on a fake port: a search past a held port, answered with Ignore.
    void checkOnAFakePort() {
        BoxPort port;
        port.openErrors = {{1, 0}, {2, 0}};
        port.boxes[2].kind = BoxModel::Kind::WithoutCr;
        port.beforeOpen = [&, done = false](int n) mutable {
            if (n == 99 && !done) port.openErrors[1] = ComPort::PortInUse, done = true;
        };
        FakePortDirectory directory;
        TurnClock clock;
        QStringList told;
        BoxCheck check(port, directory, clock, [&](const CheckMessage& m) { told << m.title; });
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
