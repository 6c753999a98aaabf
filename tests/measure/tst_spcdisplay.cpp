// What the charts of process control draw beside the figures: histogram bars and the fitted
// normal curve, value and time axis ticks a person reads, and the deviation from nominal in
// per cent of the tolerance.
#include "measure/axisticks.h"
#include "measure/channelstats.h"
#include "measure/histogram.h"
#include "measure/tolerancescale.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <vector>

using Values = std::vector<double>;

namespace {
constexpr double none = NAN;

Limits limitsOf(double lower, double upper) {
    Limits l;
    if (!std::isnan(lower)) l.lower = lower;
    if (!std::isnan(upper)) l.upper = upper;
    return l;
}
std::optional<double> optionalOf(double v) {
    return std::isnan(v) ? std::nullopt : std::optional(v);
}
// A reading as a gauge with this many decimals writes it.
double rounded(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}
QDateTime at(const QString& text, const QTimeZone& zone) {
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    t.setTimeZone(zone);
    return t;
}
} // namespace

class TestSpcDisplay : public QObject {
    Q_OBJECT
  private slots:
    void niceSteps_data() {
        QTest::addColumn<double>("raw");
        QTest::addColumn<double>("step");
        QTest::newRow("1") << 1.0 << 1.0;
        QTest::newRow("1.01") << 1.01 << 2.0;
        QTest::newRow("2.5") << 2.5 << 5.0;
        QTest::newRow("5.1") << 5.1 << 10.0;
        QTest::newRow("0.0003") << 0.0003 << 0.0005;
        QTest::newRow("0.001 (log10 a hair low)") << 0.001 << 0.001;
        QTest::newRow("700") << 700.0 << 1000.0;
    }
    void niceSteps() {
        QFETCH(double, raw);
        QFETCH(double, step);
        QCOMPARE(niceStep(raw), step);
    }

    // 121 readings of 3 decimals, 11 of each from 13.295 to 13.305: √121 = 11 bars of one
    // digit, each from half a digit below a reading to half a digit above.
    void histogramOfADigitEach() {
        Values values;
        for (int k = -5; k <= 5; ++k)
            for (int i = 0; i < 11; ++i)
                values.push_back(rounded(13.3 + 0.001 * k, 3));
        const Histogram h = histogram(values, limitsOf(13.29, 13.31), 13.3, 3);
        QCOMPARE(h.width, 0.001);
        QVERIFY(std::fabs(h.start - 13.2945) < 1e-9);
        QCOMPARE(h.counts, std::vector<qsizetype>(11, 11));
        QCOMPARE(h.total, qsizetype(121));
        QVERIFY(std::fabs(h.low - 13.29) < 1e-12 && std::fabs(h.high - 13.31) < 1e-12);
        QVERIFY(std::fabs(*h.mean - 13.3) < 1e-12);
    }

    // The bars never split a limit that lies on the characteristic's digits: the readings
    // inside the limits are exactly those of the bars whose middle is inside. And no bar is
    // finer than a digit: between the first and the last reading no bar stays empty.
    void histogramBarsKeepLimitsApart_data() {
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("spread");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("count");
        QTest::newRow("6 µm around 13.3, 3 decimals")
            << 13.3 << 0.002 << 3 << 13.297 << 13.303 << 500;
        QTest::newRow("wide, 2 decimals") << 16.3 << 0.2 << 2 << 16.0 << 16.55 << 2000;
        QTest::newRow("negative, 4 decimals") << -0.002 << 0.0004 << 4 << -0.0025 << -0.0012 << 60;
        QTest::newRow("few readings") << 5.0 << 0.01 << 3 << 4.99 << 5.013 << 7;
        QTest::newRow("whole numbers") << 100.0 << 20.0 << 0 << 80.0 << 130.0 << 300;
    }
    void histogramBarsKeepLimitsApart() {
        QFETCH(double, centre);
        QFETCH(double, spread);
        QFETCH(int, decimals);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(int, count);
        QRandomGenerator random(7);
        Values values;
        qsizetype inside = 0;
        for (int i = 0; i < count; ++i) {
            double sum = 0; // about normal: the sum of four uniform draws
            for (int k = 0; k < 4; ++k)
                sum += random.bounded(2.0) - 1;
            const double v = rounded(centre + spread * sum, decimals);
            values.push_back(v);
            inside += v >= lower && v <= upper;
        }
        const Histogram h = histogram(values, limitsOf(lower, upper), std::nullopt, decimals);
        QVERIFY(h.counts.size() >= 1 && h.counts.size() <= 27);
        QVERIFY(h.width >= std::pow(10.0, -decimals) * (1 - 1e-12));
        qsizetype insideBars = 0;
        qsizetype total = 0;
        for (qsizetype b = 0; b < qsizetype(h.counts.size()); ++b) {
            const double middle = h.edge(b) + h.width / 2;
            if (middle >= lower && middle <= upper) insideBars += h.counts[std::size_t(b)];
            total += h.counts[std::size_t(b)];
        }
        QCOMPARE(total, qsizetype(count));
        QCOMPARE(insideBars, inside);
        QVERIFY(h.counts.front() > 0 && h.counts.back() > 0);
        if (count >= 100)
            QVERIFY(
                std::none_of(h.counts.begin(), h.counts.end(), [](qsizetype c) { return c == 0; }));
        QVERIFY(h.low <= std::min(lower, h.start) &&
                h.high >= std::max(upper, h.edge(qsizetype(h.counts.size()))));
    }

