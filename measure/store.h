#pragma once

#include "measure/history.h"
#include "measure/measuredpart.h"
#include "measure/plan.h"
#include "measure/sqlstore.h"
#include "measure/storelocation.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>

class QThread;
class LocalWorker;
class PlantWorker;

// How handing parts over to the plant's server stands, for the window's status line.
struct PlantState {
    bool configured = false; // a plant server is named at all
    bool reachable = false;  // the last attempt got through
    qint64 waiting = 0;      // parts in the local file not yet handed over
    QString message;         // why it is not reachable (German); empty when it is

    bool operator==(const PlantState&) const = default;
};

// What boxtest-check learns at its end.
struct FinishReport {
    bool stored = true;       // every part given to storePart() is in the local file
    QString storeError;       // why not
    qint64 notHandedOver = 0; // parts left in the local file for the next run
    QString handOverError;    // why (German); empty when everything reached the server
};

// The store of plans and measured parts for the window and boxtest-check: every part goes
// first into the local SQLite file, then, with a plant's server named, to the server in the
// background, exactly once. The database work runs on two threads of its own (one for the local
// file, one for the server), since a QSqlDatabase belongs to the thread that made it and a
// server that does not answer must hold nothing else up: every call here returns at once, and
// what comes of it arrives as a signal.
//
// A part is written whole in one transaction, committed to the disk before partStored() says
// so: a window that shows a part as stored only then loses none to a killed program or a power
// cut. Parts that come while a commit runs are committed together with the next one (a commit
// waits some milliseconds for the disk), each of them still whole.
class Store : public QObject {
    Q_OBJECT
  public:
    // The plant's worker waiting this long for the server counts it as not answering (the
    // window's status line says so; the parts wait in the local file meanwhile); a question of
    // the history or an export from the server gets an answer of failure after the longer
    // time. Neither cuts the statement off: nothing in Qt's driver can, so the worker waits
    // on, on a thread of its own (see store.cpp).
    static constexpr std::chrono::seconds kNoAnswerAfter{5};
    static constexpr std::chrono::seconds kQuestionLimit{60};
    // Readings given to storePart() and not yet in the local file, at most: some 100 MiB,
    // three days of a box at the line's limit.
    static constexpr qint64 kMaxWaitingReadings = 1000000;

    explicit Store(const StoreLocation& location, QObject* parent = nullptr);
    // Writes the parts given to it; waits for the plant's worker to end at most kPlantEndWait,
    // and leaves it to end by itself when the server does not answer.
    ~Store() override;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const StoreLocation& location() const { return m_location; }
    PlantState plantState() const { return m_plantState; }

    // Refused (failed()) while the file has not taken kMaxWaitingReadings given before.
    void storePart(const MeasuredPart& part);
    void savePlan(const Plan& plan); // a plan that does not pass Plan::check() is refused
    void removePlan(const QString& partNumber);
    void requestPlans();
    void requestPlan(const QString& partNumber);
    // The history from the plant's server (every station's parts) or from the local file.
    void requestHistory(int request, const HistoryQuery& query, bool fromPlant = false);
    void exportDfq(int request, const Plan& plan, const HistoryRange& range, const QString& path,
                   bool fromPlant = false);
    // The answer to passwordRequired(): kept in memory for this program's run, nowhere else.
    void setPassword(const QString& password);

    // For boxtest-check at its end: waits until every part given to storePart() is in the
    // local file and, with a plant's server, until the parts waiting are handed over or the
    // time is up (a statement under way then is not waited for). What is not handed over
    // stays in the local file for the next run.
    FinishReport finish(std::chrono::milliseconds handOverTime);

  signals:
    void opened(const QString& stationId);
    void failed(const QString& message); // the local file cannot be opened or written
    void partStored(const QString& partId, qint64 localId);
    void plansListed(const QList<PlanSummary>& plans);
    void planLoaded(const Plan& plan);
    void planSaved(const QString& partNumber);
    void planRemoved(const QString& partNumber);
    void planFailed(const QString& partNumber, const QString& message);
    void plansChanged(); // plans came from the plant's server
    void historyReady(int request, const History& history);
    void exportDone(int request, qint64 parts, const QString& error);
    void plantStateChanged(const PlantState& state);
    // The server wants a password that libpq found nowhere: answer with setPassword().
    void passwordRequired(const QString& where);

  private:
    friend class StoreWorker;
    friend class LocalWorker;
    friend class PlantWorker;
    struct Shared;

    static constexpr std::chrono::milliseconds kPlantEndWait{1500};
    static constexpr std::chrono::milliseconds kFinishGrace{300};
    static constexpr qint64 kQuestionLimitMs = std::chrono::milliseconds(kQuestionLimit).count();

    void updatePlant(bool reachable, const QString& message);
    void updateWaiting(qint64 waiting);
    void drainSoon();
    void watch();
    FinishReport flushLocal();
    static void runPlant(std::shared_ptr<Shared> shared, QString localPath, PlantAddress address);

    // A question to the plant's worker not answered yet: answered with a failure after its
    // deadline, and the worker's late answer dropped.
    struct Question {
        qint64 deadlineMs = 0;
        bool isExport = false;
    };

    StoreLocation m_location;
    std::shared_ptr<Shared> m_shared;
    QThread* m_localThread = nullptr;
    LocalWorker* m_local = nullptr;
    QTimer m_watchdog;
    PlantState m_plantState;
    QHash<int, Question> m_plantQuestions;
};
