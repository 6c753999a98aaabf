// The statistics of process control over any series of readings: control charts and their
// limits, the run rules, capability, the histogram, the gauge study, axis ticks and the scale in
// per cent of the tolerance. Everything that comes out is finite or empty, indices stay inside
// the series, Cpk is never above Cp nor Ppk above Pp, and the work stays linear.
//
// Input: a byte for the subgroup size (0 to 11: 0 and 11 are refused), one for the run rules,
// one for the decimals (-1 to 9), one choosing limits and nominal, one choosing how the values
// are read; then the values, each two bytes of a whole number of digits around an offset, or
// (in one mode) eight bytes of a double, which may be far beyond any gauge.
#include "fuzz/fuzzinput.h"
#include "measure/axisticks.h"
#include "measure/capability.h"
#include "measure/channelstats.h"
#include "measure/controlchart.h"
#include "measure/gaugestudy.h"
#include "measure/histogram.h"
#include "measure/runrules.h"
#include "measure/tolerancescale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// At most this many readings an input: the work stays bounded whatever the fuzzer makes.
constexpr std::size_t kMaxValues = 4096;

void checkFigure(const Figure& f) {
    FUZZ_CHECK(f.value.has_value() == f.whyEmpty.isEmpty());
    if (f.value) FUZZ_CHECK(std::isfinite(*f.value));
}

void checkChart(const ControlChart& c, const std::vector<double>& values, int n) {
    const bool known = n == 1 || chartConstants(n);
    if (!known) {
        FUZZ_CHECK(c.points.empty() && !c.limits && !c.whyNoLimits.isEmpty());
        return;
    }
    FUZZ_CHECK(c.points.size() == (n == 1 ? values.size() : values.size() / std::size_t(n)));
    FUZZ_CHECK(c.pending == (n == 1 ? 0 : qsizetype(values.size() % std::size_t(n))));
    FUZZ_CHECK(c.pendingNote.isEmpty() == (c.pending == 0));
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        const ChartPoint& p = c.points[i];
        FUZZ_CHECK(p.first == qsizetype(i) * n && p.last == p.first + n - 1);
        FUZZ_CHECK(p.last < qsizetype(values.size()));
        const auto [low, high] =
            std::minmax_element(values.begin() + p.first, values.begin() + p.last + 1);
        FUZZ_CHECK(std::isfinite(p.location) && p.location >= *low && p.location <= *high);
        if (p.spread) FUZZ_CHECK(std::isfinite(*p.spread) && *p.spread >= 0);
        if (n == 1 && i == 0) FUZZ_CHECK(!p.spread);
    }
    FUZZ_CHECK(c.limits.has_value() == c.whyNoLimits.isEmpty());
    FUZZ_CHECK(c.limits.has_value() == c.sigmaWithin.has_value());
    if (!c.limits) return;
    const ControlLimits& l = *c.limits;
    for (const double v : {l.centre, l.lower, l.upper, l.spreadCentre, l.spreadUpper})
        FUZZ_CHECK(std::isfinite(v));
    FUZZ_CHECK(l.lower <= l.centre && l.centre <= l.upper);
    FUZZ_CHECK(0 <= l.spreadCentre && l.spreadCentre <= l.spreadUpper);
    if (l.spreadLower)
        FUZZ_CHECK(std::isfinite(*l.spreadLower) && *l.spreadLower <= l.spreadCentre && n >= 7);
    FUZZ_CHECK(std::isfinite(*c.sigmaWithin) && *c.sigmaWithin >= 0);
}