    // The curve is the fitted normal density scaled to the bars: its area is the readings
    // times the width, its peak at the mean.
    void histogramCurve() {
        QRandomGenerator random(3);
        Values values;
        for (int i = 0; i < 1000; ++i)
            values.push_back(
                rounded(10 + 0.01 * (random.bounded(2.0) + random.bounded(2.0) - 2), 4));
        const Histogram h = histogram(values, limitsOf(9.9, 10.1), 10.0, 4);
        QVERIFY(h.curve.size() > 50);
        double area = 0;
        for (std::size_t i = 1; i < h.curve.size(); ++i)
            area +=
                (h.curve[i].x() - h.curve[i - 1].x()) * (h.curve[i].y() + h.curve[i - 1].y()) / 2;
        const double expected = 1000 * h.width;
        QVERIFY2(std::fabs(area - expected) < 0.002 * expected,
                 qPrintable(QString("%1 against %2").arg(area).arg(expected)));
        const auto peak =
            std::max_element(h.curve.begin(), h.curve.end(),
                             [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        QVERIFY(std::fabs(peak->x() - *h.mean) < *h.deviation / 10);
        QVERIFY(h.curve.front().x() >= h.low && h.curve.back().x() <= h.high);
    }

    void histogramEdges_data() {
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("bars");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("curve");
        QTest::newRow("no readings") << Values{} << 3 << 0 << 0.0 << false;
        QTest::newRow("one reading") << Values{12.345} << 3 << 1 << 0.001 << false;
        // A thousandth of the value, as a step of 1, 2 or 5.
        QTest::newRow("all equal, resolution unknown")
            << Values(10, 12.345) << -1 << 1 << 0.02 << false;
        QTest::newRow("all zero, resolution unknown") << Values(10, 0.0) << -1 << 1 << 1.0 << false;
        QTest::newRow("two readings") << Values{1.0, 2.0} << 1 << 6 << 0.2 << true;
        QTest::newRow("not finite") << Values{1.0, NAN} << 1 << 0 << 0.0 << false;
        QTest::newRow("beyond the doubles") << Values{1e308, -1e308} << 1 << 0 << 0.0 << false;
    }
    void histogramEdges() {
        QFETCH(Values, values);
        QFETCH(int, decimals);
        QFETCH(int, bars);
        QFETCH(double, width);
        QFETCH(bool, curve);
        const Histogram h = histogram(values, Limits{}, std::nullopt, decimals);
        QCOMPARE(int(h.counts.size()), bars);
        QCOMPARE(h.width, width);
        QCOMPARE(!h.curve.empty(), curve);
        if (bars > 0)
            QCOMPARE(std::accumulate(h.counts.begin(), h.counts.end(), qsizetype(0)),
                     qsizetype(values.size()));
    }

    void valueTicks_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<std::vector<double>>("ticks");
        QTest::addColumn<int>("precision");
        QTest::newRow("6 µm in 3 decimals: a tick a digit")
            << 13.297 << 13.303 << 7 << 3
            << std::vector<double>{13.297, 13.298, 13.299, 13.300, 13.301, 13.302, 13.303} << 3;
        QTest::newRow("data and limits 13.25..13.35")
            << 13.2512 << 13.3487 << 7 << 3
            << std::vector<double>{13.26, 13.28, 13.30, 13.32, 13.34} << 2;
        QTest::newRow("2 µm in 3 decimals: no step finer than a digit")
            << 14.3494 << 14.3514 << 7 << 3 << std::vector<double>{14.350, 14.351} << 3;
        QTest::newRow("resolution unknown")
            << 14.3494 << 14.3514 << 5 << -1
            << std::vector<double>{14.3495, 14.3500, 14.3505, 14.3510} << 4;
        QTest::newRow("0..1, five") << 0.0 << 1.0 << 5 << -1 << std::vector<double>{0, 0.5, 1} << 1;
        QTest::newRow("0..1000, ten")
            << 0.0 << 1000.0 << 10 << 3 << std::vector<double>{0, 200, 400, 600, 800, 1000} << 0;
        QTest::newRow("negative") << -0.0021 << -0.0019 << 7 << 4
                                  << std::vector<double>{-0.0021, -0.0020, -0.0019} << 4;
        QTest::newRow("reversed") << 1.0 << 0.0 << 5 << -1 << std::vector<double>{0, 0.5, 1} << 1;
        QTest::newRow("one value, widened by a digit")
            << 12.345 << 12.345 << 7 << 3 << std::vector<double>{12.344, 12.345, 12.346} << 3;
        QTest::newRow("not finite")
            << 0.0 << double(INFINITY) << 7 << 3 << std::vector<double>{} << 0;
        QTest::newRow("far from zero") << 1e17 << 1e17 << 7 << 6 << std::vector<double>{} << 0;
    }
    void valueTicks() {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, target);
        QFETCH(int, decimals);
        QFETCH(std::vector<double>, ticks);
        QFETCH(int, precision);
        const ValueTicks t = ::valueTicks(min, max, target, decimals);
        QCOMPARE(t.positions.size(), ticks.size());
        for (std::size_t i = 0; i < ticks.size(); ++i)
            QVERIFY2(std::fabs(t.positions[i] - ticks[i]) <
                         1e-9 * std::max(1.0, std::fabs(ticks[i])),
                     qPrintable(QString::number(t.positions[i], 'g', 17)));
        if (ticks.empty()) return;
        QCOMPARE(t.precision, precision);
        QVERIFY(int(t.positions.size()) <= target);
        // The axis rounded out to whole steps holds the range.
        QVERIFY(t.low <= std::min(min, max) && t.high >= std::max(min, max));
        QVERIFY(t.high - t.low < std::fabs(max - min) + 2 * t.step + 1e-12);
    }

