#include "histogram.h"

#include "measure/channelstats.h"
#include "measure/spcmath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double niceStep(double raw) {
    double decade = std::pow(10.0, std::floor(std::log10(raw)));
    // log10 may land a hair below a power of ten.
    if (decade * 10 <= raw) decade *= 10;
    for (const double m : {1.0, 2.0, 5.0})
        if (m * decade >= raw * (1 - 1e-12)) return m * decade;
    return 10 * decade;
}

namespace {
constexpr int kMinBars = 5;
constexpr int kMaxBars = 25;
constexpr int kCurvePoints = 121;

// The resolution of a characteristic with this many decimals, or 0 when unknown.
double resolutionOf(int decimals) {
    return decimals >= 0 && decimals <= 9 ? std::pow(10.0, -decimals) : 0;
}

// The width of the bars, in a characteristic's digits where they are known, and an edge they
// are laid out from. Where both limits are known, the tolerance's digits are split into bars of
// a whole number of digits (the fewest at least as wide as wanted, when not much wider), so
// that each limit ends a bar: below the lower limit's digit and above the upper's. Else bars
// of 1, 2 or 5 in a power of ten, from below the one limit or from a multiple of their width.
struct Layout {
    double width;
    double anchor;
};
Layout layoutOf(double wanted, double resolution, const Limits& limits) {
    const double half = resolution / 2;
    if (resolution > 0 && limits.lower && limits.upper && *limits.upper >= *limits.lower) {
        const double digits = std::round((*limits.upper - *limits.lower) / resolution) + 1;
        const double least = std::max(1.0, std::ceil(wanted / resolution * (1 - 1e-9)));
        // Divisors up to the square root, and their partners: bounded by the 1e9 digits.
        double best = 0;
        if (digits <= 1e9) {
            const auto bars = qint64(digits);
            for (qint64 d = 1; d * d <= bars; ++d) {
                if (bars % d != 0) continue;
                for (const double m : {double(d), double(bars / d)})
                    if (m >= least && (best == 0 || m < best)) best = m;
            }
        }
        if (best > 0 && best <= 2.5 * least) return {best * resolution, *limits.lower - half};
    }
    const double width = std::max(niceStep(wanted), resolution);
    if (limits.lower) return {width, *limits.lower - half};
    if (limits.upper) return {width, *limits.upper + half};
    return {width, -half};
}
} // namespace

Histogram histogram(std::span<const double> values, const Limits& limits,
                    std::optional<double> nominal, int decimals) {
    Histogram h;
    const std::optional<Summary> s = summarize(values);
    if (!s) return h;
    const double resolution = resolutionOf(decimals);
    const int target =
        std::clamp(int(std::lround(std::sqrt(double(s->count)))), kMinBars, kMaxBars);
    const double range = s->max - s->min;
    if (!std::isfinite(range)) return h;
    double wanted = 0;
    if (range > 0)
        wanted = range / target;
    else if (resolution > 0)
        wanted = resolution;
    else
        wanted = s->max != 0 ? std::fabs(s->max) * 1e-3 : 1;
    Layout layout = layoutOf(wanted, resolution, limits);
    // A limit far from the readings (a million bars away) would cost the edges their digits.
    if (!std::isfinite(layout.anchor) || !(std::fabs(s->min - layout.anchor) / layout.width < 1e6))
        layout.anchor = -resolution / 2;
    const double width = layout.width;
    h.start = layout.anchor + std::floor((s->min - layout.anchor) / width) * width;
    // Far from zero a width below the doubles' spacing there cannot step: no bars then.
    const double bars = std::floor((s->max - h.start) / width) + 1;
    // Readings that span most of the doubles' range leave no room for the last edge.
    if (!std::isfinite(h.start) || !(bars >= 1 && bars <= kMaxBars + 2) || h.start > s->min ||
        !std::isfinite(h.start + bars * width))
        return Histogram{};
    h.width = width;
    h.counts.assign(std::size_t(bars), 0);
    for (const double v : values) {
        const double at = std::floor((v - h.start) / width);
        ++h.counts[std::size_t(std::clamp(at, 0.0, bars - 1))];
    }
    h.total = s->count;
    h.mean = s->mean;
    h.deviation = s->deviation;

    h.low = h.start;
    h.high = h.edge(qsizetype(bars));
    for (const std::optional<double>& mark : {limits.lower, limits.upper, nominal}) {
        if (mark && std::isfinite(*mark)) {
            h.low = std::min(h.low, *mark);
            h.high = std::max(h.high, *mark);
        }
    }

    if (s->deviation && *s->deviation > 0) {
        const double sd = *s->deviation;
        const double from = std::max(h.low, s->mean - 4 * sd);
        const double to = std::min(h.high, s->mean + 4 * sd);
        const double scale = double(s->count) * width / (sd * std::sqrt(2 * std::numbers::pi));
        h.curve.reserve(kCurvePoints);
        for (int i = 0; i < kCurvePoints && to > from; ++i) {
            const double x = std::min(to, from + (to - from) * i / (kCurvePoints - 1));
            const double z = (x - s->mean) / sd;
            const double y = scale * std::exp(-z * z / 2);
            if (std::isfinite(x) && std::isfinite(y)) h.curve.emplace_back(x, y);
        }
    }
    return h;
}
