#include "options.h"

#include <QTest>

class TestOptions : public QObject {
    Q_OBJECT
  private slots:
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
        const Options o = Options::parse(QStringList{"boxtest"} + args);
        QCOMPARE(o.exit, exitCode >= 0);
        if (o.exit) {
            QCOMPARE(o.exitCode, exitCode);
            QVERIFY(o.message.contains("--port <PATH>"));
            QVERIFY(!o.message.contains("<executable_name>"));
            return;
        }
        QCOMPARE(o.ports, ports);
        QCOMPARE(o.systemPorts, system);
    }
};

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
