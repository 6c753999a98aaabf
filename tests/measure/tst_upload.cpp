// Handing parts over to a plant's PostgreSQL server, against a real server of the test's own:
// the schema made once by stations starting at once, a newer one refused; texts kept as they
// are and every part exactly once, also when sent again, when the server is stopped and
// started in the middle of a run, and with eight writers at once; a stopped (SIGSTOP) server
// that holds nothing up; the password asked for, or found in ~/.pgpass; plans shared between
// stations; and a missing driver named by its package.
#include "measure/sqlstore.h"
#include "measure/store.h"
#include "measure/storelocation.h"
#include "measure/storeschema.h"
#include "tests/support/measure/lateness.h"
#include "tests/support/measure/postgresprocess.h"
#include "tests/support/measure/storesamples.h"
#include "texts/storetexts.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <thread>

using namespace StoreSamples;

namespace {
QString writerPath() {
    return QStringLiteral(STORE_WRITER_PATH);
}

PlantAddress addressOf(const QString& conninfo) {
    const ConnInfoRead read = readConnInfo(conninfo);
    return read.address.value_or(PlantAddress{});
}

MeasuredPart simplePart(int number, int readings = 4) {
    MeasuredPart p;
    p.plan = QStringLiteral("4711");
    p.partId = QString::number(number);
    p.started = QDateTime::currentDateTimeUtc();
    p.finished = p.started;
    for (int i = 0; i < readings; ++i) {
        PartReading r;
        r.characteristic = i + 1;
        r.channel = i + 1;
        r.value = number + i / 10.0;
        r.at = p.started;
        p.readings << r;
    }
    return p;
}

// Waits, with the event loop running, until the store says the server has everything.
bool allHandedOver(Store& store, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        const PlantState s = store.plantState();
        if (s.reachable && s.waiting == 0) return true;
        QTest::qWait(50);
    }
    return false;
}
} // namespace

class TestUpload : public QObject {
    Q_OBJECT

    std::unique_ptr<PostgresProcess> m_server;
    int m_databases = 0;

    // A database of its own for each test.
    QString freshDatabase() {
        const QString name = QStringLiteral("t%1").arg(++m_databases);
        bool ok = false;
        const QString out =
            m_server->psql("CREATE DATABASE " + name, QStringLiteral("postgres"), &ok);
        return ok ? name : QStringLiteral("failed: ") + out;
    }
    QString count(const QString& database, const QString& sql) {
        return m_server->psql(sql, database);
    }

  private slots:
    void initTestCase() {
        m_server = std::make_unique<PostgresProcess>();
        REQUIRE_POSTGRES(*m_server);
    }

    void schemaMadeOnceByStationsAtOnce() {
        const QString db = freshDatabase();
        const PlantAddress address = addressOf(m_server->conninfo(db));
        constexpr int kStations = 6;
        std::atomic<int> opened{0};
        QStringList errors;
        QMutex mutex;
        std::vector<std::thread> stations;
        for (int i = 0; i < kStations; ++i) {
            stations.emplace_back([&, i] {
                SqlStore store(QStringLiteral("station%1").arg(i));
                if (store.openPlant(address) == SqlStore::PlantOpen::Open) {
                    ++opened;
                } else {
                    QMutexLocker lock(&mutex);
                    errors << store.error();
                }
            });
        }
        for (std::thread& t : stations)
            t.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(opened.load(), kStations);
        QCOMPARE(count(db, "SELECT value FROM boxtest_meta WHERE key = 'schema_version'"),
                 QString::number(StoreSchema::kVersion));
    }

