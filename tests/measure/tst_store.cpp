// The local store: the database text (--db) read as libpq reads it; the SQLite file made, in
// WAL mode, with its schema version and station id; a newer schema refused; parts and plans
// kept verbatim; a writer killed in the middle of a part; several writers on one file; and a
// caller that never waits while another program holds the file.
#include "measure/dfq.h"
#include "measure/serverprobe.h"
#include "measure/sqlstore.h"
#include "measure/store.h"
#include "measure/storelocation.h"
#include "measure/storeschema.h"
#include "tests/support/link/netservers.h"
#include "tests/support/measure/lateness.h"
#include "tests/support/measure/storesamples.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <csignal>
#include <libpq-fe.h>

namespace {
using namespace StoreSamples;
// libpq's own reading of a connection text, as the oracle for ours: its keywords with values.
// Only this test links libpq; the programs reach the server through Qt's driver alone.
QMap<QString, QString> libpqReads(const QString& text) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.toUtf8().constData(), &error);
    if (!options) {
        if (error) PQfreemem(error);
        return {{QStringLiteral("!"), QStringLiteral("refused")}};
    }
    QMap<QString, QString> out;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val) out.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return out;
}

QString scalar(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) return QStringLiteral("failed: ") + q.lastError().text();
    return q.value(0).toString();
}

// A second connection of the test's own to a local file.
class Peek {
  public:
    explicit Peek(const QString& path) : m_name(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Peek() {
        { QSqlDatabase::database(m_name).close(); }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }
    QString value(const QString& sql) const { return scalar(db(), sql); }

  private:
    QString m_name;
};

QString writerPath() {
    return QStringLiteral(STORE_WRITER_PATH);
}
} // namespace

