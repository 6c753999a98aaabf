#include "runrules.h"

#include "measure/controlchart.h"

#include <algorithm>

namespace {
int sign(double difference) {
    return (difference > 0) - (difference < 0);
}
} // namespace

std::vector<RuleViolation> findViolations(const ControlChart& chart, RuleSet rules) {
    std::vector<RuleViolation> found;
    const std::vector<ChartPoint>& points = chart.points;
    const ControlLimits* limits = chart.limits ? &*chart.limits : nullptr;
    const bool beyond = limits && rules.has(RunRule::BeyondLimits);
    const bool oneSide = limits && rules.has(RunRule::NineOnOneSide);
    const bool trend = rules.has(RunRule::SixTrending);
    const bool alternating = rules.has(RunRule::FourteenAlternating);

    qsizetype above = 0; // points in a row above the centre line, ending here
    qsizetype below = 0;
    qsizetype rising = 1; // points in a row of one direction (rising or falling), ending here
    qsizetype zigzag = 1; // points in a row alternating up and down, ending here
    int lastDirection = 0;
    for (qsizetype i = 0; i < qsizetype(points.size()); ++i) {
        const ChartPoint& p = points[std::size_t(i)];
        if (beyond && (p.location > limits->upper || p.location < limits->lower))
            found.push_back({RunRule::BeyondLimits, ChartPart::Location, i, i});
        if (beyond && p.spread &&
            (*p.spread > limits->spreadUpper ||
             (limits->spreadLower && *p.spread < *limits->spreadLower)))
            found.push_back({RunRule::BeyondLimits, ChartPart::Spread, i, i});
        if (oneSide) {
            above = p.location > limits->centre ? above + 1 : 0;
            below = p.location < limits->centre ? below + 1 : 0;
            if (std::max(above, below) >= kOneSideRun)
                found.push_back(
                    {RunRule::NineOnOneSide, ChartPart::Location, i, i - kOneSideRun + 1});
        }
        if (i == 0) continue;
        const int direction = sign(p.location - points[std::size_t(i - 1)].location);
        if (direction == 0) {
            rising = zigzag = 1;
        } else {
            rising = direction == lastDirection ? rising + 1 : 2;
            zigzag = direction == -lastDirection ? zigzag + 1 : 2;
        }
        lastDirection = direction;
        if (trend && rising >= kTrendRun)
            found.push_back({RunRule::SixTrending, ChartPart::Location, i, i - kTrendRun + 1});
        if (alternating && zigzag >= kAlternatingRun)
            found.push_back(
                {RunRule::FourteenAlternating, ChartPart::Location, i, i - kAlternatingRun + 1});
    }
    return found;
}
