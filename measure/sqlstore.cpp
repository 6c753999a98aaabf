#include "sqlstore.h"

#include "measure/dfq.h"
#include "measure/serverprobe.h"
#include "measure/storeschema.h"
#include "texts/storetexts.h"
#include "texts/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Several programs may write one local file: each waits this long for the others' commits
// before it gives up on a statement (a commit takes some milliseconds).
constexpr int kBusyTimeoutMs = 10000;
// Any number; the same in every version of the program, so that two stations starting at once
// wait for each other while one makes the schema.
constexpr qint64 kSchemaLock = 0x626f787465737431; // "boxtest1"
// A plan's characteristics, as JSON, are refused beyond this when read from a database others
// write to.
constexpr qsizetype kMaxCharacteristicsJson = qsizetype(1) << 20;

QVariant optional(const std::optional<double>& v) {
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

// Every text column is NOT NULL, and the drivers bind a null QString as NULL: it goes in as
// the empty text it means.
QVariant text(const QString& s) {
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}
QVariant bound(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) return text(v.toString());
    return v;
}

std::optional<double> optionalDouble(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toDouble();
}

qint64 msOf(const QDateTime& at, const QDateTime& otherwise = {}) {
    if (at.isValid()) return at.toMSecsSinceEpoch();
    return otherwise.isValid() ? otherwise.toMSecsSinceEpoch() : 0;
}

QDateTime timeOf(const QVariant& ms) {
    return QDateTime::fromMSecsSinceEpoch(ms.toLongLong(), Qt::UTC);
}

QJsonValue jsonOf(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}

std::optional<double> numberOf(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    return v.toDouble();
}

QByteArray characteristicsJson(const QList<Characteristic>& characteristics) {
    QJsonArray list;
    for (const Characteristic& c : characteristics) {
        QJsonObject o{{"number", c.number},       {"name", c.name},
                      {"channel", c.channel},     {"nominal", jsonOf(c.nominal)},
                      {"lower", jsonOf(c.lower)}, {"upper", jsonOf(c.upper)},
                      {"unit", c.unit},           {"decimals", c.decimals}};
        if (c.frozen)
            o.insert("frozen", QJsonObject{{"centre", c.frozen->centre},
                                           {"lower", c.frozen->lower},
                                           {"upper", c.frozen->upper},
                                           {"spreadCentre", c.frozen->spreadCentre},
                                           {"spreadUpper", c.frozen->spreadUpper},
                                           {"spreadLower", jsonOf(c.frozen->spreadLower)}});
        list.append(o);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

std::optional<QList<Characteristic>> characteristicsFrom(const QByteArray& json) {
    if (json.size() > kMaxCharacteristicsJson) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isArray()) return std::nullopt;
    QList<Characteristic> out;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        Characteristic c;
        c.number = o.value("number").toInt();
        c.name = o.value("name").toString();
        c.channel = o.value("channel").toInt();
        c.nominal = numberOf(o.value("nominal"));
        c.lower = numberOf(o.value("lower"));
        c.upper = numberOf(o.value("upper"));
        c.unit = o.value("unit").toString();
        c.decimals = o.value("decimals").toInt(3);
        if (o.value("frozen").isObject()) {
            const QJsonObject f = o.value("frozen").toObject();
            c.frozen =
                FrozenLimits{f.value("centre").toDouble(),      f.value("lower").toDouble(),
                             f.value("upper").toDouble(),       f.value("spreadCentre").toDouble(),
                             f.value("spreadUpper").toDouble(), numberOf(f.value("spreadLower"))};
        }
        out.append(c);
    }
    return out;
}

// "?, ?, ?" for n values.
QString placeholders(int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return s;
}

