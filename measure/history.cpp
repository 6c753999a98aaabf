#include "history.h"

#include "measure/channelstats.h"
#include "measure/storeschema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace {
// A statement with its values bound in order, run forward only: the driver never keeps more
// than the row at hand.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& values) {
    q.setForwardOnly(true);
    if (!q.prepare(sql)) return false;
    for (const QVariant& v : values) // the readings without a plan have the empty text
        q.addBindValue(v.typeId() == QMetaType::QString && v.toString().isNull()
                           ? QVariant(QStringLiteral(""))
                           : v);
    return q.exec();
}

QString reason(const QSqlQuery& q) {
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText().trimmed();
}

const QString kRange =
    QStringLiteral("plan = ? AND characteristic = ? AND at_ms >= ? AND at_ms < ?");
// A server's pass sums the readings in slices of time, this many for each bucket of the chart.
constexpr qint64 kSlicesPerBucket = 4;

// Values in buckets of neighbours, each bucket's lowest and highest kept. Buckets hold a power
// of two of values, the fewest that keep them within the number asked for: a pass that does
// not know how many values come doubles them as it goes, and the server, which counts first,
// chooses the same size.
class Series {
  public:
    explicit Series(int maxBuckets) : m_max(std::max(1, maxBuckets)) {}

    static qint64 sizeFor(qint64 values, int maxBuckets) {
        qint64 size = 1;
        while ((values + size - 1) / size > std::max(1, maxBuckets))
            size *= 2;
        return size;
    }

    void add(double value, qint64 atMs) {
        if (m_buckets.isEmpty() || m_buckets.last().count == m_size)
            m_buckets.append({m_next, 0, atMs, atMs, value, value});
        SeriesBucket& b = m_buckets.last();
        ++b.count;
        b.lastAtMs = atMs;
        b.low = std::min(b.low, value);
        b.high = std::max(b.high, value);
        ++m_next;
        if (m_buckets.size() > m_max) halve();
    }
    QList<SeriesBucket> buckets() const { return m_buckets; }

  private:
    void halve() {
        QList<SeriesBucket> merged;
        for (qsizetype i = 0; i < m_buckets.size(); i += 2) {
            SeriesBucket b = m_buckets[i];
            if (i + 1 < m_buckets.size()) {
                const SeriesBucket& next = m_buckets[i + 1];
                b.count += next.count;
                b.lastAtMs = next.lastAtMs;
                b.low = std::min(b.low, next.low);
                b.high = std::max(b.high, next.high);
            }
            merged.append(b);
        }
        m_buckets = merged;
        m_size *= 2;
    }

    int m_max;
    qint64 m_size = 1;
    qint64 m_next = 0;
    QList<SeriesBucket> m_buckets;
};

// SQLite runs in this process: one pass over the characteristic's index, in the order the
// values were measured, costs no more than its aggregate functions would (and a third of its
// window functions, which buffer every row), and memory holds the buckets and a few sums.
bool inOnePass(QSqlQuery& q, const QVariantList& range, int maxBuckets, CharacteristicHistory* c) {
    if (!run(q,
             "SELECT value, verdict, at_ms FROM boxtest_readings WHERE " + kRange +
                 " ORDER BY at_ms, part, seq",
             range))
        return false;
    ChannelStats stats; // Welford's sums, on distances from the first value
    Series series(maxBuckets);
    std::optional<double> previous;
    double ranges = 0;
    qint64 rangeCount = 0;
    while (q.next()) {
        const QVariant value = q.value(0);
        if (value.isNull()) {
            stats.addError();
            continue;
        }
        const double v = value.toDouble();
        stats.addValue(v, StoreSchema::verdictOf(q.value(1).toInt()));
        series.add(v, q.value(2).toLongLong());
        if (previous) {
            ranges += std::abs(v - *previous);
            ++rangeCount;
        }
        previous = v;
    }
    if (q.lastError().isValid()) return false;
    c->values = stats.count();
    c->errors = stats.errors();
    c->outside = stats.outside();
    c->min = stats.min();
    c->max = stats.max();
    c->mean = stats.mean();
    c->standardDeviation = stats.standardDeviation();
    if (rangeCount > 0) c->meanMovingRange = ranges / double(rangeCount);
    c->series = series.buckets();
    return true;
}

