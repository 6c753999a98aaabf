#pragma once

#include <QString>
#include <optional>

struct Limits;

// A reading's deviation from the nominal in per cent of the tolerance on its side: the nominal
// (or, without one, the middle of the limits) is 0 %, the upper limit +100 %, the lower
// −100 %. So every characteristic's limits sit at ±100 %, whatever its nominal and however
// its tolerance lies around it, and an overview of all of them shares one axis whose limit
// lines hold for each. With one limit, the nominal is needed (nothing else says where 0 % is),
// and the other side is scaled as the given one.
class ToleranceScale {
  public:
    ToleranceScale(const Limits& limits, std::optional<double> nominal);

    bool valid() const { return m_whyNot.isEmpty(); }
    QString whyNot() const { return m_whyNot; }
    double centre() const { return m_centre; }
    // Only when valid(); the value unbounded (a reading at twice the tolerance is 200 %).
    double percent(double value) const;

  private:
    double m_centre = 0;
    double m_below = 1; // the width of each side: the limit's distance from the centre
    double m_above = 1;
    QString m_whyNot;
};