    void newerSchemaRefused() {
        const QString db = freshDatabase();
        {
            SqlStore store(QStringLiteral("first"));
            QCOMPARE(store.openPlant(addressOf(m_server->conninfo(db))), SqlStore::PlantOpen::Open);
        }
        count(db, "UPDATE boxtest_meta SET value = '7' WHERE key = 'schema_version'");
        SqlStore store(QStringLiteral("newer"));
        QCOMPARE(store.openPlant(addressOf(m_server->conninfo(db))), SqlStore::PlantOpen::Failed);
        QVERIFY2(store.error().contains(QStringLiteral("Version 7")), qPrintable(store.error()));

        // Measuring goes on into the local file; nothing is written into the server.
        QTemporaryDir dir;
        Store front(StoreLocation{dir.filePath(QStringLiteral("local.sqlite")),
                                  addressOf(m_server->conninfo(db))});
        QSignalSpy stored(&front, &Store::partStored);
        for (int i = 0; i < 3; ++i)
            front.storePart(simplePart(i));
        QTRY_COMPARE(stored.size(), 3);
        QTRY_VERIFY(front.plantState().message.contains(QStringLiteral("Version 7")));
        QVERIFY(!front.plantState().reachable);
        QCOMPARE(front.plantState().waiting, 3);
        QCOMPARE(count(db, "SELECT count(*) FROM boxtest_parts"), QStringLiteral("0"));
    }

    // A plant's database of version 1 brought up to date: each station's readings get the
    // moving ranges of their own sequence, though the two stations measured in turns, and the
    // history's index is the new one.
    void olderSchemaMigratedStationByStation() {
        const QString db = freshDatabase();
        {
            SqlStore plant(QStringLiteral("made"));
            QCOMPARE(plant.openPlant(addressOf(m_server->conninfo(db))), SqlStore::PlantOpen::Open);
            // Station A measures 1, 3, 6 and B 10, 20 on one characteristic, alternately.
            const auto partOf = [](qint64 localId, double value, int second) {
                StoredPart s;
                s.localId = localId;
                s.part.plan = QStringLiteral("M");
                s.part.started =
                    QDateTime::fromMSecsSinceEpoch(1700000000000 + second * 1000, Qt::UTC);
                PartReading r;
                r.characteristic = 1;
                r.value = value;
                r.at = s.part.started;
                s.part.readings << r;
                s.movingRanges << MovingRange{};
                return s;
            };
            qint64 inserted = 0;
            QVERIFY(plant.acceptParts(QStringLiteral("A"),
                                      {partOf(1, 1, 0), partOf(2, 3, 2), partOf(3, 6, 4)},
                                      &inserted));
            QVERIFY(plant.acceptParts(QStringLiteral("B"), {partOf(1, 10, 1), partOf(2, 20, 3)},
                                      &inserted));
        }
        // As version 1 had it.
        for (const char* sql :
             {"ALTER TABLE boxtest_readings DROP COLUMN moving_range",
              "ALTER TABLE boxtest_readings DROP COLUMN previous_at_ms",
              "CREATE INDEX boxtest_readings_history ON boxtest_readings"
              " (plan, characteristic, at_ms, part, seq, value, verdict)",
              "UPDATE boxtest_meta SET value = '1' WHERE key = 'schema_version'"}) {
            bool ok = false;
            const QString out = m_server->psql(QString::fromLatin1(sql), db, &ok);
            QVERIFY2(ok, qPrintable(out));
        }
        SqlStore plant(QStringLiteral("migrated"));
        QCOMPARE(plant.openPlant(addressOf(m_server->conninfo(db))), SqlStore::PlantOpen::Open);
        QCOMPARE(count(db, "SELECT string_agg(p.station_id || ':' ||"
                           " coalesce(r.moving_range::text, '-'), ' ' ORDER BY r.at_ms)"
                           " FROM boxtest_readings r JOIN boxtest_parts p ON p.id = r.part"),
                 QStringLiteral("A:- B:- A:2 B:10 A:3"));
        QCOMPARE(count(db, "SELECT string_agg(indexname, ' ' ORDER BY indexname) FROM pg_indexes"
                           " WHERE tablename = 'boxtest_readings'"),
                 QStringLiteral("boxtest_readings_pkey boxtest_readings_stats"));
        HistoryQuery query;
        query.plan = QStringLiteral("M");
        const History h = plant.history(query, QDateTime::currentDateTime());
        QVERIFY2(h.error.isEmpty(), qPrintable(h.error));
        QCOMPARE(h.characteristics.size(), 1);
        QCOMPARE(h.characteristics[0].meanMovingRange, 5.0); // (2 + 10 + 3) / 3
    }