// The schema of version 1, in the order it is made. `%ID%` is the parts' own key, the one
// thing the two databases spell differently.
const QStringList& schemaV1() {
    static const QStringList statements = {
        "CREATE TABLE IF NOT EXISTS boxtest_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS boxtest_plans (part_number TEXT PRIMARY KEY,"
        " part_name TEXT NOT NULL, subgroup_size INTEGER NOT NULL, rules INTEGER NOT NULL,"
        " characteristics TEXT NOT NULL, changed_ms BIGINT NOT NULL, deleted INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS boxtest_parts (id %ID%, station_id TEXT NOT NULL,"
        " local_id BIGINT NOT NULL, plan TEXT NOT NULL, part_id TEXT NOT NULL,"
        " started_ms BIGINT NOT NULL, finished_ms BIGINT NOT NULL, operator TEXT NOT NULL,"
        " station TEXT NOT NULL, box TEXT NOT NULL, port TEXT NOT NULL,"
        " UNIQUE (station_id, local_id))",
        "CREATE INDEX IF NOT EXISTS boxtest_parts_by_plan ON boxtest_parts (plan, started_ms)",
        "CREATE TABLE IF NOT EXISTS boxtest_readings (part BIGINT NOT NULL REFERENCES"
        " boxtest_parts (id), seq INTEGER NOT NULL, plan TEXT NOT NULL,"
        " characteristic INTEGER NOT NULL, name TEXT NOT NULL, channel INTEGER NOT NULL,"
        " value DOUBLE PRECISION, error TEXT NOT NULL, reply TEXT NOT NULL, unit TEXT NOT NULL,"
        " nominal DOUBLE PRECISION, lower_limit DOUBLE PRECISION, upper_limit DOUBLE PRECISION,"
        " verdict INTEGER NOT NULL, at_ms BIGINT NOT NULL, PRIMARY KEY (part, seq))%ROWID%",
        // The history's one index: a characteristic's values in the order they were measured,
        // with everything its statistics read, so that they never touch the table.
        "CREATE INDEX IF NOT EXISTS boxtest_readings_history ON boxtest_readings"
        " (plan, characteristic, at_ms, part, seq, value, verdict)",
    };
    return statements;
}
// Version 2: each reading's moving range, worked out for the readings already there as storing
// them would have, station by station; on a server, an index for the history's one pass that
// holds everything it reads.
const QStringList& schemaV2() {
    static const QStringList statements = {
        "ALTER TABLE boxtest_readings ADD COLUMN moving_range DOUBLE PRECISION",
        "ALTER TABLE boxtest_readings ADD COLUMN previous_at_ms BIGINT",
        "UPDATE boxtest_readings SET moving_range = m.mr, previous_at_ms = m.prev FROM ("
        " SELECT r.part, r.seq, abs(r.value - LAG(r.value) OVER w) AS mr, LAG(r.at_ms) OVER w"
        " AS prev FROM boxtest_readings r JOIN boxtest_parts p ON p.id = r.part"
        " WHERE r.value IS NOT NULL"
        " WINDOW w AS (PARTITION BY p.station_id, r.plan, r.characteristic"
        " ORDER BY r.at_ms, r.part, r.seq)) AS m"
        " WHERE boxtest_readings.part = m.part AND boxtest_readings.seq = m.seq",
    };
    return statements;
}
const QStringList& serverSchemaV2() {
    static const QStringList statements = {
        "CREATE INDEX IF NOT EXISTS boxtest_readings_stats ON boxtest_readings"
        " (plan, characteristic, at_ms)"
        " INCLUDE (value, verdict, moving_range, previous_at_ms)",
        "DROP INDEX IF EXISTS boxtest_readings_history",
    };
    return statements;
}
// Only the local file hands parts and plans over.
const QStringList& localSchemaV1() {
    static const QStringList statements = {
        "CREATE TABLE IF NOT EXISTS boxtest_waiting (part BIGINT PRIMARY KEY)",
        "CREATE TABLE IF NOT EXISTS boxtest_plans_pending (part_number TEXT PRIMARY KEY)",
    };
    return statements;
}

} // namespace