// On a server, the work stays there, in one pass over the characteristic's index and no
// window function: the readings are summed in slices of time, each slice's sums, lowest and
// highest value come back (a few thousand rows), and the figures and the chart's buckets are
// put together from them here. A reading's moving range was worked out when it was stored
// (MovingRange in sqlstore.h); it counts when the value before it lies in the range too.
//
// The buckets join neighbouring slices until each holds its share of the values, so that they
// stand for about as many values each as the ones SQLite gives, without the server numbering
// every value in order; many values in one slice of time (a burst within a few milliseconds)
// make a bucket larger than its share.
bool inServer(QSqlQuery& q, const QVariantList& range, int maxBuckets, CharacteristicHistory* c) {
    // Sums of the values' distances from the range's first value lose no digits on values far
    // from zero, as sums of the values themselves would.
    double shift = 0;
    if (!run(q,
             "SELECT value FROM boxtest_readings WHERE " + kRange +
                 " AND value IS NOT NULL ORDER BY at_ms LIMIT 1",
             range))
        return false;
    if (q.next()) shift = q.value(0).toDouble();
    // Where the range's readings begin and end, from the ends of the index.
    if (!run(q, "SELECT min(at_ms), max(at_ms) FROM boxtest_readings WHERE " + kRange, range))
        return false;
    if (!q.next() || q.value(0).isNull()) return true; // no readings
    const qint64 first = q.value(0).toLongLong();
    const qint64 last = q.value(1).toLongLong();
    const qint64 slices = qint64(maxBuckets) * kSlicesPerBucket;
    const qint64 width = std::max<qint64>(1, (last - first) / slices + 1);
    const qint64 rangeFrom = range[2].toLongLong();

    // A slice at a time, each from its own stretch of the index: the server need not sort or
    // hash a million rows into their slices (nor guess how many slices come of them), and
    // touches no reading outside the range.
    const QString stretch =
        QStringLiteral("plan = ? AND characteristic = ? AND at_ms >= "
                       "greatest(?::bigint + s * ?::bigint, ?::bigint) AND "
                       "at_ms < least(?::bigint + (s + 1) * ?::bigint, ?::bigint)");
    if (!run(q,
             "SELECT s, a.* FROM generate_series(0, ?::integer) AS s, LATERAL ("
             " SELECT count(value), count(*) AS readings, count(*) FILTER (WHERE verdict = ?),"
             " min(value), max(value), sum(value - ?), sum((value - ?) * (value - ?)),"
             " sum(moving_range) FILTER (WHERE previous_at_ms >= ?),"
             " count(moving_range) FILTER (WHERE previous_at_ms >= ?),"
             " min(at_ms) FILTER (WHERE value IS NOT NULL),"
             " max(at_ms) FILTER (WHERE value IS NOT NULL)"
             " FROM boxtest_readings WHERE " +
                 stretch + ") AS a WHERE a.readings > 0 ORDER BY s",
             QVariantList{(last - first) / width, StoreSchema::verdictCode(Verdict::Outside), shift,
                          shift, shift, rangeFrom, rangeFrom, range[0], range[1], first, width,
                          range[2], first, width, range[3]}))
        return false;
    struct Slice {
        qint64 values;
        double low;
        double high;
        qint64 firstAtMs;
        qint64 lastAtMs;
    };
    QList<Slice> withValues;
    qint64 all = 0;
    double sum = 0;
    double squares = 0;
    double rangeSum = 0;
    qint64 ranges = 0;
    while (q.next()) {
        const qint64 values = q.value(1).toLongLong();
        all += q.value(2).toLongLong();
        c->outside += q.value(3).toLongLong();
        rangeSum += q.value(8).toDouble();
        ranges += q.value(9).toLongLong();
        if (values == 0) continue;
        const double low = q.value(4).toDouble();
        const double high = q.value(5).toDouble();
        c->values += values;
        c->min = c->min ? std::min(*c->min, low) : low;
        c->max = c->max ? std::max(*c->max, high) : high;
        sum += q.value(6).toDouble();
        squares += q.value(7).toDouble();
        withValues.append({values, low, high, q.value(10).toLongLong(), q.value(11).toLongLong()});
    }
    if (q.lastError().isValid()) return false;
    c->errors = all - c->values;
    if (ranges > 0) c->meanMovingRange = rangeSum / double(ranges);
    if (c->values == 0) return true;
    const double n = double(c->values);
    c->mean = shift + sum / n;
    if (c->values > 1)
        c->standardDeviation = std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1)));

    // Each bucket takes slices until it holds its share: at most maxBuckets of them.
    const qint64 share = (c->values + maxBuckets - 1) / std::max(1, maxBuckets);
    qint64 place = 0;
    for (const Slice& s : withValues) {
        if (c->series.isEmpty() || c->series.last().count >= share) {
            c->series.append({place, 0, s.firstAtMs, s.lastAtMs, s.low, s.high});
        }
        SeriesBucket& b = c->series.last();
        b.count += s.values;
        b.lastAtMs = s.lastAtMs;
        b.low = std::min(b.low, s.low);
        b.high = std::max(b.high, s.high);
        place += s.values;
    }
    return true;
}
} // namespace

