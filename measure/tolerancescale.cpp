#include "tolerancescale.h"

#include "measure/channelstats.h"
#include "texts/texts.h"

#include <cmath>

ToleranceScale::ToleranceScale(const Limits& limits, std::optional<double> nominal) {
    if (!limits.any()) {
        m_whyNot = texts::capabilityNeedsLimits();
        return;
    }
    if (!limits.check().isEmpty()) {
        m_whyNot = limits.check();
        return;
    }
    if (!limits.lower || !limits.upper) {
        if (!nominal) {
            m_whyNot = texts::scaleNeedsNominal();
            return;
        }
        if ((limits.lower && *nominal < *limits.lower) ||
            (limits.upper && *nominal > *limits.upper)) {
            m_whyNot = texts::nominalOutsideLimits();
            return;
        }
        m_centre = *nominal;
        m_below = m_above = std::fabs(limits.lower.value_or(limits.upper.value_or(0)) - m_centre);
    } else {
        m_centre = nominal.value_or(*limits.lower / 2 + *limits.upper / 2);
        m_below = m_centre - *limits.lower;
        m_above = *limits.upper - m_centre;
        if (m_below < 0 || m_above < 0) {
            m_whyNot = texts::nominalOutsideLimits();
            return;
        }
        // A nominal on a limit (0 with a tolerance of 0/+0.05): the side beyond it takes the
        // other's width.
        if (m_below == 0) m_below = m_above;
        if (m_above == 0) m_above = m_below;
    }
    if (!(m_below > 0) || !(m_above > 0) || !std::isfinite(m_below) || !std::isfinite(m_above) ||
        !std::isfinite(m_centre))
        m_whyNot = texts::noTolerance();
}

double ToleranceScale::percent(double value) const {
    const double d = value - m_centre;
    return 100 * d / (d >= 0 ? m_above : m_below);
}