QString SqlStore::pathProblem(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return {}; // made anew
    if (S_ISLNK(st.st_mode)) {
        struct stat folder {};
        const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
        if (::stat(dir.constData(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
            (folder.st_mode & S_IWOTH) && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid)
            return texts::linkOfOther();
        if (::stat(name.constData(), &st) != 0) return {};
    }
    if (!S_ISREG(st.st_mode)) return texts::notARegularFile();
    return {};
}

SqlStore::SqlStore(const QString& connectionName) : m_name(connectionName) {}

SqlStore::~SqlStore() {
    close();
}

QSqlDatabase SqlStore::database() const {
    return QSqlDatabase::database(m_name, false);
}

bool SqlStore::isOpen() const {
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

void SqlStore::close() {
    if (!QSqlDatabase::contains(m_name)) return;
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool SqlStore::fail(const QString& message) {
    m_error = message;
    return false;
}

bool SqlStore::fail(const QSqlQuery& query) {
    const QSqlError e = query.lastError();
    // The database's own words: the driver's are only "Unable to fetch row" and the like.
    QString detail = e.databaseText().trimmed();
    if (detail.isEmpty()) detail = e.text().trimmed();
    return fail(texts::databaseFailed(m_where, detail));
}

bool SqlStore::exec(QSqlQuery& q, const QString& sql, const QVariantList& values) {
    q.setForwardOnly(true);
    // Qt's PostgreSQL driver makes every prepared statement a PREPARE, which takes no BEGIN
    // or COMMIT: a statement without values goes as it is.
    if (values.isEmpty()) return q.exec(sql) || fail(q);
    if (!q.prepare(sql)) return fail(q);
    for (const QVariant& v : values)
        q.addBindValue(bound(v));
    if (!q.exec()) return fail(q);
    return true;
}

bool SqlStore::begin() {
    QSqlQuery q(database());
    // A writer in SQLite takes its lock at the start, where the busy timeout waits for it,
    // instead of failing half-way when another program writes.
    return exec(q, m_dialect == Dialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                : QStringLiteral("BEGIN"));
}

bool SqlStore::commit() {
    QSqlQuery q(database());
    return exec(q, QStringLiteral("COMMIT"));
}

void SqlStore::rollback() {
    QSqlQuery q(database());
    q.exec(QStringLiteral("ROLLBACK"));
}

bool SqlStore::openLocal(const QString& path) {
    close();
    m_dialect = Dialect::Sqlite;
    m_where = path;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(texts::sqliteDriverMissing());
    if (const QString problem = pathProblem(path); !problem.isEmpty())
        return fail(texts::localOpenFailed(path, problem));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(texts::localOpenFailed(path, texts::folderNotMade(folder)));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=" + QString::number(kBusyTimeoutMs));
    if (!db.open()) return fail(texts::localOpenFailed(path, db.lastError().text()));

    QSqlQuery q(db);
    // WAL: a reader (the history, the hand-over) never waits for the writer, nor it for them.
    if (!exec(q, QStringLiteral("PRAGMA journal_mode=WAL"))) return false;
    q.finish();
    if (!exec(q, QStringLiteral("PRAGMA synchronous=FULL"))) return false;
    q.finish();
    if (!ensureSchema()) return false;

    if (!exec(q, "SELECT value FROM boxtest_meta WHERE key = 'station_id'")) return false;
    if (q.next()) m_stationId = q.value(0).toString();
    q.finish();
    if (m_stationId.isEmpty()) {
        // The first start: two programs starting at once agree on the one that wins.
        const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!begin()) return false;
        if (!exec(q,
                  "INSERT INTO boxtest_meta (key, value) VALUES ('station_id', ?)"
                  " ON CONFLICT (key) DO NOTHING",
                  {made}) ||
            !exec(q, "SELECT value FROM boxtest_meta WHERE key = 'station_id'")) {
            rollback();
            return false;
        }
        if (q.next()) m_stationId = q.value(0).toString();
        q.finish();
        if (!commit()) return false;
    }
    return true;
}

SqlStore::PlantOpen SqlStore::openPlant(const PlantAddress& address, const QString& password,
                                        std::chrono::milliseconds timeout) {
    close();
    m_dialect = Dialect::Postgres;
    m_where = address.shown;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        fail(texts::psqlDriverMissing());
        return PlantOpen::NoDriver;
    }
    // Whether a server is there at all, told by what it does rather than by the driver's
    // words (see serverprobe.h): one that is not, or does not answer, is no question of a
    // password.
    const ServerProbe::Result probe =
        ServerProbe::probe(ServerProbe::endpointsOf(address), timeout);
    switch (probe.outcome) {
    case ServerProbe::Outcome::Answers:
    case ServerProbe::Outcome::Unknown:
        break;
    case ServerProbe::Outcome::Silent:
        fail(texts::plantUnreachable(m_where, texts::plantNoAnswer()));
        return PlantOpen::Failed;
    case ServerProbe::Outcome::Unreachable:
        fail(texts::plantUnreachable(m_where, probe.detail));
        return PlantOpen::Failed;
    }

    // libpq's connect_timeout in the options bounds the login should the server stop
    // answering just now.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    db.setConnectOptions(address.connectOptions());
    if (!password.isEmpty()) db.setPassword(password);
    if (db.open()) {
        // Compiling a statement (PostgreSQL 11 and newer) takes longer than the history's
        // pass gains by it, a quarter of a second and more on a busy server.
        QSqlQuery q(db);
        if (!exec(q, QStringLiteral("SET jit = off")) || !ensureSchema()) return PlantOpen::Failed;
        return PlantOpen::Open;
    }
    const QString detail = db.lastError().databaseText().trimmed();
    db = QSqlDatabase();
    close();
    // A server that answers and does not let the driver in is asked for a password: the one
    // given refused, or none given and libpq's own places (PGPASSWORD, ~/.pgpass) without one
    // it takes. The server's words go with it, since they may name another reason.
    if (probe.outcome == ServerProbe::Outcome::Answers) {
        fail(password.isEmpty() ? texts::plantPasswordNeeded(m_where, detail)
                                : texts::plantPasswordRefused(m_where, detail));
        return PlantOpen::NeedsPassword;
    }
    fail(texts::plantUnreachable(m_where, detail));
    return PlantOpen::Failed;
}

bool SqlStore::ensureSchema() {
    QSqlQuery q(database());
    const auto version = [&](std::optional<int>* found) {
        // No table yet reads as no version: asking for it by name costs no failed statement
        // (a failed one ends a PostgreSQL transaction).
        const QString exists = m_dialect == Dialect::Sqlite
                                   ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                                    "type = 'table' AND name = 'boxtest_meta'")
                                   : QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables "
                                                    "WHERE tablename = 'boxtest_meta' AND "
                                                    "schemaname = current_schema()");
        if (!exec(q, exists) || !q.next()) return false;
        const bool table = q.value(0).toInt() > 0;
        q.finish();
        *found = std::nullopt;
        if (!table) return true;
        if (!exec(q, "SELECT value FROM boxtest_meta WHERE key = 'schema_version'")) return false;
        if (q.next()) {
            bool ok = false;
            const int v = q.value(0).toString().toInt(&ok);
            *found = ok ? v : std::numeric_limits<int>::max();
        }
        q.finish();
        return true;
    };

    std::optional<int> found;
    if (!version(&found)) return false;
    if (found == StoreSchema::kVersion) return true;
    if (found && *found > StoreSchema::kVersion)
        return fail(texts::schemaNewer(m_where, *found, StoreSchema::kVersion));

    // Made or brought up to date by one program at a time; the others wait, then find it made.
    if (!begin()) return false;
    if (m_dialect == Dialect::Postgres &&
        !exec(q, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kSchemaLock})) {
        rollback();
        return false;
    }
    q.finish();
    if (!version(&found)) {
        rollback();
        return false;
    }
    if (found && *found > StoreSchema::kVersion) {
        rollback();
        return fail(texts::schemaNewer(m_where, *found, StoreSchema::kVersion));
    }
    if (!createSchema(found.value_or(0))) {
        rollback();
        return false;
    }
    return commit();
}

