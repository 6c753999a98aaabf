#include "axisticks.h"

#include "measure/histogram.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr int kMaxTarget = 50;
}

ValueTicks valueTicks(double min, double max, int target, int decimals) {
    ValueTicks t;
    if (!std::isfinite(min) || !std::isfinite(max)) return t;
    if (min > max) std::swap(min, max);
    target = std::clamp(target, 2, kMaxTarget);
    const double resolution = decimals >= 0 && decimals <= 9 ? std::pow(10.0, -decimals) : 0;
    if (min == max) {
        const double around = resolution > 0 ? resolution
                              : min != 0     ? niceStep(std::fabs(min) * 1e-3)
                                             : 1;
        min -= around;
        max += around;
    }
    const double range = max - min;
    if (!std::isfinite(range) || !(range > 0)) return t;
    const double step = std::max(niceStep(range / (target - 1)), resolution);
    // A limit of 13.297 is 13296.999999999998 steps of 0.001: a tick belongs to it all the same.
    constexpr double slack = 1e-9;
    const double first = std::ceil(min / step - slack);
    const double last = std::floor(max / step + slack);
    // Far from zero the step may be below the doubles' spacing, and whole numbers of steps
    // beyond 2^53 no longer count one by one: no ticks rather than repeats. (Ticks there would
    // need more digits than a label can show anyway.)
    constexpr double countable = 1e15;
    if (!std::isfinite(step) || !(std::fabs(first) < countable) || !(std::fabs(last) < countable) ||
        !(last - first + 1 <= target))
        return t;
    t.step = step;
    for (double k = first; k <= last; ++k)
        t.positions.push_back(k * step);
    t.precision = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    t.low = std::floor(min / step + slack) * step;
    t.high = std::ceil(max / step - slack) * step;
    return t;
}

namespace {
using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr std::array<milliseconds, 26> kClockSteps{
    1ms, 2ms, 5ms,  10ms, 20ms, 50ms,  100ms, 200ms, 500ms, 1s, 2s, 5s, 10s,
    15s, 30s, 1min, 2min, 5min, 10min, 15min, 30min, 1h,    2h, 3h, 6h, 12h,
};
constexpr std::array<int, 9> kDaySteps{1, 2, 7, 14, 30, 61, 91, 182, 365};
constexpr milliseconds kDay = 24h;

QString formatFor(milliseconds step, bool crossesDays, bool crossesYears) {
    if (step >= kDay) return crossesYears ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("dd.MM.");
    QString clock = step < 1s     ? QStringLiteral("HH:mm:ss.zzz")
                    : step < 1min ? QStringLiteral("HH:mm:ss")
                                  : QStringLiteral("HH:mm");
    if (!crossesDays) return clock;
    return (crossesYears ? QStringLiteral("dd.MM.yyyy ") : QStringLiteral("dd.MM. ")) + clock;
}
} // namespace

TimeTicks timeTicks(const QDateTime& from, const QDateTime& to, int target, const QTimeZone& zone) {
    TimeTicks t;
    if (!from.isValid() || !to.isValid() || !zone.isValid()) return t;
    qint64 begin = std::min(from, to).toMSecsSinceEpoch();
    qint64 end = std::max(from, to).toMSecsSinceEpoch();
    target = std::clamp(target, 2, kMaxTarget);
    const double span = double(end) - double(begin);

    const QDateTime localBegin = QDateTime::fromMSecsSinceEpoch(begin, zone);
    const QDateTime localEnd = QDateTime::fromMSecsSinceEpoch(end, zone);
    const bool crossesDays = localBegin.date() != localEnd.date();
    const bool crossesYears = localBegin.date().year() != localEnd.date().year();

    // The smallest step that gives at most `target` ticks.
    const double wanted = span / (target - 1);
    const auto clock = std::find_if(kClockSteps.begin(), kClockSteps.end(),
                                    [&](milliseconds s) { return double(s.count()) >= wanted; });
    if (clock != kClockSteps.end()) {
        t.step = *clock;
        // Round values of the clock count from the day's midnight.
        const QDateTime midnight(localBegin.date(), QTime(0, 0), zone);
        const qint64 origin = midnight.isValid() && midnight.toMSecsSinceEpoch() <= begin
                                  ? midnight.toMSecsSinceEpoch()
                                  : begin;
        const qint64 step = t.step.count();
        const qint64 since = begin - origin;
        for (qint64 at = origin + (since / step + (since % step != 0 ? 1 : 0)) * step; at <= end;
             at += step) {
            t.positions.push_back(at);
            if (at > end - step) break; // the next would pass the end, or the 64 bits
        }
    } else {
        int days = 0;
        for (const int d : kDaySteps)
            if (double(d) * double(kDay.count()) >= wanted) {
                days = d;
                break;
            }
        if (days == 0)
            days = 365 * int(std::min(niceStep(wanted / double(kDay.count()) / 365), 1e5));
        t.step = days * kDay;
        QDate date = localBegin.date();
        if (QDateTime(date, QTime(0, 0), zone).toMSecsSinceEpoch() < begin) date = date.addDays(1);
        for (; t.positions.size() <= std::size_t(target); date = date.addDays(days)) {
            const QDateTime at(date, QTime(0, 0), zone);
            if (!at.isValid() || at.toMSecsSinceEpoch() > end) break;
            t.positions.push_back(at.toMSecsSinceEpoch());
        }
    }
    t.format = formatFor(t.step, crossesDays, crossesYears);
    for (const qint64 at : t.positions)
        t.labels << QDateTime::fromMSecsSinceEpoch(at, zone).toString(t.format);
    return t;
}