    void keptVerbatimAndOnce() {
        const QString db = freshDatabase();
        QTemporaryDir dir;
        SqlStore local(QStringLiteral("local"));
        QVERIFY(local.openLocal(dir.filePath(QStringLiteral("local.sqlite"))));
        QList<MeasuredPart> parts;
        for (int i = 0; i < kNastyTexts.size(); ++i)
            parts << nastyPart(kNastyTexts[i], i);
        QList<qint64> ids;
        QVERIFY(local.writeParts(parts, &ids));
        QList<StoredPart> waiting;
        QVERIFY(local.waitingParts(100000, &waiting));

        SqlStore plant(QStringLiteral("plant"));
        QCOMPARE(plant.openPlant(addressOf(m_server->conninfo(db))), SqlStore::PlantOpen::Open);
        qint64 inserted = -1;
        QVERIFY2(plant.acceptParts(local.stationId(), waiting, &inserted),
                 qPrintable(plant.error()));
        QCOMPARE(inserted, parts.size());
        // The answer got lost, and the parts are sent again: the server has them once.
        QVERIFY(plant.acceptParts(local.stationId(), waiting, &inserted));
        QCOMPARE(inserted, 0);
        QCOMPARE(count(db, "SELECT count(*) FROM boxtest_parts"), QString::number(parts.size()));
        QCOMPARE(count(db, "SELECT count(*) FROM boxtest_readings"),
                 QString::number(parts.size() * 2));

        // Read back from the server as they went in.
        QSqlQuery q(plant.database());
        QVERIFY(q.exec(QStringLiteral(
            "SELECT p.local_id, p.plan, p.part_id, p.operator, p.station, p.box, p.port,"
            " r.name, r.reply, r.unit, r.error, r.value, r.nominal, r.lower_limit,"
            " r.upper_limit, r.verdict, r.at_ms, r.seq FROM boxtest_parts p JOIN"
            " boxtest_readings r ON r.part = p.id ORDER BY p.local_id, r.seq")));
        int rows = 0;
        while (q.next()) {
            const int index = int(ids.indexOf(q.value(0).toLongLong()));
            QVERIFY(index >= 0);
            const MeasuredPart& p = parts[index];
            const PartReading& r = p.readings[q.value(17).toInt()];
            QCOMPARE(q.value(1).toString(), p.plan);
            QCOMPARE(q.value(2).toString(), p.partId);
            QCOMPARE(q.value(3).toString(), p.operatorName);
            QCOMPARE(q.value(4).toString(), p.station);
            QCOMPARE(q.value(5).toString(), p.box);
            QCOMPARE(q.value(6).toString(), p.port);
            QCOMPARE(q.value(7).toString(), r.name);
            QCOMPARE(q.value(8).toString(), r.reply);
            QCOMPARE(q.value(9).toString(), r.unit);
            QCOMPARE(q.value(10).toString(), r.error);
            QCOMPARE(q.value(11).isNull(), !r.value);
            if (r.value) QCOMPARE(q.value(11).toDouble(), *r.value);
            QCOMPARE(q.value(13).isNull(), !r.lower);
            QCOMPARE(q.value(14).isNull(), !r.upper);
            if (r.upper) QCOMPARE(q.value(14).toDouble(), *r.upper);
            QCOMPARE(q.value(16).toLongLong(), r.at.toMSecsSinceEpoch());
            ++rows;
        }
        QCOMPARE(rows, parts.size() * 2);

        for (const QString& text : kNastyTexts) {
            const Plan plan = nastyPlan(text);
            QVERIFY2(plant.savePlan({plan, 1, false}), qPrintable(plant.error()));
            const std::optional<PlanRecord> back = plant.planRecord(plan.partNumber);
            QVERIFY(back);
            QCOMPARE(back->plan, plan);
        }
    }

