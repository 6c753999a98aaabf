// DFQ: what the writer puts into the file, read back by a reader of the test's own (not the
// program's), as a quality system reads it; a plan read from a DFQ file, what the reader
// passes over and what it refuses; a plan written and read back.
#include "measure/dfq.h"
#include "measure/measuredpart.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
// The file as another program reads it: CR LF lines of "Kxxxx[/n] value" in single bytes;
// each K0001/n begins the next value of characteristic n, and the value fields after it belong
// to that value.
struct ReadBack {
    QStringList problems;                              // what is not as the format has it
    QMap<QString, QString> part;                       // K0100, K1001, ...
    QMap<int, QMap<QString, QString>> characteristics; // n -> K2001 ... -> text
    QMap<int, QList<QMap<QString, QString>>> values;   // n -> its values' fields
};

ReadBack readBack(const QByteArray& bytes) {
    ReadBack r;
    if (!bytes.endsWith("\r\n")) r.problems << "the last line has no CR LF";
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (!line.endsWith('\r')) {
            r.problems << QStringLiteral("line %1 ends without CR").arg(i + 1);
            continue;
        }
        line.chop(1);
        // Latin-1, as the open readers of the format take the bytes.
        const QString text = QString::fromLatin1(line);
        const qsizetype blank = text.indexOf(u' ');
        if (blank < 5 || text[0] != u'K') {
            r.problems << "not a K-field: " + text;
            continue;
        }
        const QString head = text.left(blank);
        const QString value = text.mid(blank + 1);
        const QString key = head.left(5);
        const int n = head.size() > 5 ? head.mid(6).toInt() : 0;
        if (key.startsWith(u"K1") || key == u"K0100") {
            r.part[key] = value;
        } else if (key.startsWith(u"K2")) {
            r.characteristics[n][key] = value;
        } else if (key == u"K0001") {
            r.values[n].append({{key, value}});
        } else if (key.startsWith(u"K00")) {
            if (r.values[n].isEmpty())
                r.problems << key + " before a value";
            else
                r.values[n].last()[key] = value;
        } else {
            r.problems << "unknown field " + key;
        }
    }
    return r;
}

Plan plan() {
    Plan p;
    p.partNumber = QStringLiteral("4711-A");
    p.partName = QStringLiteral("Welle für Getriebe");
    Characteristic a;
    a.number = 10;
    a.name = QStringLiteral("Durchmesser ø");
    a.channel = 3;
    a.nominal = 12.0;
    a.lower = 11.9875;
    a.upper = 12.05;
    a.unit = QStringLiteral("mm");
    a.decimals = 3;
    Characteristic b;
    b.number = 20;
    b.name = QStringLiteral("Länge");
    b.channel = 5;
    b.upper = 80.5;
    b.unit = QStringLiteral("µm");
    b.decimals = 1;
    p.characteristics = {a, b};
    return p;
}

QDateTime utc(int h, int m, int s) {
    return QDateTime(QDate(2026, 5, 4), QTime(h, m, s), Qt::UTC);
}

PartReading reading(int characteristic, std::optional<double> value, const QDateTime& at) {
    PartReading r;
    r.characteristic = characteristic;
    r.value = value;
    if (!value) r.error = QStringLiteral("Zeitüberschreitung");
    r.at = at;
    return r;
}

QList<MeasuredPart> parts() {
    MeasuredPart one;
    one.partId = QStringLiteral("17");
    one.operatorName = QStringLiteral("Jürgen Weiß");
    one.started = utc(8, 0, 0);
    one.finished = utc(8, 0, 2);
    one.readings = {reading(10, 12.01234, utc(8, 0, 1)), reading(20, 79.96, utc(8, 0, 2))};
    MeasuredPart two = one;
    two.partId = QStringLiteral("18");
    two.started = utc(8, 1, 0);
    two.finished = utc(8, 1, 3);
    // No value for 10, and 20 measured twice; a reading of a characteristic the plan lacks.
    two.readings = {reading(10, std::nullopt, utc(8, 1, 1)), reading(20, -0.04, utc(8, 1, 2)),
                    reading(20, 80.0, utc(8, 1, 3)), reading(99, 1.0, utc(8, 1, 3))};
    return {one, two};
}

