#include "controlchart.h"

#include "measure/spcmath.h"
#include "texts/texts.h"

#include <algorithm>
#include <array>
#include <cmath>

std::optional<ChartConstants> chartConstants(int subgroupSize) {
    static constexpr std::array<ChartConstants, kMaxSubgroupSize - kMinSubgroupSize + 1> table{{
        {1.880, 0, 3.267, 1.128},
        {1.023, 0, 2.574, 1.693},
        {0.729, 0, 2.282, 2.059},
        {0.577, 0, 2.114, 2.326},
        {0.483, 0, 2.004, 2.534},
        {0.419, 0.076, 1.924, 2.704},
        {0.373, 0.136, 1.864, 2.847},
        {0.337, 0.184, 1.816, 2.970},
        {0.308, 0.223, 1.777, 3.078},
    }};
    if (subgroupSize < kMinSubgroupSize || subgroupSize > kMaxSubgroupSize) return std::nullopt;
    return table[std::size_t(subgroupSize - kMinSubgroupSize)];
}

namespace {
// A range that overflows (readings near both ends of the double's range) is none: the chart
// then has no limits either.
std::optional<double> spreadOf(double range) {
    if (std::isfinite(range)) return range;
    return std::nullopt;
}

void individuals(std::span<const double> values, ControlChart& chart) {
    chart.points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        ChartPoint p;
        p.location = values[i];
        if (i > 0) p.spread = spreadOf(std::fabs(values[i] - values[i - 1]));
        p.first = p.last = qsizetype(i);
        chart.points.push_back(p);
    }
    if (values.size() < 2) {
        chart.whyNoLimits = texts::limitsNeedReadings(2);
        return;
    }
    double ranges = 0;
    for (std::size_t i = 1; i < chart.points.size(); ++i)
        ranges += chart.points[i].spread.value_or(INFINITY);
    const double mr = ranges / double(values.size() - 1);
    const double centre = meanOf(values);
    ControlLimits l;
    l.centre = centre;
    l.lower = centre - kIndividualsE2 * mr;
    l.upper = centre + kIndividualsE2 * mr;
    l.spreadCentre = mr;
    l.spreadUpper = kMovingRangeD4 * mr;
    chart.limits = l;
    chart.sigmaWithin = mr / chartConstants(2)->d2;
}

void subgroups(std::span<const double> values, const ChartConstants& k, ControlChart& chart) {
    const std::size_t n = std::size_t(chart.subgroupSize);
    const std::size_t complete = values.size() / n;
    chart.points.reserve(complete);
    for (std::size_t g = 0; g < complete; ++g) {
        const std::span<const double> group = values.subspan(g * n, n);
        const auto [low, high] = std::minmax_element(group.begin(), group.end());
        ChartPoint p;
        p.location = meanOf(group);
        p.spread = spreadOf(*high - *low);
        p.first = qsizetype(g * n);
        p.last = qsizetype(g * n + n - 1);
        chart.points.push_back(p);
    }
    chart.pending = qsizetype(values.size() - complete * n);
    if (chart.pending > 0)
        chart.pendingNote = texts::subgroupPending(chart.pending, chart.subgroupSize);
    if (complete == 0) {
        chart.whyNoLimits = texts::limitsNeedSubgroup(chart.subgroupSize);
        return;
    }
    double ranges = 0;
    std::vector<double> means;
    means.reserve(complete);
    for (const ChartPoint& p : chart.points) {
        ranges += p.spread.value_or(INFINITY);
        means.push_back(p.location);
    }
    const double r = ranges / double(complete);
    const double centre = meanOf(means);
    ControlLimits l;
    l.centre = centre;
    l.lower = centre - k.a2 * r;
    l.upper = centre + k.a2 * r;
    l.spreadCentre = r;
    l.spreadUpper = k.d4 * r;
    if (k.d3 > 0) l.spreadLower = k.d3 * r;
    chart.limits = l;
    chart.sigmaWithin = r / k.d2;
}

bool finite(const ControlLimits& l) {
    return std::isfinite(l.centre) && std::isfinite(l.lower) && std::isfinite(l.upper) &&
           std::isfinite(l.spreadCentre) && std::isfinite(l.spreadUpper) &&
           (!l.spreadLower || std::isfinite(*l.spreadLower));
}
} // namespace

ControlChart controlChart(std::span<const double> values, int subgroupSize,
                          const std::optional<ControlLimits>& frozen) {
    ControlChart chart;
    chart.subgroupSize = subgroupSize;
    if (std::any_of(values.begin(), values.end(), [](double v) { return !std::isfinite(v); })) {
        chart.whyNoLimits = texts::notComputable();
        return chart;
    }
    if (subgroupSize == 1) {
        individuals(values, chart);
    } else if (const auto k = chartConstants(subgroupSize)) {
        subgroups(values, *k, chart);
    } else {
        chart.whyNoLimits = texts::subgroupSizeInvalid(kMinSubgroupSize, kMaxSubgroupSize);
        return chart;
    }
    // Readings near both ends of the double's range give ranges that overflow.
    if (chart.limits && (!finite(*chart.limits) || !std::isfinite(*chart.sigmaWithin))) {
        chart.limits.reset();
        chart.sigmaWithin.reset();
        chart.whyNoLimits = texts::notComputable();
    }
    if (frozen && finite(*frozen)) {
        chart.limits = frozen;
        chart.frozen = true;
        chart.whyNoLimits.clear();
    }
    return chart;
}
