// Control charts, run rules, capability and the type-1 gauge study: the published constants,
// limits and figures worked out by hand, and data sets that break each run rule exactly once.
#include "measure/capability.h"
#include "measure/channelstats.h"
#include "measure/controlchart.h"
#include "measure/gaugestudy.h"
#include "measure/runrules.h"
#include "measure/spcmath.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <vector>

using Values = std::vector<double>;
using Violations = std::vector<RuleViolation>;
Q_DECLARE_METATYPE(Violations)

namespace {
constexpr double none = NAN;

Values repeated(const Values& pattern, int times) {
    Values out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}
Values joined(std::initializer_list<Values> parts) {
    Values out;
    for (const Values& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Limits from a table's columns, where NaN stands for no limit.
Limits limitsOf(double lower, double upper) {
    Limits l;
    if (!std::isnan(lower)) l.lower = lower;
    if (!std::isnan(upper)) l.upper = upper;
    return l;
}

// Near within a relative tolerance; NaN stands for "empty".
bool near(std::optional<double> actual, double expected, double tolerance = 1e-6) {
    if (std::isnan(expected)) return !actual;
    return actual &&
           std::fabs(*actual - expected) <= tolerance * std::max(1.0, std::fabs(expected));
}
QByteArray show(std::optional<double> v) {
    return v ? QByteArray::number(*v, 'g', 10) : QByteArray("empty");
}
#define QVERIFY_NEAR(actual, expected, tolerance)                                                  \
    QVERIFY2(near(actual, expected, tolerance),                                                    \
             show(actual) + " against " + QByteArray::number(expected, 'g', 10))

// The distribution of the range of n standard normal values worked out from first principles,
// to check the published factors against: P(R <= r) = n ∫ φ(x) (Φ(x + r) − Φ(x))^(n−1) dx,
// d2 = E[R] = ∫ P(R > r) dr, E[R²] = ∫ 2r P(R > r) dr, d3 = √(E[R²] − d2²). Simpson's rule
// on a grid of 0.02 from −8 to 8 (and ranges up to 12) is good to far better than 0.001.
struct RangeMoments {
    double d2;
    double d3;
};
RangeMoments rangeMoments(int n) {
    constexpr double h = 0.02;
    constexpr int xs = 800; // −8 .. 8
    constexpr int rs = 600; // 0 .. 12
    std::vector<double> cdf(xs + rs + 1);
    for (std::size_t i = 0; i < cdf.size(); ++i)
        cdf[i] = 0.5 * std::erfc(-(-8 + double(i) * h) / std::sqrt(2.0));
    auto simpson = [](int i, int last) { return i == 0 || i == last ? 1.0 : i % 2 ? 4.0 : 2.0; };
    double mean = 0;
    double square = 0;
    for (int j = 0; j <= rs; ++j) {
        double inside = 0;
        for (int i = 0; i <= xs; ++i) {
            const double x = -8 + i * h;
            const double density = std::exp(-x * x / 2) / std::sqrt(2 * M_PI);
            double p = 1;
            for (int k = 1; k < n; ++k)
                p *= cdf[std::size_t(i + j)] - cdf[std::size_t(i)];
            inside += simpson(i, xs) * density * p;
        }
        const double beyond = 1 - n * inside * h / 3;
        mean += simpson(j, rs) * beyond;
        square += simpson(j, rs) * 2 * (j * h) * beyond;
    }
    mean *= h / 3;
    square *= h / 3;
    return {mean, std::sqrt(square - mean * mean)};
}

// Limits for the run rules' data sets: the centre line, ±3, and moving ranges up to 5.
ControlLimits frozenAround0() {
    ControlLimits l;
    l.centre = 0;
    l.lower = -3;
    l.upper = 3;
    l.spreadCentre = 1;
    l.spreadUpper = 5;
    return l;
}

// The rules as they read, point by point and window by window, to hold the one-pass count
// against.
Violations rulesByDefinition(const ControlChart& chart) {
    Violations out;
    const auto& p = chart.points;
    const ControlLimits& l = *chart.limits;
    const auto x = [&](qsizetype i) { return p[std::size_t(i)].location; };
    for (qsizetype i = 0; i < qsizetype(p.size()); ++i) {
        if (x(i) > l.upper || x(i) < l.lower)
            out.push_back({RunRule::BeyondLimits, ChartPart::Location, i, i});
        const auto& s = p[std::size_t(i)].spread;
        if (s && (*s > l.spreadUpper || (l.spreadLower && *s < *l.spreadLower)))
            out.push_back({RunRule::BeyondLimits, ChartPart::Spread, i, i});
        if (i >= 8) {
            bool above = true, below = true;
            for (qsizetype k = i - 8; k <= i; ++k) {
                above = above && x(k) > l.centre;
                below = below && x(k) < l.centre;
            }
            if (above || below)
                out.push_back({RunRule::NineOnOneSide, ChartPart::Location, i, i - 8});
        }
        if (i >= 5) {
            bool up = true, down = true;
            for (qsizetype k = i - 4; k <= i; ++k) {
                up = up && x(k) > x(k - 1);
                down = down && x(k) < x(k - 1);
            }
            if (up || down) out.push_back({RunRule::SixTrending, ChartPart::Location, i, i - 5});
        }
        if (i >= 13) {
            bool alternating = true;
            for (qsizetype k = i - 11; k <= i; ++k) {
                const double before = x(k - 1) - x(k - 2);
                const double now = x(k) - x(k - 1);
                alternating = alternating && before != 0 && now != 0 && (before > 0) != (now > 0);
            }
            if (alternating)
                out.push_back({RunRule::FourteenAlternating, ChartPart::Location, i, i - 13});
        }
    }
    return out;
}

QByteArray describe(const Violations& vs) {
    QByteArray out;
    for (const RuleViolation& v : vs)
        out += QByteArray("rule ") + QByteArray::number(int(v.rule)) +
               (v.part == ChartPart::Spread ? " (spread)" : "") + " at " +
               QByteArray::number(v.point) + " from " + QByteArray::number(v.first) + "; ";
    return out.isEmpty() ? QByteArray("none") : out;
}
} // namespace

class TestSpc : public QObject {
    Q_OBJECT
  private slots:
    // The published factors, and the same worked out from the normal distribution: a typo in
    // the table shows as a mismatch with its own definition.
    void constants_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("a2");
        QTest::addColumn<double>("d3");
        QTest::addColumn<double>("d4");
        QTest::addColumn<double>("d2");
        QTest::newRow("2") << 2 << 1.880 << 0.0 << 3.267 << 1.128;
        QTest::newRow("3") << 3 << 1.023 << 0.0 << 2.574 << 1.693;
        QTest::newRow("4") << 4 << 0.729 << 0.0 << 2.282 << 2.059;
        QTest::newRow("5") << 5 << 0.577 << 0.0 << 2.114 << 2.326;
        QTest::newRow("6") << 6 << 0.483 << 0.0 << 2.004 << 2.534;
        QTest::newRow("7") << 7 << 0.419 << 0.076 << 1.924 << 2.704;
        QTest::newRow("8") << 8 << 0.373 << 0.136 << 1.864 << 2.847;
        QTest::newRow("9") << 9 << 0.337 << 0.184 << 1.816 << 2.970;
        QTest::newRow("10") << 10 << 0.308 << 0.223 << 1.777 << 3.078;
    }
    void constants() {
        QFETCH(int, n);
        QFETCH(double, a2);
        QFETCH(double, d3);
        QFETCH(double, d4);
        QFETCH(double, d2);
        const auto k = chartConstants(n);
        QVERIFY(k);
        QCOMPARE(k->a2, a2);
        QCOMPARE(k->d3, d3);
        QCOMPARE(k->d4, d4);
        QCOMPARE(k->d2, d2);

        const RangeMoments m = rangeMoments(n);
        QVERIFY_NEAR(std::optional(k->d2), m.d2, 0.0005 / m.d2);
        QVERIFY_NEAR(std::optional(k->a2), 3 / (m.d2 * std::sqrt(n)), 0.0006 / k->a2);
        QVERIFY_NEAR(std::optional(k->d4), 1 + 3 * m.d3 / m.d2, 0.0006 / k->d4);
        QVERIFY(std::fabs(k->d3 - std::max(0.0, 1 - 3 * m.d3 / m.d2)) <= 0.0006);
    }
    void constantsOutsideTheTable() {
        QVERIFY(!chartConstants(1));
        QVERIFY(!chartConstants(11));
        QVERIFY(!chartConstants(0));
        // E2 and the moving range's D4 are the subgroup of two's.
        QVERIFY(std::fabs(kIndividualsE2 - 3 / chartConstants(2)->d2) < 0.001);
        QCOMPARE(kMovingRangeD4, chartConstants(2)->d4);
    }

    void limits_data() {
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("spreadCentre");
        QTest::addColumn<double>("spreadUpper");
        QTest::addColumn<double>("spreadLower"); // NaN: none
        QTest::addColumn<double>("sigma");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("pending");
        // x̄ = 58/5 = 11.6, moving ranges 2 1 2 1: MR̄ = 1.5; 11.6 ± 2.66·1.5 = 11.6 ± 3.99;
        // MR up to 3.267·1.5 = 4.9005; σ = 1.5/1.128.
        QTest::newRow("individuals") << Values{10, 12, 11, 13, 12} << 1 << 11.6 << 7.61 << 15.59
                                     << 1.5 << 4.9005 << none << 1.5 / 1.128 << 5 << 0;
        // Means 2 3 4, ranges 2 2 2: 3 ± 1.023·2; R up to 2.574·2; the 9 waits.
        QTest::newRow("subgroups of 3, one pending")
            << Values{1, 2, 3, 2, 3, 4, 3, 4, 5, 9} << 3 << 3.0 << 0.954 << 5.046 << 2.0 << 5.148
            << none << 2 / 1.693 << 3 << 1;
        // Two subgroups of 7, ranges 6 and 2 (R̄ = 4), means 4 and 11 (x̿ = 7.5): 7.5 ± 0.419·4;
        // R from 0.076·4 to 1.924·4.
        QTest::newRow("subgroups of 7: a lower range limit")
            << Values{1, 2, 3, 4, 5, 6, 7, 10, 10, 11, 11, 11, 12, 12} << 7 << 7.5 << 5.824 << 9.176
            << 4.0 << 7.696 << 0.304 << 4 / 2.704 << 2 << 0;
        // 1e9 plus steps of a thousandth: the centre keeps its last digits.
        QTest::newRow("far from zero")
            << Values{1e9 + 0.001, 1e9 + 0.003, 1e9 + 0.002} << 1 << 1e9 + 0.002
            << 1e9 + 0.002 - 2.66 * 0.0015 << 1e9 + 0.002 + 2.66 * 0.0015 << 0.0015
            << 3.267 * 0.0015 << none << 0.0015 / 1.128 << 3 << 0;
    }
    void limits() {
        QFETCH(Values, values);
        QFETCH(int, n);
        QFETCH(double, centre);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, spreadCentre);
        QFETCH(double, spreadUpper);
        QFETCH(double, spreadLower);
        QFETCH(double, sigma);
        QFETCH(int, points);
        QFETCH(int, pending);
        const ControlChart c = controlChart(values, n);
        QVERIFY2(c.limits, qPrintable(c.whyNoLimits));
        QVERIFY(!c.frozen);
        QVERIFY(c.whyNoLimits.isEmpty());
        // Relative to the data's scale: 1e9 carries about 1e-7 of rounding.
        const double tolerance = std::fabs(centre) > 1e6 ? 1e-16 : 1e-9;
        QVERIFY_NEAR(std::optional(c.limits->centre), centre, tolerance);
        QVERIFY_NEAR(std::optional(c.limits->lower), lower, tolerance);
        QVERIFY_NEAR(std::optional(c.limits->upper), upper, tolerance);
        QVERIFY_NEAR(std::optional(c.limits->spreadCentre), spreadCentre, 1e-6);
        QVERIFY_NEAR(std::optional(c.limits->spreadUpper), spreadUpper, 1e-6);
        QVERIFY_NEAR(c.limits->spreadLower, spreadLower, 1e-9);
        QVERIFY_NEAR(c.sigmaWithin, sigma, 1e-6);
        QCOMPARE(int(c.points.size()), points);
        QCOMPARE(int(c.pending), pending);
        QCOMPARE(c.pendingNote.isEmpty(), pending == 0);
        // Each point covers its readings, one after the other, and leaves none out between.
        qsizetype next = 0;
        for (const ChartPoint& p : c.points) {
            QCOMPARE(p.first, next);
            QCOMPARE(p.last - p.first + 1, qsizetype(n));
            next = p.last + 1;
        }
        QCOMPARE(next + pending, qsizetype(values.size()));
    }

