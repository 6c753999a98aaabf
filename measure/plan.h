#pragma once

#include "measure/channelstats.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// Control limits a user froze for a characteristic's chart: the centre line and the limits of
// its values, and those of its spread (moving ranges or subgroup ranges). Later readings are
// judged against these instead of limits worked out again from whatever came since.
struct FrozenLimits {
    double centre = 0;
    double lower = 0;
    double upper = 0;
    double spreadCentre = 0;
    double spreadUpper = 0;
    std::optional<double> spreadLower; // none where the chart's constant for it is 0

    bool operator==(const FrozenLimits&) const = default;
};

// One characteristic ("Merkmal") of a part: what is measured on which channel of the box, and
// against what.
struct Characteristic {
    int number = 0; // the drawing's number of it, 1 and up, unique in its plan
    QString name;
    int channel = 0; // 1 to 99
    std::optional<double> nominal;
    std::optional<double> lower;
    std::optional<double> upper;
    QString unit;
    int decimals = 3; // how many its values are written with
    std::optional<FrozenLimits> frozen;

    Limits limits() const { return {lower, upper}; }
    bool operator==(const Characteristic&) const = default;
};

// An inspection plan ("Prüfplan"): a part and what is measured on it. A reading keeps the
// limits it was judged against, so changing a plan changes nothing that was measured before.
struct Plan {
    // Texts come from users and from files: bounded so that a file or a database cannot make
    // the program keep megabytes of names.
    static constexpr int kMaxPartNumber = 64;
    static constexpr int kMaxName = 200;
    static constexpr int kMaxUnit = 20;

    QString partNumber; // empty only for the plan made of channels, which is never saved
    QString partName;
    QList<Characteristic> characteristics;
    int subgroupSize = 1;  // 1: individual values; 2 to 10: X̄/R subgroups of consecutive parts
    quint8 rules = 0b1111; // which of the run rules 1 to 4 are on, rule n as bit n - 1

    // Why the plan cannot be used (in German, for the user), or empty when it can.
    QString check() const;
    // The characteristic measured on a channel, or none.
    const Characteristic* forChannel(int channel) const;
    const Characteristic* forNumber(int number) const;

    // Measuring without a plan: each channel a characteristic of its own, "Kanal N", numbered
    // as its channel, with the limits given for it.
    static Plan forChannels(const QList<int>& channels, const QHash<int, Limits>& limits);

    bool operator==(const Plan&) const = default;
};
