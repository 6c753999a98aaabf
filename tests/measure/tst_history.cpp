// A plan's history, worked out in the database, in the local SQLite file and on a PostgreSQL
// server alike: its statistics against the same worked out here reading by reading, over each
// kind of range; values far from zero; the thinned series for a chart, an outlier kept in it;
// the readings measured without a plan; a range of parts exported as DFQ.
#include "measure/channelstats.h"
#include "measure/dfq.h"
#include "measure/sqlstore.h"
#include "measure/storeschema.h"
#include "tests/support/measure/postgresprocess.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {
QDateTime midnight() {
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

// Parts of plan "H" on three days: characteristic 1 around 12 with limits 11.95 and 12.05,
// characteristic 2 with an error now and then, characteristic 3 far from zero.
QList<MeasuredPart> threeDays() {
    QRandomGenerator random(4711);
    QList<MeasuredPart> parts;
    const QList<QDateTime> days = {midnight().addSecs(-36 * 3600), midnight().addSecs(-12 * 3600),
                                   midnight().addSecs(60)};
    int number = 0;
    for (const QDateTime& day : days) {
        for (int i = 0; i < 40; ++i) {
            MeasuredPart p;
            p.plan = QStringLiteral("H");
            p.partId = QString::number(++number);
            p.started = day.addSecs(i * 7).toUTC();
            p.finished = p.started.addMSecs(900);
            for (int c = 1; c <= 3; ++c) {
                PartReading r;
                r.characteristic = c;
                r.channel = c;
                r.at = p.started.addMSecs(c * 10);
                if (c == 1) {
                    r.value = 12.0 + (random.generateDouble() - 0.5) * 0.14;
                    r.lower = 11.95;
                    r.upper = 12.05;
                    r.verdict =
                        *r.value < 11.95 || *r.value > 12.05 ? Verdict::Outside : Verdict::Inside;
                } else if (c == 2 && number % 7 == 0) {
                    r.error = QStringLiteral("Zeitüberschreitung");
                    r.verdict = Verdict::Error;
                } else {
                    const double base = c == 2 ? 80.0 : 1e9;
                    r.value = base + random.generateDouble() * 1e-3;
                }
                p.readings << r;
            }
            parts << p;
        }
    }
    return parts;
}

struct Expected {
    ChannelStats stats;
    qint64 outside = 0;
    double movingRanges = 0;
    qint64 ranges = 0;
    std::optional<double> last;
};

// The statistics reading by reading, of the readings at or after `fromMs`.
QMap<int, Expected> expected(const QList<MeasuredPart>& parts, qint64 fromMs, qint64 toMs) {
    QMap<int, Expected> out;
    for (const MeasuredPart& p : parts) {
        for (const PartReading& r : p.readings) {
            const qint64 at = r.at.toMSecsSinceEpoch();
            if (at < fromMs || at >= toMs) continue;
            Expected& e = out[r.characteristic];
            if (!r.value) {
                e.stats.addError();
                continue;
            }
            e.stats.addValue(*r.value);
            if (r.verdict == Verdict::Outside) ++e.outside;
            if (e.last) {
                e.movingRanges += std::abs(*r.value - *e.last);
                ++e.ranges;
            }
            e.last = r.value;
        }
    }
    return out;
}

bool close(std::optional<double> a, std::optional<double> b, double relative = 1e-9) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return std::abs(*a - *b) <= relative * std::max(1.0, std::abs(*b));
}

QString describe(std::optional<double> v) {
    return v ? QString::number(*v, 'g', 17) : QStringLiteral("none");
}
} // namespace

