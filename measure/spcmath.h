#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>

// A figure a table or a report shows, or why it shows none: an empty cell always says why.
struct Figure {
    std::optional<double> value;
    QString whyEmpty;

    // A value that is not finite (a spread of 1e308 and -1e308) becomes an empty figure.
    static Figure of(double value);
    static Figure none(const QString& why) { return {std::nullopt, why}; }
    bool operator==(const Figure&) const = default;
};

// Mean and spread of a series of values. The sums run over the values' distances from the
// first value, so that readings far from zero (a gauge that counts from 1e9) keep their last
// digits, and the deviation takes a second pass over the distances from the mean.
struct Summary {
    qsizetype count = 0;
    double mean = 0;
    double min = 0;
    double max = 0;
    // The sample standard deviation (n - 1): empty below two values or when it overflows.
    std::optional<double> deviation;
};
// The mean of finite values (at least one), within their smallest and largest.
double meanOf(std::span<const double> values);
// Empty without values, or when a value is not finite.
std::optional<Summary> summarize(std::span<const double> values);

// Student's t distribution with df degrees of freedom (df > 0): the probability of a value at
// most t, and the value below which a share p (0 < p < 1) lies. The quantile is found by
// bisection on the distribution, to about 1e-12.
double studentTDistribution(double t, double df);
double studentTQuantile(double p, double df);
