#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

class QSqlDatabase;

// Which stored parts a question about a plan's history covers.
struct HistoryRange {
    enum class Kind {
        All,
        Today,     // since local midnight
        LastParts, // the readings since the N-th last part of the plan began
        Between,   // [since, until); an invalid end is open
    };
    Kind kind = Kind::All;
    int parts = 0;
    QDateTime since;
    QDateTime until;

    // The range in milliseconds since the epoch, [from, to), resolved against `now`; LastParts
    // is resolved in the database.
    qint64 fromMs(const QDateTime& now) const;
    qint64 toMs() const;
};

struct HistoryQuery {
    QString plan; // its part number; empty for the readings measured without a plan
    HistoryRange range;
    int seriesPoints = 2000; // at most this many points for a chart, per characteristic
};

// A stretch of a characteristic's values in the order they were measured, for a chart: its
// lowest and highest value, so that an outlier stays in sight however many values a point
// stands for.
struct SeriesBucket {
    qint64 first = 0; // the place of its first value among the range's values, from 0
    qint64 count = 0;
    qint64 firstAtMs = 0;
    qint64 lastAtMs = 0;
    double low = 0;
    double high = 0;
};

// The statistics of one characteristic over the range, worked out in the database.
struct CharacteristicHistory {
    int characteristic = 0;
    qint64 values = 0;
    qint64 errors = 0;
    qint64 outside = 0; // values outside the limits they were judged against
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> mean;
    std::optional<double> standardDeviation; // of a sample; from two values
    // The mean of the moving ranges |x[i] - x[i-1]| of consecutive values in the order they
    // were measured (readings without a value left out), both in the range; of each station's
    // own values where several stations measured: the spread within the process that Cp and
    // Cpk take (as MR̄/d2).
    std::optional<double> meanMovingRange;
    QList<SeriesBucket> series;
};

struct History {
    QList<CharacteristicHistory> characteristics; // by number
    qint64 parts = 0;                             // parts of the plan begun in the range
    qint64 fromMs = 0;
    qint64 toMs = 0;
    QString error; // in German; empty when the rest is the answer
    bool fromPlant = false;
};

// Where the range begins, in milliseconds since the epoch: the N-th last part of the plan is
// looked up. Nothing when the database fails.
std::optional<qint64> rangeStart(QSqlDatabase& db, const QString& plan, const HistoryRange& range,
                                 const QDateTime& now, QString* error);

// Asks the database for a plan's history, per characteristic over its index, so that memory
// stays small however many readings are stored: from SQLite, which runs in this process, in
// one pass over the index in the readings' order, the series in buckets of a power of two of
// values each; from a server in the server, in one pass of aggregates over slices of time, so
// that only the figures and the slices come over the network, the series in buckets of about
// equal numbers of values. Either keeps at most `seriesPoints` points a characteristic. The
// mean moving range is each station's own on a server (see MovingRange in sqlstore.h).
History queryHistory(QSqlDatabase& db, const HistoryQuery& query, const QDateTime& now);
