// boxtest-check end to end: the program against simulated boxes on pseudo-terminals, as a test
// bench runs it, its exit status, its report on stdout and its messages on stderr.
#include "boxtest/version.h"
#include "link/anycomport.h"
#include "link/portmap.h"
#include "link/qtcomport.h"
#include "link/systemfacts.h"
#include "tests/support/link/boxsimprocess.h"
#include "tests/support/link/cputime.h"
#include "tests/support/link/lockplace.h"
#include "tests/support/link/netservers.h"
#include "tests/support/link/programrun.h"
#include "tests/support/link/ptypair.h"
#include "tests/support/link/pythonread.h"
#include "tests/support/link/ser2netprocess.h"
#include "tests/support/link/stalledfifo.h"
#include "tests/support/link/stickyfolder.h"
#include "texts/texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
const QString kCheck = QStringLiteral(BOXTEST_CHECK_PATH);
const QString kTimeOut = QString::fromUtf8("Time Out, Gerät fehlt");

using Sims = std::vector<std::unique_ptr<BoxSimProcess>>;

// A run of boxtest-check on the given devices only, with the given options.
ProgramRun
check(const QStringList& devices, const QStringList& args,
      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QStringList all;
    for (const QString& d : devices)
        all << "--port" << d;
    all << "--no-system-ports" << args;
    return runProgram(kCheck, all, environment, 60000);
}

QJsonObject json(const ProgramRun& run) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qWarning("not one JSON object: %s\n%s", qPrintable(error.errorString()),
                 qPrintable(run.out));
    return document.object();
}

QStringList lines(const QString& text) {
    return text.split('\n', Qt::SkipEmptyParts);
}

QStringList commands(const QJsonObject& result) {
    QStringList out;
    for (const QJsonValue& step : result["steps"].toArray())
        out << step["command"].toString();
    return out;
}

// Each step as "name: ok" or "name: FAILED".
QStringList stepResults(const QJsonObject& result) {
    QStringList out;
    for (const QJsonValue& step : result["steps"].toArray())
        out << step["name"].toString() + (step["ok"].toBool() ? ": ok" : ": FAILED");
    return out;
}

// A JUnit file as xml.etree reads it: the suite's counts and each test case's name and
// outcome ("passed", "failure: why", "error: why").
QJsonObject junit(const QString& path) {
    return readWithPython(
               "import json, sys, xml.etree.ElementTree as ET\n"
               "root = ET.parse(sys.argv[1]).getroot()\n"
               "assert root.tag == 'testsuites', root.tag\n"
               "suites = root.findall('testsuite')\n"
               "assert len(suites) == 1\n"
               "s = suites[0]\n"
               "cases = []\n"
               "classnames = sorted({c.get('classname') for c in s.findall('testcase')})\n"
               "for c in s.findall('testcase'):\n"
               "    assert set(c.attrib) == {'classname', 'name', 'time'}, c.attrib\n"
               "    float(c.get('time'))\n"
               "    outcome = [e.tag + ': ' + e.get('message') for e in c\n"
               "               if e.tag in ('failure', 'error')]\n"
               "    assert len(outcome) <= 1\n"
               "    cases.append([c.get('name'), outcome[0] if outcome else 'passed'])\n"
               "json.dump({'name': s.get('name'), 'tests': int(s.get('tests')),\n"
               "           'failures': int(s.get('failures')), 'errors': int(s.get('errors')),\n"
               "           'time': float(s.get('time')), 'timestamp': s.get('timestamp'),\n"
               "           'properties': {p.get('name'): p.get('value')\n"
               "                          for p in s.find('properties')},\n"
               "           'cases': cases, 'classnames': classnames,\n"
               "           'out': s.find('system-out').text},\n"
               "          sys.stdout)\n",
               path)
        .toObject();
}
} // namespace

