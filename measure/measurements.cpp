#include "measurements.h"

#include "measure/reading.h"

Verdict Measurements::add(const Reading& reading) {
    Channel& c = m_channels[std::size_t(index(reading.channel))];
    const Verdict verdict = c.limits.judge(reading);
    c.stats.add(reading, verdict);
    c.used = true;
    return verdict;
}

void Measurements::setLimits(int channel, const Limits& limits) {
    Channel& c = m_channels[std::size_t(index(channel))];
    if (c.limits == limits) return;
    c.limits = limits;
    c.stats.clearVerdicts();
}

Limits Measurements::limits(int channel) const {
    return m_channels[std::size_t(index(channel))].limits;
}

const ChannelStats& Measurements::stats(int channel) const {
    return m_channels[std::size_t(index(channel))].stats;
}

QList<int> Measurements::channels() const {
    QList<int> out;
    for (int channel = 0; channel < kChannels; ++channel) {
        const Channel& c = m_channels[std::size_t(channel)];
        if (c.used || c.limits.any()) out << channel;
    }
    return out;
}

void Measurements::resetStatistics() {
    for (Channel& c : m_channels) {
        c.stats.clear();
        c.used = false;
    }
}
