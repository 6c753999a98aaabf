/*
 * Tests command-line parsing in two ways: in process, by feeding raw byte arguments to
 * Options::parse, and end to end, by starting the built tool and simulator as child processes.
 * Table-driven rows check three things: the ports kept in the order given, the system-ports flag,
 * and, for help or bad input, the exit code and usage message. The undecodable-path rows pass byte
 * sequences that do not decode and expect a refusal whose message shows those bytes written out.
 */
#include "app/options.h"
#include "boxtest/version.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {
// Puts the program name first as argv[0] and encodes each argument with QFile::encodeName, so
// Options::parse gets the arguments as bytes, the form a shell passes them in.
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
    // Runs the built binary with --version and expects exit code 0 and exactly its name, a space,
    // the project version and a newline; a run longer than 10 seconds fails.
    void versionIsTheProjects() {
        QFETCH(QString, program);
        QFETCH(QString, name);
        QProcess run;
        run.start(program, {"--version"});
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()),
                 name + " " + QStringLiteral(BOXTEST_VERSION) + "\n");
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
    }
    void parse() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, ports);
        QFETCH(bool, system);
        QFETCH(int, exitCode);
        const Options o = ::parse(args);
        // A row expects an exit exactly when its code is 0 or more; rows with -1 go on to compare
        // the parsed ports and flag instead.
        QCOMPARE(o.exit, exitCode >= 0);
        if (o.exit) {
            QCOMPARE(o.exitCode, exitCode);
            // Help and error messages alike must carry the usage line naming --port <PATH>, and
            // must not contain the literal text <executable_name>.
            QVERIFY(o.message.contains("--port <PATH>"));
            QVERIFY(!o.message.contains("<executable_name>"));
            return;
        }
        QCOMPARE(o.ports, ports);
        QCOMPARE(o.systemPorts, system);
    }

    // A path whose bytes do not decode cannot reach the serial port unchanged: it is refused,
    // and the message shows the bytes at fault.
    void undecodablePathIsRefused_data() {
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<QString>("shown");
        QTest::newRow("separate value")
            << QByteArrayList{"--port", "/dev/ok", "--port", "/tmp/x\xFFy"} << R"(/tmp/x\xFFy)";
        QTest::newRow("joined value") << QByteArrayList{"--port=/tmp/\xC3("} << R"(/tmp/\xC3()";
        QTest::newRow("cut-off sequence at the end")
            << QByteArrayList{"--port", "/tmp/Ü\xE2\x82"} << R"(/tmp/Ü\xE2\x82)";
        QTest::newRow("overlong slash, control, backslash")
            << QByteArrayList{"--port", "/tmp/\xC0\xAF\x1B\\"} << R"(/tmp/\xC0\xAF\x1B\\)";
    }
    void undecodablePathIsRefused() {
        QFETCH(QByteArrayList, args);
        QFETCH(QString, shown);
        // Builds the byte list directly rather than through the helper, so the invalid sequences
        // reach the parser exactly as written in the row.
        const Options o = Options::parse(QByteArrayList{"boxtest"} + args);
        QVERIFY(o.exit);
        QCOMPARE(o.exitCode, 2);
        // The message must open with the program name, the option and the quoted path, with the
        // bytes that do not decode shown in the backslash-x form the row spells out.
        QVERIFY2(o.message.startsWith("boxtest: --port \"" + shown + "\": "),
                 qPrintable(o.message));
        QVERIFY(o.message.contains("not valid in the system's encoding"));
        QVERIFY(o.message.contains("link with a valid name"));
    }

    // The whole program, given such a path by a shell: it says so and stops before any window.
    void undecodablePathEndsTheProgram() {
        QProcess boxtest;
        // sh receives the tool's path as $0, and printf builds the argument from an octal escape,
        // so the child gets that byte as it is.
        boxtest.start("sh", {"-c", R"sh(exec "$0" --port "$(printf '/tmp/x\377y')")sh",
                             QStringLiteral(BOXTEST_PATH)});
        QVERIFY(boxtest.waitForStarted());
        // A child that has not finished is killed and waited for before the test fails, so it does
        // not outlive the test.
        if (!boxtest.waitForFinished(20000)) {
            boxtest.kill();
            boxtest.waitForFinished();
            QFAIL("boxtest is still running");
        }
        const QString err = QString::fromUtf8(boxtest.readAllStandardError());
        QCOMPARE(boxtest.exitStatus(), QProcess::NormalExit);
        QCOMPARE(boxtest.exitCode(), 2);
        QVERIFY2(err.startsWith(R"(boxtest: --port "/tmp/x\xFFy": the path is not valid)"),
                 qPrintable(err));
        // The refusal goes only to standard error; standard output stays empty.
        QVERIFY(boxtest.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