qint64 HistoryRange::fromMs(const QDateTime& now) const {
    switch (kind) {
    case Kind::Today:
        return QDateTime(now.toLocalTime().date(), QTime(0, 0)).toMSecsSinceEpoch();
    case Kind::Between:
        return since.isValid() ? since.toMSecsSinceEpoch() : StoreSchema::kEarliest;
    case Kind::All:
    case Kind::LastParts:
        break;
    }
    return StoreSchema::kEarliest;
}

qint64 HistoryRange::toMs() const {
    if (kind == Kind::Between && until.isValid()) return until.toMSecsSinceEpoch();
    return StoreSchema::kLatest;
}

std::optional<qint64> rangeStart(QSqlDatabase& db, const QString& plan, const HistoryRange& range,
                                 const QDateTime& now, QString* error) {
    if (range.kind != HistoryRange::Kind::LastParts) return range.fromMs(now);
    QSqlQuery q(db);
    if (!run(q,
             "SELECT started_ms FROM boxtest_parts WHERE plan = ? "
             "ORDER BY started_ms DESC, id DESC LIMIT 1 OFFSET ?",
             {plan, std::max(0, range.parts - 1)})) {
        *error = reason(q);
        return std::nullopt;
    }
    // Fewer parts than asked for: all of them.
    return q.next() ? q.value(0).toLongLong() : StoreSchema::kEarliest;
}

History queryHistory(QSqlDatabase& db, const HistoryQuery& query, const QDateTime& now) {
    History h;
    const std::optional<qint64> from = rangeStart(db, query.plan, query.range, now, &h.error);
    if (!from) return h;
    h.fromMs = *from;
    h.toMs = query.range.toMs();
    QSqlQuery q(db);
    const auto failed = [&] {
        h.characteristics.clear();
        h.error = reason(q);
        return h;
    };
    if (!run(q,
             "SELECT count(*) FROM boxtest_parts WHERE plan = ? AND started_ms >= ? AND "
             "started_ms < ?",
             {query.plan, h.fromMs, h.toMs}))
        return failed();
    if (q.next()) h.parts = q.value(0).toLongLong();

    // The plan's characteristics, each found by one step through the index instead of a scan
    // of every reading.
    QList<int> characteristics;
    if (!run(q,
             "WITH RECURSIVE c(n) AS ("
             " SELECT min(characteristic) FROM boxtest_readings WHERE plan = ?"
             " UNION ALL"
             " SELECT (SELECT min(characteristic) FROM boxtest_readings"
             "         WHERE plan = ? AND characteristic > c.n)"
             " FROM c WHERE c.n IS NOT NULL)"
             " SELECT n FROM c WHERE n IS NOT NULL",
             {query.plan, query.plan}))
        return failed();
    while (q.next())
        characteristics << q.value(0).toInt();

    const bool inProcess = db.driverName() == QLatin1String("QSQLITE");
    const int buckets = std::max(1, query.seriesPoints / 2);
    for (int characteristic : characteristics) {
        const QVariantList range = {query.plan, characteristic, h.fromMs, h.toMs};
        CharacteristicHistory c;
        c.characteristic = characteristic;
        if (!(inProcess ? inOnePass(q, range, buckets, &c) : inServer(q, range, buckets, &c)))
            return failed();
        h.characteristics << c;
    }
    return h;
}