class TestHistory : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PostgresProcess> m_server;
    std::unique_ptr<SqlStore> m_local;
    std::unique_ptr<SqlStore> m_plant;
    QList<MeasuredPart> m_parts;

    // The same parts in both databases.
    void fill(const QList<MeasuredPart>& parts) {
        QList<qint64> ids;
        QVERIFY2(m_local->writeParts(parts, &ids), qPrintable(m_local->error()));
        if (!m_plant) return;
        QList<StoredPart> waiting;
        QVERIFY(m_local->waitingParts(1 << 30, &waiting));
        qint64 inserted = 0;
        QVERIFY2(m_plant->acceptParts(m_local->stationId(), waiting, &inserted),
                 qPrintable(m_plant->error()));
        QList<qint64> handed;
        for (const StoredPart& s : waiting)
            handed << s.localId;
        QVERIFY(m_local->markHandedOver(handed));
    }

    // The database of the row; none where PostgreSQL is not installed.
    SqlStore* backend() {
        QFETCH(bool, plant);
        return plant ? m_plant.get() : m_local.get();
    }
    void backends() {
        QTest::addColumn<bool>("plant");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }

  private slots:
    void initTestCase() {
        m_local = std::make_unique<SqlStore>(QStringLiteral("local"));
        QVERIFY(m_local->openLocal(m_dir.filePath(QStringLiteral("history.sqlite"))));
        if (PostgresProcess::missing().isEmpty()) {
            m_server = std::make_unique<PostgresProcess>();
            QVERIFY2(m_server->started(), qPrintable(m_server->error()));
            m_plant = std::make_unique<SqlStore>(QStringLiteral("plant"));
            const ConnInfoRead address = readConnInfo(m_server->conninfo());
            QCOMPARE(m_plant->openPlant(*address.address), SqlStore::PlantOpen::Open);
        }
        m_parts = threeDays();
        fill(m_parts);
    }

    void statistics_data() {
        QTest::addColumn<bool>("plant");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("parts"); // for the last parts; else the days back the range begins
        for (const bool plant : {false, true}) {
            const char* where = plant ? "PostgreSQL" : "SQLite";
            QTest::addRow("%s, all", where) << plant << int(HistoryRange::Kind::All) << 0;
            QTest::addRow("%s, today", where) << plant << int(HistoryRange::Kind::Today) << 0;
            QTest::addRow("%s, the last 25 parts", where)
                << plant << int(HistoryRange::Kind::LastParts) << 25;
            QTest::addRow("%s, more parts than there are", where)
                << plant << int(HistoryRange::Kind::LastParts) << 1000;
            QTest::addRow("%s, yesterday", where) << plant << int(HistoryRange::Kind::Between) << 1;
        }
    }
    void statistics() {
        QFETCH(int, kind);
        QFETCH(int, parts);
        SqlStore* db = backend();
        if (!db) SKIP_WITHOUT_POSTGRES();
        HistoryQuery query;
        query.plan = QStringLiteral("H");
        query.range.kind = HistoryRange::Kind(kind);
        qint64 from = StoreSchema::kEarliest;
        qint64 to = StoreSchema::kLatest;
        qint64 partCount = m_parts.size();
        switch (query.range.kind) {
        case HistoryRange::Kind::All:
            break;
        case HistoryRange::Kind::Today:
            from = midnight().toMSecsSinceEpoch();
            partCount = 40;
            break;
        case HistoryRange::Kind::LastParts:
            query.range.parts = parts;
            partCount = std::min<qint64>(parts, m_parts.size());
            from = m_parts[m_parts.size() - partCount].started.toMSecsSinceEpoch();
            break;
        case HistoryRange::Kind::Between:
            query.range.since = midnight().addDays(-parts);
            query.range.until = midnight();
            from = query.range.since.toMSecsSinceEpoch();
            to = query.range.until.toMSecsSinceEpoch();
            partCount = 40;
            break;
        }
        const History h = db->history(query, QDateTime::currentDateTime());
        QVERIFY2(h.error.isEmpty(), qPrintable(h.error));
        QCOMPARE(h.parts, partCount);
        QCOMPARE(h.fromPlant, db == m_plant.get());
        const QMap<int, Expected> want = expected(m_parts, from, to);
        QCOMPARE(h.characteristics.size(), want.size());
        for (const CharacteristicHistory& c : h.characteristics) {
            const Expected& e = want[c.characteristic];
            const QByteArray which = "characteristic " + QByteArray::number(c.characteristic);
            QVERIFY2(c.values == e.stats.count(), which);
            QVERIFY2(c.errors == e.stats.errors(), which);
            QVERIFY2(c.outside == e.outside, which);
            QVERIFY2(close(c.min, e.stats.min()) && close(c.max, e.stats.max()), which);
            QVERIFY2(close(c.mean, e.stats.mean(), 1e-12), which);
            // Far from zero (1e9 and a thousandth), the spread keeps its digits.
            QVERIFY2(close(c.standardDeviation, e.stats.standardDeviation(), 1e-6),
                     which + ": " + describe(c.standardDeviation).toUtf8() + " against " +
                         describe(e.stats.standardDeviation()).toUtf8());
            const std::optional<double> mr =
                e.ranges ? std::optional<double>(e.movingRanges / double(e.ranges)) : std::nullopt;
            QVERIFY2(close(c.meanMovingRange, mr, 1e-6), which + ": " +
                                                             describe(c.meanMovingRange).toUtf8() +
                                                             " against " + describe(mr).toUtf8());
        }
    }

    void thinnedSeries_data() { backends(); }
    void thinnedSeries() {
        QFETCH(bool, plant);
        SqlStore* db = backend();
        if (!db) SKIP_WITHOUT_POSTGRES();
        static bool filled = false;
        constexpr int kValues = 20000;
        constexpr int kOutlierAt = 12345;
        if (!filled) {
            filled = true;
            QList<MeasuredPart> parts;
            MeasuredPart p;
            p.plan = QStringLiteral("Reihe");
            p.started = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
            p.finished = p.started;
            for (int i = 0; i < kValues; ++i) {
                PartReading r;
                r.characteristic = 1;
                r.value = i == kOutlierAt ? 99.0 : 10.0 + (i % 10) * 0.01;
                r.at = p.started.addMSecs(i);
                p.readings << r;
                if (p.readings.size() == 1000) {
                    parts << p;
                    p.readings.clear();
                    p.started = p.started.addSecs(1);
                }
            }
            fill(parts);
        }
        HistoryQuery query;
        query.plan = QStringLiteral("Reihe");
        query.seriesPoints = 300;
        const History h = db->history(query, QDateTime::currentDateTime());
        QVERIFY2(h.error.isEmpty(), qPrintable(h.error));
        QCOMPARE(h.characteristics.size(), 1);
        const QList<SeriesBucket>& series = h.characteristics[0].series;
        // Within the points asked for, and not far fewer; no bucket stands for more than twice
        // its share of the values (SQLite's hold a power of two each, a server's about equal
        // numbers).
        QVERIFY(series.size() * 2 <= 300);
        QVERIFY(series.size() * 4 > 300);
        const qint64 share = kValues / 150;
        qint64 next = 0;
        bool outlierSeen = false;
        for (const SeriesBucket& b : series) {
            QCOMPARE(b.first, next); // one after the other, none left out
            QVERIFY2(b.count > 0 && b.count <= 2 * share, qPrintable(QString::number(b.count)));
            if (!plant && &b != &series.last()) QCOMPARE(b.count, series.first().count);
            next += b.count;
            QVERIFY(b.low <= b.high);
            QVERIFY(b.firstAtMs <= b.lastAtMs);
            if (b.first <= kOutlierAt && kOutlierAt < b.first + b.count) {
                QCOMPARE(b.high, 99.0);
                outlierSeen = true;
            } else {
                QVERIFY(b.high < 11);
            }
        }
        if (!plant) QCOMPARE(series.first().count & (series.first().count - 1), 0);
        QCOMPARE(next, kValues);
        QVERIFY(outlierSeen);
    }

    void withoutPlan_data() { backends(); }
    void withoutPlan() {
        SqlStore* db = backend();
        if (!db) SKIP_WITHOUT_POSTGRES();
        static bool filled = false;
        if (!filled) {
            filled = true;
            MeasuredPart p;
            p.started = QDateTime::currentDateTimeUtc();
            for (int channel : {4, 2}) {
                PartReading r;
                r.characteristic = channel;
                r.channel = channel;
                r.value = channel;
                r.at = p.started;
                p.readings << r;
            }
            fill({p, p});
        }
        const History h = db->history(HistoryQuery{}, QDateTime::currentDateTime());
        QVERIFY2(h.error.isEmpty(), qPrintable(h.error));
        QCOMPARE(h.parts, 2);
        QCOMPARE(h.characteristics.size(), 2);
        QCOMPARE(h.characteristics[0].characteristic, 2); // by number
        QCOMPARE(h.characteristics[1].values, 2);
        QCOMPARE(h.characteristics[1].mean, 4.0);
        QCOMPARE(h.characteristics[1].meanMovingRange, 0.0);
    }

    void exportedRange_data() { backends(); }
    void exportedRange() {
        SqlStore* db = backend();
        if (!db) SKIP_WITHOUT_POSTGRES();
        Plan plan;
        plan.partNumber = QStringLiteral("H");
        for (int c = 1; c <= 3; ++c) {
            Characteristic ch;
            ch.number = c;
            ch.channel = c;
            plan.characteristics << ch;
        }
        HistoryRange yesterday;
        yesterday.kind = HistoryRange::Kind::Between;
        yesterday.since = midnight().addDays(-1);
        yesterday.until = midnight();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        qint64 parts = 0;
        QVERIFY2(db->exportDfq(plan, yesterday, QDateTime::currentDateTime(), &out, &parts),
                 qPrintable(db->error()));
        QCOMPARE(parts, 40);
        const QByteArray dfq = out.data();
        QVERIFY(dfq.startsWith(Dfq::header(plan)));
        QCOMPARE(dfq.count("K0001/1 "), 40);
        QCOMPARE(dfq.count("K0002/2 255"), 6); // parts 42, 49, ... 77: no value for 2
        QVERIFY(dfq.contains("K0014/1 41\r\n"));
        QVERIFY(dfq.contains("K0014/1 80\r\n"));
        QVERIFY(!dfq.contains("K0014/1 40\r\n"));
        QVERIFY(!dfq.contains("K0014/1 81\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