class TestCheck : public QObject {
    Q_OBJECT
  private slots:
    // Each kind of box, read field by field from the JSON report.
    void eachKind_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("without CR")
            << QStringList{"--kind", "ohnecr"} << QStringList{} << 0 << "MUX-8 V3.2"
            << "ohneCR"
            << "MUX10" << QStringList{"I", "1", "5"} << QStringList{"MUX-8 V3.2", "K00+", "K00+"};
        QTest::newRow("with CR, replies ending with CR alone")
            << QStringList{"--kind", "mitcr", "--eol", "cr"} << QStringList{} << 0 << "MUX-8 V3.2"
            << "mitCR"
            << "MUX10" << QStringList{"I\r", "1\r", "5\r"}
            << QStringList{"MUX-8 V3.2", "K00+", "K00+"};
        QTest::newRow("with CR, long format")
            << QStringList{"--kind", "mitcr", "--format", "long", "--ident", "MUX-16 V4"}
            << QStringList{"--send", "2"} << 0 << "MUX-16 V4"
            << "mitCR"
            << "MUX50" << QStringList{"I\r", "1\r", "5\r", "2\r"}
            << QStringList{"MUX-16 V4", "01  +", "05  +", "02  +"};
        QTest::newRow("Zelk, with --compose")
            << QStringList{"--kind", "zelk"} << QStringList{"--compose", "5,179,1,fuss"} << 0
            << "ZELK-MUX V2.10"
            << "Zelk"
            << "Zelk"
            << QStringList{"1011110000001\r", "1011110001001\r", "1051110179001\r",
                           "1051111179001\r"}
            << QStringList{"ZELK-MUX V2.10", "01,+", "05,+", "05,+"};
        // the composer's reply is shown raw, and fails the step when it is an error code
        QTest::newRow("Zelk, --compose normalised as typed")
            << QStringList{"--kind", "zelk"} << QStringList{"--compose", "123,007,-3"} << 1
            << "ZELK-MUX V2.10"
            << "Zelk"
            << "Zelk"
            << QStringList{"1011110000001\r", "1011110001001\r", "1051110179001\r",
                           "1121110007-003\r"}
            << QStringList{"ZELK-MUX V2.10", "01,+", "05,+", "E,1101"};
        QTest::newRow("Zelk, --send with an error code for a reply")
            << QStringList{"--kind", "zelk"} << QStringList{"--send", "I"} << 1 << "ZELK-MUX V2.10"
            << "Zelk"
            << "Zelk" << QStringList{"1011110000001\r", "1011110001001\r", "1051110179001\r", "I\r"}
            << QStringList{"ZELK-MUX V2.10", "01,+", "05,+", "E,1101"};
        QTest::newRow("no gauge on channel 5: a time-out")
            << QStringList{"--kind", "mitcr", "--gauges", "4"} << QStringList{} << 1 << "MUX-8 V3.2"
            << "mitCR"
            << "MUX10" << QStringList{"I\r", "1\r", "5\r"}
            << QStringList{"MUX-8 V3.2", "K00+", kTimeOut};
        QTest::newRow("Zelk, a maker it does not know")
            << QStringList{"--kind", "zelk", "--makers", "99"} << QStringList{} << 1
            << "ZELK-MUX V2.10"
            << "Zelk"
            << "Zelk" << QStringList{"1011110000001\r", "1011110001001\r", "1051110179001\r"}
            << QStringList{"ZELK-MUX V2.10", "01,+", "Messmittel nicht bekannt"};
    }
    void eachKind() {
        QFETCH(QStringList, sim);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, box);
        QFETCH(QString, mode);
        QFETCH(QString, format);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, texts);
        BoxSimProcess boxSim(sim);
        QVERIFY(boxSim.started());
        const ProgramRun run = check({boxSim.path()}, QStringList{"--com", "1", "--json"} + args);
        QVERIFY2(run.finished, "still running");
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.err, QString()); // no message
        const QJsonObject r = json(run);
        QCOMPARE(r["result"].toString(), QString(exitCode == 0 ? "pass" : "fail"));
        QCOMPARE(r["port"].toInt(), 1);
        QCOMPARE(r["device"].toString(), boxSim.path());
        QCOMPARE(r["box"].toString(), box);
        QCOMPARE(r["mode"].toString(), mode);
        QCOMPARE(r["format"].toString(), format);
        QCOMPARE(::commands(r), commands);
        const QJsonArray steps = r["steps"].toArray();
        for (int i = 0; i < steps.size(); ++i) {
            const QJsonObject step = steps[i].toObject();
            const QString reply = step["reply"].toString();
            QVERIFY2(step["text"].toString().startsWith(texts[i]),
                     qPrintable(step["text"].toString()));
            QVERIFY(!reply.isEmpty() && !reply.contains('\r') && !reply.contains('\n'));
            // an example shows the decoded reply; a sent line its reply as it came
            if (i >= 3) QCOMPARE(step["text"].toString(), reply);
            QVERIFY(step["ms"].isDouble());
            QVERIFY2(step["ms"].toDouble() >= 0 && step["ms"].toDouble() < 1000,
                     qPrintable(QString::number(step["ms"].toDouble())));
            // an error code or a time-out fails the step, with its plain text as the reason
            const QStringList failures = {kTimeOut, "Messmittel nicht bekannt", "E,1101"};
            const bool fails = failures.contains(step["text"].toString());
            QCOMPARE(step["ok"].toBool(), !fails);
            if (fails)
                QCOMPARE(step["why"].toString(), step["text"].toString() == "E,1101"
                                                     ? QString("Falsche Eingabe")
                                                     : step["text"].toString());
        }
        QCOMPARE(r["messages"].toArray().size(), 0);
        // the box received exactly what the report says was sent, after the identification
        QVERIFY(boxSim.received().endsWith(QString(commands.join("")).replace("\r", "<CR>")));
        // the JSON text writes the CR of a command as \r
        if (mode != "ohneCR")
            QVERIFY(run.out.contains(R"("command":")" + commands[0].chopped(1) + R"(\r")"));
    }

    // A box that answers 800 ms after each command, later than the identification waits: its
    // replies come one command late. The check listens after each step before it sends the
    // next; the reply that comes then fails the step before it, and the check, and is shown.
    void aBoxThatAnswersLate() {
        BoxSimProcess sim(QStringList{"--kind", "ohnecr", "--delay", "800"});
        const ProgramRun run = check({sim.path()}, {"--com", "1", "--json"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QString());
        const QJsonObject r = json(run);
        QCOMPARE(r["result"].toString(), QString("fail"));
        QCOMPARE(r["steps"].toArray().size(), 3);
        QStringList late;
        for (const QJsonValue& step : r["steps"].toArray())
            if (step["why"].toString().startsWith("late reply: ")) late << step["why"].toString();
        QVERIFY2(!late.isEmpty(), qPrintable(run.out));
        // what came late is told as it came, line end and all
        const QString said = late[0].mid(QString("late reply: ").size());
        QVERIFY2(said.startsWith('"') && said.endsWith("\r\n\""), qPrintable(said));
    }

    // A box that streams its readings is found as the box it is without them, with the same
    // format; the report names it so.
    void aBoxThatStreams_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("format");
        for (const char* rate : {"5", "20", "100"}) {
            QTest::addRow("with CR, long, %s lines a second", rate)
                << QStringList{"--kind", "mitcr", "--format", "long", "--rate", rate}
                << "MUX-8 V3.2"
                << "mitCR"
                << "MUX50";
            QTest::addRow("without CR, short, %s lines a second", rate)
                << QStringList{"--kind", "ohnecr", "--rate", rate} << "MUX-8 V3.2"
                << "ohneCR"
                << "MUX10";
            QTest::addRow("Zelk, %s lines of its foot switch a second", rate)
                << QStringList{"--kind", "zelk", "--rate", rate} << "ZELK-MUX V2.10"
                << "Zelk"
                << "Zelk";
        }
    }
    void aBoxThatStreams() {
        QFETCH(QStringList, sim);
        QFETCH(QString, box);
        QFETCH(QString, mode);
        QFETCH(QString, format);
        BoxSimProcess boxSim(sim);
        QVERIFY(boxSim.started());
        const ProgramRun run = check({boxSim.path()}, {"--com", "1", "--json", "--no-examples"});
        QVERIFY2(run.finished, "still running");
        QCOMPARE(run.err, QString());
        const QJsonObject r = json(run);
        QCOMPARE(r["box"].toString(), box);
        QCOMPARE(r["mode"].toString(), mode);
        QCOMPARE(r["format"].toString(), format);
        QCOMPARE(run.exitCode, 0);
    }

    // Channels asked of a box that streams, not listening: each reading is the asked channel's,
    // whatever other channels' lines come around its reply.
    void aBoxThatStreamsIsMeasured() {
        BoxSimProcess boxSim(
            QStringList{"--kind", "mitcr", "--format", "long", "--rate", "100", "--gauges", "4"});
        QVERIFY(boxSim.started());
        const ProgramRun run = check({boxSim.path()}, {"--com", "1", "--json", "--no-examples",
                                                       "--measure", "2-3", "--count", "3"});
        QVERIFY2(run.finished, "still running");
        const QJsonObject r = json(run);
        QCOMPARE(r["mode"].toString(), QString("mitCR"));
        const QJsonArray steps = r["steps"].toArray();
        QCOMPARE(steps.size(), 6); // two channels three times
        for (int i = 0; i < steps.size(); ++i) {
            const QJsonObject step = steps[i].toObject();
            const int channel = i % 2 ? 3 : 2;
            QCOMPARE(step["channel"].toInt(), channel);
            QVERIFY2(step["reply"].toString().startsWith(QString("0%1  +").arg(channel)),
                     qPrintable(step["reply"].toString()));
            QCOMPARE(int(step["value"].toDouble()), 12 + channel);
        }
    }

    // The composer is a Zelk box's: for another box, a clear error, nothing sent, a failure.
    void composeNeedsAZelkBox() {
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        const ProgramRun run =
            check({sim.path()}, {"--com", "1", "--compose", "5,179,1", "--send", "1", "--json"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(lines(run.err),
                 QStringList{QString::fromUtf8(
                     "boxtest-check: --compose „5,179,1“: „Zelk-Kommando“ gibt es nur für eine "
                     "Zelk-Box, und die Box an Com 1 ist „mitCR“; nichts wurde gesendet.")});
        const QJsonObject r = json(run);
        QCOMPARE(r["result"].toString(), QString("fail"));
        QCOMPARE(r["errors"].toArray(),
                 QJsonArray{"--compose \"5,179,1\": the composer is there for a Zelk box only, "
                            "and the box on Com 1 is \"mitCR\"; nothing was sent."});
        // the other steps run all the same
        QCOMPARE(::commands(r), (QStringList{"I\r", "1\r", "5\r", "1\r"}));
        for (const QJsonValue& step : r["steps"].toArray())
            QVERIFY(step["ok"].toBool());
    }

    // The report for a person: a line each for port, box, mode and format, a line per step.
    void textReport() {
        BoxSimProcess sim(QStringList{"--kind", "mitcr", "--gauges", "4"});
        const ProgramRun run = check({sim.path()}, {"--com", "1", "--send", "I"});
        QCOMPARE(run.exitCode, 1); // no gauge on channel 5
        const QStringList out = lines(run.out);
        QCOMPARE(out.size(), 12);
        QCOMPARE(out[0], "Port:   Com 1 (" + sim.path() + ")");
        QCOMPARE(out[1], QString::fromUtf8("Box:    „MUX-8 V3.2“"));
        QCOMPARE(out[2], QString("Modus:  mitCR"));
        QCOMPARE(out[3], QString("Format: MUX10"));
        QVERIFY2(out[4].startsWith(QString::fromUtf8(
                     "Schritt 1: gesendet I<CR>, Antwort „MUX-8 V3.2“, angezeigt „MUX-8 V3.2“, ")),
                 qPrintable(out[4]));
        QVERIFY(out[4].endsWith(" ms: i.O."));
        QVERIFY2(out[6].contains(QString::fromUtf8(", angezeigt „Time Out, Gerät fehlt“, ")) &&
                     out[6].endsWith(QString::fromUtf8("n.i.O. (Time Out, Gerät fehlt)")),
                 qPrintable(out[6]));
        QVERIFY(out[7].startsWith(
            QString::fromUtf8("Schritt 4: gesendet I<CR>, Antwort „MUX-8 V3.2“")));
        // a reply to a command that asks a channel is read as its reading, with a decimal comma
        QVERIFY2(QRegularExpression(
                     R"(^Schritt 2: gesendet 1<CR>, .*, \d+,\d ms, Kanal 1: 1\d,\d+: i\.O\.$)")
                     .match(out[5])
                     .hasMatch(),
                 qPrintable(out[5]));
        // the table of the channels' readings: channel 5 has one error and no value
        QVERIFY2(QRegularExpression(
                     QString::fromUtf8(R"(^Kanal +Einheit +Anzahl +Fehler +außerhalb +letzter +)"
                                       R"(Min +Max +Mittelwert +Standardabw\. +Spannweite +)"
                                       R"(Untergrenze +Obergrenze +Cpk$)"))
                     .match(out[8])
                     .hasMatch(),
                 qPrintable(out[8]));
        QCOMPARE(out[9].simplified().section(' ', 0, 3), QString("1 1 0 0"));
        QVERIFY2(out[9].simplified().section(' ', 4, 4).contains(','), qPrintable(out[9]));
        QCOMPARE(out[10].simplified(), QString("5 0 1 0 - - - - - - - - -"));
        QCOMPARE(out[11], QString("Ergebnis: n.i.O."));
    }

    void silentLine() {
        BoxSimProcess sim(QStringList{"--kind", "silent"});
        const ProgramRun run = check({sim.path()}, {"--com", "1", "--json"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(lines(run.err),
                 QStringList{QString::fromUtf8("Box Suche: Es wurde keine Box gefunden! [%1 ließ "
                                               "sich öffnen, aber keine Box hat auf die "
                                               "Kennungsabfrage geantwortet.]")
                                 .arg(sim.path())});
        const QJsonObject r = json(run);
        QCOMPARE(r["result"].toString(), QString("fail"));
        QCOMPARE(r["port"].toInt(), 1);
        QVERIFY(r["box"].isNull());
        QCOMPARE(r["mode"].toString(), QString("TO"));
        QVERIFY(r["format"].isNull());
        QCOMPARE(r["steps"].toArray().size(), 0);
        const QJsonArray messages = r["messages"].toArray();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0]["title"].toString(), QString("Box Suche"));
        QCOMPARE(messages[0]["text"].toString(), QString("Es wurde keine Box gefunden!"));
        QVERIFY(sim.waitReceived("I<CR>I<CR>")); // asked twice, as the window does
    }

    // The port cannot be used: the message of the window on stderr, CRs as blanks.
    void portThatCannotBeUsed_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("a missing device")
            << "missing"
            << QString::fromUtf8(
                   "ComPort 1 Fehler: ComPort 1 ist nicht vorhanden!  Bitte schließen "
                   "Sie erst die Box an den PC an!    [%1 ist nicht vorhanden.]");
        QTest::newRow("held by another program")
            << "held"
            << QString::fromUtf8(
                   "ComPort 1 Fehler: ComPort 1 ist bereits geöffnet!  Bitte schließen "
                   "Sie das Programm, welches auf Com 1 zugreift!    [%1 wird von "
                   "Prozess %2 (tst_check) benutzt.]");
    }
    void portThatCannotBeUsed() {
        QFETCH(QString, how);
        QFETCH(QString, message);
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        QString device = sim.path();
        std::unique_ptr<QtComPort> other;
        if (how == "held") {
            other = std::make_unique<QtComPort>(PortMap({device}, false));
            QCOMPARE(other->open(), 0);
        } else {
            device = "/dev/ttyGoneForGood";
        }
        const ProgramRun run = check({device}, {"--com", "1", "--json"});
        QCOMPARE(run.exitCode, 3); // the bench could not test
        message.replace("%1", device)
            .replace("%2", QString::number(QCoreApplication::applicationPid()));
        QCOMPARE(lines(run.err), QStringList{message});
        const QJsonObject r = json(run);
        QCOMPARE(r["result"].toString(), QString("error"));
        QCOMPARE(r["device"].toString(), device);
        QVERIFY(r["box"].isNull());
        QCOMPARE(r["messages"].toArray().size(), 1);
        QCOMPARE(sim.received(), QString());
    }

    // Anything but a lock file where the device's lock file belongs: the port is held by someone
    // unknown, the check ends at once with the message and its cause, and leaves it standing.
    void placesThatAreNoLockFiles_data() {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : LockPlace::kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void placesThatAreNoLockFiles() {
        QFETCH(QString, kind);
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        const QString lock =
            LockFiles::lockFilePaths(QFileInfo(sim.path()).canonicalFilePath()).first();
        LockPlace place(kind, lock);
        if (!place.made()) QSKIP("the lock directory is not writable");
        QElapsedTimer took;
        took.start();
        const ProgramRun run = check({sim.path()}, {"--com", "1", "--json"});
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(lines(run.err),
                 QStringList{QString::fromUtf8(
                                 "ComPort 1 Fehler: ComPort 1 ist bereits geöffnet!  Bitte "
                                 "schließen Sie das Programm, welches auf Com 1 zugreift!    [%1 "
                                 "gilt als belegt: %2 ist keine gewöhnliche Sperrdatei, sondern "
                                 "%3. Wer das angelegt hat, ist unbekannt. Abhilfe: wenn kein "
                                 "Programm die Schnittstelle benutzt, entfernen mit: %4 %2]")
                                 .arg(sim.path(), lock, LockPlace::described(kind),
                                      kind == "directory" ? "rm -r" : "rm")});
        QCOMPARE(json(run)["result"].toString(), QString("error"));
        QCOMPARE(sim.received(), QString());
        QVERIFY(QFileInfo(lock).isSymLink() || QFileInfo::exists(lock)); // left as it was
    }

    // For real, as another user: root's lock naming a process that has ended, which that user
    // may not remove from the lock directory. The check says what it is and how to remove it.
    void aStaleLockOfRootSeenByAnotherUser() {
        if (::geteuid() != 0) QSKIP("a lock file of root's needs root");
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty()) QSKIP("setpriv is not installed (util-linux)");
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        // The terminal itself, open to every user: the simulator's link lies in a folder of
        // root's.
        const QString device = QFileInfo(sim.path()).canonicalFilePath();
        QVERIFY(QFile::setPermissions(device, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                  QFileDevice::ReadOther |
                                                  QFileDevice::WriteOther));
        const QString lock = LockFiles::lockFilePaths(device).first();
        QProcess ended;
        ended.start("true", {});
        QVERIFY(ended.waitForStarted(5000));
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished(5000));
        QFile file(lock);
        if (!file.open(QIODevice::NewOnly)) QSKIP("the lock directory is not writable");
        const auto remove = qScopeGuard([&] { QFile::remove(lock); });
        file.write(QByteArray::number(pid).rightJustified(10, ' ') + "\n");
        file.close();

        const ProgramRun run =
            runProgram(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups", kCheck,
                                 "--port", device, "--no-system-ports", "--com", "1", "--json"});
        if (run.exitCode == 126 || run.exitCode == 127)
            QSKIP("the check program is out of nobody's reach");
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(lines(run.err),
                 QStringList{QString::fromUtf8(
                                 "ComPort 1 Fehler: ComPort 1 ist bereits geöffnet!  Bitte "
                                 "schließen Sie das Programm, welches auf Com 1 zugreift!    [%1 "
                                 "ist durch eine veraltete Sperrdatei gesperrt: %2 nennt den "
                                 "Prozess %3, der nicht mehr läuft. Sie gehört root, und Sie "
                                 "dürfen sie nicht löschen. Abhilfe: sudo rm %2]")
                                 .arg(device, lock)
                                 .arg(pid)});
        QVERIFY(QFile::exists(lock));
        // Root may remove it: the check runs.
        QCOMPARE(check({device}, {"--com", "1", "--json"}).exitCode, 0);
        QVERIFY(!QFile::exists(lock));
    }

    // A box behind a device server (ser2net on 127.0.0.1), as a bench with the box on the
    // network checks it: found, its examples and exchanges made, or why not, as for a device.
    void behindADeviceServer_data() {
        QTest::addColumn<QString>("accepter"); // "rfc2217", "raw", or "none" for a closed port
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("how"); // "held" by another client while the check runs
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message"); // on stderr; %1 the address
        QTest::newRow("Zelk, RFC 2217, --com, --compose")
            << "rfc2217" << QStringList{"--com", "1", "--compose", "5,179,1"} << "" << 0 << "";
        QTest::newRow("Zelk, raw, --search")
            << "raw" << QStringList{"--search", "--send", "1011110000001"} << "" << 0 << "";
        QTest::newRow("held by another client")
            << "rfc2217" << QStringList{"--com", "1"} << "held" << 3
            << QString::fromUtf8(
                   "ComPort 1 Fehler: ComPort 1 ist bereits geöffnet!  Bitte schließen Sie das "
                   "Programm, welches auf Com 1 zugreift!    [%1: Der Server hat die Verbindung "
                   "sofort wieder geschlossen („Port already in use“): Seine Schnittstelle wird "
                   "von einem anderen Programm benutzt.]");
        QTest::newRow("nobody listens")
            << "none" << QStringList{"--com", "1"} << "" << 3
            << QString::fromUtf8("ComPort 1 Fehler: ComPort 1 ist nicht vorhanden!  Bitte "
                                 "schließen Sie erst die Box an den PC an!    [%1: Der Rechner "
                                 "lehnt die Verbindung ab – an diesem Port nimmt kein Server "
                                 "Verbindungen an.]");
    }
    void behindADeviceServer() {
        QFETCH(QString, accepter);
        QFETCH(QStringList, args);
        QFETCH(QString, how);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        if (accepter != "none" && Ser2NetProcess::program().isEmpty())
            QSKIP("ser2net is not installed (./dev test installs it)");
        BoxSimProcess sim(QStringList{"--kind", "zelk"});
        std::unique_ptr<Ser2NetProcess> server;
        QString address = QStringLiteral("rfc2217://127.0.0.1:%1").arg(closedPort());
        if (accepter != "none") {
            server = std::make_unique<Ser2NetProcess>(
                sim.path(), accepter == "raw" ? Ser2NetProcess::Accepter::Raw
                                              : Ser2NetProcess::Accepter::Rfc2217);
            QVERIFY2(server->started(), qPrintable(server->error()));
            address = server->address();
        }
        AnyComPort other(PortMap({address}, false));
        if (how == "held") QCOMPARE(other.open(), 0);
        const ProgramRun run = check({address}, args + QStringList{"--json"});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(lines(run.err),
                 message.isEmpty() ? QStringList() : QStringList{message.arg(address)});
        const QJsonObject r = json(run);
        QCOMPARE(r["device"].toString(), address);
        QCOMPARE(r["port"].toInt(), 1);
        if (exitCode != 0) return;
        QCOMPARE(r["box"].toString(), QString("ZELK-MUX V2.10"));
        QCOMPARE(r["steps"].toArray().size(), 4);
        QVERIFY(sim.received().startsWith("I<CR>1011110000001<CR>1011110000001<CR>"));
    }

    // ser2net is stopped while an example waits for its reply: one message, and the check
    // ends at once and fails.
    void ser2netStoppedDuringTheCheck() {
        if (Ser2NetProcess::program().isEmpty())
            QSKIP("ser2net is not installed (./dev test installs it)");
        BoxSimProcess sim(QStringList{"--kind", "mitcr", "--delay", "200"});
        Ser2NetProcess server(sim.path(), Ser2NetProcess::Accepter::Rfc2217);
        QVERIFY2(server.started(), qPrintable(server.error()));
        QProcess process;
        process.start(kCheck,
                      {"--port", server.address(), "--no-system-ports", "--com", "1", "--json"});
        QVERIFY(sim.waitReceived("I<CR>1<CR>I<CR>", 10000));
        server.stop();
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 3); // the bench could not go on
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(lines(err),
                 QStringList{QString::fromUtf8("ComPort 1 Fehler: Com 1 ist nicht mehr verfügbar!  "
                                               "Bitte schließen Sie die Box wieder an! [%1: Der "
                                               "Rechner lehnt die Verbindung ab – an diesem Port "
                                               "nimmt kein Server Verbindungen an.]")
                                 .arg(server.address())});
        const QJsonObject r =
            json({true, 1, QString::fromUtf8(process.readAllStandardOutput()), err});
        QCOMPARE(r["result"].toString(), QString("error"));
        QCOMPARE(r["box"].toString(), QString("MUX-8 V3.2"));
        QCOMPARE(r["steps"].toArray().size(), 1);
        QCOMPARE(r["steps"][0]["ok"].toBool(), false);
    }

    void searchFindsTheBoxOnTheThirdPort() {
        Sims sims;
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "silent"}));
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "silent"}));
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "zelk"}));
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "mitcr"}));
        QStringList devices;
        for (const auto& s : sims)
            devices << s->path();
        const ProgramRun run = check(devices, {"--search", "--json"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        const QJsonObject r = json(run);
        QCOMPARE(r["port"].toInt(), 3);
        QCOMPARE(r["device"].toString(), devices[2]);
        QCOMPARE(r["mode"].toString(), QString("Zelk"));
        QCOMPARE(sims[0]->received(), QString("I<CR>I<CR>"));
        QCOMPARE(sims[3]->received(), QString()); // the search stopped at the box
    }

    // A search with a server that refuses and a host that does not answer before the box's
    // pseudo-terminal: each network port is passed by with a line that names its address and
    // the cause, and the box is found on the port after them.
    void searchPassesNetworkPortsThatDoNotAnswer() {
        DeafPort deaf;
        const QString refused = QStringLiteral("socket://127.0.0.1:%1").arg(closedPort());
        const QString silent = QStringLiteral("rfc2217://127.0.0.1:%1").arg(deaf.port());
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        const ProgramRun run = check({refused, silent, sim.path()}, {"--search", "--json"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(
            lines(run.err),
            (QStringList{QString::fromUtf8("boxtest-check: Com 1 übersprungen, die Suche geht "
                                           "weiter [") +
                             refused +
                             QString::fromUtf8(": Der Rechner lehnt die Verbindung ab – an diesem "
                                               "Port nimmt kein Server Verbindungen an.]"),
                         QString::fromUtf8("boxtest-check: Com 2 übersprungen, die Suche geht "
                                           "weiter [") +
                             silent +
                             QString::fromUtf8(": Keine Antwort nach 3 Sekunden. Ist der Rechner "
                                               "eingeschaltet und im Netz erreichbar?]")}));
        const QJsonObject r = json(run);
        QCOMPARE(r["result"].toString(), QString("pass"));
        QCOMPARE(r["port"].toInt(), 3);
        QCOMPARE(r["device"].toString(), sim.path());
        QCOMPARE(r["messages"].toArray().size(), 0);
    }

    // A port held by another program during a search: the question is answered with its
    // default button, Ignore, and the search goes on.
    void searchPassesAHeldPort() {
        Sims sims;
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "mitcr"}));
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "ohnecr"}));
        QtComPort other(PortMap({sims[0]->path()}, false));
        QCOMPARE(other.open(), 0);
        const ProgramRun run = check({sims[0]->path(), sims[1]->path()}, {"--search", "--json"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(lines(run.err).size(), 1);
        QVERIFY(run.err.startsWith(QString::fromUtf8(
            "ComPort 1 Fehler: ComPort 1 ist bereits geöffnet!  Wenn die Box an Com 1 "
            "angeschlossen ist, schließen Sie jetzt das Programm, welches auf Com 1 zugreift!  "
            " ")));
        const QJsonObject r = json(run);
        QCOMPARE(r["port"].toInt(), 2);
        QCOMPARE(r["mode"].toString(), QString("ohneCR"));
        QCOMPARE(r["messages"].toArray().size(), 1);
    }

    // The adapter is pulled while an example waits for its reply: one message, the check ends
    // at once and fails.
    void unpluggedDuringTheCheck() {
        // Each reply comes late, but within the identification's wait.
        BoxSimProcess sim(QStringList{"--kind", "mitcr", "--delay", "200"});
        QProcess process;
        process.start(kCheck, {"--port", sim.path(), "--no-system-ports", "--com", "1", "--json"});
        // identified ("I", CR), format tested ("1"), and the first example on its way
        QVERIFY(sim.waitReceived("I<CR>1<CR>I<CR>", 10000));
        sim.unplug();
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 3); // the bench could not go on
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(lines(err),
                 QStringList{QString::fromUtf8("ComPort 1 Fehler: Com 1 ist nicht mehr verfügbar!  "
                                               "Bitte schließen Sie die Box wieder an! [%1 ist "
                                               "nicht mehr vorhanden.]")
                                 .arg(sim.path())});
        const QJsonObject r =
            json({true, 1, QString::fromUtf8(process.readAllStandardOutput()), err});
        QCOMPARE(r["result"].toString(), QString("error"));
        QCOMPARE(r["box"].toString(), QString("MUX-8 V3.2")); // it was found
        QCOMPARE(r["steps"].toArray().size(), 1);             // no step after the unplug
        QCOMPARE(r["steps"][0]["ok"].toBool(), false);
        QCOMPARE(r["messages"].toArray().size(), 1);
        QCOMPARE(r["gaps"].toArray(), QJsonArray()); // not waited for
    }

    // With --reconnect the adapter is pulled while a step waits for its reply, and plugged in
    // again behind the same path: the check connects again and goes on with the steps it has
    // not made. The lost step could not be tested, so the check ends as one that could not
    // test everything; the gap is in the JSON and in the JUnit report's text.
    void aBoxThatComesBack_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("lostAt"); // the box has received this when it is pulled
        QTest::addColumn<QStringList>("steps");
        const QString b = QStringLiteral("Beispiel %1: ");
        QTest::newRow("the examples")
            << QStringList{"--send", "2"} << "I<CR>1<CR>I<CR>"
            << QStringList{b.arg(1) + "Firmwareversion der Box: FAILED",
                           b.arg(2) + "Messmittel an Kanal 1: ok",
                           b.arg(3) + "Messmittel an Kanal 5: ok", "--send 2: ok"};
        QTest::newRow("a measurement, in the middle of a round")
            << QStringList{"--no-examples", "--measure", "1,2", "--count", "3"}
            << "I<CR>1<CR>1<CR>2<CR>1<CR>"
            << QStringList{"Kanal 1 #1: ok", "Kanal 2 #1: ok", "Kanal 1 #2: FAILED",
                           "Kanal 2 #2: ok", "Kanal 1 #3: ok", "Kanal 2 #3: ok"};
    }
    void aBoxThatComesBack() {
        QFETCH(QStringList, args);
        QFETCH(QString, lostAt);
        QFETCH(QStringList, steps);
        // Each reply comes late, but within the identification's wait.
        BoxSimProcess sim(QStringList{"--kind", "mitcr", "--delay", "200"});
        QTemporaryDir dir;
        const QString report = dir.filePath("junit.xml");
        QProcess process;
        process.start(kCheck, QStringList{"--port", sim.path(), "--no-system-ports", "--com", "1",
                                          "--json", "--reconnect", "10", "--junit", report} +
                                  args);
        QVERIFY(sim.waitReceived(lostAt, 10000));
        sim.unplug();
        QTest::qWait(600); // away a while
        QVERIFY(sim.replug());
        QVERIFY(process.waitForFinished(20000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        const QJsonObject r = json(
            {true, process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()), err});
        QCOMPARE(stepResults(r), steps);
        for (const QJsonValue& step : r["steps"].toArray())
            if (!step["ok"].toBool())
                QCOMPARE(step["why"].toString(), QString("the port was lost"));
        QCOMPARE(process.exitCode(), 3); // one step could not be tested
        QCOMPARE(r["result"].toString(), QString("error"));
        QCOMPARE(lines(err).size(), 1); // the loss, told once
        QVERIFY(err.contains(QString::fromUtf8("Com 1 ist nicht mehr verfügbar!")));
        const QJsonArray gaps = r["gaps"].toArray();
        QCOMPARE(gaps.size(), 1);
        QCOMPARE(gaps[0]["port"].toInt(), 1);
        QCOMPARE(gaps[0]["device"].toString(), sim.path());
        QVERIFY(gaps[0]["reconnected"].toBool());
        const QDateTime lost = QDateTime::fromString(gaps[0]["lost"].toString(), Qt::ISODateWithMs);
        const QDateTime back = QDateTime::fromString(gaps[0]["back"].toString(), Qt::ISODateWithMs);
        QVERIFY(lost.isValid() && back.isValid());
        QVERIFY2(lost.msecsTo(back) >= 600 && lost.msecsTo(back) < 5000,
                 qPrintable(QString::number(lost.msecsTo(back))));
        QVERIFY(qAbs(gaps[0]["seconds"].toDouble() - lost.msecsTo(back) / 1000.0) < 0.1);
        // the steps after the gap were sent after it
        const QJsonArray all = r["steps"].toArray();
        const QDateTime next = QDateTime::fromString(
            all[steps.indexOf(steps.filter("FAILED").first()) + 1]["started"].toString(),
            Qt::ISODateWithMs);
        QVERIFY(next >= back);
        const QString out = junit(report)["out"].toString();
        QVERIFY2(out.contains(QRegularExpression(
                     QString::fromUtf8("Lücke:  Com 1 \\(.*\\) verloren um [0-9:.]+, zurück um "
                                       "[0-9:.]+ nach [0-9,]+ s, wieder verbunden\n"))),
                 qPrintable(out));
    }

    // A box that does not come back within --reconnect: the check ends as without it, after the
    // wait, and says so; waiting costs the check no processor time that the kernel can count.
    void aBoxThatDoesNotComeBack() {
        BoxSimProcess sim(QStringList{"--kind", "mitcr", "--delay", "200"});
        QProcess process;
        process.start(kCheck, {"--port", sim.path(), "--no-system-ports", "--com", "1", "--json",
                               "--reconnect", "3"});
        QVERIFY(sim.waitReceived("I<CR>1<CR>I<CR>", 10000));
        sim.unplug();
        QElapsedTimer took;
        took.start();
        QTest::qWait(500); // the loss told, the wait begun
        const double before = cpuSeconds(process.processId());
        QTest::qWait(2000);
        const double used = cpuSeconds(process.processId()) - before;
        QVERIFY(before >= 0);
        QVERIFY2(used <= 0.02, qPrintable(QString::number(used)));
        QVERIFY(process.waitForFinished(5000));
        QVERIFY2(took.elapsed() >= 2800, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(process.exitCode(), 3);
        const QJsonObject r = json({true, 3, QString::fromUtf8(process.readAllStandardOutput()),
                                    QString::fromUtf8(process.readAllStandardError())});
        QCOMPARE(r["steps"].toArray().size(), 1);
        const QJsonArray gaps = r["gaps"].toArray();
        QCOMPARE(gaps.size(), 1);
        QVERIFY(gaps[0]["back"].isNull());
        QVERIFY(!gaps[0]["reconnected"].toBool());
        QVERIFY2(qAbs(gaps[0]["seconds"].toDouble() - 3) < 0.5,
                 qPrintable(QString::number(gaps[0]["seconds"].toDouble())));
    }

    // Ended from outside while a command waits: the check ends at once and in order, its port
    // closed with its lock file and its log ended, and it fails.
    void interruptedBySignal() {
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        QTemporaryDir dir;
        const QString log = dir.filePath("traffic.log");
        QProcess process;
        process.start(kCheck, {"--port", sim.path(), "--no-system-ports", "--com", "1", "--send",
                               "unknown", "--json", "--log", log});
        // the examples done, the send line's command waits for a reply that never comes
        QVERIFY(sim.waitReceived("I<CR>1<CR>I<CR>1<CR>5<CR>unknown<CR>", 10000));
        QElapsedTimer took;
        took.start();
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        QVERIFY(process.waitForFinished(5000));
        QVERIFY(took.elapsed() < 2000); // not the end of the 3 s wait
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 3);
        const QJsonObject r =
            json({true, 1, QString::fromUtf8(process.readAllStandardOutput()), {}});
        QCOMPARE(r["result"].toString(), QString("error"));
        QVERIFY(r["errors"][0].toString().startsWith("interrupted by signal 15"));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArrayList logged = file.readAll().trimmed().split('\n');
        QVERIFY(logged.at(logged.size() - 2).endsWith("-- Com 1 geschlossen"));
        QVERIFY(logged.last().contains("beendet"));
        const QString device = QFileInfo(sim.path()).canonicalFilePath();
        for (const QString& lock : LockFiles::lockFilePaths(device))
            QVERIFY2(!QFile::exists(lock), qPrintable(lock));
    }

    // A termination signal at any moment, from the program's first line on: the check ends
    // in order, with its exit status and its report, also while a port behind the network is
    // being connected to a server that never answers, there at once.
    void signalAtAnyMoment_data() {
        QTest::addColumn<QString>("port"); // "serial", or "network": a server that never answers
        QTest::addColumn<int>("afterMs");
        QTest::newRow("at the start") << "serial" << 0;
        QTest::newRow("after 2 ms") << "serial" << 2;
        QTest::newRow("after 5 ms") << "serial" << 5;
        QTest::newRow("after 10 ms") << "serial" << 10;
        QTest::newRow("0.3 s into a connection") << "network" << 300;
    }
    void signalAtAnyMoment() {
        QFETCH(QString, port);
        QFETCH(int, afterMs);
        std::unique_ptr<BoxSimProcess> sim;
        std::unique_ptr<DeafPort> deaf;
        QString device;
        if (port == "serial") {
            sim = std::make_unique<BoxSimProcess>(QStringList{"--kind", "mitcr"});
            device = sim->path();
        } else {
            deaf = std::make_unique<DeafPort>();
            device = QStringLiteral("rfc2217://127.0.0.1:%1").arg(deaf->port());
        }
        QProcess process;
        // Before the program's first line the system's default would end it, as it would any
        // program: the signal is held back until then, as by a parent that blocks it across
        // the start. From its first line the program takes it.
        process.setChildProcessModifier([] {
            sigset_t terminate;
            sigemptyset(&terminate);
            sigaddset(&terminate, SIGTERM);
            ::sigprocmask(SIG_BLOCK, &terminate, nullptr);
        });
        process.start(kCheck, {"--port", device, "--no-system-ports", "--com", "1", "--json"});
        QVERIFY(process.waitForStarted());
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        QElapsedTimer took;
        took.start();
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        QVERIFY(process.waitForFinished(5000));
        const qint64 ms = took.elapsed();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 3);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        const QJsonObject r =
            json({true, 1, QString::fromUtf8(process.readAllStandardOutput()), err});
        QCOMPARE(r["result"].toString(), QString("error"));
        QCOMPARE(r["port"].toInt(), 1);
        QCOMPARE(r["device"].toString(), device);
        QVERIFY2(r["errors"][0].toString().startsWith("interrupted by signal 15"), qPrintable(err));
        if (port == "network") {
            // Well within a second on a quiet machine; far below the connection's 3 s time-out
            // even under sanitizers on a busy one.
            QVERIFY2(ms < 1500, qPrintable(QString::number(ms)));
            QCOMPARE(err, QString()); // no failure of its own
            QCOMPARE(r["messages"].toArray().size(), 0);
        }
    }

    // A log into a named pipe that is full and whose reader never reads: the check goes on as
    // ever, a signal ends it in order and in time, and the log's end is told once.
    void aLogWhoseReaderStopsReading() {
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        const StalledFifo stalled("traffic.fifo");
        QVERIFY(stalled.isValid());
        const QString fifo = stalled.path();
        QProcess process;
        process.start(kCheck, {"--port", sim.path(), "--no-system-ports", "--com", "1", "--send",
                               "unknown", "--json", "--log", fifo});
        // the examples done, the send line's command waits for a reply that never comes
        QVERIFY(sim.waitReceived("I<CR>1<CR>I<CR>1<CR>5<CR>unknown<CR>", 10000));
        QElapsedTimer took;
        took.start();
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        QVERIFY(process.waitForFinished(5000));
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 3);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(lines(err),
                 QStringList{"boxtest-check: --log \"" + fifo +
                             "\": Schreiben fehlgeschlagen, es wird nichts mehr protokolliert: " +
                             texts::readerStalled()});
        const QJsonObject r =
            json({true, 1, QString::fromUtf8(process.readAllStandardOutput()), err});
        QCOMPARE(r["box"].toString(), QString("MUX-8 V3.2"));
        QCOMPARE(r["steps"].toArray().size(), 4);
        QVERIFY(r["errors"][0].toString().startsWith("interrupted by signal 15"));
    }

    // Started with SIGHUP ignored (nohup): the terminal going away does not end the check.
    void anIgnoredHangUpStaysIgnored() {
        BoxSimProcess sim(QStringList{"--kind", "mitcr", "--delay", "100"});
        QProcess process;
        process.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
        process.start(kCheck, {"--port", sim.path(), "--no-system-ports", "--com", "1", "--json"});
        QVERIFY(sim.waitReceived("I<CR>", 10000));
        QCOMPARE(::kill(pid_t(process.processId()), SIGHUP), 0);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QJsonObject r =
            json({true, 0, QString::fromUtf8(process.readAllStandardOutput()), {}});
        QCOMPARE(r["result"].toString(), QString("pass"));
    }

    // An orderly end that cannot finish (the report goes to a pipe that is full and never read):
    // within a second of the signal the watchdog ends the check as the signal would.
    void theWatchdogEndsWhatCannotEnd() {
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        const StalledFifo stalled("report.fifo");
        QVERIFY(stalled.isValid());
        const QString fifo = stalled.path();
        QProcess process;
        process.setStandardOutputFile(fifo);
        process.start(kCheck, {"--port", sim.path(), "--no-system-ports", "--com", "1", "--send",
                               "unknown", "--json"});
        QVERIFY(sim.waitReceived("I<CR>1<CR>I<CR>1<CR>5<CR>unknown<CR>", 10000));
        QElapsedTimer took;
        took.start();
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        QVERIFY(process.waitForFinished(5000));
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), SIGTERM);
    }

    // Nothing of a display: no display named, no platform chosen, and no GUI library loaded.
    void runsWithoutADisplay() {
        BoxSimProcess sim(QStringList{"--kind", "ohnecr"});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        environment.insert("LD_DEBUG", "files"); // the dynamic linker names every library it loads
        const ProgramRun run = check({sim.path()}, {"--com", "1"}, environment);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("libQt6Core"), "the linker told nothing");
        for (const char* library : {"libQt6Gui", "libQt6Widgets", "libxcb", "libGL"})
            QVERIFY2(!run.err.contains(library), library);
        QVERIFY(run.out.endsWith("Ergebnis: i.O.\n"));
    }

    // A rack of adapters checked at once: a copy per port, each holding its own.
    void copiesSideBySide() {
        Sims sims;
        const QStringList kinds = {"ohnecr", "mitcr", "zelk", "mitcr"};
        for (const QString& kind : kinds)
            sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", kind}));
        QStringList devices;
        for (const auto& s : sims)
            devices << s->path();
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < 4; ++i) {
            copies.push_back(std::make_unique<QProcess>());
            // all ports numbered alike in every copy: each checks its own
            QStringList args;
            for (const QString& d : devices)
                args << "--port" << d;
            copies.back()->start(kCheck, args << "--no-system-ports"
                                              << "--com" << QString::number(i + 1) << "--json");
        }
        for (int i = 0; i < 4; ++i) {
            QVERIFY(copies[i]->waitForFinished(30000));
            const QString out = QString::fromUtf8(copies[i]->readAllStandardOutput());
            QCOMPARE(copies[i]->exitCode(), 0);
            const QJsonObject r = json({true, 0, out, {}});
            QCOMPARE(r["port"].toInt(), i + 1);
            QCOMPARE(r["device"].toString(), devices[i]);
        }
    }

    // What a bench asks beyond the examples: which examples, expectations, limits, rounds, a
    // longer or shorter wait; each step passes or fails, and the exit status follows.
    void benchSteps_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("why"); // of the first step that failed
        const QString b1 = "Beispiel 1: Firmwareversion der Box";
        const QString b2 = "Beispiel 2: Messmittel an Kanal 1";
        const QString b3 = "Beispiel 3: Messmittel an Kanal 5";
        QTest::newRow("no gauge on channel 5: the examples it has")
            << QStringList{"--kind", "mitcr", "--gauges", "4"} << QStringList{"--examples", "2,1"}
            << 0 << QStringList{b2 + ": ok", b1 + ": ok"} << "";
        QTest::newRow("no examples, a send") << QStringList{"--kind", "mitcr", "--gauges", "0"}
                                             << QStringList{"--no-examples", "--send", "I"} << 0
                                             << QStringList{"--send I: ok"} << "";
        QTest::newRow("expectations met, an error code among them")
            << QStringList{"--kind", "zelk"}
            << QStringList{"--no-examples", "--send", "I",        "--expect",        "E,11\\d\\d",
                           "--compose",     "3,1,1",  "--expect", R"(03,\+\d+\.\d+)"}
            << 0 << QStringList{"--send I: ok", "--compose 3,1,1: ok"} << "";
        QTest::newRow("an expectation not met: the whole reply must match")
            << QStringList{"--kind", "mitcr"}
            << QStringList{"--no-examples", "--send", "1", "--expect", "K00", "--send", "2"} << 1
            << QStringList{"--send 1: FAILED", "--send 2: ok"}
            << R"(the reply does not match --expect "K00")";
        QTest::newRow("limits, the examples' channel too")
            << QStringList{"--kind", "mitcr"}
            << QStringList{"--limits", "5:..17", "--limits", "1:13..14", "--send", "1"} << 1
            << QStringList{b1 + ": ok", b2 + ": ok", b3 + ": FAILED", "--send 1: ok"}
            << "is outside the limits ..17 of channel 5";
        QTest::newRow("measuring, each reading a step, an expectation for all")
            << QStringList{"--kind", "mitcr", "--format", "long"}
            << QStringList{"--no-examples",          "--measure", "3,2", "--count", "2", "--expect",
                           R"(0[23]  \+\d+\.\d+ mm)"}
            << 0
            << QStringList{"Kanal 3 #1: ok", "Kanal 2 #1: ok", "Kanal 3 #2: ok", "Kanal 2 #2: ok"}
            << "";
        QTest::newRow("measuring a channel without a gauge")
            << QStringList{"--kind", "zelk", "--gauges", "2"}
            << QStringList{"--no-examples", "--measure", "2-3", "--maker", "7"} << 1
            << QStringList{"Kanal 2 #1: ok", "Kanal 3 #1: FAILED"}
            << QString::fromUtf8("Time Out, Gerät fehlt");
        QTest::newRow("a box that loses its gauges in the third round")
            << QStringList{"--kind", "mitcr", "--unplug-after", "3"}
            << QStringList{"--repeat", "3", "--examples", "2"} << 1
            << QStringList{b2 + " [Runde 1/3]: ok", b2 + " [Runde 2/3]: ok",
                           b2 + " [Runde 3/3]: FAILED"}
            << QString::fromUtf8("Time Out, Gerät fehlt");
        QTest::newRow("stopped at the first failure")
            << QStringList{"--kind", "mitcr", "--unplug-after", "5"}
            << QStringList{"--repeat", "3", "--stop-on-fail"} << 1
            << QStringList{b1 + " [Runde 1/3]: ok", b2 + " [Runde 1/3]: ok",
                           b3 + " [Runde 1/3]: ok", b1 + " [Runde 2/3]: ok",
                           b2 + " [Runde 2/3]: ok", b3 + " [Runde 2/3]: ok",
                           b1 + " [Runde 3/3]: ok", b2 + " [Runde 3/3]: FAILED"}
            << QString::fromUtf8("Time Out, Gerät fehlt");
        // the box answers after 0.2 s: within the buttons' 3 s, not within the bench's 0.1 s
        QTest::newRow("a shorter wait than the buttons'")
            << QStringList{"--kind", "mitcr", "--delay", "200"}
            << QStringList{"--examples", "1", "--timeout", "0.1"} << 1
            << QStringList{b1 + ": FAILED"} << "no reply";
    }
    void benchSteps() {
        QFETCH(QStringList, sim);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QStringList, steps);
        QFETCH(QString, why);
        BoxSimProcess boxSim(sim);
        QVERIFY(boxSim.started());
        const ProgramRun run = check({boxSim.path()}, QStringList{"--com", "1", "--json"} + args);
        QCOMPARE(run.exitCode, exitCode);
        const QJsonObject r = json(run);
        QCOMPARE(r["result"].toString(), QString(exitCode == 0 ? "pass" : "fail"));
        QCOMPARE(stepResults(r), steps);
        for (const QJsonValue& step : r["steps"].toArray()) {
            if (step["ok"].toBool()) continue;
            QVERIFY2(step["why"].toString().contains(why), qPrintable(step["why"].toString()));
            QVERIFY2(r["why"].toString().contains(why), qPrintable(r["why"].toString()));
            break;
        }
        if (exitCode == 0) QVERIFY(r["why"].isNull());
    }

    // The readings of --measure in the JSON report: per step its channel, value and unit, and
    // per channel the statistics against its limits.
    void readingsInTheReport() {
        BoxSimProcess sim(QStringList{"--kind", "mitcr", "--format", "long"});
        const ProgramRun run = check(
            {sim.path()}, {"--com", "1", "--json", "--examples", "1", "--measure", "2", "--count",
                           "3", "--interval", "0.2", "--limits", "2:14.3..14.9", "--limits",
                           "4:1..", "--property", "serial=A-17", "--property", "operator=Jürgen"});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject r = json(run);
        QCOMPARE(r["version"].toString(), QString(BOXTEST_VERSION));
        QCOMPARE(r["properties"].toObject(),
                 (QJsonObject{{"serial", "A-17"}, {"operator", QString::fromUtf8("Jürgen")}}));
        const QDateTime started = QDateTime::fromString(r["started"].toString(), Qt::ISODateWithMs);
        QVERIFY2(started.isValid() && qAbs(started.secsTo(QDateTime::currentDateTime())) < 60,
                 qPrintable(r["started"].toString()));
        // three readings 0.2 s apart, and the connection before them
        QVERIFY2(r["duration_ms"].toInt() >= 400,
                 qPrintable(QString::number(r["duration_ms"].toInt())));
        const QJsonArray steps = r["steps"].toArray();
        QCOMPARE(steps.size(), 4);
        QVERIFY(steps[0]["channel"].isNull() && steps[0]["value"].isNull());
        QList<double> values;
        QStringList times;
        for (int i = 1; i < 4; ++i) {
            const QJsonObject step = steps[i].toObject();
            QCOMPARE(step["name"].toString(), QString("Kanal 2 #%1").arg(i));
            QCOMPARE(step["command"].toString(), QString("2\r"));
            QCOMPARE(step["channel"].toInt(), 2);
            QCOMPARE(step["unit"].toString(), QString("mm"));
            // the value is the reply's number
            QCOMPARE(step["value"].toDouble(),
                     step["reply"].toString().section(' ', -2, -2).toDouble());
            values << step["value"].toDouble();
            times << step["started"].toString();
        }
        const qint64 apart = QDateTime::fromString(times[0], Qt::ISODateWithMs)
                                 .msecsTo(QDateTime::fromString(times[1], Qt::ISODateWithMs));
        QVERIFY2(apart >= 190 && apart < 600, qPrintable(QString::number(apart)));
        const QJsonArray channels = r["channels"].toArray();
        QCOMPARE(channels.size(), 2); // channel 4 has limits and no reading
        const QJsonObject c = channels[0].toObject();
        QCOMPARE(c["channel"].toInt(), 2);
        QCOMPARE(c["unit"].toString(), QString("mm"));
        QCOMPARE(c["n"].toInt(), 3);
        QCOMPARE(c["errors"].toInt(), 0);
        QCOMPARE(c["inside"].toInt(), 3);
        QCOMPARE(c["outside"].toInt(), 0);
        QCOMPARE(c["min"].toDouble(), *std::min_element(values.begin(), values.end()));
        QCOMPARE(c["max"].toDouble(), *std::max_element(values.begin(), values.end()));
        QVERIFY(qAbs(c["mean"].toDouble() - (values[0] + values[1] + values[2]) / 3) < 1e-9);
        QCOMPARE(c["lower"].toDouble(), 14.3);
        QCOMPARE(c["upper"].toDouble(), 14.9);
        QVERIFY(c["cpk"].isDouble() && c["cpk"].toDouble() > 0);
        QCOMPARE(channels[1]["channel"].toInt(), 4);
        QCOMPARE(channels[1]["n"].toInt(), 0);
        QVERIFY(channels[1]["mean"].isNull() && channels[1]["upper"].isNull());
    }

    // A box that stops for 5 s in the middle of a measurement (as under SIGSTOP) and goes on:
    // the requests it did not answer in time fail, no value is ever counted for a channel it
    // was not read from, and the run goes on at its pace (no longer than the stall and a wait).
    void aBoxThatStopsInTheMiddle_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("replies name their channel") << QStringList{"--format", "long"};
        QTest::newRow("replies name no channel") << QStringList{};
    }
    void aBoxThatStopsInTheMiddle() {
        QFETCH(QStringList, args);
        // On a line paced at 9600 baud, so that the run is still on when the box stops.
        BoxSimProcess sim(args << "--kind"
                               << "mitcr"
                               << "--delay"
                               << "0"
                               << "--baud"
                               << "9600");
        QProcess process;
        process.start(kCheck, {"--port", sim.path(), "--no-system-ports", "--com", "1",
                               "--no-examples", "--measure", "1-2", "--count", "40", "--json"});
        QTRY_VERIFY_WITH_TIMEOUT(sim.received().count("2<CR>") >= 10, 10000);
        QCOMPARE(process.state(), QProcess::Running);
        sim.pause();
        QTest::qWait(5000);
        sim.resume();
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        const QJsonObject r =
            json({true, process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                  QString::fromUtf8(process.readAllStandardError())});
        const QJsonArray steps = r["steps"].toArray();
        QCOMPARE(steps.size(), 80);
        int failed = 0;
        for (const QJsonValue& step : steps) {
            failed += !step["ok"].toBool();
            if (step["value"].isNull()) continue;
            // Channel N's gauge reads N + 12.345 and a little more.
            QVERIFY2(int(step["value"].toDouble()) - 12 == step["channel"].toInt(),
                     qPrintable(QJsonDocument(step.toObject()).toJson()));
        }
        QVERIFY2(failed >= 1 && failed <= 6, qPrintable(QString::number(failed)));
        for (const QJsonValue& c : r["channels"].toArray())
            QCOMPARE(int(c["min"].toDouble()) - 12, c["channel"].toInt());
        QCOMPARE(r["result"].toString(), QString("fail"));
        QVERIFY2(r["duration_ms"].toInt() < 20000,
                 qPrintable(QString::number(r["duration_ms"].toInt())));
    }

    // One reply that takes a second among forty: the run takes about a second more, not a
    // wait after every later step.
    void oneSlowReplyCostsOneStep() {
        const auto measure = [](int slowReading) {
            // A box with CR played on a terminal: it answers at once, but the one reading.
            Pty pty;
            QSocketNotifier readable(pty.masterFd(), QSocketNotifier::Read);
            QByteArray pending;
            int readings = 0;
            QObject::connect(&readable, &QSocketNotifier::activated, [&] {
                pending += pty.readAvailable();
                for (qsizetype end; (end = pending.indexOf('\r')) >= 0;) {
                    const QByteArray command = pending.left(end);
                    pending.remove(0, end + 1);
                    if (command == "I") {
                        pty.write("MUX-8 V3.2\r\n");
                    } else if (command == "1" && ++readings == slowReading) {
                        QTimer::singleShot(1000, [&pty] { pty.write("K00+0013.345\r\n"); });
                    } else if (command == "1") {
                        pty.write("K00+0013.345\r\n");
                    }
                }
            });
            QProcess process;
            process.start(kCheck, {"--port", pty.slavePath(), "--no-system-ports", "--com", "1",
                                   "--no-examples", "--measure", "1", "--count", "40", "--json"});
            if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000))
                return -1;
            if (process.exitCode() != 0) return -1;
            return QJsonDocument::fromJson(process.readAllStandardOutput())
                .object()["duration_ms"]
                .toInt();
        };
        const int quick = measure(0);
        const int slow = measure(21); // the format test's is the first
        QVERIFY(quick > 0 && slow > 0);
        QVERIFY2(slow - quick > 900 && slow - quick < 2500,
                 qPrintable(QString("%1 ms against %2").arg(slow).arg(quick)));
    }

    // A reply that names another channel than the one asked is that channel's: the step fails
    // and the asked channel gets no reading from it.
    void aReplyOfAnotherChannel() {
        // A box with CR and the long format, played on a terminal: it answers channel 5 with a
        // line of channel 1, as a late reply of channel 1 would come.
        Pty pty;
        QSocketNotifier readable(pty.masterFd(), QSocketNotifier::Read);
        QByteArray pending;
        QObject::connect(&readable, &QSocketNotifier::activated, [&] {
            pending += pty.readAvailable();
            for (qsizetype end; (end = pending.indexOf('\r')) >= 0;) {
                const QByteArray command = pending.left(end);
                pending.remove(0, end + 1);
                if (command == "I")
                    pty.write("MUX-8 V3.2\r\n");
                else if (command == "1" || command == "5")
                    pty.write("01  +00013.3450 mm\r\n");
            }
        });
        QProcess process;
        process.start(kCheck, {"--port", pty.slavePath(), "--no-system-ports", "--com", "1",
                               "--limits", "5:13..14", "--json"});
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(process.exitCode(), 1);
        const QJsonObject r = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        const QJsonArray steps = r["steps"].toArray();
        QCOMPARE(steps.size(), 3);
        QVERIFY(steps[1]["ok"].toBool());
        QCOMPARE(steps[1]["value"].toDouble(), 13.345);
        QVERIFY(!steps[2]["ok"].toBool());
        QVERIFY(steps[2]["value"].isNull());
        QVERIFY2(steps[2]["why"].toString().startsWith("late reply"),
                 qPrintable(steps[2]["why"].toString()));
        for (const QJsonValue& c : r["channels"].toArray())
            if (c["channel"].toInt() == 5) QVERIFY(c["min"].isNull());
    }

    // --csv: each reading a row as it comes, read back by Python's csv module; a second check
    // appends its rows after the first's, without another header.
    void readingsAsCsv() {
        BoxSimProcess sim(QStringList{"--kind", "zelk"});
        QTemporaryDir dir;
        const QString path = dir.filePath("readings.csv");
        const QStringList args = {"--com", "1",        "--examples",  "3",     "--measure",
                                  "1-2",   "--limits", "2:..12.3457", "--csv", path};
        QCOMPARE(check({sim.path()}, args).exitCode, 1); // a value above channel 2's limit
        QCOMPARE(check({sim.path()}, args).exitCode, 1);
        const QList<QStringList> rows = csvRowsWithPython(path);
        QCOMPARE(rows.size(), 1 + 2 * 3);
        QCOMPARE(rows[0], (QStringList{"Zeit", "Kanal", "Antwort", "Wert", "Einheit", "Bewertung",
                                       "Fehler"}));
        QStringList channels;
        for (int i = 1; i < rows.size(); ++i) {
            const QStringList& row = rows[i];
            QVERIFY2(QDateTime::fromString(row[0], "yyyy-MM-ddTHH:mm:ss.zzz").isValid(),
                     qPrintable(row[0]));
            channels << row[1];
            // the reply as it came, its value with a decimal comma
            QCOMPARE(row[2].left(3), row[1].rightJustified(2, '0') + ',');
            QCOMPARE(QString(row[3]).replace(',', '.').toDouble(), row[2].mid(3).toDouble());
            QVERIFY(row[3].contains(','));
        }
        QCOMPARE(channels, (QStringList{"5", "1", "2", "5", "1", "2"}));
        // judged against channel 2's limits, and channel 5 has none
        const QString verdict = rows[3][5];
        const double value = QString(rows[3][3]).replace(',', '.').toDouble();
        QCOMPARE(verdict, QString(value > 12.3457 ? "n.i.O." : "i.O."));
        QCOMPARE(rows[1][5], QString());
    }

    // --junit for a pass, a fail and an error, as a CI system reads it: the counts add up,
    // each step a test case, and the properties of the bench.
    void junitReports_data() {
        QTest::addColumn<QStringList>("sim"); // empty: no device at all
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("cases");
        QTest::newRow("a pass") << QStringList{"--kind", "zelk"}
                                << QStringList{"--compose", "5,179,1",    "--measure",
                                               "2",         "--property", "station=3"}
                                << 0
                                << QStringList{"Verbinden: passed",
                                               "Beispiel 1: Firmwareversion der Box: passed",
                                               "Beispiel 2: Mitutoyo-Messmittel an Kanal 1: passed",
                                               "Beispiel 3: Standard Opto an Kanal 5: passed",
                                               "--compose 5,179,1: passed",
                                               "Kanal 2 #1: passed"};
        QTest::newRow("a fail")
            << QStringList{"--kind", "mitcr", "--gauges", "4"}
            << QStringList{"--examples", "3", "--send",     "1",
                           "--expect",   "x", "--property", "serial=A1234"}
            << 1
            << QStringList{
                   "Verbinden: passed",
                   QString::fromUtf8("Beispiel 3: Messmittel an Kanal 5: failure: Time "
                                     "Out, Gerät fehlt"),
                   QString::fromUtf8("--send 1: failure: die Antwort passt nicht zu --expect „x“")};
        QTest::newRow("no box") << QStringList{"--kind", "silent"} << QStringList{} << 1
                                << QStringList{
                                       "Verbinden: failure: an Com 1 hat keine Box geantwortet"};
        QTest::newRow("an error: no device")
            << QStringList{} << QStringList{} << 3
            << QStringList{QString::fromUtf8(
                   "Verbinden: error: ComPort 1 ist nicht vorhanden! Bitte schließen Sie erst "
                   "die Box an den PC an! [/dev/ttyGoneForGood ist nicht vorhanden.]")};
    }
    void junitReports() {
        QFETCH(QStringList, sim);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QStringList, cases);
        std::unique_ptr<BoxSimProcess> boxSim;
        QString device = "/dev/ttyGoneForGood";
        if (!sim.isEmpty()) {
            boxSim = std::make_unique<BoxSimProcess>(sim);
            device = boxSim->path();
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("junit.xml");
        const ProgramRun run = check({device}, QStringList{"--com", "1", "--junit", path} + args);
        QCOMPARE(run.exitCode, exitCode);
        const QJsonObject suite = junit(path);
        QCOMPARE(suite["name"].toString(), QString("boxtest-check"));
        QStringList found;
        int failures = 0;
        int errors = 0;
        for (const QJsonValue& c : suite["cases"].toArray()) {
            found << c[0].toString() + ": " + c[1].toString();
            failures += c[1].toString().startsWith("failure: ");
            errors += c[1].toString().startsWith("error: ");
        }
        QCOMPARE(found, cases);
        QCOMPARE(suite["tests"].toInt(), cases.size());
        QCOMPARE(suite["failures"].toInt(), failures);
        QCOMPARE(suite["errors"].toInt(), errors);
        QVERIFY(QDateTime::fromString(suite["timestamp"].toString(), Qt::ISODateWithMs).isValid());
        const QJsonObject properties = suite["properties"].toObject();
        QCOMPARE(properties["port"].toString(), QString("Com 1"));
        QCOMPARE(properties["device"].toString(), device);
        QCOMPARE(properties["version"].toString(), QString(BOXTEST_VERSION));
        if (args.contains("station=3")) QCOMPARE(properties["station"].toString(), QString("3"));
        // Each case names the adapter: its serial number where given, else its device.
        QCOMPARE(suite["classnames"].toArray(),
                 QJsonArray{args.contains("serial=A1234") ? "boxtest-check serial=A1234"
                                                          : "boxtest-check " + device});
        // the text report, as the check printed it
        QCOMPARE(suite["out"].toString(), run.out);
    }

    // A file of the check that cannot be written: nothing is tested, the bench is at fault.
    // People read why in German on stderr; the JSON says it in its English words.
    void filesThatFail_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("place");  // "missing", "folder" or "unwritable"
        QTest::addColumn<QString>("reason"); // as the window gives it
        for (const char* option : {"--csv", "--junit", "--log"}) {
            QTest::addRow("%s, a missing folder", option)
                << option << "missing" << texts::systemReason(ENOENT);
            QTest::addRow("%s, a folder", option)
                << option << "folder" << texts::systemReason(EISDIR);
            QTest::addRow("%s, no permission", option)
                << option << "unwritable" << texts::systemReason(EACCES);
        }
    }
    void filesThatFail() {
        QFETCH(QString, option);
        QFETCH(QString, place);
        QFETCH(QString, reason);
        if (place == "unwritable" && ::geteuid() == 0) QSKIP("root may write anywhere");
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        QTemporaryDir dir;
        QString path = dir.filePath("missing/file");
        if (place == "folder") path = dir.path();
        if (place == "unwritable") {
            QVERIFY(QDir(dir.path()).mkdir("closed"));
            path = dir.filePath("closed/file");
            QVERIFY(QFile::setPermissions(dir.filePath("closed"),
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        const ProgramRun run = check({sim.path()}, {"--com", "1", "--json", option, path});
        QCOMPARE(run.exitCode, 3);
        const QString german = option == "--log" ? QString::fromUtf8("dort lässt sich nichts "
                                                                     "protokollieren")
                                                 : QString::fromUtf8("die Datei lässt sich nicht "
                                                                     "schreiben");
        QCOMPARE(lines(run.err), QStringList{"boxtest-check: " + option + " \"" + path +
                                             "\": " + german + ": " + reason});
        const QJsonObject r = json(run);
        QCOMPARE(r["result"].toString(), QString("error"));
        const QString english =
            option == "--log" ? "nothing can be logged there" : "the file cannot be written";
        QCOMPARE(r["why"].toString(),
                 "not tested: " + option + " \"" + path + "\": " + english + ": " + reason);
        QCOMPARE(r["steps"].toArray().size(), 0);
        QCOMPARE(sim.received(), QString()); // not a byte to the box
    }

    // A report, a CSV file or a log through a link in a folder where anybody makes files
    // (/tmp): another user's link is not followed, and the check ends as for any file that
    // cannot be written, naming the link and why; the caller's own link is followed, and a
    // report replaced keeps its owner and permissions.
    void filesThroughALink_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("linkOfNobody"); // else the caller's
        QTest::addColumn<bool>("dangling");     // the file it leads to is not there
        for (const QString option : {"--junit", "--csv", "--log"}) {
            QTest::addRow("%s, another user's link", qPrintable(option)) << option << true << false;
            QTest::addRow("%s, another user's link to nothing", qPrintable(option))
                << option << true << true;
            QTest::addRow("%s, the caller's own link", qPrintable(option))
                << option << false << false;
        }
    }
    void filesThroughALink() {
        QFETCH(QString, option);
        QFETCH(bool, linkOfNobody);
        QFETCH(bool, dangling);
        const StickyFolder folder;
        if (!folder.made()) QSKIP(StickyFolder::kCannotChown);
        const QString victim = folder.ownPath("victim");
        if (!dangling)
            QVERIFY(StickyFolder::makeFile(victim, "kept\n", StickyFolder::kNobody, 0640));
        QVERIFY(folder.link("link", victim, linkOfNobody ? StickyFolder::kNobody : ::geteuid()));
        const QString link = folder.filePath("link");
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        const ProgramRun run =
            check({sim.path()}, {"--com", "1", "--examples", "1", "--measure", "1", option, link});
        QFile file(victim);
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (linkOfNobody) {
            QCOMPARE(run.exitCode, 3);
            const QString why = texts::foreignLink(link, "nobody", folder.path());
            QVERIFY2(run.err.startsWith("boxtest-check: " + option + " \"" + link + "\": ") &&
                         run.err.contains(why),
                     qPrintable(run.err));
            QCOMPARE(sim.received(), QString()); // nothing tested
            QCOMPARE(QFileInfo::exists(victim), !dangling);
            if (!dangling) QCOMPARE(content, QByteArray("kept\n"));
            return;
        }
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFileInfo(link).isSymLink());
        if (option == "--junit") {
            QVERIFY2(content.startsWith("<?xml"), content.constData());
        } else {
            QVERIFY(content.startsWith("kept\n"));
            QVERIFY(content.size() > 5);
        }
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(victim).constData(), &st), 0);
        QCOMPARE(st.st_uid, StickyFolder::kNobody);
        QCOMPARE(st.st_mode & 07777, 0640u);
    }

    // --wait-port: an adapter that comes a moment after the check starts (still enumerating)
    // is waited for; one that does not come ends the check when the time is up.
    void waitingForThePort() {
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        QTemporaryDir dir;
        const QString later = dir.filePath("ttyLater");
        std::thread adapter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            QFile::link(sim.path(), later);
        });
        QElapsedTimer took;
        took.start();
        const ProgramRun run = check({later}, {"--com", "1", "--wait-port", "10", "--json"});
        adapter.join();
        QCOMPARE(run.exitCode, 0);
        QVERIFY(took.elapsed() >= 600);
        QCOMPARE(run.err, QString()); // no message for the tries before it came
        took.restart();
        const ProgramRun gone =
            check({dir.filePath("ttyNever")}, {"--com", "1", "--wait-port", "0.5", "--json"});
        QCOMPARE(gone.exitCode, 3);
        QVERIFY2(took.elapsed() >= 500 && took.elapsed() < 3000,
                 qPrintable(QString::number(took.elapsed())));
        QCOMPARE(lines(gone.err).size(), 1); // the message, once
    }

    // --progress: a line on stderr as each step ends, among the messages.
    void progress() {
        BoxSimProcess sim(QStringList{"--kind", "mitcr", "--gauges", "4"});
        const ProgramRun run =
            check({sim.path()}, {"--com", "1", "--progress", "--repeat", "2", "--examples", "1,3"});
        QCOMPARE(run.exitCode, 1);
        const QStringList err = lines(run.err);
        QCOMPARE(err.size(), 4);
        const QRegularExpression line(
            QString::fromUtf8(R"(^\[(\d)/4\] Beispiel (\d): [^:]+ \[Runde (\d)/2\]: )"
                              R"((i\.O\.|n\.i\.O\. \(Time Out, Gerät fehlt\)), \d+,\d ms$)"));
        for (int i = 0; i < 4; ++i) {
            const QRegularExpressionMatch m = line.match(err[i]);
            QVERIFY2(m.hasMatch(), qPrintable(err[i]));
            QCOMPARE(m.captured(1).toInt(), i + 1);
            QCOMPARE(m.captured(2), QString(i % 2 ? "3" : "1"));
            QCOMPARE(m.captured(3).toInt(), i / 2 + 1);
            QCOMPARE(m.captured(4) == "i.O.", i % 2 == 0);
        }
    }

    // With stderr on a terminal a person watches: progress by default, unless told not to.
    void progressOnATerminal_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("by default")
            << QStringList{} << QByteArray("[1/1] Beispiel 1: Firmwareversion der Box: i.O., ");
        QTest::newRow("--no-progress") << QStringList{"--no-progress"} << QByteArray();
    }
    void progressOnATerminal() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, err);
        BoxSimProcess sim(QStringList{"--kind", "mitcr"});
        Pty terminal;
        const QByteArray slave = QFile::encodeName(terminal.slavePath());
        QProcess process;
        process.setChildProcessModifier([slave] {
            const int fd = ::open(slave.constData(), O_RDWR | O_NOCTTY);
            if (fd >= 0) ::dup2(fd, STDERR_FILENO);
        });
        process.start(kCheck, QStringList{"--port", sim.path(), "--no-system-ports", "--com", "1",
                                          "--examples", "1"} +
                                  args);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        const QByteArray shown = terminal.read(300);
        QVERIFY2(err.isEmpty() ? shown.isEmpty() : shown.startsWith(err), shown.constData());
    }

    void wrongCommandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("what"); // the first line of stderr
        QTest::newRow("neither --com nor --search")
            << QStringList{} << "Entweder --com N oder --search angeben.";
        QTest::newRow("both") << QStringList{"--com", "1", "--search"}
                              << "Entweder --com N oder --search angeben.";
        QTest::newRow("port 0")
            << QStringList{"--com", "0"}
            << "--com \"0\": eine Portnummer ist eine ganze Zahl von 1 bis 32767.";
        QTest::newRow("no number")
            << QStringList{"--com", "COM3"}
            << "--com \"COM3\": eine Portnummer ist eine ganze Zahl von 1 bis 32767.";
        QTest::newRow("two ports")
            << QStringList{"--com", "1", "--com", "2"} << "--com nur einmal angeben.";
        QTest::newRow("compose, two fields")
            << QStringList{"--com", "1", "--compose", "5,179"}
            << QString::fromUtf8("--compose \"5,179\": KANAL,FNUM,ANZAHL angeben, und ,fuss für "
                                 "den Fußschalter, z. B. --compose 5,179,1 oder --compose "
                                 "5,179,1,fuss.");
        QTest::newRow("compose, an unknown fourth field")
            << QStringList{"--com", "1", "--compose", "5,179,1,foot"}
            << QString::fromUtf8("--compose \"5,179,1,foot\": KANAL,FNUM,ANZAHL angeben, und "
                                 ",fuss für den Fußschalter, z. B. --compose 5,179,1 oder "
                                 "--compose 5,179,1,fuss.");
        QTest::newRow("unknown option")
            << QStringList{"--com", "1", "--baud", "9600"} << "Unbekannte Option \"baud\".";
        QTest::newRow("stray argument")
            << QStringList{"--com", "1", "COM1"} << "Unbekanntes Argument: COM1";
        QTest::newRow("an address that is none")
            << QStringList{"--port", "rfc2217://box", "--com", "1"}
            << "--port \"rfc2217://box\": keine Adresse einer Schnittstelle hinter dem Netz.";
    }
    void wrongCommandLine() {
        QFETCH(QStringList, args);
        QFETCH(QString, what);
        const ProgramRun run = check({}, args);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        // what was wrong, and where the usage is: not the whole usage
        QCOMPARE(run.err.section('\n', 0, 0), "boxtest-check: " + what);
        QVERIFY(run.err.endsWith(QString::fromUtf8("\n„boxtest-check --help“ sagt mehr.\n")));
        QVERIFY(!run.err.contains("Aufruf:"));
    }

    void theTrafficLog() {
        BoxSimProcess sim(QStringList{"--kind", "ohnecr"});
        QTemporaryDir dir;
        const QString path = dir.filePath("traffic.log");
        const ProgramRun run = check({sim.path()}, {"--com", "1", "--log", path});
        QCOMPARE(run.exitCode, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(file.readAll());
        QVERIFY2(log.contains(" tx I\n") && log.contains(" rx MUX-8 V3.2<CR><LF>\n"),
                 qPrintable(log));
        // a log that cannot be opened: nothing is tested, and the bench is at fault
        const ProgramRun refused = check({sim.path()}, {"--com", "1", "--log", dir.path()});
        QCOMPARE(refused.exitCode, 3);
        QVERIFY2(refused.err.startsWith("boxtest-check: --log \"" + dir.path() +
                                        "\": dort lässt sich nichts protokollieren: "),
                 qPrintable(refused.err));
    }
};

QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