    void serverStoppedAndStartedAgain() {
        const QString db = freshDatabase();
        QTemporaryDir dir;
        Store store(StoreLocation{dir.filePath(QStringLiteral("local.sqlite")),
                                  addressOf(m_server->conninfo(db))});
        QSignalSpy states(&store, &Store::plantStateChanged);
        QSignalSpy stored(&store, &Store::partStored);
        constexpr int kParts = 150;
        int given = 0;
        QTimer measuring;
        QObject::connect(&measuring, &QTimer::timeout, [&] {
            if (given < kParts) store.storePart(simplePart(given++));
        });
        measuring.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(stored.size() >= 50, 30000);
        QVERIFY(m_server->stop()); // in the middle of handing parts over
        QTRY_VERIFY_WITH_TIMEOUT(stored.size() >= 100, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!store.plantState().reachable, 30000);
        QVERIFY(store.plantState().waiting > 0);
        QVERIFY(m_server->start());
        QTRY_COMPARE_WITH_TIMEOUT(stored.size(), kParts, 30000);
        QVERIFY(allHandedOver(store));
        QCOMPARE(count(db, "SELECT count(*) FROM boxtest_parts"), QString::number(kParts));
        QCOMPARE(count(db, "SELECT count(DISTINCT part_id) FROM boxtest_parts"),
                 QString::number(kParts));
        QCOMPARE(count(db, "SELECT count(*) FROM boxtest_readings"), QString::number(kParts * 4));
        // The window said so on the way.
        bool toldUnreachable = false;
        for (const QList<QVariant>& s : states) {
            const PlantState state = s.first().value<PlantState>();
            toldUnreachable = toldUnreachable || (!state.reachable && !state.message.isEmpty());
        }
        QVERIFY(toldUnreachable);
        QCOMPARE(texts::plantStatus(false, 12),
                 QStringLiteral("Datenbank nicht erreichbar – 12 Teile warten"));
    }

