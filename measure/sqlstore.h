#pragma once

#include "measure/history.h"
#include "measure/measuredpart.h"
#include "measure/plan.h"
#include "measure/storelocation.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <optional>

class QIODevice;
class QSqlQuery;

// A plan as the database keeps it: when it was last changed (on whichever station), and
// whether it was removed; a removal is a change like any other, so that it reaches every copy.
struct PlanRecord {
    Plan plan;
    qint64 changedMs = 0;
    bool deleted = false;
};

struct PlanSummary {
    QString partNumber;
    QString partName;
    qint64 changedMs = 0;
};

// What the store keeps with a reading besides the reading itself: its moving range, the
// distance of its value from the station's value of the same characteristic before it (of the
// same plan, errors passed over), and when that one was measured. Worked out once, as the
// reading is stored, so that a history needs no pass over the readings in their order: it sums
// the moving ranges whose earlier value lies in its range too. On a plant's server the ranges
// are each station's own, as its local file worked them out.
struct MovingRange {
    std::optional<double> range; // none for a station's first value, and for an error
    std::optional<qint64> previousAtMs;
    bool operator==(const MovingRange&) const = default;
};

// A measured part with the number its station gave it: the station's id and this number name
// it in a plant's database, so that handing it over twice stores it once.
struct StoredPart {
    qint64 localId = 0;
    MeasuredPart part;
    QList<MovingRange> movingRanges; // one for each reading, in their order
};

// One connection to the database of plans and measured parts: the local SQLite file, or a
// plant's PostgreSQL server. Every call waits for the database; use it on one thread, the one
// that made it (Store does, on its workers). Failures leave their reason in error(), in German.
// Every statement binds its values.
class SqlStore {
  public:
    enum class Dialect { Sqlite, Postgres };
    enum class PlantOpen { Open, Failed, NeedsPassword, NoDriver };

    explicit SqlStore(const QString& connectionName);
    ~SqlStore();
    SqlStore(const SqlStore&) = delete;
    SqlStore& operator=(const SqlStore&) = delete;

    // The local file, made with its folder where missing: WAL mode, so that a reader never
    // waits for the writer; each commit on the disk before it returns (synchronous=FULL),
    // since a part the window has shown as stored must survive a power cut; a busy timeout,
    // since several programs may write one file. The schema is made or brought up to date,
    // and the station's id is made at the first start.
    bool openLocal(const QString& path);
    // A plant's server: the schema made by the first station that finds none (under an
    // advisory lock, so that two starting at once make it once). Finding the server and
    // logging in each give up after `timeout` (libpq's connect_timeout in the address bounds
    // the login).
    PlantOpen openPlant(const PlantAddress& address, const QString& password = {},
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void close();
    bool isOpen() const;
    Dialect dialect() const { return m_dialect; }
    QString error() const { return m_error; }
    QSqlDatabase database() const;
    // The station's id (a UUID), of the local file.
    QString stationId() const { return m_stationId; }
    // Why the program must not write a file of its own at `path` (the local file, an export),
    // or empty: it may where nothing or a regular file is, and not through a link that
    // someone else put into a folder everybody may write (the kernel's rule for links in
    // sticky folders), which would make it write that person's choice of file.
    static QString pathProblem(const QString& path);

    // Plans
    bool savePlan(const PlanRecord& record); // where newer than the copy there
    std::optional<PlanRecord> planRecord(const QString& partNumber); // also a removed one
    bool plans(QList<PlanSummary>* out);                             // the ones not removed
    bool planRecordsChangedSince(qint64 ms, QList<PlanRecord>* out);
    // The local file's plans changed here and not yet handed to the plant's server.
    bool markPlanPending(const QString& partNumber);
    bool pendingPlans(QList<PlanRecord>* out);
    bool clearPendingPlan(const QString& partNumber, qint64 changedMs);

    // Parts, in the local file: in one transaction, so a part is whole or not there at all.
    // Each is marked to be handed over until markHandedOver().
    bool writeParts(const QList<MeasuredPart>& parts, QList<qint64>* localIds);
    std::optional<qint64> waitingCount();
    // The oldest parts waiting, as many whole parts as make about `maxReadings` readings.
    bool waitingParts(int maxReadings, QList<StoredPart>* out);
    bool markHandedOver(const QList<qint64>& localIds);
    // Parts of a station, on the plant's server, in one transaction: those it has already
    // are passed over. `inserted` counts the new ones.
    bool acceptParts(const QString& stationId, const QList<StoredPart>& parts, qint64* inserted);

    History history(const HistoryQuery& query, const QDateTime& now);
    // A plan's parts begun in the range, oldest first, as DFQ into `out`, part by part.
    bool exportDfq(const Plan& plan, const HistoryRange& range, const QDateTime& now,
                   QIODevice* out, qint64* parts);
    // The same into a file, which is there whole or not at all (and never written through a
    // link pathProblem() refuses).
    bool exportDfqFile(const Plan& plan, const HistoryRange& range, const QDateTime& now,
                       const QString& path, qint64* parts);

  private:
    bool fail(const QSqlQuery& query);
    bool fail(const QString& message);
    bool exec(QSqlQuery& q, const QString& sql, const QVariantList& values = {});
    bool begin();
    bool commit();
    void rollback();
    bool ensureSchema();
    bool createSchema(int from);

    QString m_name;
    Dialect m_dialect = Dialect::Sqlite;
    QString m_where; // the file, or the server as the user named it
    QString m_error;
    QString m_stationId;
};