// Each violation is what its rule says of the points it names.
void checkViolations(const std::vector<RuleViolation>& found, const ControlChart& c,
                     RuleSet rules) {
    qsizetype lastPoint = 0;
    for (const RuleViolation& v : found) {
        FUZZ_CHECK(rules.has(v.rule));
        FUZZ_CHECK(v.point >= lastPoint && v.point < qsizetype(c.points.size()));
        lastPoint = v.point;
        const auto x = [&](qsizetype i) { return c.points[std::size_t(i)].location; };
        switch (v.rule) {
        case RunRule::BeyondLimits: {
            FUZZ_CHECK(c.limits && v.first == v.point);
            const ControlLimits& l = *c.limits;
            if (v.part == ChartPart::Location) {
                FUZZ_CHECK(x(v.point) > l.upper || x(v.point) < l.lower);
            } else {
                const auto& s = c.points[std::size_t(v.point)].spread;
                FUZZ_CHECK(s && (*s > l.spreadUpper || (l.spreadLower && *s < *l.spreadLower)));
            }
            break;
        }
        case RunRule::NineOnOneSide: {
            FUZZ_CHECK(c.limits && v.first == v.point - (kOneSideRun - 1) && v.first >= 0);
            const double centre = c.limits->centre;
            const bool above = x(v.point) > centre;
            for (qsizetype i = v.first; i <= v.point; ++i)
                FUZZ_CHECK(above ? x(i) > centre : x(i) < centre);
            break;
        }
        case RunRule::SixTrending: {
            FUZZ_CHECK(v.first == v.point - (kTrendRun - 1) && v.first >= 0);
            const bool up = x(v.point) > x(v.point - 1);
            for (qsizetype i = v.first + 1; i <= v.point; ++i)
                FUZZ_CHECK(up ? x(i) > x(i - 1) : x(i) < x(i - 1));
            break;
        }
        case RunRule::FourteenAlternating:
            FUZZ_CHECK(v.first == v.point - (kAlternatingRun - 1) && v.first >= 0);
            for (qsizetype i = v.first + 2; i <= v.point; ++i) {
                const double before = x(i - 1) - x(i - 2);
                const double now = x(i) - x(i - 1);
                FUZZ_CHECK(before != 0 && now != 0 && (before > 0) != (now > 0));
            }
            break;
        }
        if (v.rule != RunRule::BeyondLimits) FUZZ_CHECK(v.part == ChartPart::Location);
    }
}

void checkCapability(const Capability& c, const std::vector<double>& values, const Limits& limits) {
    FUZZ_CHECK(c.count == qsizetype(values.size()));
    for (const Figure* f : {&c.cp, &c.cpk, &c.pp, &c.ppk})
        checkFigure(*f);
    if (c.subgroups < kCapabilitySubgroups) FUZZ_CHECK(!c.cpk.value && !c.ppk.value);
    if (!(limits.lower && limits.upper)) FUZZ_CHECK(!c.cp.value && !c.pp.value);
    if (!limits.any()) FUZZ_CHECK(!c.cpk.value && !c.ppk.value);
    if (c.cp.value) FUZZ_CHECK(*c.cp.value >= 0 && c.cpk.value && *c.cpk.value <= *c.cp.value);
    if (c.pp.value) FUZZ_CHECK(*c.pp.value >= 0 && c.ppk.value && *c.ppk.value <= *c.pp.value);
}

void checkHistogram(const Histogram& h, const std::vector<double>& values) {
    if (h.counts.empty()) return;
    FUZZ_CHECK(h.counts.size() <= 27);
    FUZZ_CHECK(std::isfinite(h.start) && std::isfinite(h.width) && h.width > 0);
    qsizetype total = 0;
    for (const qsizetype c : h.counts)
        total += c;
    FUZZ_CHECK(total == qsizetype(values.size()) && h.total == total);
    FUZZ_CHECK(std::isfinite(h.low) && std::isfinite(h.high) && h.low <= h.start);
    for (const QPointF& p : h.curve)
        FUZZ_CHECK(std::isfinite(p.x()) && std::isfinite(p.y()) && p.y() >= 0 && p.x() >= h.low &&
                   p.x() <= h.high);
}

void checkGaugeStudy(const GaugeStudy& g) {
    checkFigure(g.cg);
    checkFigure(g.cgk);
    if (g.cg.value) FUZZ_CHECK(*g.cgk.value <= *g.cg.value * (1 + 1e-12));
    if (g.capable) FUZZ_CHECK(*g.cg.value >= kGaugeCapable && *g.cgk.value >= kGaugeCapable);
    FUZZ_CHECK(g.capable || !g.whyNot.isEmpty() || g.cg.value);
    for (const auto& v : {g.mean, g.deviation, g.bias, g.tCritical, g.pValue})
        if (v) FUZZ_CHECK(std::isfinite(*v));
    if (g.t) FUZZ_CHECK(!std::isnan(*g.t) && *g.t >= 0);
}

