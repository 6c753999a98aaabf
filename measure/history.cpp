#include "history.h"

#include "measure/channelstats.h"
#include "measure/storeschema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace {
std::optional<double> optionalDouble(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toDouble();
}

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

// On a server, the work stays there: aggregates, then the moving ranges and the buckets in one
// more scan with window functions; what comes back is a few numbers and the buckets.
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
    if (!run(q,
             "SELECT count(value), count(*), sum(CASE WHEN verdict = ? THEN 1 ELSE 0 END),"
             " min(value), max(value), sum(value - ?), sum((value - ?) * (value - ?))"
             " FROM boxtest_readings WHERE " +
                 kRange,
             QVariantList{StoreSchema::verdictCode(Verdict::Outside), shift, shift, shift} + range))
        return false;
    if (!q.next()) return false;
    c->values = q.value(0).toLongLong();
    c->errors = q.value(1).toLongLong() - c->values;
    c->outside = q.value(2).toLongLong();
    if (c->values == 0) return true;
    c->min = optionalDouble(q.value(3));
    c->max = optionalDouble(q.value(4));
    const double n = double(c->values);
    const double sum = q.value(5).toDouble();
    const double squares = q.value(6).toDouble();
    c->mean = shift + sum / n;
    if (c->values > 1)
        c->standardDeviation = std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1)));

    const qint64 size = Series::sizeFor(c->values, maxBuckets);
    if (!run(q,
             "SELECT b, count(*), min(at_ms), max(at_ms), min(value), max(value),"
             " count(d), sum(abs(d)) FROM ("
             "  SELECT at_ms, value, value - LAG(value) OVER w AS d,"
             "   (ROW_NUMBER() OVER w - 1) / ? AS b"
             "  FROM boxtest_readings WHERE " +
                 kRange +
                 " AND value IS NOT NULL"
                 "  WINDOW w AS (ORDER BY at_ms, part, seq)) AS s"
                 " GROUP BY b ORDER BY b",
             QVariantList{size} + range))
        return false;
    qint64 ranges = 0;
    double rangeSum = 0;
    while (q.next()) {
        SeriesBucket b;
        b.first = q.value(0).toLongLong() * size;
        b.count = q.value(1).toLongLong();
        b.firstAtMs = q.value(2).toLongLong();
        b.lastAtMs = q.value(3).toLongLong();
        b.low = q.value(4).toDouble();
        b.high = q.value(5).toDouble();
        c->series << b;
        ranges += q.value(6).toLongLong();
        rangeSum += q.value(7).toDouble();
    }
    if (q.lastError().isValid()) return false;
    if (ranges > 0) c->meanMovingRange = rangeSum / double(ranges);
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
