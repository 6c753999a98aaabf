#include "boxtest/version.h"
#include "cli/options.h"
#include "tests/support/link/programrun.h"
#include "tests/support/link/stalledfifo.h"
#include "texts/texts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
Options parse(const QStringList& args) {
    QByteArrayList raw{"boxtest"};
    for (const QString& a : args)
        raw << QFile::encodeName(a);
    return Options::parse(raw);
}
} // namespace

class TestOptions : public QObject {
    Q_OBJECT
  private slots:
    void versionIsTheProjects_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::newRow("the tool") << QStringLiteral(BOXTEST_PATH) << "boxtest";
        QTest::newRow("the simulator") << QStringLiteral(BOXSIM_PATH) << "boxtest-sim";
    }
    void versionIsTheProjects() {
        QFETCH(QString, program);
        QFETCH(QString, name);
        const ProgramRun run = runProgram(program, {"--version"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, name + " " + QStringLiteral(BOXTEST_VERSION) + "\n");
    }

    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("system");
        QTest::addColumn<int>("exitCode"); // -1: runs
        QTest::newRow("none") << QStringList{} << QStringList{} << true << -1;
        QTest::newRow("ports in order") << QStringList{"--port", "/dev/b", "--port=/dev/a"}
                                        << QStringList{"/dev/b", "/dev/a"} << true << -1;
        QTest::newRow("only named ports")
            << QStringList{"--no-system-ports", "--port", "/x"} << QStringList{"/x"} << false << -1;
        QTest::newRow("non-ASCII path")
            << QStringList{"--port", "/dev/ttyÜ€"} << QStringList{"/dev/ttyÜ€"} << true << -1;
        QTest::newRow("help") << QStringList{"--help"} << QStringList{} << true << 0;
        QTest::newRow("unknown option") << QStringList{"--bogus"} << QStringList{} << true << 2;
        QTest::newRow("stray argument") << QStringList{"COM3"} << QStringList{} << true << 2;
        QTest::newRow("port without path") << QStringList{"--port"} << QStringList{} << true << 2;
        QTest::newRow("ports behind the network, among devices")
            << QStringList{"--port", "rfc2217://box.local:4001", "--port", "/dev/a",
                           "--port", "socket://[::1]:23"}
            << QStringList{"rfc2217://box.local:4001", "/dev/a", "socket://[::1]:23"} << true << -1;
        QTest::newRow("an address without a port")
            << QStringList{"--port", "rfc2217://box"} << QStringList{} << true << 2;
        QTest::newRow("an address with port 0")
            << QStringList{"--port", "socket://box:0"} << QStringList{} << true << 2;
        QTest::newRow("a scheme no port speaks")
            << QStringList{"--port", "tcp://box:4001"} << QStringList{} << true << 2;
        QTest::newRow("an address with a path")
            << QStringList{"--port", "/dev/a", "--port", "rfc2217://box:4001/ttyS0"}
            << QStringList{} << true << 2;
    }
    void parse() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, ports);
        QFETCH(bool, system);
        QFETCH(int, exitCode);
        const Options o = ::parse(args);
        QCOMPARE(o.exit, exitCode >= 0);
        if (o.exit) {
            QCOMPARE(o.exitCode, exitCode);
            QVERIFY(o.message.contains("--port <PATH>"));
            QVERIFY(!o.message.contains("<executable_name>"));
            // A wrong address is named first, with the two forms that work.
            const QString address = args.value(args.lastIndexOf("--port") + 1);
            if (address.contains("://"))
                QVERIFY2(
                    o.message.startsWith("--port \"" + address +
                                         "\": keine Adresse einer Schnittstelle hinter dem Netz.\n"
                                         "Schreiben Sie rfc2217://HOST:PORT"),
                    qPrintable(o.message));
            return;
        }
        QCOMPARE(o.ports, ports);
        QCOMPARE(o.systemPorts, system);
    }

    void logOption_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("exitCode"); // -1: runs
        QTest::newRow("none") << QStringList{} << "" << -1;
        QTest::newRow("separate value")
            << QStringList{"--log", "/tmp/a b.log"} << "/tmp/a b.log" << -1;
        QTest::newRow("joined value, among ports")
            << QStringList{"--port", "/dev/x", "--log=traffic.log", "--port", "/dev/y"}
            << "traffic.log" << -1;
        QTest::newRow("a port named like the option")
            << QStringList{"--port", "--log", "--log", "t.log"} << "t.log" << -1;
        QTest::newRow("twice") << QStringList{"--log", "a", "--log", "b"} << "" << 2;
        QTest::newRow("empty") << QStringList{"--log="} << "" << 2;
        QTest::newRow("without file") << QStringList{"--log"} << "" << 2;
    }
    void logOption() {
        QFETCH(QStringList, args);
        QFETCH(QString, log);
        QFETCH(int, exitCode);
        const Options o = ::parse(args);
        QCOMPARE(o.exit, exitCode >= 0);
        if (o.exit) {
            QCOMPARE(o.exitCode, exitCode);
            QVERIFY2(o.message.contains("--log <FILE>"), qPrintable(o.message));
            return;
        }
        QCOMPARE(o.logPath, log);
    }

    // A path whose bytes do not decode cannot reach the serial port or the log unchanged: it
    // is refused, and the message shows the bytes at fault.
    void undecodablePathIsRefused_data() {
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("shown");
        QTest::newRow("separate value")
            << QByteArrayList{"--port", "/dev/ok", "--port", "/tmp/x\xFFy"} << "--port"
            << R"(/tmp/x\xFFy)";
        QTest::newRow("joined value") << QByteArrayList{"--port=/tmp/\xC3("} << "--port"
                                      << R"(/tmp/\xC3()";
        QTest::newRow("cut-off sequence at the end")
            << QByteArrayList{"--port", "/tmp/Ü\xE2\x82"} << "--port"
            << R"(/tmp/Ü\xE2\x82)";
        QTest::newRow("overlong slash, control, backslash")
            << QByteArrayList{"--port", "/tmp/\xC0\xAF\x1B\\"} << "--port"
            << R"(/tmp/\xC0\xAF<1B>\\)";
        QTest::newRow("log, separate value")
            << QByteArrayList{"--port", "/dev/ok", "--log", "/tmp/\xFF.log"} << "--log"
            << R"(/tmp/\xFF.log)";
        QTest::newRow("log, joined value") << QByteArrayList{"--log=/tmp/x\xE4.log"} << "--log"
                                           << R"(/tmp/x\xE4.log)";
    }
    void undecodablePathIsRefused() {
        QFETCH(QByteArrayList, args);
        QFETCH(QString, option);
        QFETCH(QString, shown);
        const Options o = Options::parse(QByteArrayList{"boxtest"} + args);
        QVERIFY(o.exit);
        QCOMPARE(o.exitCode, 2);
        QVERIFY2(o.message.startsWith("boxtest: " + option + " \"" + shown + "\": "),
                 qPrintable(o.message));
        QVERIFY(o.message.contains("in der Kodierung des Systems ungültig"));
        QVERIFY(o.message.contains(option == "--port" ? "über einen Link mit gültigem Namen"
                                                      : "eine Datei mit gültigem Namen"));
    }

    // A mistake's message shows what was given, but no control character reaches the
    // terminal: each is shown as <1B>, as boxtest-check's report shows text.
    void controlCharactersAreShownByNumber_data() {
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an unknown option") << QByteArrayList{"--bo\x1b[2Jgus"} << "bo<1B>[2Jgus";
        QTest::newRow("a stray argument") << QByteArrayList{"\x1b]0;x\x07"} << "<1B>]0;x<07>";
        QTest::newRow("an address") << QByteArrayList{"--port", "rfc2217://a\x1b[1m\r\n:1"}
                                    << "rfc2217://a<1B>[1m<CR><LF>:1";
        QTest::newRow("a log's path that does not decode")
            << QByteArrayList{"--log", "/tmp/\x1b[1m\xff"} << R"(/tmp/<1B>[1m\xFF)";
    }
    void controlCharactersAreShownByNumber() {
        QFETCH(QByteArrayList, args);
        QFETCH(QString, shown);
        const Options o = Options::parse(QByteArrayList{"boxtest"} + args);
        QVERIFY(o.exit);
        QCOMPARE(o.exitCode, 2);
        QVERIFY2(o.message.contains(shown), qPrintable(o.message));
        for (const QChar c : o.message)
            QVERIFY2(c == '\n' || (c >= ' ' && c != QChar(0x7F)), qPrintable(o.message));
    }

    // The whole program, given such a path by a shell: it says so and stops before any window.
    void undecodablePathEndsTheProgram() {
        const ProgramRun boxtest =
            runProgram("sh", {"-c", R"sh(exec "$0" --port "$(printf '/tmp/x\377y')")sh",
                              QStringLiteral(BOXTEST_PATH)});
        QVERIFY2(boxtest.finished, "boxtest is still running");
        QCOMPARE(boxtest.exitCode, 2);
        QVERIFY2(boxtest.err.startsWith(
                     R"(boxtest: --port "/tmp/x\xFFy": der Pfad ist in der Kodierung)"),
                 qPrintable(boxtest.err));
        QVERIFY(boxtest.out.isEmpty());
    }

    // A log that cannot be opened ends the program before anything else: with no display at
    // all (an unknown platform would abort the program), it still says so and leaves with 2.
    void unopenableLogEndsTheProgram_data() {
        QTest::addColumn<QString>("name"); // in a fresh folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder missing") << "missing/traffic.log"
                                        << "Datei oder Ordner nicht vorhanden";
        QTest::newRow("a folder") << "folder"
                                  << "Das ist ein Ordner";
    }
    void unopenableLogEndsTheProgram() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        const QString path = dir.filePath(name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "no-such-platform");
        env.insert("LC_ALL", "C");
        const ProgramRun boxtest =
            runProgram(QStringLiteral(BOXTEST_PATH), {"--no-system-ports", "--log", path}, env);
        QVERIFY2(boxtest.finished, "boxtest is still running");
        QCOMPARE(boxtest.exitCode, 2);
        QCOMPARE(boxtest.err, "boxtest: --log \"" + path +
                                  "\": dort lässt sich nichts protokollieren: " + reason + "\n");
        QVERIFY(boxtest.out.isEmpty());
    }

    // No display: a plain message and exit code 1, not an abort with a core dump.
    void noDisplayIsAPlainError() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");
        const ProgramRun boxtest =
            runProgram(QStringLiteral(BOXTEST_PATH), {"--no-system-ports"}, env);
        QVERIFY2(boxtest.finished, "boxtest is still running");
        QCOMPARE(boxtest.exitCode, 1); // -1 would be a crash
        QVERIFY2(boxtest.err.contains("boxtest: das Fenster lässt sich nicht zeigen, keine Anzeige "
                                      "ist erreichbar (DISPLAY=(nicht gesetzt), "
                                      "WAYLAND_DISPLAY=(nicht gesetzt))"),
                 qPrintable(boxtest.err));
        // The reason is the platform's, said once; Qt's advice to reinstall is no help here.
        QVERIFY2(boxtest.err.contains("Qt meldet: could not connect to display"),
                 qPrintable(boxtest.err));
        QVERIFY2(!boxtest.err.contains("Reinstalling"), qPrintable(boxtest.err));
        QCOMPARE(boxtest.err.count("could not connect to display"), 1);
    }

    // Ended from outside, the program ends as when its window is closed: the log's last line
    // is written, and the exit is a normal one.
    void terminationEndsAsAClose_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationEndsAsAClose() {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString log = dir.filePath("traffic.log");
        QProcess boxtest;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        boxtest.setProcessEnvironment(env);
        boxtest.start(QStringLiteral(BOXTEST_PATH), {"--no-system-ports", "--log", log});
        QVERIFY(boxtest.waitForStarted());
        // Up once it has probed the ports, just before its window shows.
        QTRY_VERIFY_WITH_TIMEOUT(QFile(log).size() > 0, 10000);
        QTest::qWait(500);
        QCOMPARE(::kill(pid_t(boxtest.processId()), signal), 0);
        QVERIFY(boxtest.waitForFinished(10000));
        QCOMPARE(boxtest.exitStatus(), QProcess::NormalExit);
        QCOMPARE(boxtest.exitCode(), 0);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArrayList lines = file.readAll().trimmed().split('\n');
        QVERIFY2(lines.last().endsWith("-- boxtest beendet"), lines.last().constData());
    }

    // The log goes to a named pipe that is full and whose reader never reads: the window
    // starts as ever, and a signal ends it in time and in order, the log's end told once.
    void terminationWithALogWhoseReaderStopsReading() {
        const StalledFifo stalled("traffic.fifo");
        QVERIFY(stalled.isValid());
        const QString fifo = stalled.path();
        QProcess boxtest;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        boxtest.setProcessEnvironment(env);
        boxtest.start(QStringLiteral(BOXTEST_PATH), {"--no-system-ports", "--log", fifo});
        QVERIFY(boxtest.waitForStarted());
        QTest::qWait(1500); // up, its first log line waiting
        QCOMPARE(boxtest.state(), QProcess::Running);
        QElapsedTimer took;
        took.start();
        QCOMPARE(::kill(pid_t(boxtest.processId()), SIGTERM), 0);
        QVERIFY(boxtest.waitForFinished(5000));
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(boxtest.exitStatus(), QProcess::NormalExit);
        QCOMPARE(boxtest.exitCode(), 0);
        const QString told = "boxtest: --log \"" + fifo +
                             "\": Schreiben fehlgeschlagen, es wird nichts mehr protokolliert: " +
                             texts::readerStalled() + "\n";
        const QString err = QString::fromUtf8(boxtest.readAllStandardError());
        QVERIFY2(err.endsWith(told) && err.count(told) == 1, qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
