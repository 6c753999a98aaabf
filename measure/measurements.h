#pragma once

#include "measure/channelstats.h"

#include <QList>
#include <array>

struct Reading;

// The readings of a measurement by channel: each channel's limits and statistics, and each
// reading judged against its channel's limits as it comes.
class Measurements {
  public:
    // Channel 0 gathers the readings whose channel is not known.
    static constexpr int kChannels = 100;

    // Judges the reading, counts it in its channel's statistics, and returns the verdict.
    Verdict add(const Reading& reading);

    // Limits that check() passes; the channel's verdicts are counted afresh from now on.
    void setLimits(int channel, const Limits& limits);
    Limits limits(int channel) const;
    const ChannelStats& stats(int channel) const;
    // The channels that have readings or limits, in ascending order.
    QList<int> channels() const;
    // Statistics start afresh; the limits stay.
    void resetStatistics();

  private:
    struct Channel {
        ChannelStats stats;
        Limits limits;
        bool used = false;
    };
    static int index(int channel) { return channel > 0 && channel < kChannels ? channel : 0; }

    std::array<Channel, kChannels> m_channels{};
};
