#include "gaugestudy.h"

#include "texts/texts.h"

#include <cmath>

namespace {
// Judged as shown, to two decimals: a Cg that reads 1,33 passes.
bool reaches(double figure) {
    return std::round(figure * 100) / 100 >= kGaugeCapable;
}
} // namespace

GaugeStudy gaugeStudy(std::span<const double> values, double reference, double tolerance) {
    GaugeStudy g;
    g.count = qsizetype(values.size());
    g.reference = reference;
    g.tolerance = tolerance;
    g.bandLower = reference - 0.1 * tolerance;
    g.bandUpper = reference + 0.1 * tolerance;

    const std::optional<Summary> s = summarize(values);
    if (s) {
        g.mean = s->mean;
        g.deviation = s->deviation;
        const double bias = s->mean - reference;
        if (std::isfinite(bias)) g.bias = bias;
    }
    if (!std::isfinite(reference) || !std::isfinite(tolerance) || !(tolerance > 0))
        g.whyNot = texts::gaugeStudyNeedsTolerance();
    else if (g.count < kGaugeStudyMinReadings)
        g.whyNot = texts::gaugeStudyNeedsReadings(kGaugeStudyMinReadings, g.count);
    else if (!g.deviation || !g.bias)
        g.whyNot = texts::notComputable();
    else if (!(*g.deviation > 0))
        g.whyNot = texts::gaugeStudyNoScatter();
    if (!g.whyNot.isEmpty()) {
        g.cg = g.cgk = Figure::none(g.whyNot);
        if (g.count >= 2 && g.bias && g.deviation && *g.deviation == 0)
            g.biasSignificant = *g.bias != 0;
        return g;
    }

    const double sd = *g.deviation;
    const double bias = *g.bias;
    const double df = double(g.count - 1);
    g.t = std::fabs(bias) * std::sqrt(double(g.count)) / sd;
    g.tCritical = studentTQuantile(0.975, df);
    g.pValue = 2 * (1 - studentTDistribution(*g.t, df));
    g.biasSignificant = *g.t > *g.tCritical;
    g.cg = Figure::of(0.2 * tolerance / (6 * sd));
    g.cgk = Figure::of((0.1 * tolerance - std::fabs(bias)) / (3 * sd));
    if (!g.cg.value || !g.cgk.value)
        g.whyNot = texts::notComputable();
    else
        g.capable = reaches(*g.cg.value) && reaches(*g.cgk.value);
    return g;
}