QString local(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy/HH:mm:ss"));
}
} // namespace

class TestDfq : public QObject {
    Q_OBJECT
  private slots:
    void writtenAsTheFormatHasIt() {
        const QByteArray bytes = Dfq::write(plan(), parts());
        const ReadBack r = readBack(bytes);
        QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.join(u'\n')));
        QVERIFY(bytes.startsWith("K0100 2\r\n")); // the number of characteristics first
        QCOMPARE(r.part.value("K1001"), QStringLiteral("4711-A"));
        QCOMPARE(r.part.value("K1002"), QStringLiteral("Welle für Getriebe"));
        QVERIFY(bytes.contains("f\xFCr")); // ü as one byte of Windows-1252

        const auto& a = r.characteristics[1];
        QCOMPARE(a.value("K2001"), QStringLiteral("10"));
        QCOMPARE(a.value("K2002"), QStringLiteral("Durchmesser ø"));
        QCOMPARE(a.value("K2022"), QStringLiteral("3"));
        QCOMPARE(a.value("K2101"), QStringLiteral("12.000"));
        QCOMPARE(a.value("K2110"), QStringLiteral("11.9875")); // a limit is never rounded
        QCOMPARE(a.value("K2111"), QStringLiteral("12.050"));
        QCOMPARE(a.value("K2142"), QStringLiteral("mm"));
        const auto& b = r.characteristics[2];
        QCOMPARE(b.value("K2001"), QStringLiteral("20"));
        QCOMPARE(b.value("K2142"), QStringLiteral("µm"));
        QVERIFY(!b.contains("K2101")); // no nominal, no lower limit: no field
        QVERIFY(!b.contains("K2110"));
        QCOMPARE(b.value("K2111"), QStringLiteral("80.5"));
        QCOMPARE(r.characteristics.size(), 2);

        // Part 18 measured 20 twice: both characteristics have three values, in step, the
        // missing ones as placeholders (attribute 255).
        QCOMPARE(r.values[1].size(), 3);
        QCOMPARE(r.values[2].size(), 3);
        const auto v = [&](int n, int i, const char* key) { return r.values[n][i].value(key); };
        QCOMPARE(v(1, 0, "K0001"), QStringLiteral("12.012")); // the characteristic's decimals
        QCOMPARE(v(1, 0, "K0002"), QStringLiteral("0"));
        QCOMPARE(v(1, 0, "K0004"), local(utc(8, 0, 1)));
        QCOMPARE(v(1, 0, "K0008"), QStringLiteral("Jürgen Weiß"));
        QCOMPARE(v(1, 0, "K0014"), QStringLiteral("17"));
        QCOMPARE(v(2, 0, "K0001"), QStringLiteral("80.0")); // 79.96 to one place
        QCOMPARE(v(1, 1, "K0002"), QStringLiteral("255"));  // the reading without a value
        QCOMPARE(v(1, 1, "K0014"), QStringLiteral("18"));
        QCOMPARE(v(2, 1, "K0001"), QStringLiteral("0.0")); // -0.04 is no "-0.0"
        QCOMPARE(v(2, 1, "K0002"), QStringLiteral("0"));
        QCOMPARE(v(1, 2, "K0002"), QStringLiteral("255")); // no second reading of 10
        QCOMPARE(v(1, 2, "K0004"), local(utc(8, 1, 3)));   // the part's time
        QCOMPARE(v(2, 2, "K0001"), QStringLiteral("80.0"));
        QCOMPARE(v(2, 2, "K0004"), local(utc(8, 1, 3)));
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}/\\d\\d:\\d\\d:\\d\\d$"))
                .match(v(2, 2, "K0004"))
                .hasMatch());
    }

    void textsStayOnTheirLine_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("line breaks") << "a\r\nb" << QByteArray("a  b");
        QTest::newRow("the compact lines' separators") << "a\x0F"
                                                          "b\x14"
                                                          "c"
                                                       << QByteArray("a b c");
        QTest::newRow("blanks around") << "  a  " << QByteArray("a");
        QTest::newRow("euro sign") << "5 €" << QByteArray("5 \x80");
        QTest::newRow("beyond Windows-1252") << "Ω-Wert" << QByteArray("?-Wert");
    }
    void textsStayOnTheirLine() {
        QFETCH(QString, name);
        QFETCH(QByteArray, written);
        Plan p = plan();
        p.characteristics[0].name = name;
        const QByteArray bytes = Dfq::header(p);
        QVERIFY(bytes.contains("K2002/1 " + written + "\r\n"));
        QVERIFY2(readBack(bytes).problems.isEmpty(), bytes.constData());
    }

    void numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("asValue");
        QTest::addColumn<QString>("asLimit");
        QTest::newRow("rounded") << 12.34567 << 3 << "12.346"
                                 << "12.34567";
        QTest::newRow("padded") << 0.1 << 3 << "0.100"
                                << "0.100";
        QTest::newRow("no places") << 17.5 << 0 << "18"
                                   << "17.5";
        QTest::newRow("negative zero") << -0.0004 << 3 << "0.000"
                                       << "-0.0004";
        QTest::newRow("negative") << -1.25 << 2 << "-1.25"
                                  << "-1.25";
        QTest::newRow("tiny limit") << 1e-9 << 3 << "0.000"
                                    << "0.000000001";
    }
    void numbers() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, asValue);
        QFETCH(QString, asLimit);
        QCOMPARE(Dfq::number(value, decimals), asValue);
        QCOMPARE(Dfq::exactNumber(value, decimals), asLimit);
        QCOMPARE(Dfq::exactNumber(value, decimals).toDouble(), value);
    }

    void planRead() {
        // As another program might write it: fields for all characteristics (/0), unknown
        // fields, value lines in both forms, blank lines, LF alone.
        const QByteArray file = "K0100 3\r\n"
                                "K1001 98-765\r\n"
                                "K1002 Geh\xE4use\r\n"
                                "K1003 ignored\r\n"
                                "K2022/0 2\r\n"
                                "K2142/0 mm\r\n"
                                "K2001/1 1\r\n"
                                "K2002/1 Bohrung\r\n"
                                "K2101/1 10\r\n"
                                "K2110/1 9,98\r\n" // a decimal comma is taken too
                                "K2111/1 10.02\r\n"
                                "K2004/1 0\r\n"
                                "K2001/2 D-7\r\n"
                                "K2022/2 4\r\n"
                                "\r\n"
                                "K2002/3 Tiefe\n"
                                "K2142/3 \xB5m\r\n"
                                "K2111/3 +5e1\r\n"
                                "K0001/1 10.01\r\n"
                                "K0004/1 04.05.2026/08:00:00\r\n"
                                "10.01\x14"
                                "0\x14"
                                "04.05.2026/08:00:00\x0F"
                                "1.5\x14"
                                "0\x0F"
                                "3\r\n"
                                "some line no program wrote\r\n";
        const Dfq::PlanRead read = Dfq::readPlan(file);
        QVERIFY2(read.plan, qPrintable(read.error));
        const Plan& p = *read.plan;
        QCOMPARE(p.partNumber, QStringLiteral("98-765"));
        QCOMPARE(p.partName, QStringLiteral("Gehäuse"));
        QCOMPARE(p.characteristics.size(), 3);
        const Characteristic& a = p.characteristics[0];
        QCOMPARE(a.number, 1);
        QCOMPARE(a.name, QStringLiteral("Bohrung"));
        QCOMPARE(a.channel, 1);
        QCOMPARE(a.decimals, 2);
        QCOMPARE(a.nominal, 10.0);
        QCOMPARE(a.lower, 9.98);
        QCOMPARE(a.upper, 10.02);
        QCOMPARE(a.unit, QStringLiteral("mm"));
        const Characteristic& b = p.characteristics[1];
        QCOMPARE(b.number, 2); // "D-7" is no number of ours: its place instead, and its name
        QCOMPARE(b.name, QStringLiteral("D-7"));
        QCOMPARE(b.decimals, 4); // its own field over the one for all
        QVERIFY(!b.lower && !b.upper && !b.nominal);
        const Characteristic& c = p.characteristics[2];
        QCOMPARE(c.number, 3);
        QCOMPARE(c.channel, 3);
        QCOMPARE(c.unit, QStringLiteral("µm"));
        QCOMPARE(c.upper, 50.0);
    }

    void utf8WithByteOrderMark() {
        const Dfq::PlanRead read =
            Dfq::readPlan("\xEF\xBB\xBFK1001 A\r\nK2002/1 L\xC3\xA4nge\r\nK2142/1 \xC2\xB5m\r\n");
        QVERIFY2(read.plan, qPrintable(read.error));
        QCOMPARE(read.plan->characteristics[0].name, QStringLiteral("Länge"));
        QCOMPARE(read.plan->characteristics[0].unit, QStringLiteral("µm"));
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << "kein Merkmal";
        QTest::newRow("only values") << QByteArray("K0001/1 1.0\r\n1.0\x14"
                                                   "0\r\n")
                                     << "kein Merkmal";
        QTest::newRow("two parts")
            << QByteArray("K1001/1 A\r\nK1001/2 B\r\nK2002/1 x\r\n") << "mehrere Teile";
        QTest::newRow("a limit no number")
            << QByteArray("K1001 A\r\nK2002/1 x\r\nK2110/1 zehn\r\n") << "Zeile 3";
        QTest::newRow("decimals no number")
            << QByteArray("K1001 A\r\nK2002/1 x\r\nK2022/1 2.5\r\n") << "Zeile 3";
        QTest::newRow("a characteristic beyond 99")
            << QByteArray("K1001 A\r\nK2002/100 x\r\n") << "99";
        QTest::newRow("declared beyond 99") << QByteArray("K0100 120\r\nK1001 A\r\n") << "99";
        QTest::newRow("no part number") << QByteArray("K2002/1 x\r\n") << "Teilenummer";
        QTest::newRow("nominal outside")
            << QByteArray("K1001 A\r\nK2101/1 5\r\nK2111/1 4\r\n") << "Nennmaß";
        QTest::newRow("limits reversed")
            << QByteArray("K1001 A\r\nK2110/1 5\r\nK2111/1 4\r\n") << "untere Grenze";
        QTest::newRow("a line too long")
            << QByteArray("K1001 A\r\nK2002/1 ") + QByteArray(70000, 'x') + "\r\n"
            << "Zeile 2";
        QTest::newRow("a name too long")
            << QByteArray("K1001 A\r\nK2002/1 ") + QByteArray(300, 'x') + "\r\n"
            << "zu lang";
    }
    void refused() {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const Dfq::PlanRead read = Dfq::readPlan(file);
        QVERIFY(!read.plan);
        QVERIFY2(read.error.contains(reason), qPrintable(read.error));
    }

    void writtenPlanReadBack() {
        Plan p = plan();
        // Read back, the n-th characteristic is measured on channel n.
        p.characteristics[0].channel = 1;
        p.characteristics[1].channel = 2;
        const Dfq::PlanRead read = Dfq::readPlan(Dfq::write(p, parts()));
        QVERIFY2(read.plan, qPrintable(read.error));
        QCOMPARE(*read.plan, p);
    }

    void fromFiles() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plan.dfq"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Dfq::header(plan()));
        f.close();
        const Dfq::PlanRead read = Dfq::readPlanFile(path);
        QVERIFY2(read.plan, qPrintable(read.error));
        QCOMPARE(read.plan->partNumber, QStringLiteral("4711-A"));

        const Dfq::PlanRead missing = Dfq::readPlanFile(dir.filePath(QStringLiteral("none.dfq")));
        QVERIFY(!missing.plan);
        QVERIFY(missing.error.contains(QStringLiteral("none.dfq")));

        // A named pipe nobody writes to is refused at once, not waited on.
        const QString fifo = dir.filePath(QStringLiteral("pipe.dfq"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QElapsedTimer timer;
        timer.start();
        const Dfq::PlanRead pipe = Dfq::readPlanFile(fifo);
        QVERIFY(!pipe.plan);
        QVERIFY(!pipe.error.isEmpty());
        QVERIFY(timer.elapsed() < 1000);
    }
};

QTEST_GUILESS_MAIN(TestDfq)
#include "tst_dfq.moc"
