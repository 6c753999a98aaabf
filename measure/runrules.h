#pragma once

#include <QtGlobal>
#include <vector>

struct ControlChart;

// The tests for special causes on a control chart, numbered as Nelson and the Western Electric
// handbook number them.
enum class RunRule : quint8 {
    BeyondLimits = 1,        // a point beyond a control limit (3σ)
    NineOnOneSide = 2,       // nine points in a row on one side of the centre line
    SixTrending = 3,         // six points in a row steadily rising or falling
    FourteenAlternating = 4, // fourteen points in a row alternating up and down
};
constexpr int kRunRules = 4;
// How many points in a row make rules 2, 3 and 4. Six points in a row rising are five rises, as
// Nelson counts them; fourteen alternating points are thirteen changes of direction.
constexpr int kOneSideRun = 9;
constexpr int kTrendRun = 6;
constexpr int kAlternatingRun = 14;

// Which rules a plan applies: bit 0 is rule 1, bit 3 rule 4, as the plan keeps them.
class RuleSet {
  public:
    constexpr RuleSet() = default;
    explicit constexpr RuleSet(quint8 bits) : m_bits(bits & 0b1111) {}
    static constexpr RuleSet all() { return RuleSet(0b1111); }

    constexpr bool has(RunRule rule) const { return m_bits & bit(rule); }
    constexpr RuleSet with(RunRule rule) const { return RuleSet(quint8(m_bits | bit(rule))); }
    constexpr RuleSet without(RunRule rule) const { return RuleSet(quint8(m_bits & ~bit(rule))); }
    constexpr quint8 bits() const { return m_bits; }
    constexpr bool operator==(const RuleSet&) const = default;

  private:
    static constexpr quint8 bit(RunRule rule) { return quint8(1u << (int(rule) - 1)); }
    quint8 m_bits = 0;
};

// Which of a control chart's two charts a point belongs to.
enum class ChartPart : quint8 { Location, Spread };

// A point that breaks a rule: the point (an index into the chart's points) and the first
// point of the run that it completes (the point itself for rule 1).
struct RuleViolation {
    RunRule rule = RunRule::BeyondLimits;
    ChartPart part = ChartPart::Location;
    qsizetype point = 0;
    qsizetype first = 0;

    bool operator==(const RuleViolation&) const = default;
};

// The points of the chart that break the rules chosen, ordered by point, rule 1 on the location
// chart before the spread chart. As Nelson's tests and the common SPC programs flag them, every
// point that completes a qualifying run is reported: ten points on one side make two
// violations of rule 2, at the ninth and the tenth. Ties break runs: a point on the centre line
// is on neither side, and two equal points in a row neither rise nor fall. Rule 1 applies to
// both charts, the others to the location chart only; rules 1 and 2 need limits, 3 and 4 none.
// The work is linear in the points.
std::vector<RuleViolation> findViolations(const ControlChart& chart, RuleSet rules);
