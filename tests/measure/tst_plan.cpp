// Inspection plans: what check() refuses and why, the plan made of channels when there is
// none, and a reading judged against a characteristic and kept with its limits.
#include "measure/measuredpart.h"
#include "measure/plan.h"
#include "measure/reading.h"

#include <QTest>
#include <cmath>
#include <functional>

namespace {
Plan twoCharacteristics() {
    Plan p;
    p.partNumber = QStringLiteral("4711-A");
    p.partName = QStringLiteral("Welle");
    Characteristic a;
    a.number = 1;
    a.name = QStringLiteral("Durchmesser");
    a.channel = 1;
    a.nominal = 12.0;
    a.lower = 11.95;
    a.upper = 12.05;
    a.unit = QStringLiteral("mm");
    Characteristic b = a;
    b.number = 2;
    b.name = QStringLiteral("Länge");
    b.channel = 5;
    b.nominal.reset();
    b.lower.reset();
    b.upper = 80.0;
    p.characteristics = {a, b};
    return p;
}

using Change = std::function<void(Plan&)>;
} // namespace
Q_DECLARE_METATYPE(Change)

class TestPlan : public QObject {
    Q_OBJECT
  private slots:
    void check_data() {
        QTest::addColumn<Change>("change");
        // A word the reason must hold: what is wrong, or which characteristic; empty: none.
        QTest::addColumn<QString>("reason");
        QTest::newRow("valid") << Change([](Plan&) {}) << "";
        QTest::newRow("one limit and a nominal inside it")
            << Change([](Plan& p) { p.characteristics[1].nominal = 79.0; }) << "";
        QTest::newRow("no part number")
            << Change([](Plan& p) { p.partNumber = QStringLiteral("  "); }) << "Teilenummer";
        QTest::newRow("a line break in the part number")
            << Change([](Plan& p) { p.partNumber = QStringLiteral("47\n11"); }) << "Teilenummer";
        QTest::newRow("a part number too long")
            << Change([](Plan& p) { p.partNumber = QString(65, u'9'); }) << "64";
        QTest::newRow("no characteristic")
            << Change([](Plan& p) { p.characteristics.clear(); }) << "kein Merkmal";
        QTest::newRow("number 0") << Change([](Plan& p) { p.characteristics[0].number = 0; })
                                  << "Durchmesser";
        QTest::newRow("a number twice")
            << Change([](Plan& p) { p.characteristics[1].number = 1; }) << "zweimal";
        QTest::newRow("channel 0")
            << Change([](Plan& p) { p.characteristics[1].channel = 0; }) << "Länge";
        QTest::newRow("channel 100")
            << Change([](Plan& p) { p.characteristics[1].channel = 100; }) << "99";
        QTest::newRow("a channel twice")
            << Change([](Plan& p) { p.characteristics[1].channel = 1; }) << "Kanal 1";
        QTest::newRow("limits reversed")
            << Change([](Plan& p) { p.characteristics[0].lower = 12.1; }) << "untere Grenze";
        QTest::newRow("nominal below the lower limit")
            << Change([](Plan& p) { p.characteristics[0].nominal = 11.9; }) << "Nennmaß";
        QTest::newRow("nominal above the only limit")
            << Change([](Plan& p) { p.characteristics[1].nominal = 80.5; }) << "Nennmaß";
        QTest::newRow("a limit not a number")
            << Change([](Plan& p) { p.characteristics[0].upper = std::nan(""); }) << "endliche";
        QTest::newRow("7 decimals")
            << Change([](Plan& p) { p.characteristics[0].decimals = 7; }) << "Nachkommastellen";
        QTest::newRow("negative decimals")
            << Change([](Plan& p) { p.characteristics[0].decimals = -1; }) << "Nachkommastellen";
        QTest::newRow("subgroups of 11")
            << Change([](Plan& p) { p.subgroupSize = 11; }) << "Stichprobengröße";
        QTest::newRow("subgroups of 0")
            << Change([](Plan& p) { p.subgroupSize = 0; }) << "Stichprobengröße";
        QTest::newRow("a tab in a name")
            << Change([](Plan& p) { p.characteristics[1].name = QStringLiteral("a\tb"); })
            << "Merkmal 2";
        QTest::newRow("a unit too long")
            << Change([](Plan& p) { p.characteristics[1].unit = QString(21, u'm'); }) << "Einheit";
    }
    void check() {
        QFETCH(Change, change);
        QFETCH(QString, reason);
        Plan plan = twoCharacteristics();
        change(plan);
        const QString found = plan.check();
        if (reason.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QVERIFY2(found.contains(reason), qPrintable(found));
    }

    void lookups() {
        const Plan plan = twoCharacteristics();
        QCOMPARE(plan.forChannel(5)->name, QStringLiteral("Länge"));
        QCOMPARE(plan.forNumber(1)->channel, 1);
        QVERIFY(!plan.forChannel(2));
        QVERIFY(!plan.forNumber(3));
    }

    void channelsWithoutPlan() {
        const Plan plan = Plan::forChannels({3, 1, 3}, {{3, Limits{1.0, 2.0}}});
        QVERIFY(plan.partNumber.isEmpty());
        QCOMPARE(plan.characteristics.size(), 2); // a channel typed twice is measured once
        const Characteristic& three = plan.characteristics[0];
        QCOMPARE(three.number, 3);
        QCOMPARE(three.channel, 3);
        QCOMPARE(three.name, QStringLiteral("Kanal 3"));
        QCOMPARE(three.limits(), (Limits{1.0, 2.0}));
        QCOMPARE(plan.characteristics[1].limits(), Limits{});
        // Everything of it but the missing part number passes the checks.
        Plan named = plan;
        named.partNumber = QStringLiteral("x");
        QVERIFY2(named.check().isEmpty(), qPrintable(named.check()));
    }

    void readingJudgedAndKept_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("unit");
        QTest::newRow("inside") << "05  +00012.0100 mm" << int(Verdict::Inside) << "mm";
        QTest::newRow("outside") << "05  +00012.0600 mm" << int(Verdict::Outside) << "mm";
        QTest::newRow("on the limit is inside") << "05  +00012.0500" << int(Verdict::Inside)
                                                << "µm"; // the plan's unit: the box named none
        QTest::newRow("an error") << "05 TO  -----.---- mm" << int(Verdict::Error) << "µm";
    }
    void readingJudgedAndKept() {
        QFETCH(QString, reply);
        QFETCH(int, verdict);
        QFETCH(QString, unit);
        Characteristic c = twoCharacteristics().characteristics[0];
        c.unit = QStringLiteral("µm");
        Reading r = readReply(reply, QStringLiteral("MUX50"));
        r.channel = 5;
        r.at = QDateTime(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);
        const PartReading kept = PartReading::of(r, c);
        QCOMPARE(int(kept.verdict), verdict);
        QCOMPARE(kept.unit, unit);
        QCOMPARE(kept.characteristic, 1);
        QCOMPARE(kept.name, QStringLiteral("Durchmesser"));
        QCOMPARE(kept.channel, 5);
        QCOMPARE(kept.reply, reply);
        QCOMPARE(kept.lower, c.lower);
        QCOMPARE(kept.upper, c.upper);
        QCOMPARE(kept.nominal, c.nominal);
        QCOMPARE(kept.at, r.at);
        QCOMPARE(kept.value.has_value(), verdict != int(Verdict::Error));
        QCOMPARE(kept.error.isEmpty(), verdict != int(Verdict::Error));
    }
};

QTEST_GUILESS_MAIN(TestPlan)
#include "tst_plan.moc"
