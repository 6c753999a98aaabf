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
    double width = 0;
    if (range > 0)
        width = niceStep(range / target);
    else if (resolution > 0)
        width = resolution;
    else
        width = s->max != 0 ? niceStep(std::fabs(s->max) * 1e-3) : 1;
    width = std::max(width, resolution);
    const double offset = resolution / 2;
    h.start = std::floor((s->min + offset) / width) * width - offset;
    // Far from zero a width below the doubles' spacing there cannot step: no bars then.
    const double bars = std::floor((s->max - h.start) / width) + 1;
    if (!std::isfinite(h.start) || !(bars >= 1 && bars <= kMaxBars + 2) || h.start > s->min)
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
            const double x = from + (to - from) * i / (kCurvePoints - 1);
            const double z = (x - s->mean) / sd;
            const double y = scale * std::exp(-z * z / 2);
            if (std::isfinite(x) && std::isfinite(y)) h.curve.emplace_back(x, y);
        }
    }
    return h;
}
