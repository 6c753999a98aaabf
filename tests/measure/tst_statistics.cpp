// Statistics per channel, limits and verdicts, the channels of a measurement, and the readings
// kept for saving.
#include "measure/measurements.h"
#include "measure/reading.h"
#include "measure/readingstore.h"

#include <QTest>
#include <cmath>
#include <vector>

namespace {
Reading valueOf(double value, int channel = 1) {
    Reading r;
    r.channel = channel;
    r.value = value;
    r.reply = QString::number(value);
    return r;
}
Reading errorOf(int channel = 1) {
    Reading r;
    r.channel = channel;
    r.reply = QStringLiteral("E,1104");
    r.error = QString::fromUtf8("Time Out, Gerät fehlt");
    return r;
}
ChannelStats statsOf(const std::vector<double>& values) {
    ChannelStats s;
    for (const double v : values)
        s.addValue(v);
    return s;
}
} // namespace

class TestStatistics : public QObject {
    Q_OBJECT
  private slots:
    void statistics_data() {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("deviation"); // NaN: none yet
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("one value") << std::vector<double>{2.5} << 2.5 << double(NAN) << 2.5 << 2.5;
        QTest::newRow("the textbook's eight") << std::vector<double>{2, 4, 4, 4, 5, 5, 7, 9} << 5.0
                                              << std::sqrt(32.0 / 7) << 2.0 << 9.0;
        QTest::newRow("negative") << std::vector<double>{-0.0021, -0.0019} << -0.002
                                  << std::sqrt(2 * 0.0001 * 0.0001) << -0.0021 << -0.0019;
        QTest::newRow("all equal")
            << std::vector<double>{12.345, 12.345, 12.345} << 12.345 << 0.0 << 12.345 << 12.345;
    }
    void statistics() {
        QFETCH(std::vector<double>, values);
        QFETCH(double, mean);
        QFETCH(double, deviation);
        QFETCH(double, min);
        QFETCH(double, max);
        const ChannelStats s = statsOf(values);
        QCOMPARE(s.count(), qint64(values.size()));
        QCOMPARE(*s.mean(), mean);
        QCOMPARE(s.standardDeviation().has_value(), !std::isnan(deviation));
        if (s.standardDeviation()) QCOMPARE(*s.standardDeviation() + 1, deviation + 1);
        QCOMPARE(*s.min(), min);
        QCOMPARE(*s.max(), max);
        QCOMPARE(*s.range(), max - min);
        QCOMPARE(*s.last(), values.back());
    }

    void nothingBeforeAValue() {
        ChannelStats s;
        s.addError();
        QCOMPARE(s.errors(), qint64(1));
        QCOMPARE(s.count(), qint64(0));
        QVERIFY(!s.last() && !s.min() && !s.max() && !s.mean() && !s.range());
        QVERIFY(!s.standardDeviation());
    }

    // Readings far from zero (a gauge that counts from 1e9, say) differ in their last digits
    // only: the statistics must keep those digits, as a sum of squares would not.
    void farFromZero_data() {
        QTest::addColumn<double>("offset");
        QTest::newRow("1e9") << 1e9;
        QTest::newRow("-1e9") << -1e9;
        QTest::newRow("1e12") << 1e12;
    }
    void farFromZero() {
        QFETCH(double, offset);
        std::vector<double> values;
        for (int i = 0; i < 10000; ++i)
            values.push_back(offset + 0.001 * (i % 7) + 0.0003 * (i % 3));
        // The reference: two passes in long double over the same doubles' distances from the
        // offset, which a double holds exactly.
        long double sum = 0;
        for (const double v : values)
            sum += v - offset;
        const long double m = sum / values.size();
        long double squares = 0;
        for (const double v : values)
            squares += (v - offset - m) * (v - offset - m);
        const double expected = double(std::sqrt(squares / (values.size() - 1)));
        QVERIFY(expected > 0.001); // the data do vary

        const ChannelStats s = statsOf(values);
        QVERIFY2(std::fabs(*s.standardDeviation() - expected) < 1e-9 * expected,
                 qPrintable(QString("%1 against %2")
                                .arg(*s.standardDeviation(), 0, 'g', 17)
                                .arg(expected, 0, 'g', 17)));
        QVERIFY(std::fabs(*s.mean() - double(offset + m)) <= std::fabs(offset) * 1e-15);
    }