    void timeTicks_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<qint64>("stepMs");
        QTest::newRow("3 s: half seconds")
            << "2024-03-05 10:00:00.000"
            << "2024-03-05 10:00:03.000"
            << QStringList{"10:00:00.000", "10:00:00.500", "10:00:01.000", "10:00:01.500",
                           "10:00:02.000", "10:00:02.500", "10:00:03.000"}
            << qint64(500);
        QTest::newRow("12 s: every 2 seconds")
            << "2024-03-05 10:00:00.300"
            << "2024-03-05 10:00:12.300"
            << QStringList{"10:00:02", "10:00:04", "10:00:06", "10:00:08", "10:00:10", "10:00:12"}
            << qint64(2000);
        QTest::newRow("80 s: every 15 seconds")
            << "2024-03-05 10:00:07.000"
            << "2024-03-05 10:01:27.000"
            << QStringList{"10:00:15", "10:00:30", "10:00:45", "10:01:00", "10:01:15"}
            << qint64(15000);
        QTest::newRow("5 min: every minute, no seconds")
            << "2024-03-05 10:00:07.000"
            << "2024-03-05 10:05:00.000" << QStringList{"10:01", "10:02", "10:03", "10:04", "10:05"}
            << qint64(60000);
        QTest::newRow("an hour: every 10 minutes")
            << "2024-03-05 10:03:00.000"
            << "2024-03-05 11:00:00.000"
            << QStringList{"10:10", "10:20", "10:30", "10:40", "10:50", "11:00"} << qint64(600000);
        QTest::newRow("a shift: every 2 hours")
            << "2024-03-05 06:00:00.000"
            << "2024-03-05 18:00:00.000"
            << QStringList{"06:00", "08:00", "10:00", "12:00", "14:00", "16:00", "18:00"}
            << qint64(7200000);
        QTest::newRow("across midnight: with the date")
            << "2024-03-05 22:00:00.000"
            << "2024-03-06 02:00:00.000"
            << QStringList{"05.03. 22:00", "05.03. 23:00", "06.03. 00:00", "06.03. 01:00",
                           "06.03. 02:00"}
            << qint64(3600000);
        QTest::newRow("three days: every 12 hours")
            << "2024-03-01 06:00:00.000"
            << "2024-03-04 06:00:00.000"
            << QStringList{"01.03. 12:00", "02.03. 00:00", "02.03. 12:00",
                           "03.03. 00:00", "03.03. 12:00", "04.03. 00:00"}
            << qint64(43200000);
        QTest::newRow("a month: weekly at midnight")
            << "2024-03-01 06:00:00.000"
            << "2024-03-31 06:00:00.000"
            << QStringList{"02.03.", "09.03.", "16.03.", "23.03.", "30.03."}
            << qint64(7 * 86400000LL);
        QTest::newRow("across the year")
            << "2023-12-31 23:00:00.000"
            << "2024-01-01 01:00:00.000"
            << QStringList{"31.12.2023 23:00", "31.12.2023 23:30", "01.01.2024 00:00",
                           "01.01.2024 00:30", "01.01.2024 01:00"}
            << qint64(1800000);
        QTest::newRow("one instant")
            << "2024-03-05 10:00:00.000"
            << "2024-03-05 10:00:00.000" << QStringList{"10:00:00.000"} << qint64(1);
    }
    void timeTicks() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, labels);
        QFETCH(qint64, stepMs);
        // An hour ahead of UTC: ticks and labels on the zone's clock, not on UTC's.
        const QTimeZone zone(3600);
        const TimeTicks t = ::timeTicks(at(from, zone), at(to, zone), 7, zone);
        QCOMPARE(t.labels, labels);
        QCOMPARE(qint64(t.step.count()), stepMs);
        QCOMPARE(t.positions.size(), std::size_t(labels.size()));
        for (std::size_t i = 0; i < t.positions.size(); ++i) {
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(t.positions[i], zone).toString(t.format),
                     t.labels[qsizetype(i)]);
            QVERIFY(t.positions[i] >= at(from, zone).toMSecsSinceEpoch());
            QVERIFY(t.positions[i] <= at(to, zone).toMSecsSinceEpoch());
        }
    }

    void timeTicksUnreadable() {
        QVERIFY(::timeTicks(QDateTime(), QDateTime::currentDateTime()).positions.empty());
        // Any span stays within the ticks wanted.
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(0, QTimeZone(0));
        for (const qint64 span : {qint64(7), qint64(86400000) * 400, qint64(86400000) * 36500 * 50})
            QVERIFY(::timeTicks(from, from.addMSecs(span), 7, QTimeZone(0)).positions.size() <= 7);
    }

    void toleranceScale_data() {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("nominal");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("percent"); // NaN: no scale
        QTest::addColumn<QString>("whyNot");
        // Nominal 10.0 with −0.1/+0.3: each side to its own limit.
        QTest::newRow("upper limit") << 9.9 << 10.3 << 10.0 << 10.3 << 100.0 << "";
        QTest::newRow("lower limit") << 9.9 << 10.3 << 10.0 << 9.9 << -100.0 << "";
        QTest::newRow("nominal") << 9.9 << 10.3 << 10.0 << 10.0 << 0.0 << "";
        QTest::newRow("half above") << 9.9 << 10.3 << 10.0 << 10.15 << 50.0 << "";
        QTest::newRow("half below") << 9.9 << 10.3 << 10.0 << 9.95 << -50.0 << "";
        QTest::newRow("twice beyond") << 9.9 << 10.3 << 10.0 << 10.6 << 200.0 << "";
        QTest::newRow("no nominal: the middle") << 9.9 << 10.3 << none << 10.2 << 50.0 << "";
        QTest::newRow("nominal on the lower limit") << 0.0 << 0.05 << 0.0 << -0.025 << -50.0 << "";
        QTest::newRow("upper limit only") << none << 0.8 << 0.0 << 0.4 << 50.0 << "";
        QTest::newRow("upper limit only, below nominal")
            << none << 0.8 << 0.0 << -0.4 << -50.0 << "";
        QTest::newRow("lower limit only") << 500.0 << none << 600.0 << 450.0 << -150.0 << "";
        QTest::newRow("one limit, no nominal")
            << none << 0.8 << none << 0.4 << none
            << QString::fromUtf8("mit nur einer Grenze erst mit Nennmaß");
        QTest::newRow("no limits") << none << none << 1.0 << 1.0 << none << "ohne Toleranzgrenzen";
        QTest::newRow("nominal outside")
            << 9.0 << 10.0 << 11.0 << 10.0 << none
            << QString::fromUtf8("Das Nennmaß liegt außerhalb der Grenzen");
        QTest::newRow("nominal above the only upper limit")
            << none << 10.0 << 11.0 << 10.0 << none
            << QString::fromUtf8("Das Nennmaß liegt außerhalb der Grenzen");
        QTest::newRow("reversed") << 10.0 << 9.0 << none << 10.0 << none
                                  << QString::fromUtf8("Die untere Grenze liegt über der oberen");
        QTest::newRow("no tolerance") << 1.0 << 1.0 << 1.0 << 1.0 << none << "Die Toleranz ist 0";
    }
    void toleranceScale() {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, nominal);
        QFETCH(double, value);
        QFETCH(double, percent);
        QFETCH(QString, whyNot);
        const ToleranceScale scale(limitsOf(lower, upper), optionalOf(nominal));
        QCOMPARE(scale.whyNot(), whyNot);
        QCOMPARE(scale.valid(), !std::isnan(percent));
        if (scale.valid())
            QVERIFY2(std::fabs(scale.percent(value) - percent) < 1e-9,
                     qPrintable(QString::number(scale.percent(value), 'g', 17)));
    }
};

QTEST_GUILESS_MAIN(TestSpcDisplay)
#include "tst_spcdisplay.moc"