    void chartPoints() {
        const ControlChart i = controlChart(Values{3, 5, 4}, 1);
        QCOMPARE(i.points,
                 (std::vector<ChartPoint>{{3, std::nullopt, 0, 0}, {5, 2, 1, 1}, {4, 1, 2, 2}}));
        const ControlChart s = controlChart(Values{3, 5, 4, 10, 8, 9, 1}, 3);
        QCOMPARE(s.points, (std::vector<ChartPoint>{{4, 2, 0, 2}, {9, 2, 3, 5}}));
    }

    void noLimitsYet_data() {
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("why");
        QTest::newRow("no reading") << Values{} << 1 << "Eingriffsgrenzen erst ab 2 Messwerten";
        QTest::newRow("one reading") << Values{1} << 1 << "Eingriffsgrenzen erst ab 2 Messwerten";
        QTest::newRow("a subgroup not complete")
            << Values{1, 2, 3, 4} << 5
            << QString::fromUtf8(
                   "Eingriffsgrenzen erst ab einer vollständigen Stichprobe zu je 5 Teilen");
        QTest::newRow("subgroups of 11")
            << Values(30, 1.0) << 11 << "Der Stichprobenumfang ist 1 (Einzelwerte) oder 2 bis 10";
        QTest::newRow("subgroups of 0")
            << Values(30, 1.0) << 0 << "Der Stichprobenumfang ist 1 (Einzelwerte) oder 2 bis 10";
        QTest::newRow("ranges beyond the doubles")
            << Values{1e308, -1e308, 1e308} << 1
            << "nicht berechenbar: die Werte liegen zu weit auseinander";
    }
    void noLimitsYet() {
        QFETCH(Values, values);
        QFETCH(int, n);
        QFETCH(QString, why);
        const ControlChart c = controlChart(values, n);
        QVERIFY(!c.limits);
        QVERIFY(!c.sigmaWithin);
        QCOMPARE(c.whyNoLimits, why);
        // Frozen limits stand in for those the readings do not give yet; a subgroup size the
        // chart does not know gives no chart to hold them.
        const ControlChart f = controlChart(values, n, frozenAround0());
        const bool known = n >= 1 && n <= kMaxSubgroupSize;
        QCOMPARE(f.limits, known ? std::optional(frozenAround0()) : std::nullopt);
        QCOMPARE(f.frozen, known);
        QCOMPARE(f.whyNoLimits.isEmpty(), known);
    }

