#pragma once

#include <QPointF>
#include <QtGlobal>
#include <optional>
#include <span>
#include <vector>

struct Limits;

// The histogram of a characteristic's readings, with what its chart draws beside the bars.
//
// About √n bars, at least 5 and at most 25 (few readings make few bars that say something;
// beyond 25 a chart of a few hundred pixels shows no more). A bar is never narrower than the
// characteristic's resolution (10^-decimals) and holds a whole number of its digits, so that
// bars neither comb nor split a digit, and its edges lie half a digit between readings, so
// that no reading falls on one. The limits are what a quality engineer reads a histogram for:
// the bars are laid out so that each limit ends a bar, and a bar holds readings on one side of
// it only. With both limits that takes bars of a whole number of digits that divides the
// tolerance's digits (the fewest at least as wide as √n asks, three digits if need be); where
// no such width is near, and with one limit, bars are 1, 2 or 5 times a power of ten laid out
// from the (lower) limit, or from zero without limits.
struct Histogram {
    double start = 0; // the lower edge of the first bar
    double width = 0;
    std::vector<qsizetype> counts;
    qsizetype total = 0;
    // The normal distribution fitted to the readings (their mean and standard deviation),
    // scaled to the bars (readings × width × density), as points for a line over mean ± 4σ.
    std::optional<double> mean;
    std::optional<double> deviation;
    std::vector<QPointF> curve;
    // What the chart should show: the bars, the limits and the nominal.
    double low = 0;
    double high = 0;

    double edge(qsizetype bar) const { return start + double(bar) * width; }
};

// decimals: the characteristic's digits after the point (0..9); outside that, the resolution
// is taken as unknown and bars start at a multiple of their width. Without readings, or with
// readings that are not finite, the histogram is empty (no bars).
Histogram histogram(std::span<const double> values, const Limits& limits,
                    std::optional<double> nominal, int decimals);

// The step of 1, 2 or 5 times a power of ten that is the smallest at least `raw` (> 0).
double niceStep(double raw);
