#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

struct Reading;

// How a reading stands against its channel's limits.
enum class Verdict : quint8 {
    Error,    // no value: the reply was an error or held no number
    Unjudged, // a value, and no limits to hold it against
    Inside,
    Outside,
};

// The limits of a channel's readings, either of them optional; a value equal to a limit is
// inside.
struct Limits {
    std::optional<double> lower;
    std::optional<double> upper;

    bool any() const { return lower || upper; }
    // Why the two cannot be used together (the lower above the upper); empty when they can.
    QString check() const;
    Verdict judge(const Reading& reading) const;
    bool operator==(const Limits&) const = default;
};

// The statistics of one channel's readings, each reading taken in constant time and space:
// mean and standard deviation by Welford's method, on the values' distances from the first
// value, so that readings far from zero (1e9 plus small steps) lose no digits.
class ChannelStats {
  public:
    void add(const Reading& reading, Verdict verdict);
    void addValue(double value, Verdict verdict = Verdict::Unjudged);
    void addError() { ++m_errors; }
    void clear() { *this = ChannelStats(); }
    // New limits: the readings judged so far were judged against the old ones.
    void clearVerdicts() { m_inside = m_outside = 0; }

    qint64 count() const { return m_count; } // readings with a value
    qint64 errors() const { return m_errors; }
    qint64 inside() const { return m_inside; }
    qint64 outside() const { return m_outside; }

    // Each is empty until there is a value; the standard deviation (of a sample) until there
    // are two.
    std::optional<double> last() const;
    std::optional<double> min() const;
    std::optional<double> max() const;
    std::optional<double> mean() const;
    std::optional<double> standardDeviation() const;
    std::optional<double> range() const;
    // The process capability against both limits: empty without both, before two values, and
    // while the values do not vary.
    std::optional<double> cp(const Limits& limits) const;
    std::optional<double> cpk(const Limits& limits) const;

  private:
    std::optional<double> value(double v) const {
        return m_count > 0 ? std::optional<double>(v) : std::nullopt;
    }
    std::optional<double> spread(const Limits& limits) const; // the deviation Cp and Cpk use

    qint64 m_count = 0;
    qint64 m_errors = 0;
    qint64 m_inside = 0;
    qint64 m_outside = 0;
    double m_last = 0;
    double m_min = 0;
    double m_max = 0;
    double m_shift = 0; // the first value
    double m_meanOfShifted = 0;
    double m_m2 = 0; // sum of squared distances from the mean
};