    void frozenLimitsKeepTheReadingsSigma() {
        const Values values{10, 12, 11, 13, 12};
        const ControlChart c = controlChart(values, 1, frozenAround0());
        QVERIFY(c.frozen);
        QCOMPARE(c.limits, frozenAround0());
        QVERIFY_NEAR(c.sigmaWithin, 1.5 / 1.128, 1e-9);
        // Frozen from a stretch: that stretch's own limits.
        const ControlChart stretch = controlChart(std::span(values).first(3), 1);
        const ControlChart later = controlChart(values, 1, stretch.limits);
        QCOMPARE(later.limits, stretch.limits);
        QVERIFY(later.limits != controlChart(values, 1).limits);
    }

    // Each data set breaks its rule exactly once, around a pattern that breaks none: 1 2 −1 −2
    // rises, falls twice, rises, in runs of two on each side of the centre line.
    void runRules_data() {
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("rules");
        QTest::addColumn<Violations>("expected");
        const Values base{1, 2, -1, -2};
        const Values before = repeated(base, 5); // indices 0..19, ending 2 → −1 → −2
        const Values after = repeated(base, 4);
        const int all = RuleSet::all().bits();
        QTest::newRow("none") << repeated(base, 12) << all << Violations{};
        QTest::newRow("1: beyond the upper limit")
            << joined({before, {1, 4, -1, -2}, after}) << all
            << Violations{{RunRule::BeyondLimits, ChartPart::Location, 21, 21}};
        QTest::newRow("1: beyond the lower limit")
            << joined({before, {1, 2, -1, -3.5}, after}) << all
            << Violations{{RunRule::BeyondLimits, ChartPart::Location, 23, 23}};
        QTest::newRow("1: a moving range beyond its limit")
            << joined({before, {1, 2, -1, -2}, {2.9, -2.9}, after}) << all
            << Violations{{RunRule::BeyondLimits, ChartPart::Spread, 25, 25}};
        QTest::newRow("1 switched off")
            << joined({before, {1, 4, -1, -2}, after})
            << int(RuleSet::all().without(RunRule::BeyondLimits).bits()) << Violations{};
        // 9 above (20..28) after the −2 at 19, then falling back below.
        QTest::newRow("2: nine above")
            << joined({before, {1, 2, 1, 2, 1, 2, 1, 2, 1}, {-1, -2}, after}) << all
            << Violations{{RunRule::NineOnOneSide, ChartPart::Location, 28, 20}};
        QTest::newRow("2: nine below")
            << joined({before, {1, 2}, {-1, -2, -1, -2, -1, -2, -1, -2, -1}, {1, 2}, after}) << all
            << Violations{{RunRule::NineOnOneSide, ChartPart::Location, 30, 22}};
        QTest::newRow("2: a point on the centre line breaks the run")
            << joined({before, {1, 2, 1, 2, 0, 2, 1, 2, 1}, {-1, -2}, after}) << all
            << Violations{};
        QTest::newRow("2 switched off")
            << joined({before, {1, 2, 1, 2, 1, 2, 1, 2, 1}, {-1, -2}, after})
            << int(RuleSet(0b1101).bits()) << Violations{};
        // From the −2 at 19 up five times to 1 at 24: six points, five rises.
        QTest::newRow("3: six rising")
            << joined({before, {-1.5, -1, -0.5, 0.5, 1}, {-1, -2}, after}) << all
            << Violations{{RunRule::SixTrending, ChartPart::Location, 24, 19}};
        // From the 2 at 17 (after 1 at 16) down: 2 −1 −2 then −2.5 −2.8 −2.9; then up.
        QTest::newRow("3: six falling")
            << joined({repeated(base, 4), {1, 2, -1, -2, -2.5, -2.8, -2.9}, {1, 2}, after}) << all
            << Violations{{RunRule::SixTrending, ChartPart::Location, 22, 17}};
        QTest::newRow("3: five points rising are not yet a trend")
            << joined({before, {-1.5, -1, -0.5, 0.5}, {-1, -2}, after}) << all << Violations{};
        QTest::newRow("3: equal points break a trend")
            << joined({before, {-1.5, -1, -1, -0.5, 0.5, 1}, {-1, -2}, after}) << all
            << Violations{};
        QTest::newRow("3 switched off")
            << joined({before, {-1.5, -1, -0.5, 0.5, 1}, {-1, -2}, after}) << int(0b1011)
            << Violations{};
        // 18 (−1) falls to 19 (−2), then up and down twelve times to 31: fourteen points.
        QTest::newRow("4: fourteen alternating")
            << joined({before, {1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1}, {-2}, after}) << all
            << Violations{{RunRule::FourteenAlternating, ChartPart::Location, 31, 18}};
        QTest::newRow("4: thirteen are not yet")
            << joined({before, {1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1}, {2}, after}) << all
            << Violations{};
        QTest::newRow("4 switched off")
            << joined({before, {1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1}, {-2}, after})
            << int(0b0111) << Violations{};
        // A run that goes on is reported at every point that completes one.
        QTest::newRow("2: eleven above, reported three times")
            << joined({before, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1}, {-1, -2}, after}) << all
            << Violations{{RunRule::NineOnOneSide, ChartPart::Location, 28, 20},
                          {RunRule::NineOnOneSide, ChartPart::Location, 29, 21},
                          {RunRule::NineOnOneSide, ChartPart::Location, 30, 22}};
        QTest::newRow("1 and 2 at one point, in the order of the rules")
            << joined({before, {1, 2, 1, 2, 1, 2, 1, 2, 3.5}, {-1, -2}, after}) << all
            << Violations{{RunRule::BeyondLimits, ChartPart::Location, 28, 28},
                          {RunRule::NineOnOneSide, ChartPart::Location, 28, 20}};
    }
    void runRules() {
        QFETCH(Values, values);
        QFETCH(int, rules);
        QFETCH(Violations, expected);
        const ControlChart chart = controlChart(values, 1, frozenAround0());
        const Violations found = findViolations(chart, RuleSet(quint8(rules)));
        QVERIFY2(found == expected, describe(found) + " against " + describe(expected));
    }

    // Rules 3 and 4 need no limits; 1 and 2 wait for them.
    void rulesWithoutLimits() {
        // The moving ranges add up beyond the doubles: no limits, and six points rising.
        const ControlChart chart =
            controlChart(Values{-1e308, -1e307, 0, 1e307, 1e308, 1.5e308}, 1);
        QVERIFY(!chart.limits);
        const Violations found = findViolations(chart, RuleSet::all());
        QVERIFY2(found == (Violations{{RunRule::SixTrending, ChartPart::Location, 5, 0}}),
                 describe(found));
    }

    // Readings in stretches of noise, shifts, trends and zigzags, rounded so that ties come
    // up, against the rules as they read.
    void rulesAgainstTheirDefinition_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("n");
        for (quint32 seed = 1; seed <= 6; ++seed)
            QTest::addRow("seed %u", seed) << seed << (seed <= 3 ? 1 : 2 * int(seed) - 5);
    }
    void rulesAgainstTheirDefinition() {
        QFETCH(quint32, seed);
        QFETCH(int, n);
        QRandomGenerator random(seed);
        Values values;
        while (values.size() < 5000) {
            const int length = 4 + random.bounded(16);
            const double shift = random.bounded(3) == 0 ? random.bounded(5) - 2 : 0;
            const int kind = random.bounded(4);
            for (int i = 0; i < length; ++i) {
                double v = shift + random.bounded(2.0) - 1;
                if (kind == 1) v = shift + 0.3 * i;                                // a trend
                if (kind == 2) v = shift + (i % 2 ? 1 : -1) * random.bounded(1.0); // a zigzag
                if (random.bounded(40) == 0) v += 6;                               // an outlier
                values.push_back(std::round(v * 4) / 4);
            }
        }
        const ControlChart chart = controlChart(values, n);
        QVERIFY(chart.limits);
        const Violations expected = rulesByDefinition(chart);
        const Violations found = findViolations(chart, RuleSet::all());
        QCOMPARE(found.size(), expected.size());
        QVERIFY(found == expected);
        if (n > 1) return; // means of subgroups seldom break rules 3 and 4
        for (int rule = 1; rule <= kRunRules; ++rule)
            QVERIFY2(std::any_of(found.begin(), found.end(),
                                 [&](const RuleViolation& v) { return int(v.rule) == rule; }),
                     qPrintable(QString("rule %1 never broken: the data test nothing").arg(rule)));
    }

    // Worked by hand. 25 readings alternating 10.0 and 10.2 (13 and 12 of them): x̄ = 10.096;
    // every moving range 0.2, σ within = 0.2/1.128; overall s² = (13·0.096² + 12·0.104²)/24 =
    // 0.0104. Against 9.5..10.7: Cp = 1.2·1.128/(6·0.2) = 1.128, Cpk = 0.596·1.128/0.6 =
    // 1.120480, Pp = 1.2/(6·√0.0104) = 1.961161, Ppk = 0.596/(3·√0.0104) = 1.948087; the
    // upper side alone: Cpu = 0.604·1.128/0.6 = 1.135520, Ppu = 0.604/(3·√0.0104) = 1.974236.
    // Subgroups: 25 of 10.0 10.1 10.2 10.3 10.4: R̄ = 0.4, σ within = 0.4/2.326, s² = 25·0.1/124;
    // against 9.7..10.9: Cp = 1.2·2.326/2.4 = 1.163, Cpk = 0.5·2.326/1.2 = 0.969167,
    // Pp = 1.2/(6·s) = 1.408544, Ppk = 0.5/(3·s) = 1.173787.
    void capabilityByHand_data() {
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("lower"); // NaN: none
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("cp");
        QTest::addColumn<double>("cpk");
        QTest::addColumn<double>("pp");
        QTest::addColumn<double>("ppk");
        const Values alternating = joined({repeated({10.0, 10.2}, 12), {10.0}});
        const Values groups = repeated({10.0, 10.1, 10.2, 10.3, 10.4}, 25);
        QTest::newRow("individuals, both limits")
            << alternating << 1 << 9.5 << 10.7 << 1.128 << 1.120480 << 1.961161 << 1.948087;
        QTest::newRow("individuals, upper limit only")
            << alternating << 1 << none << 10.7 << none << 1.135520 << none << 1.974236;
        QTest::newRow("individuals, lower limit only")
            << alternating << 1 << 9.5 << none << none << 1.120480 << none << 1.948087;
        QTest::newRow("subgroups of 5")
            << groups << 5 << 9.7 << 10.9 << 1.163 << 0.969167 << 1.408544 << 1.173787;
        QTest::newRow("subgroups of 5, a pending reading changes no σ within")
            << joined({groups, {10.2}}) << 5 << 9.7 << 10.9 << 1.163 << 0.969167
            << 1.2 / (6 * std::sqrt(2.5 / 125)) << 0.5 / (3 * std::sqrt(2.5 / 125));
    }
    void capabilityByHand() {
        QFETCH(Values, values);
        QFETCH(int, n);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, cp);
        QFETCH(double, cpk);
        QFETCH(double, pp);
        QFETCH(double, ppk);
        const Limits limits = limitsOf(lower, upper);
        const ControlChart chart = controlChart(values, n);
        const Capability c = capability(values, chart, limits);
        QCOMPARE(c.count, qsizetype(values.size()));
        QCOMPARE(c.subgroups, qsizetype(25));
        QVERIFY_NEAR(c.cp.value, cp, 1e-5);
        QVERIFY_NEAR(c.cpk.value, cpk, 1e-5);
        QVERIFY_NEAR(c.pp.value, pp, 1e-5);
        QVERIFY_NEAR(c.ppk.value, ppk, 1e-5);
        QCOMPARE(c.cpk.whyEmpty, QString());
        QCOMPARE(c.cp.whyEmpty, c.cp.value ? QString() : "nur mit beiden Toleranzgrenzen");
        QCOMPARE(c.pp.whyEmpty, c.cp.whyEmpty);
    }

    void capabilityEmpty_data() {
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QString>("whyCp");
        QTest::addColumn<QString>("whyCpk");
        const Values alternating = joined({repeated({10.0, 10.2}, 12), {10.0}});
        QTest::newRow("24 readings") << Values(alternating.begin(), alternating.end() - 1) << 1
                                     << 9.5 << 10.7 << "erst ab 25 Messwerten (bisher 24)"
                                     << "erst ab 25 Messwerten (bisher 24)";
        QTest::newRow("24 subgroups") << repeated({10.0, 10.1, 10.2, 10.3, 10.4}, 24) << 5 << 9.7
                                      << 10.9 << "erst ab 25 Stichproben zu je 5 Teilen (bisher 24)"
                                      << "erst ab 25 Stichproben zu je 5 Teilen (bisher 24)";
        QTest::newRow("one limit, too few readings")
            << Values(10, 1.0) << 1 << none << 2.0 << "nur mit beiden Toleranzgrenzen"
            << "erst ab 25 Messwerten (bisher 10)";
        QTest::newRow("no limits") << alternating << 1 << none << none << "ohne Toleranzgrenzen"
                                   << "ohne Toleranzgrenzen";
        QTest::newRow("no limits, too few readings")
            << Values{1.0} << 1 << none << none << "ohne Toleranzgrenzen"
            << "ohne Toleranzgrenzen";
        QTest::newRow("limits reversed")
            << alternating << 1 << 10.7 << 9.5
            << QString::fromUtf8("Die untere Grenze liegt über der oberen")
            << QString::fromUtf8("Die untere Grenze liegt über der oberen");
        QTest::newRow("all equal")
            << Values(30, 10.0) << 1 << 9.5 << 10.7 << "keine Streuung: alle Werte gleich"
            << "keine Streuung: alle Werte gleich";
        QTest::newRow("beyond the doubles")
            << repeated({1e308, -1e308}, 15) << 1 << -1.0 << 1.0
            << "nicht berechenbar: die Werte liegen zu weit auseinander"
            << "nicht berechenbar: die Werte liegen zu weit auseinander";
        QTest::newRow("subgroups of 12")
            << Values(300, 1.0) << 12 << 0.0 << 2.0
            << "Der Stichprobenumfang ist 1 (Einzelwerte) oder 2 bis 10"
            << "Der Stichprobenumfang ist 1 (Einzelwerte) oder 2 bis 10";
    }
    void capabilityEmpty() {
        QFETCH(Values, values);
        QFETCH(int, n);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(QString, whyCp);
        QFETCH(QString, whyCpk);
        const Limits limits = limitsOf(lower, upper);
        const Capability c = capability(values, controlChart(values, n), limits);
        QVERIFY(!c.cp.value && !c.cpk.value && !c.pp.value && !c.ppk.value);
        QCOMPARE(c.cp.whyEmpty, whyCp);
        QCOMPARE(c.cpk.whyEmpty, whyCpk);
        QCOMPARE(c.pp.whyEmpty, whyCp);
        QCOMPARE(c.ppk.whyEmpty, whyCpk);
    }

    void studentT_data() {
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("df");
        QTest::addColumn<double>("t");
        QTest::newRow("0.975, 24") << 0.975 << 24.0 << 2.0639;
        QTest::newRow("0.975, 49") << 0.975 << 49.0 << 2.0096;
        QTest::newRow("0.975, 1") << 0.975 << 1.0 << 12.7062;
        QTest::newRow("0.975, 10") << 0.975 << 10.0 << 2.2281;
        QTest::newRow("0.995, 30") << 0.995 << 30.0 << 2.7500;
        QTest::newRow("0.95, 5") << 0.95 << 5.0 << 2.0150;
        QTest::newRow("0.025, 24") << 0.025 << 24.0 << -2.0639;
        QTest::newRow("0.975, 1000") << 0.975 << 1000.0 << 1.9623;
        QTest::newRow("0.5, 7") << 0.5 << 7.0 << 0.0;
    }
    void studentT() {
        QFETCH(double, p);
        QFETCH(double, df);
        QFETCH(double, t);
        const double q = studentTQuantile(p, df);
        QVERIFY2(std::fabs(q - t) < 0.00006, qPrintable(QString::number(q, 'g', 10)));
        QVERIFY(std::fabs(studentTDistribution(q, df) - p) < 1e-10);
    }

    // Worked by hand: 12 readings of 10.001, 12 of 10.003 and one of 10.002 on a reference of
    // 10.000 with T = 0.1: x̄ = 10.002, s² = 24·0.001²/24, so s = 0.001; bias 0.002;
    // Cg = 0.02/0.006 = 3.3333, Cgk = (0.01 − 0.002)/0.003 = 2.6667, t = 0.002·5/0.001 = 10
    // against t(0.975; 24) = 2.0639. Shifted by 0.005 the bias leaves Cgk = 0.003/0.003 = 1.
    // With 9.999 ×12 and 10.001 ×13: x̄ = 10.00004, s² = (12·0.00104² + 13·0.00096²)/24 =
    // 1.04e-6, t = 0.00004·5/0.0010198 = 0.196: chance; Cg = 0.02/(6·0.0010198) = 3.26860,
    // Cgk = 0.00996/(3·0.0010198) = 3.25553. Ten times the scatter: Cg = Cgk = 0.3333.
    void gaugeStudyByHand_data() {
        QTest::addColumn<Values>("values");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("cg");
        QTest::addColumn<double>("cgk");
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("significant");
        QTest::addColumn<bool>("capable");
        const auto set = [](double a, int na, double b, int nb, double c, int nc) {
            return joined({Values(std::size_t(na), a), Values(std::size_t(nb), b),
                           Values(std::size_t(nc), c)});
        };
        QTest::newRow("capable, with a bias")
            << set(10.001, 12, 10.003, 12, 10.002, 1) << 10.002 << 0.001 << 10.0 / 3 << 8.0 / 3
            << 10.0 << true << true;
        QTest::newRow("bias too large") << set(10.006, 12, 10.008, 12, 10.007, 1) << 10.007 << 0.001
                                        << 10.0 / 3 << 1.0 << 35.0 << true << false;
        QTest::newRow("bias by chance")
            << set(9.999, 12, 10.001, 13, 0, 0) << 10.00004 << std::sqrt(1.04e-6) << 3.26860
            << 3.25553 << 0.196116 << false << true;
        QTest::newRow("scatter too large") << set(9.99, 12, 10.01, 12, 10.0, 1) << 10.0 << 0.01
                                           << 1.0 / 3 << 1.0 / 3 << 0.0 << false << false;
        // Cgk = (0.01 − bias)/0.003 just either side of what reads 1,33.
        const auto shifted = [&](double by) {
            Values v = set(10.001, 12, 10.003, 12, 10.002, 1);
            for (double& x : v)
                x += by;
            return v;
        };
        QTest::newRow("Cgk 1.3296 reads 1,33: capable")
            << shifted(0.0040112) << 10.0060112 << 0.001 << 10.0 / 3 << 1.3296 << 30.056 << true
            << true;
        QTest::newRow("Cgk 1.3247 reads 1,32: not")
            << shifted(0.004026) << 10.006026 << 0.001 << 10.0 / 3 << 1.324667 << 30.13 << true
            << false;
        QTest::newRow("fifty readings")
            << repeated(set(10.001, 12, 10.003, 12, 10.002, 1), 2) << 10.002
            << std::sqrt(48e-6 / 49) << 0.02 / (6 * std::sqrt(48e-6 / 49))
            << 0.008 / (3 * std::sqrt(48e-6 / 49)) << 0.002 * std::sqrt(50) / std::sqrt(48e-6 / 49)
            << true << true;
    }
    void gaugeStudyByHand() {
        QFETCH(Values, values);
        QFETCH(double, mean);
        QFETCH(double, s);
        QFETCH(double, cg);
        QFETCH(double, cgk);
        QFETCH(double, t);
        QFETCH(bool, significant);
        QFETCH(bool, capable);
        const GaugeStudy g = gaugeStudy(values, 10.0, 0.1);
        QCOMPARE(g.count, qsizetype(values.size()));
        QVERIFY_NEAR(g.mean, mean, 1e-12);
        QVERIFY_NEAR(g.deviation, s, 1e-6);
        QVERIFY_NEAR(g.bias, mean - 10.0, 1e-9);
        QVERIFY_NEAR(g.cg.value, cg, 1e-5);
        QVERIFY_NEAR(g.cgk.value, cgk, 1e-5);
        QVERIFY(std::fabs(*g.t - t) < 1e-4 * std::max(1.0, t));
        QVERIFY_NEAR(g.tCritical, studentTQuantile(0.975, double(values.size() - 1)), 1e-12);
        QCOMPARE(g.biasSignificant, significant);
        QCOMPARE(*g.pValue < 0.05, significant);
        QCOMPARE(g.capable, capable);
        QVERIFY(g.whyNot.isEmpty());
        QVERIFY_NEAR(std::optional(g.bandLower), 9.99, 1e-12);
        QVERIFY_NEAR(std::optional(g.bandUpper), 10.01, 1e-12);
    }

    void gaugeStudyRefused_data() {
        QTest::addColumn<Values>("values");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("significant");
        QTest::newRow("24 readings")
            << Values(24, 10.0) << 0.1 << "erst ab 25 Messungen (bisher 24)" << false;
        QTest::newRow("no tolerance")
            << Values(25, 10.0) << 0.0 << QString::fromUtf8("Die Toleranz muss größer als 0 sein")
            << false;
        QTest::newRow("a negative tolerance")
            << Values(25, 10.0) << -0.1 << QString::fromUtf8("Die Toleranz muss größer als 0 sein")
            << false;
        QTest::newRow("no scatter, on the reference")
            << Values(25, 10.0) << 0.1
            << QString::fromUtf8("Alle Messwerte sind gleich: ohne Streuung gibt es kein Cg und "
                                 "Cgk. Ist die Auflösung des Messmittels fein genug?")
            << false;
        QTest::newRow("no scatter, off the reference")
            << Values(25, 10.002) << 0.1
            << QString::fromUtf8("Alle Messwerte sind gleich: ohne Streuung gibt es kein Cg und "
                                 "Cgk. Ist die Auflösung des Messmittels fein genug?")
            << true;
    }
    void gaugeStudyRefused() {
        QFETCH(Values, values);
        QFETCH(double, tolerance);
        QFETCH(QString, why);
        QFETCH(bool, significant);
        const GaugeStudy g = gaugeStudy(values, 10.0, tolerance);
        QCOMPARE(g.whyNot, why);
        QVERIFY(!g.capable);
        QVERIFY(!g.cg.value && !g.cgk.value);
        QCOMPARE(g.cg.whyEmpty, why);
        QCOMPARE(g.biasSignificant, significant);
    }
};

QTEST_GUILESS_MAIN(TestSpc)
#include "tst_spc.moc"