bool SqlStore::createSchema(int from) {
    QSqlQuery q(database());
    // Version 1 is the first: a database without the schema is version 0. Each later version
    // adds its steps from the one before.
    if (from < 1) {
        QStringList statements = schemaV1();
        if (m_dialect == Dialect::Sqlite) statements += localSchemaV1();
        for (QString sql : statements) {
            sql.replace(QStringLiteral("%ID%"),
                        m_dialect == Dialect::Sqlite
                            ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                            : QStringLiteral("BIGSERIAL PRIMARY KEY"));
            // SQLite keeps the readings in the order of their key, which is the order they
            // come in, and needs no second copy of the key.
            sql.replace(QStringLiteral("%ROWID%"), m_dialect == Dialect::Sqlite
                                                       ? QStringLiteral(" WITHOUT ROWID")
                                                       : QString());
            if (!exec(q, sql)) return false;
        }
    }
    if (from < 2) {
        QStringList statements = schemaV2();
        // The server asks its history with aggregates in one pass over this index; SQLite,
        // which runs in this process, walks the first one in the readings' order.
        if (m_dialect == Dialect::Postgres) statements += serverSchemaV2();
        for (const QString& sql : statements)
            if (!exec(q, sql)) return false;
    }
    return exec(q,
                "INSERT INTO boxtest_meta (key, value) VALUES ('schema_version', ?)"
                " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                {QString::number(StoreSchema::kVersion)});
}

// --- plans ---

bool SqlStore::savePlan(const PlanRecord& record) {
    const Plan& p = record.plan;
    QSqlQuery q(database());
    return exec(q,
                "INSERT INTO boxtest_plans (part_number, part_name, subgroup_size, rules,"
                " characteristics, changed_ms, deleted) VALUES (?, ?, ?, ?, ?, ?, ?)"
                " ON CONFLICT (part_number) DO UPDATE SET part_name = excluded.part_name,"
                " subgroup_size = excluded.subgroup_size, rules = excluded.rules,"
                " characteristics = excluded.characteristics, changed_ms = excluded.changed_ms,"
                " deleted = excluded.deleted"
                " WHERE boxtest_plans.changed_ms < excluded.changed_ms",
                {text(p.partNumber), text(p.partName), p.subgroupSize, int(p.rules),
                 QString::fromUtf8(characteristicsJson(p.characteristics)), record.changedMs,
                 record.deleted ? 1 : 0});
}

namespace {
// A plan read back: what another station wrote is checked like a file's.
std::optional<PlanRecord> planRecordOf(const QSqlQuery& q) {
    PlanRecord r;
    r.plan.partNumber = q.value(0).toString();
    r.plan.partName = q.value(1).toString();
    r.plan.subgroupSize = q.value(2).toInt();
    r.plan.rules = quint8(q.value(3).toInt());
    const auto characteristics = characteristicsFrom(q.value(4).toString().toUtf8());
    if (!characteristics) return std::nullopt;
    r.plan.characteristics = *characteristics;
    r.changedMs = q.value(5).toLongLong();
    r.deleted = q.value(6).toInt() != 0;
    if (!r.deleted && !r.plan.check().isEmpty()) return std::nullopt;
    return r;
}
const QString kPlanColumns = QStringLiteral(
    "part_number, part_name, subgroup_size, rules, characteristics, changed_ms, deleted");
} // namespace

std::optional<PlanRecord> SqlStore::planRecord(const QString& partNumber) {
    QSqlQuery q(database());
    if (!exec(q, "SELECT " + kPlanColumns + " FROM boxtest_plans WHERE part_number = ?",
              {partNumber}))
        return std::nullopt;
    if (!q.next()) {
        m_error.clear();
        return std::nullopt;
    }
    std::optional<PlanRecord> r = planRecordOf(q);
    if (!r) fail(texts::planUnreadable(m_where, partNumber));
    return r;
}

bool SqlStore::plans(QList<PlanSummary>* out) {
    QSqlQuery q(database());
    if (!exec(q, "SELECT part_number, part_name, changed_ms FROM boxtest_plans WHERE deleted = 0"
                 " ORDER BY part_number"))
        return false;
    out->clear();
    while (q.next())
        out->append({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()});
    return true;
}

bool SqlStore::planRecordsChangedSince(qint64 ms, QList<PlanRecord>* out) {
    QSqlQuery q(database());
    if (!exec(q,
              "SELECT " + kPlanColumns +
                  " FROM boxtest_plans WHERE changed_ms > ? ORDER BY changed_ms",
              {ms}))
        return false;
    out->clear();
    while (q.next())
        if (std::optional<PlanRecord> r = planRecordOf(q)) out->append(*r);
    return true;
}

bool SqlStore::markPlanPending(const QString& partNumber) {
    QSqlQuery q(database());
    return exec(q,
                "INSERT INTO boxtest_plans_pending (part_number) VALUES (?)"
                " ON CONFLICT (part_number) DO NOTHING",
                {partNumber});
}

bool SqlStore::pendingPlans(QList<PlanRecord>* out) {
    QSqlQuery q(database());
    if (!exec(q, "SELECT " + kPlanColumns +
                     " FROM boxtest_plans WHERE part_number IN"
                     " (SELECT part_number FROM boxtest_plans_pending)"))
        return false;
    out->clear();
    while (q.next())
        if (std::optional<PlanRecord> r = planRecordOf(q)) out->append(*r);
    return true;
}

bool SqlStore::clearPendingPlan(const QString& partNumber, qint64 changedMs) {
    QSqlQuery q(database());
    // Changed again since it was handed over: it waits for the next time.
    return exec(q,
                "DELETE FROM boxtest_plans_pending WHERE part_number = ? AND EXISTS"
                " (SELECT 1 FROM boxtest_plans WHERE part_number = ? AND changed_ms = ?)",
                {partNumber, partNumber, changedMs});
}

// --- parts ---

namespace {
const QString kReadingColumns =
    QStringLiteral("part, seq, plan, characteristic, name, channel, value, error, reply, unit,"
                   " nominal, lower_limit, upper_limit, verdict, at_ms, moving_range,"
                   " previous_at_ms");
constexpr int kReadingColumnCount = 17;
const QString kPartColumns = QStringLiteral("station_id, local_id, plan, part_id, started_ms,"
                                            " finished_ms, operator, station, box, port");
constexpr int kPartColumnCount = 10;

QVariant optional(const std::optional<qint64>& v) {
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<qint64>());
}

QVariantList readingValues(qint64 part, int seq, const QString& plan, const PartReading& r,
                           const MeasuredPart& of, const MovingRange& m) {
    return {part,
            seq,
            text(plan),
            r.characteristic,
            text(r.name),
            r.channel,
            optional(r.value),
            text(r.error),
            text(r.reply),
            text(r.unit),
            optional(r.nominal),
            optional(r.lower),
            optional(r.upper),
            StoreSchema::verdictCode(r.verdict),
            msOf(r.at, of.started),
            optional(m.range),
            optional(m.previousAtMs)};
}

QVariantList partValues(const QString& stationId, qint64 localId, const MeasuredPart& p) {
    return {
        stationId,      localId,   p.plan, p.partId, msOf(p.started), msOf(p.finished, p.started),
        p.operatorName, p.station, p.box,  p.port};
}

// A part's own columns, from `at` on: plan, part id, started, finished, operator, station,
// box, port.
MeasuredPart partOf(const QSqlQuery& q, int at) {
    MeasuredPart p;
    p.plan = q.value(at + 0).toString();
    p.partId = q.value(at + 1).toString();
    p.started = timeOf(q.value(at + 2));
    p.finished = timeOf(q.value(at + 3));
    p.operatorName = q.value(at + 4).toString();
    p.station = q.value(at + 5).toString();
    p.box = q.value(at + 6).toString();
    p.port = q.value(at + 7).toString();
    return p;
}

PartReading readingOf(const QSqlQuery& q, int at) {
    PartReading r;
    r.characteristic = q.value(at + 0).toInt();
    r.name = q.value(at + 1).toString();
    r.channel = q.value(at + 2).toInt();
    r.value = optionalDouble(q.value(at + 3));
    r.error = q.value(at + 4).toString();
    r.reply = q.value(at + 5).toString();
    r.unit = q.value(at + 6).toString();
    r.nominal = optionalDouble(q.value(at + 7));
    r.lower = optionalDouble(q.value(at + 8));
    r.upper = optionalDouble(q.value(at + 9));
    r.verdict = StoreSchema::verdictOf(q.value(at + 10).toInt());
    r.at = timeOf(q.value(at + 11));
    return r;
}
} // namespace