    void eightWritersAtOnce() {
        const QString db = freshDatabase();
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("rack.sqlite"));
        constexpr int kWriters = 8;
        constexpr int kParts = 25;
        constexpr int kReadings = 6;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int i = 0; i < kWriters; ++i) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(writerPath(),
                                  {local, QString::number(kParts), QString::number(kReadings),
                                   m_server->conninfo(db)});
        }
        for (auto& w : writers) {
            QVERIFY(w->waitForFinished(120000));
            const QString out = QString::fromUtf8(w->readAllStandardOutput());
            QCOMPARE(w->exitCode(), 0);
            QCOMPARE(out.count(QStringLiteral("stored ")), kParts);
            QVERIFY2(out.contains(QStringLiteral("left ")), qPrintable(out));
        }
        QCOMPARE(count(db, "SELECT count(*) FROM boxtest_parts"),
                 QString::number(kWriters * kParts));
        QCOMPARE(count(db, "SELECT count(DISTINCT part_id) FROM boxtest_parts"),
                 QString::number(kWriters * kParts));
        QCOMPARE(count(db, "SELECT count(*) FROM boxtest_readings"),
                 QString::number(kWriters * kParts * kReadings));
        SqlStore rack(QStringLiteral("rack"));
        QVERIFY(rack.openLocal(local));
        QCOMPARE(rack.waitingCount(), 0);
    }

    // A server that hangs holds nothing up: every call returns at once, parts are stored,
    // the check's end keeps its time, and the store closes at once.
    void stoppedServerHoldsNothingUp() {
        const QString db = freshDatabase();
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("local.sqlite"));
        auto store =
            std::make_unique<Store>(StoreLocation{local, addressOf(m_server->conninfo(db))});
        QSignalSpy stored(store.get(), &Store::partStored);
        store->storePart(simplePart(0));
        QVERIFY(allHandedOver(*store));

        QVERIFY(m_server->pause());
        qint64 slowestCall = 0;
        int given = 1;
        TimerLateness lateness([&] {
            QElapsedTimer call;
            call.start();
            if (stored.size() < 21) store->storePart(simplePart(given++));
            store->requestPlans();
            slowestCall = std::max(slowestCall, call.elapsed());
        });
        QTRY_VERIFY_WITH_TIMEOUT(stored.size() >= 21, 20000);
        QTest::qWait(500);
        lateness.stop();
        QVERIFY2(lateness.worstMs() < 100, qPrintable(QString::number(lateness.worstMs())));
        QVERIFY2(slowestCall < 20, qPrintable(QString::number(slowestCall)));
        // The window's status line: the server does not answer, and the parts wait.
        QTRY_VERIFY_WITH_TIMEOUT(!store->plantState().reachable, 10000);
        QCOMPARE(store->plantState().waiting, qint64(stored.size() - 1));
        QCOMPARE(store->plantState().message,
                 texts::plantUnreachable(m_server->conninfo(db), texts::plantNoAnswer()));

        // The check's end: the deadline kept, though the worker is held by its statement.
        QElapsedTimer finishing;
        finishing.start();
        const FinishReport report = store->finish(std::chrono::seconds(2));
        QVERIFY2(finishing.elapsed() < 3500, qPrintable(QString::number(finishing.elapsed())));
        QVERIFY(report.stored);
        QCOMPARE(report.notHandedOver, qint64(stored.size() - 1));
        QCOMPARE(report.handOverError, store->plantState().message);

        QElapsedTimer closing;
        closing.start();
        store.reset();
        QVERIFY2(closing.elapsed() < 3000, qPrintable(QString::number(closing.elapsed())));
        QVERIFY(m_server->resume());
        // The parts wait in the local file for the next run, which hands them over.
        Store next(StoreLocation{local, addressOf(m_server->conninfo(db))});
        QVERIFY(allHandedOver(next));
        QCOMPARE(count(db, "SELECT count(*) FROM boxtest_parts"), QString::number(stored.size()));
    }

    void passwordAsked() {
        const QString db = freshDatabase();
        QTemporaryDir dir;
        const QString conninfo =
            m_server->conninfo(db) + QStringLiteral(" user=") + PostgresProcess::passwordUser();
        Store store(
            StoreLocation{dir.filePath(QStringLiteral("local.sqlite")), addressOf(conninfo)});
        QSignalSpy asked(&store, &Store::passwordRequired);
        QVERIFY(asked.wait(15000));
        QCOMPARE(asked.first().first().toString(), conninfo);
        QTRY_VERIFY(store.plantState().message.contains(QStringLiteral("Kennwort")));
        store.setPassword(QStringLiteral("falsch"));
        QVERIFY(asked.wait(15000)); // asked again
        QVERIFY(!store.plantState().message.contains(QStringLiteral("falsch")));
        store.setPassword(PostgresProcess::password());
        store.storePart(simplePart(1));
        QVERIFY(allHandedOver(store));
        QCOMPARE(count(db, "SELECT count(*) FROM boxtest_parts"), QStringLiteral("1"));
    }

    // Whether to ask for a password is told by what the server does, not by its words: held,
    // it takes the connection and says nothing, which is no question of a password; going on,
    // it answers, and refuses the login without one.
    void passwordOnlyWhereTheServerAnswers() {
        const PlantAddress address = addressOf(m_server->conninfo() + QStringLiteral(" user=") +
                                               PostgresProcess::passwordUser());
        SqlStore store(QStringLiteral("asking"));
        QVERIFY(m_server->pause());
        QElapsedTimer timer;
        timer.start();
        const SqlStore::PlantOpen held = store.openPlant(address, {}, std::chrono::seconds(2));
        const qint64 took = timer.elapsed();
        QVERIFY(m_server->resume());
        QCOMPARE(held, SqlStore::PlantOpen::Failed);
        QVERIFY2(store.error().contains(texts::plantNoAnswer()), qPrintable(store.error()));
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));

        QCOMPARE(store.openPlant(address), SqlStore::PlantOpen::NeedsPassword);
        QVERIFY(store.error().contains(QStringLiteral("Kennwort")));
        QCOMPARE(store.openPlant(address, QStringLiteral("falsch")),
                 SqlStore::PlantOpen::NeedsPassword);
        QVERIFY(!store.error().contains(QStringLiteral("falsch")));
        QCOMPARE(store.openPlant(address, PostgresProcess::password()), SqlStore::PlantOpen::Open);
    }

    void passwordFromPgpass() {
        const QString db = freshDatabase();
        QTemporaryDir dir;
        const QString pgpass = dir.filePath(QStringLiteral("pgpass"));
        QFile file(pgpass);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("127.0.0.1:%1:*:%2:%3\n")
                       .arg(m_server->port())
                       .arg(PostgresProcess::passwordUser(), PostgresProcess::password())
                       .toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(pgpass));
        Store store(StoreLocation{dir.filePath(QStringLiteral("local.sqlite")),
                                  addressOf(m_server->conninfo(db) + QStringLiteral(" user=") +
                                            PostgresProcess::passwordUser())});
        QSignalSpy asked(&store, &Store::passwordRequired);
        store.storePart(simplePart(1));
        const bool done = allHandedOver(store, 20000);
        qunsetenv("PGPASSFILE");
        QVERIFY(done);
        QCOMPARE(asked.size(), 0);
    }

    void plansSharedBetweenStations() {
        const QString db = freshDatabase();
        QTemporaryDir dir;
        const PlantAddress plant = addressOf(m_server->conninfo(db));
        Store a(StoreLocation{dir.filePath(QStringLiteral("a.sqlite")), plant});
        Store b(StoreLocation{dir.filePath(QStringLiteral("b.sqlite")), plant});
        QVERIFY(allHandedOver(a));
        QVERIFY(allHandedOver(b));

        const Plan plan = nastyPlan(QStringLiteral("Welle; 'x'"));
        a.savePlan(plan);
        QTRY_COMPARE_WITH_TIMEOUT(count(db, "SELECT count(*) FROM boxtest_plans"),
                                  QStringLiteral("1"), 20000);
        // B takes it with its next round (a part measured brings one on).
        QSignalSpy changed(&b, &Store::plansChanged);
        b.storePart(simplePart(1));
        QVERIFY(changed.wait(20000));
        QSignalSpy loaded(&b, &Store::planLoaded);
        b.requestPlan(plan.partNumber);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(loaded.first().first().value<Plan>(), plan);

        // Removed at B, gone at A after A's next round.
        b.removePlan(plan.partNumber);
        QTRY_COMPARE_WITH_TIMEOUT(count(db, "SELECT deleted FROM boxtest_plans"),
                                  QStringLiteral("1"), 20000);
        QSignalSpy changedA(&a, &Store::plansChanged);
        a.storePart(simplePart(2));
        QVERIFY(changedA.wait(20000));
        QSignalSpy listed(&a, &Store::plansListed);
        a.requestPlans();
        QVERIFY(listed.wait(5000));
        QVERIFY(listed.first().first().value<QList<PlanSummary>>().isEmpty());
    }

    void driverMissingNamesThePackage() {
        QProcess p;
        p.start(writerPath(), {QStringLiteral("--no-drivers"), m_server->conninfo()});
        QVERIFY(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("libqt6sql6-psql")), qPrintable(out));
        QVERIFY(!out.contains(QStringLiteral("driver not loaded")));
    }
};

QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
