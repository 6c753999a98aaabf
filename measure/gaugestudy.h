#pragma once

#include "measure/spcmath.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>

// A type-1 gauge study ("Messmittelfähigkeit, Verfahren 1"): one reference part of known value
// measured again and again on one channel, judged against 20 % of the characteristic's
// tolerance T. VDA Volume 5 and the common gauge guidelines ask for at least 25 readings and
// recommend 50; more only narrow the figures further, so more are taken too.
constexpr qsizetype kGaugeStudyMinReadings = 25;
constexpr qsizetype kGaugeStudyRecommendedReadings = 50;
// Both Cg and Cgk must reach this for the gauge to be capable, rounded to two decimals as they
// are shown: a Cg of 1.3296 reads 1,33 and passes.
constexpr double kGaugeCapable = 1.33;

struct GaugeStudy {
    qsizetype count = 0;
    double reference = 0; // xm, the reference part's known value
    double tolerance = 0; // T
    std::optional<double> mean;
    std::optional<double> deviation; // s, the readings' sample standard deviation
    std::optional<double> bias;      // x̄ − xm
    // Whether the bias is more than chance: Student's t = |bias|·√n/s against the two-sided
    // 95 % quantile of t with n − 1 degrees of freedom. Readings that do not scatter give no
    // t; their bias is significant when it is not 0.
    std::optional<double> t;
    std::optional<double> tCritical;
    std::optional<double> pValue;
    bool biasSignificant = false;
    Figure cg;  // 0.2·T / (6·s)
    Figure cgk; // (0.1·T − |bias|) / (3·s)
    // Capable when Cg and Cgk are both at least kGaugeCapable; otherwise whyNot says what the
    // study lacks (too few readings, no tolerance, no scatter) or is empty when the figures
    // themselves fall short.
    bool capable = false;
    QString whyNot;
    // The band the run chart draws around the reference: xm ± 0.1·T.
    double bandLower = 0;
    double bandUpper = 0;
};

GaugeStudy gaugeStudy(std::span<const double> values, double reference, double tolerance);
