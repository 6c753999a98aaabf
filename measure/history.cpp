#include "history.h"

#include "measure/storeschema.h"
#include "texts/storetexts.h"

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

History failed(const QSqlQuery& q) {
    History h;
    h.error = texts::historyFailed(q.lastError().text());
    return h;
}

const QString kRange =
    QStringLiteral("plan = ? AND characteristic = ? AND at_ms >= ? AND at_ms < ?");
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
        *error = texts::historyFailed(q.lastError().text());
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
    if (!run(q,
             "SELECT count(*) FROM boxtest_parts WHERE plan = ? AND started_ms >= ? AND "
             "started_ms < ?",
             {query.plan, h.fromMs, h.toMs}))
        return failed(q);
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
        return failed(q);
    while (q.next())
        characteristics << q.value(0).toInt();

    for (int characteristic : characteristics) {
        const QVariantList range = {query.plan, characteristic, h.fromMs, h.toMs};
        CharacteristicHistory c;
        c.characteristic = characteristic;

        // Sums of the values' distances from the range's first value lose no digits on values
        // far from zero, as sums of the values themselves would.
        double shift = 0;
        if (!run(q,
                 "SELECT value FROM boxtest_readings WHERE " + kRange +
                     " AND value IS NOT NULL ORDER BY at_ms LIMIT 1",
                 range))
            return failed(q);
        if (q.next()) shift = q.value(0).toDouble();

        if (!run(q,
                 "SELECT count(value), count(*), sum(CASE WHEN verdict = ? THEN 1 ELSE 0 END),"
                 " min(value), max(value), sum(value - ?), sum((value - ?) * (value - ?))"
                 " FROM boxtest_readings WHERE " +
                     kRange,
                 QVariantList{StoreSchema::verdictCode(Verdict::Outside), shift, shift, shift} +
                     range))
            return failed(q);
        if (!q.next()) return failed(q);
        c.values = q.value(0).toLongLong();
        c.errors = q.value(1).toLongLong() - c.values;
        c.outside = q.value(2).toLongLong();
        if (c.values > 0) {
            c.min = optionalDouble(q.value(3));
            c.max = optionalDouble(q.value(4));
            const double n = double(c.values);
            const double sum = q.value(5).toDouble();
            const double squares = q.value(6).toDouble();
            c.mean = shift + sum / n;
            if (c.values > 1)
                c.standardDeviation = std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1)));
        }

        // One more scan, in the order the values were measured: the moving ranges, and the
        // values in buckets of neighbours for the chart.
        if (c.values > 0) {
            const qint64 buckets = std::max(1, query.seriesPoints / 2);
            const qint64 size = std::max<qint64>(1, (c.values + buckets - 1) / buckets);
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
                return failed(q);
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
                c.series << b;
                ranges += q.value(6).toLongLong();
                rangeSum += q.value(7).toDouble();
            }
            if (q.lastError().isValid()) return failed(q);
            if (ranges > 0) c.meanMovingRange = rangeSum / double(ranges);
        }
        h.characteristics << c;
    }
    return h;
}
