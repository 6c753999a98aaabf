#include "spcmath.h"

#include "texts/texts.h"

#include <algorithm>
#include <cmath>

Figure Figure::of(double value) {
    if (!std::isfinite(value)) return none(texts::notComputable());
    return {value, {}};
}

double meanOf(std::span<const double> values) {
    const double shift = values.front();
    double sum = 0;
    double low = shift;
    double high = shift;
    for (const double v : values) {
        sum += v - shift;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    double mean = shift + sum / double(values.size());
    if (!std::isfinite(mean)) {
        // The distances overflowed (values near both ends of the double's range): a sum of
        // shares cannot.
        mean = 0;
        for (const double v : values)
            mean += v / double(values.size());
    }
    // Rounding may carry the mean of equal values a step beyond them.
    return std::clamp(mean, low, high);
}

std::optional<Summary> summarize(std::span<const double> values) {
    if (values.empty()) return std::nullopt;
    Summary s;
    s.count = qsizetype(values.size());
    s.min = s.max = values.front();
    for (const double v : values) {
        if (!std::isfinite(v)) return std::nullopt;
        s.min = std::min(s.min, v);
        s.max = std::max(s.max, v);
    }
    s.mean = meanOf(values);
    if (s.count >= 2) {
        double squares = 0;
        for (const double v : values)
            squares += (v - s.mean) * (v - s.mean);
        const double deviation = std::sqrt(squares / double(s.count - 1));
        if (std::isfinite(deviation)) s.deviation = deviation;
    }
    return s;
}

namespace {
// The continued fraction of the regularised incomplete beta function (modified Lentz), which
// converges quickly for x < (a + 1) / (a + b + 2).
double betaFraction(double a, double b, double x) {
    constexpr double tiny = 1e-300;
    constexpr double epsilon = 1e-15;
    double c = 1;
    double d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < tiny) d = tiny;
    d = 1 / d;
    double h = d;
    for (int m = 1; m <= 300; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
        d = 1 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < epsilon) break;
    }
    return h;
}

double incompleteBeta(double a, double b, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1) / (a + b + 2)) return front * betaFraction(a, b, x) / a;
    return 1 - front * betaFraction(b, a, 1 - x) / b;
}
} // namespace

double studentTDistribution(double t, double df) {
    if (std::isnan(t) || !(df > 0)) return NAN;
    if (std::isinf(t)) return t > 0 ? 1 : 0;
    const double tail = 0.5 * incompleteBeta(df / 2, 0.5, df / (df + t * t));
    return t > 0 ? 1 - tail : tail;
}

double studentTQuantile(double p, double df) {
    if (!(p > 0 && p < 1) || !(df > 0)) return NAN;
    if (p == 0.5) return 0;
    if (p < 0.5) return -studentTQuantile(1 - p, df);
    double high = 1;
    while (studentTDistribution(high, df) < p && high < 1e300)
        high *= 2;
    double low = 0;
    for (int i = 0; i < 200 && high - low > 1e-13 * high; ++i) {
        const double middle = (low + high) / 2;
        (studentTDistribution(middle, df) < p ? low : high) = middle;
    }
    return (low + high) / 2;
}