bool SqlStore::writeParts(const QList<MeasuredPart>& parts, QList<qint64>* localIds) {
    localIds->clear();
    if (!begin()) return false;
    QSqlDatabase db = database();
    QSqlQuery part(db);
    QSqlQuery own(db);
    QSqlQuery waiting(db);
    QSqlQuery reading(db);
    QSqlQuery previous(db);
    previous.setForwardOnly(true);
    if (!part.prepare("INSERT INTO boxtest_parts (" + kPartColumns + ") VALUES (" +
                      placeholders(kPartColumnCount) + ")") ||
        !own.prepare("UPDATE boxtest_parts SET local_id = id WHERE id = ?") ||
        !waiting.prepare("INSERT INTO boxtest_waiting (part) VALUES (?)") ||
        !reading.prepare("INSERT INTO boxtest_readings (" + kReadingColumns + ") VALUES (" +
                         placeholders(kReadingColumnCount) + ")") ||
        !previous.prepare("SELECT value, at_ms FROM boxtest_readings WHERE plan = ? AND"
                          " characteristic = ? AND value IS NOT NULL"
                          " ORDER BY at_ms DESC, part DESC, seq DESC LIMIT 1")) {
        fail(part.lastError().isValid()      ? part
             : own.lastError().isValid()     ? own
             : waiting.lastError().isValid() ? waiting
             : reading.lastError().isValid() ? reading
                                             : previous);
        rollback();
        return false;
    }
    const auto run = [this](QSqlQuery& q, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, bound(values[i]));
        return q.exec() || fail(q);
    };
    // The last value of each characteristic, looked up once for all these parts: the moving
    // ranges go on from it. The write lock taken at the start keeps it the last.
    struct Last {
        double value = 0;
        qint64 atMs = 0;
    };
    QHash<std::pair<QString, int>, std::optional<Last>> last;
    const auto movingRange = [&](const QString& plan, const PartReading& r, qint64 atMs,
                                 MovingRange* m) {
        const std::pair<QString, int> key{plan, r.characteristic};
        auto it = last.find(key);
        if (it == last.end()) {
            if (!run(previous, {text(plan), r.characteristic})) return false;
            std::optional<Last> found;
            if (previous.next())
                found = Last{previous.value(0).toDouble(), previous.value(1).toLongLong()};
            previous.finish();
            it = last.insert(key, found);
        }
        *m = {};
        if (!r.value) return true;
        if (*it) {
            m->range = std::abs(*r.value - (*it)->value);
            m->previousAtMs = (*it)->atMs;
        }
        *it = Last{*r.value, atMs};
        return true;
    };
    for (const MeasuredPart& p : parts) {
        // The station's number of the part is the file's own key for it, which AUTOINCREMENT
        // never gives twice: a part deleted later cannot pass its number on.
        if (!run(part, partValues(m_stationId, 0, p))) {
            rollback();
            return false;
        }
        const qint64 id = part.lastInsertId().toLongLong();
        if (!run(own, {id}) || !run(waiting, {id})) {
            rollback();
            return false;
        }
        int seq = 0;
        for (const PartReading& r : p.readings) {
            MovingRange m;
            if (!movingRange(p.plan, r, msOf(r.at, p.started), &m) ||
                !run(reading, readingValues(id, seq++, p.plan, r, p, m))) {
                rollback();
                return false;
            }
        }
        localIds->append(id);
    }
    if (!commit()) {
        rollback();
        localIds->clear();
        return false;
    }
    return true;
}

