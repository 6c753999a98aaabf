#include "capability.h"

#include "measure/channelstats.h"
#include "measure/controlchart.h"
#include "texts/texts.h"

#include <algorithm>
#include <cmath>

namespace {
// Cp and Cpk (or Pp and Ppk) from one σ; `why` is the reason that holds for both figures, if
// there is one.
void figures(const Limits& limits, double mean, std::optional<double> sigma, QString why, Figure& p,
             Figure& pk) {
    const bool both = limits.lower && limits.upper;
    if (why.isEmpty() && !sigma) why = texts::notComputable();
    if (why.isEmpty() && !(*sigma > 0)) why = texts::noSpread();
    // With one limit, Cp and Pp never come: that is what their cells say.
    p = Figure::none(both || !limits.any() ? why : texts::capabilityNeedsBothLimits());
    pk = Figure::none(why);
    if (!why.isEmpty()) return;
    const double s = *sigma;
    if (both) {
        p = Figure::of((*limits.upper - *limits.lower) / (6 * s));
        pk = Figure::of(std::min(*limits.upper - mean, mean - *limits.lower) / (3 * s));
        // Rounding may lift a centred Cpk a step above Cp; it is never more.
        if (p.value && pk.value) pk.value = std::min(*pk.value, *p.value);
    } else {
        pk = Figure::of(limits.upper ? (*limits.upper - mean) / (3 * s)
                                     : (mean - *limits.lower) / (3 * s));
    }
}
} // namespace

Capability capability(std::span<const double> values, const ControlChart& chart,
                      const Limits& limits) {
    Capability c;
    c.count = qsizetype(values.size());
    c.subgroups = qsizetype(chart.points.size());
    const std::optional<Summary> summary = summarize(values);
    if (summary) {
        c.mean = summary->mean;
        c.sigmaOverall = summary->deviation;
    }
    c.sigmaWithin = chart.sigmaWithin;

    // The reasons that hold for all four figures, the one a user can remedy first.
    QString why;
    if (!limits.any())
        why = texts::capabilityNeedsLimits();
    else if (!limits.check().isEmpty())
        why = limits.check();
    else if (chart.subgroupSize != 1 && !chartConstants(chart.subgroupSize))
        why = chart.whyNoLimits;
    else if (c.subgroups < kCapabilitySubgroups)
        why = chart.subgroupSize > 1
                  ? texts::capabilityNeedsSubgroups(kCapabilitySubgroups, chart.subgroupSize,
                                                    c.subgroups)
                  : texts::capabilityNeedsReadings(kCapabilitySubgroups, c.subgroups);
    else if (!summary)
        why = texts::notComputable();
    const double mean = summary ? summary->mean : 0;
    figures(limits, mean, c.sigmaWithin, why, c.cp, c.cpk);
    figures(limits, mean, c.sigmaOverall, why, c.pp, c.ppk);
    return c;
}
