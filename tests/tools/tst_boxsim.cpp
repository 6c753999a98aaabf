// The box simulator: what its command line accepts.
#include "simoptions.h"

#include <QProcess>
#include <QTest>

namespace {
SimOptions parse(const QStringList& args) {
    std::vector<std::string> arguments;
    for (const QString& a : args)
        arguments.push_back(a.toStdString());
    return SimOptions::parse(arguments);
}

} // namespace

class TestBoxSim : public QObject {
    Q_OBJECT
  private slots:
    void refusesBadValues_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("delay: no number") << QStringList{"--delay", "abc"};
        QTest::newRow("delay: negative") << QStringList{"--delay", "-1"};
        QTest::newRow("delay: too long") << QStringList{"--delay", "60001"};
        QTest::newRow("delay: overflow") << QStringList{"--delay", "99999999999999999999999"};
        QTest::newRow("delay: trailing unit") << QStringList{"--delay", "5ms"};
        QTest::newRow("delay: trailing blank") << QStringList{"--delay", "5 "};
        QTest::newRow("delay: leading blank") << QStringList{"--delay", " 5"};
        QTest::newRow("delay: fraction") << QStringList{"--delay", "2.5"};
        QTest::newRow("delay: empty") << QStringList{"--delay", ""};
        QTest::newRow("split: no number") << QStringList{"--split", "abc"};
        QTest::newRow("split: negative") << QStringList{"--split", "-3"};
        QTest::newRow("split: too large") << QStringList{"--split", "4097"};
        QTest::newRow("rate: no number") << QStringList{"--rate", "abc"};
        QTest::newRow("rate: tiny") << QStringList{"--rate", "1e-300"};
        QTest::newRow("rate: too high") << QStringList{"--rate", "10001"};
        QTest::newRow("rate: beyond double") << QStringList{"--rate", "1e400"};
        QTest::newRow("rate: negative") << QStringList{"--rate", "-1"};
        QTest::newRow("rate: nan") << QStringList{"--rate", "nan"};
        QTest::newRow("rate: infinite") << QStringList{"--rate", "inf"};
        QTest::newRow("rate: trailing junk") << QStringList{"--rate", "2x"};
        QTest::newRow("burst: negative") << QStringList{"--burst", "-1"};
        QTest::newRow("burst: too large") << QStringList{"--burst", "100001"};
        QTest::newRow("burst: beyond int") << QStringList{"--burst", "2147483648"};
        QTest::newRow("ignore: negative") << QStringList{"--ignore", "-1"};
        QTest::newRow("ignore: beyond 64 bits") << QStringList{"--ignore", "18446744073709551616"};
        QTest::newRow("kind: unknown") << QStringList{"--kind", "fast"};
        QTest::newRow("format: unknown") << QStringList{"--format", "wide"};
        QTest::newRow("eol: unknown") << QStringList{"--eol", "cr lf"};
        QTest::newRow("value missing") << QStringList{"--kind", "zelk", "--delay"};
        QTest::newRow("unknown option") << QStringList{"--speed", "9600"};
    }
    void refusesBadValues() {
        QFETCH(QStringList, args);
        const SimOptions o = parse(args);
        QVERIFY(o.exit);
        QCOMPARE(o.exitCode, 2);
        const QString message = QString::fromStdString(o.message);
        // the first line names the option at fault
        QString option;
        for (const QString& a : args)
            if (a.startsWith("--")) option = a;
        QVERIFY2(message.startsWith("boxsim: ") && message.section('\n', 0, 0).contains(option),
                 qPrintable(message));
        QVERIFY(message.endsWith(QString::fromUtf8(SimOptions::usage())));
    }

    void acceptsGoodValues_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("defaults") << QStringList{} << "delay split rate burst ignore"
                                  << "5 0 0 20 0";
        QTest::newRow("no delay") << QStringList{"--delay", "0"} << "delay"
                                  << "0";
        QTest::newRow("longest delay") << QStringList{"--delay", "60000"} << "delay"
                                       << "60000";
        QTest::newRow("split") << QStringList{"--split", "3"} << "split"
                               << "3";
        QTest::newRow("slow rate") << QStringList{"--rate", "0.001"} << "rate"
                                   << "0.001";
        QTest::newRow("rate with exponent") << QStringList{"--rate", "2.5e3"} << "rate"
                                            << "2500";
        QTest::newRow("rate off") << QStringList{"--rate", "0"} << "rate"
                                  << "0";
        QTest::newRow("largest burst") << QStringList{"--burst", "100000"} << "burst"
                                       << "100000";
        QTest::newRow("leading zeros") << QStringList{"--ignore", "007"} << "ignore"
                                       << "7";
        QTest::newRow("later wins") << QStringList{"--burst", "3", "--burst", "4"} << "burst"
                                    << "4";
        QTest::newRow("the rest") << QStringList{"--kind",       "zelk",   "--format", "long",
                                                 "--eol",        "lf",     "--ident",  "<X>",
                                                 "--timestamps", "--link", "/tmp/l",   "--log",
                                                 "/tmp/f"}
                                  << "kind format eol ident timestamps link log"
                                  << "2 1 <0A> <X> 1 /tmp/l /tmp/f";
    }
    void acceptsGoodValues() {
        QFETCH(QStringList, args);
        QFETCH(QString, field);
        QFETCH(QString, value);
        const SimOptions o = parse(args);
        QVERIFY2(!o.exit, o.message.c_str());
        QStringList got;
        for (const QString& f : field.split(' ')) {
            if (f == "delay") got << QString::number(o.delay.count());
            if (f == "split") got << QString::number(o.split);
            if (f == "rate") got << QString::number(o.rate);
            if (f == "burst") got << QString::number(o.burst);
            if (f == "ignore") got << QString::number(o.ignore);
            if (f == "kind") got << QString::number(int(o.box.kind));
            if (f == "format") got << QString::number(int(o.box.format));
            if (f == "eol") got << (o.eol == "\n" ? "<0A>" : "?");
            if (f == "ident") got << QString::fromStdString(o.box.ident);
            if (f == "timestamps") got << QString::number(o.timestamps);
            if (f == "link") got << QString::fromStdString(o.linkPath);
            if (f == "log") got << QString::fromStdString(o.logPath);
        }
        QCOMPARE(got.join(' '), value);
    }

    // The simulator itself: a bad value ends it with the usage on stderr, before any terminal.
    void badValueEndsTheSimulator_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("delay") << QStringList{"--delay", "abc"};
        QTest::newRow("split") << QStringList{"--split", "abc"};
        QTest::newRow("rate") << QStringList{"--rate", "1e-300"};
    }
    void badValueEndsTheSimulator() {
        QFETCH(QStringList, args);
        QProcess sim;
        sim.start(QStringLiteral(BOXSIM_PATH), args);
        QVERIFY(sim.waitForStarted());
        if (!sim.waitForFinished(20000)) {
            sim.kill();
            sim.waitForFinished();
            QFAIL("the simulator is still running");
        }
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(sim.readAllStandardOutput().isEmpty()); // no terminal made
        const QString err = QString::fromUtf8(sim.readAllStandardError());
        QVERIFY2(err.startsWith("boxsim: " + args[0]), qPrintable(err));
        QVERIFY(err.endsWith(QString::fromUtf8(SimOptions::usage())));
    }
};

QTEST_GUILESS_MAIN(TestBoxSim)
#include "tst_boxsim.moc"
