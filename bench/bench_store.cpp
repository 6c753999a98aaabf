// Measures the store: readings a second into the local SQLite file (as fast as they are given,
// and a part at a time), handed over to a PostgreSQL server on the loopback, and the statistics
// of 1,000,000 stored readings of one characteristic, with the memory the question takes.
// Prints its figures; asserts nothing.
#include "measure/sqlstore.h"
#include "measure/store.h"
#include "tests/support/measure/postgresprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {
MeasuredPart part(int number, int readings) {
    MeasuredPart p;
    p.plan = QStringLiteral("4711");
    p.partId = QString::number(number);
    p.operatorName = QStringLiteral("Prüfer");
    p.station = QStringLiteral("bench");
    p.started = QDateTime::currentDateTimeUtc();
    p.finished = p.started;
    for (int i = 0; i < readings; ++i) {
        PartReading r;
        r.characteristic = i + 1;
        r.name = QStringLiteral("Merkmal %1").arg(i + 1);
        r.channel = i + 1;
        r.value = 12.0 + (number % 100) * 0.0001;
        r.reply = QStringLiteral("01 +00012.0000 mm");
        r.unit = QStringLiteral("mm");
        r.lower = 11.95;
        r.upper = 12.05;
        r.verdict = Verdict::Inside;
        r.at = p.started;
        p.readings << r;
    }
    return p;
}

// The process's resident memory and its peak (kB), from /proc.
qint64 status(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}
// The peak counts from here (Linux 4.0 and newer).
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void intoSqlite(const QString& dir) {
    constexpr int kParts = 5000;
    constexpr int kReadings = 8;
    {
        Store store(StoreLocation{dir + QStringLiteral("/fast.sqlite"), std::nullopt});
        int stored = 0;
        QObject::connect(&store, &Store::partStored, [&] { ++stored; });
        waitFor([&] { return store.plantState().waiting == 0; }, 100); // opened
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kParts; ++i)
            store.storePart(part(i, kReadings));
        waitFor([&] { return stored == kParts; }, 600000);
        const double s = double(t.nsecsElapsed()) / 1e9;
        std::printf("into SQLite, parts as fast as they come: %8.0f readings a second "
                    "(%d parts of %d readings in %.2f s, committed to the disk in groups)\n",
                    kParts * kReadings / s, kParts, kReadings, s);
    }
    {
        Store store(StoreLocation{dir + QStringLiteral("/serial.sqlite"), std::nullopt});
        constexpr int kSerial = 200;
        QList<qint64> latencies;
        QElapsedTimer t;
        int given = 0;
        const auto next = [&] {
            t.start();
            store.storePart(part(given++, kReadings));
        };
        QObject::connect(&store, &Store::partStored, [&] {
            latencies << t.nsecsElapsed() / 1000;
            if (given < kSerial) next();
        });
        next();
        waitFor([&] { return latencies.size() == kSerial; }, 600000);
        std::sort(latencies.begin(), latencies.end());
        std::printf("into SQLite, one part at a time:       a part is on the disk %.1f ms after "
                    "it is given (median of %d; 90%% %.1f ms)\n",
                    latencies[kSerial / 2] / 1000.0, kSerial, latencies[kSerial * 9 / 10] / 1000.0);
    }
}

void handedOver(const QString& dir, PostgresProcess& server) {
    constexpr int kParts = 5000;
    constexpr int kReadings = 8;
    const QString local = dir + QStringLiteral("/handover.sqlite");
    {
        SqlStore store(QStringLiteral("fill"));
        store.openLocal(local);
        QList<MeasuredPart> parts;
        for (int i = 0; i < kParts; ++i)
            parts << part(i, kReadings);
        QList<qint64> ids;
        store.writeParts(parts, &ids);
    }
    server.psql(QStringLiteral("CREATE DATABASE handover"));
    const ConnInfoRead address = readConnInfo(server.conninfo(QStringLiteral("handover")));
    {
        // The schema made before the clock starts.
        SqlStore plant(QStringLiteral("schema"));
        plant.openPlant(*address.address);
    }
    QElapsedTimer t;
    t.start();
    Store store(StoreLocation{local, address.address});
    waitFor([&] { return store.plantState().reachable && store.plantState().waiting == 0; },
            600000);
    const double s = double(t.nsecsElapsed()) / 1e9;
    std::printf("handed over to PostgreSQL (loopback):  %8.0f readings a second (%d parts of %d "
                "readings waiting, in %.2f s, connecting included)\n",
                kParts * kReadings / s, kParts, kReadings, s);
}