class TestStore : public QObject {
    Q_OBJECT
  private slots:
    void location_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("local");   // the local file chosen
        QTest::addColumn<QString>("plant");   // keyword=value ... as read; empty: no server
        QTest::addColumn<QString>("refusal"); // a word of the reason; empty: taken
        const QString home = QStringLiteral("/home/u/.local/share/boxtest/boxtest.sqlite");
        QTest::newRow("nothing: the file in the data folder") << "" << home << ""
                                                              << "";
        QTest::newRow("blanks") << "   " << home << ""
                                << "";
        QTest::newRow("a file") << "/srv/mess/linie3.sqlite"
                                << "/srv/mess/linie3.sqlite"
                                << ""
                                << "";
        QTest::newRow("a file with = in its name") << "./a=b.sqlite"
                                                   << "./a=b.sqlite"
                                                   << ""
                                                   << "";
        QTest::newRow("time limits of its own")
            << "host=db connect_timeout=3 tcp_user_timeout=1000" << home
            << "connect_timeout=3 host=db tcp_user_timeout=1000"
            << "";
        QTest::newRow("a URI") << "postgresql://qs@db.werk:5433/messwerte?sslmode=require" << home
                               << "dbname=messwerte host=db.werk port=5433 sslmode=require user=qs"
                               << "";
        QTest::newRow("the short scheme") << "postgres://db/m" << home << "dbname=m host=db"
                                          << "";
        QTest::newRow("a URI with a socket folder") << "postgresql://%2Fvar%2Frun%2Fpostgresql/m"
                                                    << home << "dbname=m host=/var/run/postgresql"
                                                    << "";
        QTest::newRow("a URI with IPv6")
            << "postgresql://[::1]:5432/m" << home << "dbname=m host=::1 port=5432"
            << "";
        QTest::newRow("a URI with two hosts")
            << "postgresql://a:1,b/m?target_session_attrs=read-write" << home
            << "dbname=m host=a,b port=1, target_session_attrs=read-write"
            << "";
        QTest::newRow("keywords") << "host=db.werk dbname='mess werte' user=qs" << home
                                  << "dbname=mess werte host=db.werk user=qs"
                                  << "";
        QTest::newRow("keywords with escapes") << "host = db dbname='it\\'s' application_name=a\\ b"
                                               << home << "application_name=a b dbname=it's host=db"
                                               << "";
        QTest::newRow("a service") << "service=werk" << home << "service=werk"
                                   << "";
        QTest::newRow("a password in a URI") << "postgresql://qs:geheim@db/m"
                                             << ""
                                             << ""
                                             << "~/.pgpass";
        QTest::newRow("a password keyword") << "host=db password=geheim"
                                            << ""
                                            << ""
                                            << "~/.pgpass";
        QTest::newRow("a password parameter") << "postgresql://db/m?password=geheim"
                                              << ""
                                              << ""
                                              << "PGPASSWORD";
        QTest::newRow("an unknown keyword") << "host=db passwrd=geheim"
                                            << ""
                                            << ""
                                            << "passwrd";
        QTest::newRow("an open quote") << "host=db dbname='m"
                                       << ""
                                       << ""
                                       << "nicht lesbar";
        QTest::newRow("a semicolon") << "host=db options='-c a=1;b'"
                                     << ""
                                     << ""
                                     << "Semikolon";
        QTest::newRow("a bad percent") << "postgresql://d%zzb/m"
                                       << ""
                                       << ""
                                       << "nicht lesbar";
        QTest::newRow("a letter in the port") << "postgresql://db:54x/m"
                                              << ""
                                              << ""
                                              << "nicht lesbar";
    }
    void location() {
        QFETCH(QString, text);
        QFETCH(QString, local);
        QFETCH(QString, plant);
        QFETCH(QString, refusal);
        const LocationRead read =
            readLocation({text}, QStringLiteral("/home/u/.local/share/boxtest/boxtest.sqlite"));
        if (!refusal.isEmpty()) {
            QVERIFY(!read.location);
            QVERIFY2(read.error.contains(refusal), qPrintable(read.error));
            QVERIFY(!read.error.contains(QStringLiteral("geheim"))); // never shown
            return;
        }
        QVERIFY2(read.location, qPrintable(read.error));
        QCOMPARE(read.location->localPath, local);
        QCOMPARE(read.location->plant.has_value(), !plant.isEmpty());
        if (plant.isEmpty()) return;
        QMap<QString, QString> ours;
        QStringList pairs;
        for (const auto& [k, v] : read.location->plant->parameters) {
            ours.insert(k, v);
        }
        for (auto it = ours.cbegin(); it != ours.cend(); ++it)
            pairs << it.key() + u'=' + it.value();
        QCOMPARE(pairs.join(u' '), plant);
        // libpq reads the text the same way.
        QCOMPARE(ours, libpqReads(text.trimmed()));
        // What goes to the driver is read back by libpq as the same.
        QMap<QString, QString> passed = libpqReads(read.location->plant->connectOptions());
        // Bounds of its own where the text gives none.
        const QList<std::pair<QString, QString>> bounds = {{"connect_timeout", "10"},
                                                           {"keepalives_idle", "30"},
                                                           {"keepalives_interval", "10"},
                                                           {"keepalives_count", "3"},
                                                           {"tcp_user_timeout", "60000"}};
        for (const auto& [keyword, value] : bounds)
            if (!ours.contains(keyword)) QCOMPARE(passed.take(keyword), value);
        QCOMPARE(passed.take(QStringLiteral("fallback_application_name")),
                 QStringLiteral("boxtest"));
        QCOMPARE(passed, ours);
    }

    // Where the server is looked for, as libpq looks: the connection's keywords first, then
    // a service file, then PGHOST and PGPORT, then Debian's socket folder.
    void endpoints_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<QStringList>("expected");    // host:port, or a socket's path
        const QString socket = QStringLiteral("/var/run/postgresql/.s.PGSQL.");
        QTest::newRow("host and port")
            << "host=db.example port=6543" << QStringList{} << QStringList{"db.example:6543"};
        QTest::newRow("nothing named: Debian's socket")
            << "dbname=x" << QStringList{} << QStringList{socket + "5432"};
        QTest::newRow("PGHOST and PGPORT")
            << "dbname=x" << QStringList{"PGHOST=/tmp/s", "PGPORT=7000"}
            << QStringList{"/tmp/s/.s.PGSQL.7000"};
        QTest::newRow("the text before the environment")
            << "host=db port=1" << QStringList{"PGHOST=other", "PGPORT=2"} << QStringList{"db:1"};
        QTest::newRow("a socket folder")
            << "host=/tmp/sock" << QStringList{} << QStringList{"/tmp/sock/.s.PGSQL.5432"};
        QTest::newRow("hosts with a port each")
            << "host=a,b port=1,2" << QStringList{} << QStringList{"a:1", "b:2"};
        QTest::newRow("hosts with one port")
            << "host=a,,b port=7" << QStringList{} << QStringList{"a:7", socket + "7", "b:7"};
        QTest::newRow("ports and hosts that do not pair")
            << "host=a,b,c port=1,2" << QStringList{} << QStringList{};
        QTest::newRow("hostaddr is where it connects")
            << "host=name hostaddr=10.0.0.1 port=5" << QStringList{} << QStringList{"10.0.0.1:5"};
        QTest::newRow("the abstract namespace")
            << "host=@abstract" << QStringList{} << QStringList{};
        QTest::newRow("a URI") << "postgresql://[::1]:5433/db" << QStringList{}
                               << QStringList{"::1:5433"};
        QTest::newRow("a service, its port overridden")
            << "service=plant port=7000" << QStringList{} << QStringList{"srv:7000"};
        QTest::newRow("PGSERVICE")
            << "dbname=x" << QStringList{"PGSERVICE=plant"} << QStringList{"srv:6000"};
        QTest::newRow("a service of the system's file")
            << "service=central" << QStringList{} << QStringList{"central.example:5432"};
        QTest::newRow("a service nowhere") << "service=missing" << QStringList{} << QStringList{};
    }
    void endpoints() {
        QFETCH(QString, text);
        QFETCH(QStringList, environment);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const auto write = [&](const QString& name, const QByteArray& content) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        write(QStringLiteral("user.conf"),
              "# the user's\n[other]\nhost=wrong\n[plant]\nhost = srv\nport=6000\n"
              "[next]\nport=1\n");
        write(QStringLiteral("pg_service.conf"),
              "[central]\nhost=central.example\n[plant]\nhost=not-this-one\n");
        QProcessEnvironment env;
        env.insert(QStringLiteral("PGSERVICEFILE"), dir.filePath(QStringLiteral("user.conf")));
        env.insert(QStringLiteral("PGSYSCONFDIR"), dir.path());
        for (const QString& pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        const ConnInfoRead read = readConnInfo(text);
        QVERIFY2(read.address, qPrintable(read.error));
        QStringList got;
        for (const ServerProbe::Endpoint& e : ServerProbe::endpointsOf(*read.address, env))
            got << (e.local ? e.host : e.host + u':' + QString::number(e.port));
        QCOMPARE(got, expected);
    }

    // A server is told by what it does: nothing there, or a machine that takes the connection
    // and says nothing, is no question of a password. (One that answers: tst_upload.)
    void probeTellsNoServerApart() {
        using ServerProbe::Outcome;
        QTcpServer silent; // the system takes connections; nobody here answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        const QList<std::pair<QList<ServerProbe::Endpoint>, Outcome>> cases = {
            {{{QStringLiteral("127.0.0.1"), closedPort(), false}}, Outcome::Unreachable},
            {{{dir.filePath(QStringLiteral(".s.PGSQL.5432")), 5432, true}}, Outcome::Unreachable},
            {{{QStringLiteral("127.0.0.1"), silent.serverPort(), false}}, Outcome::Silent},
            // of several, the one that took the connection counts
            {{{QStringLiteral("127.0.0.1"), silent.serverPort(), false},
              {QStringLiteral("127.0.0.1"), closedPort(), false}},
             Outcome::Silent},
            {{}, Outcome::Unknown},
        };
        for (const auto& [endpoints, outcome] : cases) {
            QElapsedTimer timer;
            timer.start();
            const ServerProbe::Result r = ServerProbe::probe(endpoints, std::chrono::seconds(1));
            QCOMPARE(r.outcome, outcome);
            QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
            if (outcome == Outcome::Unreachable) QVERIFY(!r.detail.isEmpty());
        }
    }

    void localFileMade() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/boxtest.sqlite"));
        QString station;
        {
            SqlStore store(QStringLiteral("first"));
            QVERIFY2(store.openLocal(path), qPrintable(store.error()));
            station = store.stationId();
            QVERIFY(!QUuid::fromString(station).isNull());
            QCOMPARE(scalar(store.database(), QStringLiteral("PRAGMA journal_mode")),
                     QStringLiteral("wal"));
            QCOMPARE(scalar(store.database(), QStringLiteral("PRAGMA synchronous")),
                     QStringLiteral("2")); // FULL
        }
        SqlStore again(QStringLiteral("again"));
        QVERIFY2(again.openLocal(path), qPrintable(again.error()));
        QCOMPARE(again.stationId(), station); // made once, at the first start
        QCOMPARE(Peek(path).value(
                     QStringLiteral("SELECT value FROM boxtest_meta WHERE key = 'schema_version'")),
                 QString::number(StoreSchema::kVersion));
        SqlStore other(QStringLiteral("other"));
        QVERIFY(other.openLocal(dir.filePath(QStringLiteral("other.sqlite"))));
        QVERIFY(other.stationId() != station);
    }

    void newerSchemaRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("boxtest.sqlite"));
        {
            SqlStore store(QStringLiteral("made"));
            QVERIFY(store.openLocal(path));
        }
        const QString newer = QString::number(StoreSchema::kVersion + 1);
        Peek(path).value("UPDATE boxtest_meta SET value = '" + newer +
                         "' WHERE key = 'schema_version' RETURNING value");
        SqlStore store(QStringLiteral("newer"));
        QVERIFY(!store.openLocal(path));
        QVERIFY2(store.error().contains("Version " + newer), qPrintable(store.error()));
        QVERIFY(store.error().contains(path));
        QCOMPARE(Peek(path).value(
                     QStringLiteral("SELECT value FROM boxtest_meta WHERE key = 'schema_version'")),
                 newer); // not touched

        // Through the front: told, and the part given meanwhile stays in memory.
        Store front(StoreLocation{path, std::nullopt});
        QSignalSpy failed(&front, &Store::failed);
        QVERIFY(failed.wait(5000));
        QVERIFY(failed.first().first().toString().contains("Version " + newer));
    }

    // A file of version 1, without the readings' moving ranges, brought up to date: each
    // reading gets the one storing it now would have given it, and parts stored after go on
    // from the last value.
    void olderSchemaMigrated() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("boxtest.sqlite"));
        const QList<double> values = {5.0, 5.5, 4.25, 6.0};
        const auto partWith = [](int number, std::optional<double> one, double two) {
            MeasuredPart p;
            p.plan = QStringLiteral("M");
            p.partId = QString::number(number);
            p.started = QDateTime::fromMSecsSinceEpoch(1700000000000 + number * 1000, Qt::UTC);
            for (int c : {1, 2}) {
                PartReading r;
                r.characteristic = c;
                r.value = c == 1 ? one : std::optional<double>(two);
                if (!r.value) r.error = QStringLiteral("Zeitüberschreitung");
                r.at = p.started.addMSecs(c);
                p.readings << r;
            }
            return p;
        };
        {
            SqlStore store(QStringLiteral("v1"));
            QVERIFY(store.openLocal(path));
            QList<MeasuredPart> parts;
            for (int i = 0; i < values.size(); ++i)
                parts << partWith(i, i == 2 ? std::nullopt : std::optional<double>(values[i]),
                                  10.0 * i);
            QList<qint64> ids;
            QVERIFY(store.writeParts(parts, &ids));
        }
        {
            // As version 1 had it.
            Peek old(path);
            QSqlQuery q(old.db());
            QVERIFY(q.exec("ALTER TABLE boxtest_readings DROP COLUMN moving_range"));
            QVERIFY(q.exec("ALTER TABLE boxtest_readings DROP COLUMN previous_at_ms"));
            QVERIFY(q.exec("UPDATE boxtest_meta SET value = '1' WHERE key = 'schema_version'"));
        }
        SqlStore store(QStringLiteral("v2"));
        QVERIFY2(store.openLocal(path), qPrintable(store.error()));
        QList<qint64> ids;
        QVERIFY(store.writeParts({partWith(9, 8.0, 35.0)}, &ids));
        QCOMPARE(Peek(path).value(
                     QStringLiteral("SELECT value FROM boxtest_meta WHERE key = 'schema_version'")),
                 QString::number(StoreSchema::kVersion));
        QList<StoredPart> parts;
        QVERIFY(store.waitingParts(1000, &parts));
        QCOMPARE(parts.size(), 5);
        const auto at = [&](int part, int c) {
            return parts[part].part.started.toMSecsSinceEpoch() + c;
        };
        const QList<QList<MovingRange>> want = {
            {{}, {}},
            {{0.5, at(0, 1)}, {10.0, at(0, 2)}},
            {{}, {10.0, at(1, 2)}}, // an error: the next one goes on from 5.5
            {{0.5, at(1, 1)}, {10.0, at(2, 2)}},
            {{2.0, at(3, 1)}, {5.0, at(3, 2)}},
        };
        for (int i = 0; i < parts.size(); ++i)
            QCOMPARE(parts[i].movingRanges, want[i]);
    }

    void notAFile() {
        QTemporaryDir dir;
        SqlStore store(QStringLiteral("dir"));
        QVERIFY(!store.openLocal(dir.path()));
        QVERIFY(store.error().contains(dir.path()));
    }

    void keptVerbatim_data() {
        QTest::addColumn<QString>("text");
        for (const QString& t : kNastyTexts)
            QTest::newRow(qPrintable(t.isEmpty() ? QStringLiteral("empty") : t)) << t;
    }
    void keptVerbatim() {
        QFETCH(QString, text);
        QTemporaryDir dir;
        SqlStore store(QStringLiteral("verbatim"));
        QVERIFY(store.openLocal(dir.filePath(QStringLiteral("boxtest.sqlite"))));
        const QList<MeasuredPart> parts = {nastyPart(text, 1), nastyPart(text, 2)};
        QList<qint64> ids;
        QVERIFY2(store.writeParts(parts, &ids), qPrintable(store.error()));
        QCOMPARE(ids.size(), 2);
        QVERIFY(ids[0] < ids[1]);
        QCOMPARE(store.waitingCount(), 2);
        QList<StoredPart> back;
        QVERIFY(store.waitingParts(1000, &back));
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[0].localId, ids[0]);
        QCOMPARE(back[0].part, parts[0]);
        QCOMPARE(back[1].part, parts[1]);
        QVERIFY(store.markHandedOver({ids[0]}));
        QCOMPARE(store.waitingCount(), 1);

        const Plan plan = nastyPlan(text);
        QVERIFY2(plan.check().isEmpty(), qPrintable(plan.check()));
        QVERIFY(store.savePlan({plan, 5, false}));
        const std::optional<PlanRecord> loaded = store.planRecord(plan.partNumber);
        QVERIFY(loaded);
        QCOMPARE(loaded->plan, plan);
        QList<PlanSummary> plans;
        QVERIFY(store.plans(&plans));
        QCOMPARE(plans.size(), 1);
        QCOMPARE(plans[0].partName, text.simplified());
    }

    void planChangedOnlyByNewer() {
        QTemporaryDir dir;
        SqlStore store(QStringLiteral("plans"));
        QVERIFY(store.openLocal(dir.filePath(QStringLiteral("boxtest.sqlite"))));
        Plan plan = nastyPlan(QStringLiteral("A"));
        QVERIFY(store.savePlan({plan, 100, false}));
        Plan older = plan;
        older.partName = QStringLiteral("older");
        QVERIFY(store.savePlan({older, 99, false}));
        QCOMPARE(store.planRecord(plan.partNumber)->plan.partName, QStringLiteral("A"));
        QVERIFY(store.savePlan({plan, 101, true}));
        QVERIFY(store.planRecord(plan.partNumber)->deleted);
        QList<PlanSummary> plans;
        QVERIFY(store.plans(&plans));
        QVERIFY(plans.isEmpty());
    }

    // A writer killed at any moment leaves a whole file with every part it had said was stored.
    void killedWhileWriting() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("boxtest.sqlite"));
        QStringList said;
        for (int round = 0; round < 3; ++round) {
            QProcess writer;
            writer.start(writerPath(), {path, QStringLiteral("0"), QStringLiteral("300")});
            QVERIFY(writer.waitForStarted());
            // Until it has stored some parts, then at a moment of its own choosing.
            QElapsedTimer timer;
            timer.start();
            while (writer.state() == QProcess::Running && timer.elapsed() < 20000) {
                writer.waitForReadyRead(100);
                while (writer.canReadLine()) {
                    const QString line = QString::fromUtf8(writer.readLine()).trimmed();
                    QVERIFY2(line.startsWith(QStringLiteral("stored ")), qPrintable(line));
                    said << line.mid(7);
                }
                if (said.size() >= 10 * (round + 1)) break;
            }
            QTest::qWait(QRandomGenerator::global()->bounded(5, 40));
            ::kill(pid_t(writer.processId()), SIGKILL);
            writer.waitForFinished();
            said += QString::fromUtf8(writer.readAllStandardOutput())
                        .split(u'\n', Qt::SkipEmptyParts)
                        .replaceInStrings(QStringLiteral("stored "), QString());
        }
        QVERIFY(said.size() >= 30);
        Peek peek(path);
        QCOMPARE(peek.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        for (const QString& id : said) {
            QSqlQuery q(peek.db());
            q.prepare(QStringLiteral("SELECT count(*) FROM boxtest_readings r JOIN boxtest_parts p"
                                     " ON p.id = r.part WHERE p.part_id = ?"));
            q.addBindValue(id);
            QVERIFY(q.exec() && q.next());
            QCOMPARE(q.value(0).toInt(), 300); // there, and whole
        }
        // Nothing half: every part there has all its readings.
        QCOMPARE(peek.value(QStringLiteral(
                     "SELECT count(*) FROM boxtest_parts p WHERE (SELECT count(*) FROM "
                     "boxtest_readings r WHERE r.part = p.id) <> 300")),
                 QStringLiteral("0"));
    }

    void severalWritersOnOneFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("boxtest.sqlite"));
        constexpr int kWriters = 4;
        constexpr int kParts = 40;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int i = 0; i < kWriters; ++i) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(writerPath(),
                                  {path, QString::number(kParts), QStringLiteral("8")});
        }
        QSet<QString> stored;
        for (auto& w : writers) {
            QVERIFY(w->waitForFinished(60000));
            QCOMPARE(w->exitCode(), 0);
            for (const QString& line : QString::fromUtf8(w->readAllStandardOutput()).split(u'\n'))
                if (line.startsWith(QStringLiteral("stored "))) stored.insert(line.mid(7));
        }
        QCOMPARE(stored.size(), kWriters * kParts);
        Peek peek(path);
        QCOMPARE(peek.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(peek.value(QStringLiteral("SELECT count(DISTINCT part_id) FROM boxtest_parts")),
                 QString::number(kWriters * kParts));
        QCOMPARE(peek.value(QStringLiteral("SELECT count(*) FROM boxtest_readings")),
                 QString::number(kWriters * kParts * 8));
        QCOMPARE(peek.value(QStringLiteral("SELECT count(DISTINCT station_id) FROM boxtest_parts")),
                 QStringLiteral("1")); // one file, one station
    }

    // While another program holds the file, every call returns at once and the event loop
    // goes on; the parts are stored when the file is free again.
    void callerNeverWaits() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("boxtest.sqlite"));
        Store store(StoreLocation{path, std::nullopt});
        QSignalSpy opened(&store, &Store::opened);
        QVERIFY(opened.wait(5000));
        QSignalSpy stored(&store, &Store::partStored);

        Peek holder(path);
        QSqlQuery lock(holder.db());
        QVERIFY2(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(lock.lastError().text()));

        QElapsedTimer slowest;
        qint64 worst = 0;
        for (int i = 0; i < 20; ++i) {
            slowest.start();
            store.storePart(nastyPart(QStringLiteral("x"), i));
            store.savePlan(nastyPlan(QString::number(i)));
            store.requestPlans();
            worst = std::max(worst, slowest.nsecsElapsed());
        }
        QVERIFY2(worst < 20'000'000, qPrintable(QString::number(worst))); // 20 ms
        // The event loop runs on: a 10 ms timer is late by little while the worker waits.
        TimerLateness lateness;
        QTest::qWait(1000);
        QCOMPARE(stored.size(), 0); // nothing could be committed
        QVERIFY2(lateness.worstMs() < 100, qPrintable(QString::number(lateness.worstMs())));
        QVERIFY(lock.exec(QStringLiteral("COMMIT")));
        QTRY_COMPARE_WITH_TIMEOUT(stored.size(), 20, 15000);
        QCOMPARE(stored.first().first().toString(), QStringLiteral("x0")); // in order
        QCOMPARE(stored.last().first().toString(), QStringLiteral("x19"));
    }

    void historyAndExportThroughTheFront() {
        QTemporaryDir dir;
        Store store(StoreLocation{dir.filePath(QStringLiteral("boxtest.sqlite")), std::nullopt});
        QSignalSpy stored(&store, &Store::partStored);
        for (int i = 0; i < 3; ++i)
            store.storePart(nastyPart(QStringLiteral("Welle"), i));
        QTRY_COMPARE(stored.size(), 3);

        QSignalSpy history(&store, &Store::historyReady);
        HistoryQuery query;
        query.plan = QStringLiteral("Welle");
        store.requestHistory(7, query);
        QVERIFY(history.wait(5000));
        QCOMPARE(history.first().at(0).toInt(), 7);
        const History h = history.first().at(1).value<History>();
        QVERIFY2(h.error.isEmpty(), qPrintable(h.error));
        QCOMPARE(h.parts, 3);
        QCOMPARE(h.characteristics.size(), 2);
        QCOMPARE(h.characteristics[0].values, 3);
        QCOMPARE(h.characteristics[1].errors, 3);
        QVERIFY(!h.fromPlant);

        Plan plan = nastyPlan(QStringLiteral("x"));
        plan.partNumber = QStringLiteral("Welle");
        QSignalSpy exported(&store, &Store::exportDone);
        const QString path = dir.filePath(QStringLiteral("welle.dfq"));
        store.exportDfq(1, plan, HistoryRange{}, path);
        store.exportDfq(2, plan, HistoryRange{}, dir.path()); // a folder: no file there
        QTRY_COMPARE(exported.size(), 2);
        QCOMPARE(exported[0].at(0).toInt(), 1);
        QCOMPARE(exported[0].at(1).toLongLong(), 3);
        QVERIFY2(exported[0].at(2).toString().isEmpty(), qPrintable(exported[0].at(2).toString()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(Dfq::header(plan)));
        QCOMPARE(exported[1].at(0).toInt(), 2);
        QVERIFY(!exported[1].at(2).toString().isEmpty());
    }

    void plansThroughTheFront() {
        QTemporaryDir dir;
        Store store(StoreLocation{dir.filePath(QStringLiteral("boxtest.sqlite")), std::nullopt});
        QSignalSpy saved(&store, &Store::planSaved);
        QSignalSpy listed(&store, &Store::plansListed);
        QSignalSpy loaded(&store, &Store::planLoaded);
        QSignalSpy removed(&store, &Store::planRemoved);
        QSignalSpy failed(&store, &Store::planFailed);

        Plan plan = nastyPlan(QStringLiteral("Welle"));
        store.savePlan(plan);
        plan.partName = QStringLiteral("Welle, geändert");
        store.savePlan(plan); // changed at once: the newer one wins however fast
        Plan wrong = plan;
        wrong.partNumber.clear();
        store.savePlan(wrong);
        store.requestPlan(plan.partNumber);
        store.requestPlan(QStringLiteral("nichts"));
        store.requestPlans();
        QTRY_COMPARE(listed.size(), 1);
        QCOMPARE(saved.size(), 2);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().first().value<Plan>(), plan);
        QCOMPARE(failed.size(), 2);
        QVERIFY(failed[0][1].toString().contains(QStringLiteral("Teilenummer")));
        QCOMPARE(failed[1][0].toString(), QStringLiteral("nichts"));
        QCOMPARE(listed.first().first().value<QList<PlanSummary>>().size(), 1);

        store.removePlan(plan.partNumber);
        store.requestPlans();
        store.requestPlan(plan.partNumber);
        QTRY_COMPARE(listed.size(), 2);
        QCOMPARE(removed.size(), 1);
        QVERIFY(listed.last().first().value<QList<PlanSummary>>().isEmpty());
        QTRY_COMPARE(failed.size(), 3); // removed: not loaded any more
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
