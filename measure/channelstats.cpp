#include "channelstats.h"

#include "measure/reading.h"
#include "texts/texts.h"

#include <algorithm>
#include <cmath>

QString Limits::check() const {
    if (lower && upper && *lower > *upper) return texts::limitsReversed();
    return {};
}

Verdict Limits::judge(const Reading& reading) const {
    if (!reading.value) return Verdict::Error;
    if (!any()) return Verdict::Unjudged;
    const double v = *reading.value;
    if ((lower && v < *lower) || (upper && v > *upper)) return Verdict::Outside;
    return Verdict::Inside;
}

void ChannelStats::add(const Reading& reading, Verdict verdict) {
    if (reading.value)
        addValue(*reading.value, verdict);
    else
        addError();
}

void ChannelStats::addValue(double value, Verdict verdict) {
    if (m_count == 0) {
        m_shift = value;
        m_min = m_max = value;
    }
    ++m_count;
    m_last = value;
    m_min = std::min(m_min, value);
    m_max = std::max(m_max, value);
    const double shifted = value - m_shift;
    const double delta = shifted - m_meanOfShifted;
    m_meanOfShifted += delta / double(m_count);
    m_m2 += delta * (shifted - m_meanOfShifted);
    if (verdict == Verdict::Inside) ++m_inside;
    if (verdict == Verdict::Outside) ++m_outside;
}

std::optional<double> ChannelStats::last() const {
    return value(m_last);
}
std::optional<double> ChannelStats::min() const {
    return value(m_min);
}
std::optional<double> ChannelStats::max() const {
    return value(m_max);
}
std::optional<double> ChannelStats::mean() const {
    // Rounding may carry the mean of equal values a step beyond them.
    return value(std::clamp(m_shift + m_meanOfShifted, m_min, m_max));
}
std::optional<double> ChannelStats::standardDeviation() const {
    if (m_count < 2) return std::nullopt;
    return std::sqrt(std::max(0.0, m_m2) / double(m_count - 1));
}
std::optional<double> ChannelStats::range() const {
    return value(m_max - m_min);
}

std::optional<double> ChannelStats::spread(const Limits& limits) const {
    if (!limits.lower || !limits.upper || !limits.check().isEmpty()) return std::nullopt;
    const auto sd = standardDeviation();
    if (!sd || !(*sd > 0) || !std::isfinite(*sd)) return std::nullopt;
    return sd;
}

std::optional<double> ChannelStats::cp(const Limits& limits) const {
    const auto sd = spread(limits);
    if (!sd) return std::nullopt;
    return (*limits.upper - *limits.lower) / (6 * *sd);
}

std::optional<double> ChannelStats::cpk(const Limits& limits) const {
    const auto sd = spread(limits);
    if (!sd) return std::nullopt;
    const double mu = *mean();
    return std::min(*limits.upper - mu, mu - *limits.lower) / (3 * *sd);
}
