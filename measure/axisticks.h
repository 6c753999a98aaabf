#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QtGlobal>
#include <chrono>
#include <vector>

// The ticks of a value axis: at whole multiples of a step of 1, 2 or 5 times a power of ten,
// never finer than the characteristic's resolution, and the digits their labels need (those
// of the step: 14,35 / 14,36 for a step of 0.01, never more than the characteristic's).
struct ValueTicks {
    // Within [min, max]; a bound that is a whole number of steps but for rounding has its tick.
    std::vector<double> positions;
    double step = 0;
    int precision = 0;
    // The range rounded out to whole steps (but for the same rounding): an axis from low to
    // high begins and ends on a tick.
    double low = 0;
    double high = 0;
};

// target: the most ticks wanted (2..50; 5 to 10 read well). decimals: the characteristic's
// (0..9), or -1 where unknown. A range of one value is widened around it; a range that is not
// finite, or so far from zero that the step is below the doubles' spacing there, has no ticks.
ValueTicks valueTicks(double min, double max, int target = 7, int decimals = -1);

// The ticks of a time axis as a person reads a clock: every 1, 2, 5, 10, 15 or 30 seconds or
// minutes, 1, 2, 3, 6 or 12 hours, or whole days, on the clock's round values in the zone
// given, with labels "HH:mm" (seconds when the step is under a minute, milliseconds only when
// it is under a second, some 3 seconds of span), and the date in front when the span crosses
// midnight.
struct TimeTicks {
    std::vector<qint64> positions; // milliseconds since the epoch, within [from, to]
    QStringList labels;
    std::chrono::milliseconds step{0};
    QString format; // as QDateTime::toString takes it
};

TimeTicks timeTicks(const QDateTime& from, const QDateTime& to, int target = 7,
                    const QTimeZone& zone = QTimeZone::systemTimeZone());
