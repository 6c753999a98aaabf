// Measures what the statistics of process control cost over a long run of one characteristic:
// the control chart and its limits, the run rules, capability and the histogram, each over
// 100,000 readings. Prints its figures (medians of repeated runs); asserts nothing.
#include "measure/capability.h"
#include "measure/channelstats.h"
#include "measure/controlchart.h"
#include "measure/histogram.h"
#include "measure/runrules.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr int kReadings = 100000;
constexpr int kRuns = 31;

// Readings of a gauge with 3 decimals around 13.3, with drifts and shifts enough that the rules
// find something.
std::vector<double> readings() {
    QRandomGenerator random(42);
    std::vector<double> values;
    values.reserve(kReadings);
    double drift = 0;
    for (int i = 0; i < kReadings; ++i) {
        if (i % 500 == 0) drift = (random.bounded(5) - 2) * 0.001;
        double noise = 0;
        for (int k = 0; k < 4; ++k)
            noise += random.bounded(0.002) - 0.001;
        values.push_back(std::round((13.3 + drift + noise) * 1000) / 1000);
    }
    return values;
}

// The median of the runs of `work`, in milliseconds.
template <typename Work> double medianMs(Work work) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + kRuns / 2, times.end());
    return times[kRuns / 2];
}
} // namespace

int main() {
    const std::vector<double> values = readings();
    const Limits limits{13.29, 13.31};
    std::size_t sink = 0; // keeps the work from being optimised away

    for (const int n : {1, 5}) {
        ControlChart chart;
        const double charting = medianMs([&] { chart = controlChart(values, n); });
        std::size_t violations = 0;
        const double rules =
            medianMs([&] { violations = findViolations(chart, RuleSet::all()).size(); });
        const double both = medianMs(
            [&] { sink += findViolations(controlChart(values, n), RuleSet::all()).size(); });
        std::printf("%s over %d readings: chart and limits %.2f ms, run rules 1-4 %.2f ms "
                    "(%zu violations), both %.2f ms\n",
                    n == 1 ? "I-MR" : "X̄/R (5)", kReadings, charting, rules, violations, both);
        const double capable =
            medianMs([&] { sink += capability(values, chart, limits).cpk.value.has_value(); });
        std::printf("  capability (Cp, Cpk, Pp, Ppk) from that chart: %.2f ms\n", capable);
    }
    const double bars = medianMs([&] { sink += histogram(values, limits, 13.3, 3).counts.size(); });
    std::printf("histogram of %d readings with its normal curve: %.2f ms\n", kReadings, bars);
    if (sink == 1) std::printf(" "); // never
    return 0;
}