void checkTicks(double min, double max, int target, int decimals) {
    const ValueTicks t = valueTicks(min, max, target, decimals);
    FUZZ_CHECK(t.positions.size() <= std::size_t(std::clamp(target, 2, 50)));
    for (std::size_t i = 0; i < t.positions.size(); ++i) {
        FUZZ_CHECK(std::isfinite(t.positions[i]));
        if (i > 0) FUZZ_CHECK(t.positions[i] > t.positions[i - 1]);
    }
    if (!t.positions.empty())
        FUZZ_CHECK(t.step > 0 && t.precision >= 0 && t.precision <= 400 && t.low <= t.high);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int n = in.byte() % 12;
    const RuleSet rules(in.byte());
    const int decimals = int(in.byte() % 11) - 1;
    const int choice = in.byte();
    const int mode = in.byte();

    const double digit = decimals >= 0 ? std::pow(10.0, -decimals) : 0.001;
    const double offset = (mode & 2) ? 1e9 : (mode & 4) ? -13.3 : 0;
    std::vector<double> values;
    while (!in.atEnd() && values.size() < kMaxValues) {
        if (mode & 1) {
            const QByteArray raw = in.bytes(8);
            double v = 0;
            std::memcpy(&v, raw.leftJustified(8, '\0').constData(), 8);
            if (std::isfinite(v)) values.push_back(v);
        } else {
            const int high = in.byte();
            const int low = in.byte();
            values.push_back(offset + double(qint16(quint16(high << 8 | low))) * digit);
        }
    }

    Limits limits;
    const double around = values.empty() ? 0 : values.front();
    if (choice & 1) limits.lower = around - double(choice >> 4) * digit * 10;
    if (choice & 2) limits.upper = around + double(choice >> 3) * digit * 10;
    const std::optional<double> nominal =
        (choice & 4) ? std::optional<double>(around) : std::nullopt;

    const ControlChart chart = controlChart(values, n);
    checkChart(chart, values, n);
    checkViolations(findViolations(chart, rules), chart, rules);
    // Limits frozen from the first half stand for the whole.
    const ControlChart half = controlChart(std::span(values).first(values.size() / 2), n);
    const ControlChart frozen = controlChart(values, n, half.limits);
    if (half.limits && (n == 1 || chartConstants(n))) {
        FUZZ_CHECK(frozen.frozen && frozen.limits == half.limits);
        checkViolations(findViolations(frozen, rules), frozen, rules);
    }

    checkCapability(capability(values, chart, limits), values, limits);
    checkHistogram(histogram(values, limits, nominal, decimals), values);
    checkGaugeStudy(gaugeStudy(values, around, double(choice) * digit));

    if (!values.empty()) {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        checkTicks(*low, *high, choice % 12, decimals);
        // Milliseconds since the epoch as far as the readings go: times of any span.
        const qint64 from = qint64(std::clamp(*low, -1e14, 1e14));
        const qint64 to = qint64(std::clamp(*high, -1e14, 1e14));
        const TimeTicks t = timeTicks(QDateTime::fromMSecsSinceEpoch(from, QTimeZone(3600)),
                                      QDateTime::fromMSecsSinceEpoch(to, QTimeZone(3600)),
                                      choice % 12, QTimeZone(3600));
        FUZZ_CHECK(t.positions.size() == std::size_t(t.labels.size()));
        FUZZ_CHECK(t.positions.size() <= std::size_t(std::clamp(choice % 12, 2, 50)));
        for (std::size_t i = 0; i < t.positions.size(); ++i) {
            FUZZ_CHECK(t.positions[i] >= from && t.positions[i] <= to);
            if (i > 0) FUZZ_CHECK(t.positions[i] > t.positions[i - 1]);
        }
    }

    const ToleranceScale scale(limits, nominal);
    if (scale.valid()) {
        // A limit is ±100 %, or 0 % where the nominal lies on it.
        if (limits.lower && *limits.lower != scale.centre())
            FUZZ_CHECK(std::fabs(scale.percent(*limits.lower) + 100) < 1e-6);
        if (limits.upper && *limits.upper != scale.centre())
            FUZZ_CHECK(std::fabs(scale.percent(*limits.upper) - 100) < 1e-6);
        for (const double v : values)
            FUZZ_CHECK(!std::isnan(scale.percent(v)));
    }
    return 0;
}