void statistics(SqlStore& db, const char* where) {
    HistoryQuery query;
    query.plan = QStringLiteral("million");
    resetPeak();
    const qint64 before = status("VmRSS:");
    QElapsedTimer t;
    t.start();
    const History h = db.history(query, QDateTime::currentDateTime());
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!h.error.isEmpty() || h.characteristics.isEmpty()) {
        std::printf("statistics in %s failed: %s\n", where, qPrintable(h.error));
        return;
    }
    const CharacteristicHistory& c = h.characteristics.first();
    std::printf("statistics of %lld readings of one characteristic in %-10s %7.0f ms "
                "(mean, s, min, max, MR-bar and %lld points for the chart); memory %lld MiB "
                "before, peak %lld MiB\n",
                c.values, where, ms, qint64(c.series.size()) * 2, before / 1024,
                status("VmHWM:") / 1024);
}

void million(const QString& dir, PostgresProcess* server) {
    constexpr int kPerPart = 1000;
    constexpr int kParts = 1000;
    SqlStore local(QStringLiteral("million"));
    local.openLocal(dir + QStringLiteral("/million.sqlite"));
    QList<MeasuredPart> parts;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int n = 0; n < kParts; ++n) {
        MeasuredPart p;
        p.plan = QStringLiteral("million");
        p.partId = QString::number(n);
        p.started = start.addSecs(n);
        p.finished = p.started;
        for (int i = 0; i < kPerPart; ++i) {
            PartReading r;
            r.characteristic = 1;
            r.value = 12.0 + double((n * kPerPart + i) % 997) * 1e-5;
            r.verdict = Verdict::Inside;
            r.at = p.started.addMSecs(i);
            p.readings << r;
        }
        parts << p;
        if (parts.size() == 100) {
            QList<qint64> ids;
            local.writeParts(parts, &ids);
            parts.clear();
        }
    }
    statistics(local, "SQLite:");
    if (!server) return;
    // The same readings made on the server by the server.
    server->psql(QStringLiteral("CREATE DATABASE million"));
    const ConnInfoRead address = readConnInfo(server->conninfo(QStringLiteral("million")));
    SqlStore plant(QStringLiteral("plant"));
    plant.openPlant(*address.address);
    for (const char* sql :
         {"INSERT INTO boxtest_parts (station_id, local_id, plan, part_id, started_ms,"
          " finished_ms, operator, station, box, port) SELECT 'b', n, 'million', n::text,"
          " 1700000000000 + n * 1000, 0, '', '', '', '' FROM generate_series(1, 1000) n",
          "INSERT INTO boxtest_readings (part, seq, plan, characteristic, name, channel, value,"
          " error, reply, unit, verdict, at_ms, moving_range, previous_at_ms)"
          " SELECT id, i, 'million', 1, '', 1, v, '', '', '', 2, at, abs(v - lag(v) OVER w),"
          " lag(at) OVER w FROM (SELECT p.id, i, 12 + ((p.local_id * 1000 + i) % 997) * 1e-5"
          " AS v, p.started_ms + i AS at FROM boxtest_parts p, generate_series(0, 999) i) AS r"
          " WINDOW w AS (ORDER BY at)",
          "VACUUM ANALYZE boxtest_readings"}) {
        bool ok = false;
        const QString out = server->psql(QString::fromLatin1(sql), QStringLiteral("million"), &ok);
        if (!ok) std::printf("filling PostgreSQL failed: %s\n", qPrintable(out));
    }
    statistics(plant, "PostgreSQL:");
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    intoSqlite(dir.path());
    std::unique_ptr<PostgresProcess> server;
    if (PostgresProcess::missing().isEmpty()) {
        server = std::make_unique<PostgresProcess>(true); // durable, as a plant's server is
        if (!server->started()) {
            std::printf("PostgreSQL does not start: %s\n", qPrintable(server->error()));
            server.reset();
        }
    } else {
        std::printf("no PostgreSQL here: %s\n", qPrintable(PostgresProcess::missing()));
    }
    if (server) handedOver(dir.path(), *server);
    million(dir.path(), server.get());
    return 0;
}