std::optional<qint64> SqlStore::waitingCount() {
    QSqlQuery q(database());
    if (!exec(q, QStringLiteral("SELECT count(*) FROM boxtest_waiting")) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

bool SqlStore::waitingParts(int maxReadings, QList<StoredPart>* out) {
    out->clear();
    QSqlQuery q(database());
    // Whole parts, oldest first, until they make the readings asked for (a part of many
    // readings alone makes a batch of its own).
    if (!exec(q,
              "SELECT p.id, p.plan, p.part_id, p.started_ms, p.finished_ms, p.operator,"
              " p.station, p.box, p.port,"
              " (SELECT count(*) FROM boxtest_readings r WHERE r.part = p.id)"
              " FROM boxtest_waiting w JOIN boxtest_parts p ON p.id = w.part"
              " ORDER BY w.part LIMIT ?",
              {std::max(1, maxReadings)}))
        return false;
    qint64 readings = 0;
    QList<StoredPart> parts;
    while (q.next() && (parts.isEmpty() || readings < maxReadings)) {
        readings += q.value(9).toLongLong();
        parts.append({q.value(0).toLongLong(), partOf(q, 1), {}});
    }
    if (q.lastError().isValid()) return fail(q);
    q.finish();
    if (parts.isEmpty()) return true;

    QHash<qint64, qsizetype> place;
    for (qsizetype i = 0; i < parts.size(); ++i)
        place.insert(parts[i].localId, i);
    if (!exec(q,
              "SELECT part, characteristic, name, channel, value, error, reply, unit, nominal,"
              " lower_limit, upper_limit, verdict, at_ms, moving_range, previous_at_ms"
              " FROM boxtest_readings WHERE part >= ? AND part <= ? ORDER BY part, seq",
              {parts.first().localId, parts.last().localId}))
        return false;
    while (q.next()) {
        const auto it = place.constFind(q.value(0).toLongLong());
        if (it == place.cend()) continue;
        parts[*it].part.readings.append(readingOf(q, 1));
        const QVariant previousAt = q.value(14);
        parts[*it].movingRanges.append(
            {optionalDouble(q.value(13)),
             previousAt.isNull() ? std::nullopt : std::optional<qint64>(previousAt.toLongLong())});
    }
    if (q.lastError().isValid()) return fail(q);
    *out = parts;
    return true;
}

bool SqlStore::markHandedOver(const QList<qint64>& localIds) {
    if (localIds.isEmpty()) return true;
    if (!begin()) return false;
    QSqlQuery q(database());
    if (!q.prepare(QStringLiteral("DELETE FROM boxtest_waiting WHERE part = ?"))) {
        fail(q);
        rollback();
        return false;
    }
    for (qint64 id : localIds) {
        q.bindValue(0, id);
        if (!q.exec()) {
            fail(q);
            rollback();
            return false;
        }
    }
    return commit();
}

namespace {
// One column of many rows as a PostgreSQL array, bound as one value: a statement of a few
// values stands for thousands of rows, where a statement of thousands of values would be
// parsed, planned and sent value by value. Texts are quoted as the array syntax wants;
// PostgreSQL holds no NUL character in a text, which comes in as "␀".
class ArrayColumn {
  public:
    void add(const QVariant& v) {
        m_text += m_text.isEmpty() ? u'{' : u',';
        if (v.isNull()) {
            m_text += QStringLiteral("NULL");
        } else if (v.typeId() == QMetaType::QString) {
            m_text += u'"';
            for (QChar c : v.toString()) {
                if (c == u'"' || c == u'\\') m_text += u'\\';
                m_text += c.unicode() == 0 ? QChar(0x2400) : c;
            }
            m_text += u'"';
        } else if (v.typeId() == QMetaType::Double) {
            m_text += QString::number(v.toDouble(), 'g', 17);
        } else {
            m_text += v.toString();
        }
    }
    QString text() const { return m_text.isEmpty() ? QStringLiteral("{}") : m_text + u'}'; }

  private:
    QString m_text;
};

// The rows as columns, each an array of the type written in `types`.
QVariantList asArrays(const QList<QVariantList>& rows, int columns) {
    QList<ArrayColumn> arrays(columns);
    for (const QVariantList& row : rows)
        for (int c = 0; c < columns; ++c)
            arrays[c].add(row[c]);
    QVariantList out;
    for (const ArrayColumn& a : arrays)
        out << a.text();
    return out;
}

QString unnest(const QStringList& types) {
    QStringList casts;
    for (const QString& t : types)
        casts << QStringLiteral("?::") + t + QStringLiteral("[]");
    return QStringLiteral("SELECT * FROM unnest(") + casts.join(QStringLiteral(", ")) + u')';
}
} // namespace

bool SqlStore::acceptParts(const QString& stationId, const QList<StoredPart>& parts,
                           qint64* inserted) {
    *inserted = 0;
    if (parts.isEmpty()) return true;
    if (!begin()) return false;
    QSqlQuery q(database());
    QList<QVariantList> partRows;
    for (const StoredPart& s : parts)
        partRows << partValues(stationId, s.localId, s.part);
    // A part the server has (an answer lost on the way, another program of the same station
    // quicker) is passed over, and so are its readings.
    if (!exec(q,
              "INSERT INTO boxtest_parts (" + kPartColumns + ") " +
                  unnest({"text", "bigint", "text", "text", "bigint", "bigint", "text", "text",
                          "text", "text"}) +
                  " ON CONFLICT (station_id, local_id) DO NOTHING RETURNING id, local_id",
              asArrays(partRows, kPartColumnCount))) {
        rollback();
        return false;
    }
    QHash<qint64, qint64> idOf; // the station's number of a new part -> the server's
    while (q.next())
        idOf.insert(q.value(1).toLongLong(), q.value(0).toLongLong());
    q.finish();

    QList<QVariantList> readingRows;
    for (const StoredPart& s : parts) {
        const auto id = idOf.constFind(s.localId);
        if (id == idOf.cend()) continue;
        for (qsizetype i = 0; i < s.part.readings.size(); ++i)
            readingRows << readingValues(*id, int(i), s.part.plan, s.part.readings[i], s.part,
                                         s.movingRanges.value(i));
    }
    if (!readingRows.isEmpty() &&
        !exec(q,
              "INSERT INTO boxtest_readings (" + kReadingColumns + ") " +
                  unnest({"bigint", "integer", "text", "integer", "text", "integer",
                          "double precision", "text", "text", "text", "double precision",
                          "double precision", "double precision", "integer", "bigint",
                          "double precision", "bigint"}),
              asArrays(readingRows, kReadingColumnCount))) {
        rollback();
        return false;
    }
    q.finish();
    if (!commit()) {
        rollback();
        return false;
    }
    *inserted = idOf.size();
    return true;
}

History SqlStore::history(const HistoryQuery& query, const QDateTime& now) {
    QSqlDatabase db = database();
    History h = queryHistory(db, query, now);
    if (!h.error.isEmpty()) h.error = texts::databaseFailed(m_where, h.error);
    h.fromPlant = m_dialect == Dialect::Postgres;
    return h;
}

bool SqlStore::exportDfq(const Plan& plan, const HistoryRange& range, const QDateTime& now,
                         QIODevice* out, qint64* parts) {
    *parts = 0;
    QSqlDatabase db = database();
    QString error;
    const std::optional<qint64> from = rangeStart(db, plan.partNumber, range, now, &error);
    if (!from) return fail(texts::databaseFailed(m_where, error));
    if (out->write(Dfq::header(plan)) < 0)
        return fail(texts::exportWriteFailed(out->errorString()));

    QSqlQuery q(db);
    // Part by part, as the rows come: memory holds one part, however many are exported.
    if (!exec(q,
              "SELECT p.id, p.plan, p.part_id, p.started_ms, p.finished_ms, p.operator,"
              " p.station, p.box, p.port, r.characteristic, r.name, r.channel, r.value, r.error,"
              " r.reply, r.unit, r.nominal, r.lower_limit, r.upper_limit, r.verdict, r.at_ms"
              " FROM boxtest_parts p JOIN boxtest_readings r ON r.part = p.id"
              " WHERE p.plan = ? AND p.started_ms >= ? AND p.started_ms < ?"
              " ORDER BY p.started_ms, p.id, r.seq",
              {plan.partNumber, *from, range.toMs()}))
        return false;
    qint64 current = -1;
    MeasuredPart part;
    const auto flush = [&] {
        if (current < 0) return true;
        ++*parts;
        return out->write(Dfq::values(plan, part)) >= 0;
    };
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (id != current) {
            if (!flush()) return fail(texts::exportWriteFailed(out->errorString()));
            current = id;
            part = partOf(q, 1);
        }
        part.readings.append(readingOf(q, 9));
    }
    if (q.lastError().isValid()) return fail(q);
    if (!flush()) return fail(texts::exportWriteFailed(out->errorString()));
    return true;
}

bool SqlStore::exportDfqFile(const Plan& plan, const HistoryRange& range, const QDateTime& now,
                             const QString& path, qint64* parts) {
    *parts = 0;
    if (const QString problem = pathProblem(path); !problem.isEmpty())
        return fail(texts::exportWriteFailed(problem));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(texts::exportWriteFailed(file.errorString()));
    if (!exportDfq(plan, range, now, &file, parts)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return fail(texts::exportWriteFailed(file.errorString()));
    return true;
}
