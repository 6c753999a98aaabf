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

// Readings of a gauge with 3 decimals around 13.3 that shifts by a digit now and then, enough
// that the rules find something.
std::vector<double> readings() {
    QRandomGenerator random(42);
    std::vector<double> values;
    values.reserve(kReadings);
    double drift = 0;
    for (int i = 0; i < kReadings; ++i) {
        if (i % 2000 == 0) drift = (random.bounded(3) - 1) * 0.001;
        double noise = 0;
        for (int k = 0; k < 4; ++k)
            noise += random.bounded(0.002) - 0.001;
        values.push_back(std::round((13.3 + drift + noise) * 1000) / 1000);
    }
    return values;
}

// The median and the best of the runs of `work`, in milliseconds: on a busy machine the best
// is the work itself, the median what sharing the processor adds.
struct Timing {
    double median;
    double best;
};
template <typename Work> Timing timed(Work work) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[kRuns / 2], times.front()};
}
} // namespace

int main() {
    const std::vector<double> values = readings();
    const Limits limits{13.29, 13.31};
    std::size_t sink = 0; // keeps the work from being optimised away
    const auto show = [](const char* what, Timing t, const char* more = "") {
        std::printf("  %-44s median %5.2f ms, best %5.2f ms%s\n", what, t.median, t.best, more);
    };

    std::printf("over %d readings of one characteristic (%d runs each):\n", kReadings, kRuns);
    for (const int n : {1, 5}) {
        std::printf("%s\n", n == 1 ? "individuals and moving range" : "X̄/R, subgroups of 5");
        ControlChart chart;
        show("chart and limits", timed([&] { chart = controlChart(values, n); }));
        std::size_t violations = 0;
        const Timing rules =
            timed([&] { violations = findViolations(chart, RuleSet::all()).size(); });
        const QByteArray found =
            QByteArray(" (") + QByteArray::number(qulonglong(violations)) + " violations)";
        show("run rules 1-4", rules, found.constData());
        show("chart, limits and run rules afresh", timed([&] {
                 sink += findViolations(controlChart(values, n), RuleSet::all()).size();
             }));
        show("capability (Cp, Cpk, Pp, Ppk) from the chart",
             timed([&] { sink += capability(values, chart, limits).cpk.value.has_value(); }));
    }
    show("histogram with its normal curve",
         timed([&] { sink += histogram(values, limits, 13.3, 3).counts.size(); }));
    if (sink == 1) std::printf(" "); // never
    return 0;
}