    void judge_data() {
        QTest::addColumn<double>("lower"); // NaN: none
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("value"); // NaN: an error reply
        QTest::addColumn<int>("verdict");
        const double none = NAN;
        QTest::newRow("inside") << 1.0 << 2.0 << 1.5 << int(Verdict::Inside);
        QTest::newRow("on the lower limit") << 1.0 << 2.0 << 1.0 << int(Verdict::Inside);
        QTest::newRow("on the upper limit") << 1.0 << 2.0 << 2.0 << int(Verdict::Inside);
        QTest::newRow("below") << 1.0 << 2.0 << 0.999 << int(Verdict::Outside);
        QTest::newRow("above") << 1.0 << 2.0 << 2.001 << int(Verdict::Outside);
        QTest::newRow("a lower limit only, above it") << 1.0 << none << 1e9 << int(Verdict::Inside);
        QTest::newRow("a lower limit only, below it")
            << 1.0 << none << -5.0 << int(Verdict::Outside);
        QTest::newRow("an upper limit only") << none << 0.0 << 0.1 << int(Verdict::Outside);
        QTest::newRow("no limits") << none << none << 3.0 << int(Verdict::Unjudged);
        QTest::newRow("an error") << 1.0 << 2.0 << none << int(Verdict::Error);
    }
    void judge() {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, value);
        QFETCH(int, verdict);
        Limits limits;
        if (!std::isnan(lower)) limits.lower = lower;
        if (!std::isnan(upper)) limits.upper = upper;
        QCOMPARE(int(limits.judge(std::isnan(value) ? errorOf() : valueOf(value))), verdict);
    }

    void capability_data() {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("cp"); // NaN: none
        QTest::addColumn<double>("cpk");
        const double none = NAN;
        // Mean 10, standard deviation 1.
        const std::vector<double> centred{9, 10, 11};
        QTest::newRow("centred") << centred << 7.0 << 13.0 << 1.0 << 1.0;
        QTest::newRow("off centre") << centred << 8.0 << 14.0 << 1.0 << 2.0 / 3;
        QTest::newRow("the mean outside") << centred << 11.0 << 17.0 << 1.0 << -1.0 / 3;
        QTest::newRow("one reading") << std::vector<double>{10} << 7.0 << 13.0 << none << none;
        QTest::newRow("one limit") << centred << 7.0 << none << none << none;
        QTest::newRow("no spread") << std::vector<double>{5, 5} << 4.0 << 6.0 << none << none;
        QTest::newRow("limits reversed") << centred << 13.0 << 7.0 << none << none;
    }
    void capability() {
        QFETCH(std::vector<double>, values);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, cp);
        QFETCH(double, cpk);
        Limits limits;
        if (!std::isnan(lower)) limits.lower = lower;
        if (!std::isnan(upper)) limits.upper = upper;
        const ChannelStats s = statsOf(values);
        QCOMPARE(s.cp(limits).has_value(), !std::isnan(cp));
        QCOMPARE(s.cpk(limits).has_value(), !std::isnan(cpk));
        if (s.cp(limits)) QCOMPARE(*s.cp(limits), cp);
        if (s.cpk(limits)) QCOMPARE(*s.cpk(limits) + 1, cpk + 1);
    }

    void limitsChecked() {
        QCOMPARE(Limits({2.0, 1.0}).check(),
                 QString::fromUtf8("Die untere Grenze liegt über der oberen"));
        QCOMPARE(Limits({1.0, 1.0}).check(), QString());
        QCOMPARE(Limits({std::nullopt, -1.0}).check(), QString());
    }

    void measurementsByChannel() {
        Measurements m;
        m.setLimits(5, {1.0, 2.0});
        QCOMPARE(m.add(valueOf(1.5, 5)), Verdict::Inside);
        QCOMPARE(m.add(valueOf(2.5, 5)), Verdict::Outside);
        QCOMPARE(m.add(errorOf(5)), Verdict::Error);
        QCOMPARE(m.add(valueOf(7.0, 2)), Verdict::Unjudged);
        QCOMPARE(m.add(valueOf(8.0, 0)), Verdict::Unjudged);   // no channel known
        QCOMPARE(m.add(valueOf(9.0, 150)), Verdict::Unjudged); // none either
        m.setLimits(9, {std::nullopt, 3.0});                   // limits, no readings yet
        QCOMPARE(m.channels(), (QList<int>{0, 2, 5, 9}));
        QCOMPARE(m.stats(5).count(), qint64(2));
        QCOMPARE(m.stats(5).errors(), qint64(1));
        QCOMPARE(m.stats(5).inside(), qint64(1));
        QCOMPARE(m.stats(5).outside(), qint64(1));
        QCOMPARE(m.stats(0).count(), qint64(2));

        // New limits: the verdicts so far were against the old ones.
        m.setLimits(5, {0.0, 10.0});
        QCOMPARE(m.stats(5).inside() + m.stats(5).outside(), qint64(0));
        QCOMPARE(m.stats(5).count(), qint64(2));
        QCOMPARE(m.add(valueOf(2.5, 5)), Verdict::Inside);

        m.resetStatistics();
        QCOMPARE(m.stats(5).count(), qint64(0));
        QCOMPARE(m.limits(5), (Limits{0.0, 10.0}));
        QCOMPARE(m.channels(), (QList<int>{5, 9}));
    }

    void storeKeepsEachReading() {
        ReadingStore store;
        Reading r = readReply(QString::fromUtf8("05  +00017.3450 µm"), "MUX50");
        r.at = QDateTime::fromMSecsSinceEpoch(1767225600123);
        r.channel = 5;
        Reading e = readReply("E,1104", "Zelk");
        e.channel = 99; // and no time
        Reading odd;    // texts no reply reads as: the store keeps whatever it is given
        odd.reply = QString::fromUtf8("a;\"b\"\t€ +1.5");
        odd.value = 1.5;
        odd.unit = QString::fromUtf8("€;\"");
        odd.at = QDateTime::fromMSecsSinceEpoch(0);
        store.add(r, Verdict::Outside);
        store.add(e, Verdict::Error);
        store.add(odd, Verdict::Unjudged);
        QCOMPARE(store.size(), 3);
        const QList<Reading> kept{r, e, odd};
        const QList<Verdict> verdicts{Verdict::Outside, Verdict::Error, Verdict::Unjudged};
        for (qsizetype i = 0; i < store.size(); ++i) {
            const Reading back = store.at(i);
            QCOMPARE(back.at, kept[i].at);
            QCOMPARE(back.channel, kept[i].channel);
            QCOMPARE(back.reply, kept[i].reply);
            QCOMPARE(back.value, kept[i].value);
            QCOMPARE(back.unit, kept[i].unit);
            QCOMPARE(back.error, kept[i].error);
            QCOMPARE(store.verdictAt(i), verdicts[i]);
        }
    }

    void storeStaysWithinItsBytes() {
        const qsizetype max = 1 << 20;
        ReadingStore store(max);
        const int added = 100000;
        for (int i = 0; i < added; ++i) {
            Reading r = readReply(QStringLiteral("05  +%1 mm").arg(i), "MUX50");
            r.channel = 5;
            store.add(r, Verdict::Unjudged);
            QVERIFY(store.bytesUsed() <= max);
        }
        QVERIFY(store.dropped() > 0);
        QCOMPARE(store.size() + store.dropped(), qint64(added));
        // The oldest went; the newest are all there, in order.
        QCOMPARE(*store.at(0).value, double(store.dropped()));
        QCOMPARE(*store.at(store.size() - 1).value, double(added - 1));
    }

    void aKeptReadingTakesLittle() {
        ReadingStore store;
        Reading r = readReply(QStringLiteral("05  +00017.3450 mm"), "MUX50");
        r.at = QDateTime::currentDateTime();
        r.channel = 5;
        for (int i = 0; i < 100000; ++i)
            store.add(r, Verdict::Inside);
        const double perReading = double(store.bytesUsed()) / double(store.size());
        QVERIFY2(perReading < 100, qPrintable(QString::number(perReading)));
    }
};

QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
