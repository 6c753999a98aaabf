#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>
#include <vector>

// The factors of Shewhart charts for subgroups of n parts, as the published tables give them
// (ISO 7870-2, the AIAG SPC manual): X̄ limits at A2·R̄ from the centre, R limits at D3·R̄
// and D4·R̄, and σ within a subgroup estimated as R̄/d2.
struct ChartConstants {
    double a2 = 0;
    double d3 = 0;
    double d4 = 0;
    double d2 = 0;
};
constexpr int kMinSubgroupSize = 2;
constexpr int kMaxSubgroupSize = 10;
// The factors for n = 2..10; empty for any other n.
std::optional<ChartConstants> chartConstants(int subgroupSize);
// An individuals chart's limits are x̄ ± E2·MR̄ with E2 = 3/d2(2) as the tables round it, its
// moving ranges' upper limit D4(2)·MR̄.
constexpr double kIndividualsE2 = 2.66;
constexpr double kMovingRangeD4 = 3.267;

// The limits of a control chart: its location chart (individuals or subgroup means) and its
// spread chart (moving ranges or subgroup ranges). The fields mean what a plan's frozen limits
// mean, one for one.
struct ControlLimits {
    double centre = 0;
    double lower = 0;
    double upper = 0;
    double spreadCentre = 0;
    double spreadUpper = 0;
    // Empty where D3 is 0 (subgroups up to 6, and moving ranges): a range never falls below
    // 0, so a lower limit there would mark nothing.
    std::optional<double> spreadLower;

    bool operator==(const ControlLimits&) const = default;
};

// One point of a control chart: a reading with its moving range, or a subgroup's mean and
// range, with the readings it covers (by their index in the series, first to last inclusive).
struct ChartPoint {
    double location = 0;
    std::optional<double> spread; // the first reading has no moving range
    qsizetype first = 0;
    qsizetype last = 0;

    bool operator==(const ChartPoint&) const = default;
};

// A control chart of one characteristic: individuals and moving range (subgroup size 1) or
// X̄/R for subgroups of 2..10 consecutive readings.
struct ControlChart {
    int subgroupSize = 1;
    std::vector<ChartPoint> points;
    // Computed from the points, or the frozen ones given; empty with a reason while the
    // points give none.
    std::optional<ControlLimits> limits;
    bool frozen = false;
    QString whyNoLimits;
    // σ within subgroups, MR̄/d2(2) or R̄/d2(n), always from the points (also under frozen
    // limits: capability describes the readings at hand); empty while the points give no
    // limits of their own.
    std::optional<double> sigmaWithin;
    // Readings of a last subgroup not yet complete: neither plotted nor counted in the limits,
    // since a mean of fewer parts scatters more than the limits allow for. The note says so.
    qsizetype pending = 0;
    QString pendingNote;
};

// The chart of a series of readings, in the order they came. Limits are computed from the
// series from two readings (one moving range) or one complete subgroup on; limits frozen from
// an earlier stretch are that stretch's chart's limits, and replace them (frozen limits that
// are not finite are not taken). The work is linear in the series.
ControlChart controlChart(std::span<const double> values, int subgroupSize,
                          const std::optional<ControlLimits>& frozen = std::nullopt);
