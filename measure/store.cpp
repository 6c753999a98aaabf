#include "store.h"

#include "texts/storetexts.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <future>
#include <thread>

namespace {
qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

using Clock = std::chrono::steady_clock;

// A plan saved here counts as the newest copy: a clock that went back since the last change
// must not make the change lose against it.
qint64 changeTime(const std::optional<PlanRecord>& before) {
    return before ? std::max(nowMs(), before->changedMs + 1) : nowMs();
}

} // namespace

// --- what the front and its workers share ---

struct Store::Shared {
    QMutex queueMutex;
    QList<MeasuredPart> queue; // given to storePart(), not yet committed
    qint64 queuedReadings = 0;
    bool drainPosted = false;
    std::atomic<bool> stopping{false};

    // Who is there to be told: the front until it is gone, the plant's worker while its thread
    // runs. The plant's thread may outlive the front (see runPlant()).
    QMutex peers;
    Store* front = nullptr;
    PlantWorker* plant = nullptr;
    // Until when the plant's worker may wait for the server before it counts as not answering
    // (ms since the epoch), or 0 while it does not wait for it.
    std::atomic<qint64> plantBusyUntilMs{0};
    // The plant's thread has begun (its worker is there), and has ended.
    QMutex endMutex;
    QWaitCondition endCondition;
    bool plantStarted = false;
    bool plantEnded = false;

    // Runs f(front) on the front's thread; dropped if the front is gone by then.
    template <typename F> void toFront(F f) {
        QMutexLocker lock(&peers);
        if (Store* s = front)
            QMetaObject::invokeMethod(
                s, [s, f] { f(s); }, Qt::QueuedConnection);
    }
    // Runs f(worker) on the plant's thread; false when it is not running.
    template <typename F> bool toPlant(F f);
};

// --- the workers ---

// What both workers share: the front they tell what came of their work, on its own thread.
class StoreWorker : public QObject {
  public:
    explicit StoreWorker(std::shared_ptr<Store::Shared> shared) : m_shared(std::move(shared)) {}

  protected:
    template <typename F> void toFront(F f) { m_shared->toFront(std::move(f)); }

    std::shared_ptr<Store::Shared> m_shared;
};

// The local file's worker
class LocalWorker : public StoreWorker {
  public:
    LocalWorker(std::shared_ptr<Store::Shared> shared, const QString& path)
        : StoreWorker(std::move(shared)), m_path(path),
          m_store(QStringLiteral("boxtest-local-%1").arg(quintptr(this))) {}

    void open() {
        if (m_store.isOpen()) return;
        if (!m_store.openLocal(m_path)) {
            report(m_store.error());
            return;
        }
        m_reported.clear();
        const QString station = m_store.stationId();
        const qint64 waiting = m_store.waitingCount().value_or(0);
        toFront([station, waiting](Store* f) {
            f->updateWaiting(waiting);
            emit f->opened(station);
        });
    }

    // Every part waiting in the queue, in one transaction. Returns whether the queue is empty.
    bool drain() {
        QList<MeasuredPart> parts;
        qint64 readings = 0;
        {
            QMutexLocker lock(&m_shared->queueMutex);
            parts.swap(m_shared->queue);
            readings = m_shared->queuedReadings;
            m_shared->queuedReadings = 0;
            m_shared->drainPosted = false;
        }
        if (parts.isEmpty()) return true;
        open();
        QList<qint64> ids;
        if (!m_store.isOpen() || !m_store.writeParts(parts, &ids)) {
            if (m_store.isOpen()) report(m_store.error());
            // Kept, in their order, before whatever came since, and tried again.
            QMutexLocker lock(&m_shared->queueMutex);
            m_shared->queue = parts + m_shared->queue;
            m_shared->queuedReadings += readings;
            retryLater();
            return false;
        }
        m_reported.clear();
        QList<std::pair<QString, qint64>> stored;
        for (qsizetype i = 0; i < parts.size(); ++i)
            stored.append({parts[i].partId, ids[i]});
        const qint64 waiting = m_store.waitingCount().value_or(0);
        toFront([stored, waiting](Store* f) {
            f->updateWaiting(waiting);
            for (const auto& [partId, id] : stored)
                emit f->partStored(partId, id);
        });
        nudgePlant();
        return true;
    }

    void flush(std::shared_ptr<std::promise<FinishReport>> done) {
        FinishReport r;
        // A file another program holds gets a few chances, each with the busy timeout.
        for (int attempt = 0; attempt < 3 && !drain(); ++attempt)
            QThread::msleep(200);
        QMutexLocker lock(&m_shared->queueMutex);
        r.stored = m_shared->queue.isEmpty();
        if (!r.stored) r.storeError = m_store.isOpen() ? m_store.error() : m_reported;
        lock.unlock();
        // Parts not handed over to a plant's server yet, should one be named.
        if (m_store.isOpen()) r.notHandedOver = m_store.waitingCount().value_or(0);
        done->set_value(r);
    }

    void savePlan(const Plan& plan) {
        if (const QString problem = plan.check(); !problem.isEmpty()) {
            planFailed(plan.partNumber, problem);
            return;
        }
        if (!ready()) return planFailed(plan.partNumber, m_store.error());
        const std::optional<PlanRecord> before = m_store.planRecord(plan.partNumber);
        const PlanRecord record{plan, changeTime(before), false};
        if (!m_store.savePlan(record) || !m_store.markPlanPending(plan.partNumber))
            return planFailed(plan.partNumber, m_store.error());
        const QString partNumber = plan.partNumber;
        toFront([partNumber](Store* f) { emit f->planSaved(partNumber); });
        nudgePlant();
    }

    void removePlan(const QString& partNumber) {
        if (!ready()) return planFailed(partNumber, m_store.error());
        std::optional<PlanRecord> record = m_store.planRecord(partNumber);
        if (!record) return planFailed(partNumber, m_store.error());
        record->changedMs = changeTime(record);
        record->deleted = true;
        if (!m_store.savePlan(*record) || !m_store.markPlanPending(partNumber))
            return planFailed(partNumber, m_store.error());
        toFront([partNumber](Store* f) { emit f->planRemoved(partNumber); });
        nudgePlant();
    }

    void listPlans() {
        QList<PlanSummary> plans;
        if (!ready() || !m_store.plans(&plans)) return planFailed({}, m_store.error());
        toFront([plans](Store* f) { emit f->plansListed(plans); });
    }

    void loadPlan(const QString& partNumber) {
        if (!ready()) return planFailed(partNumber, m_store.error());
        const std::optional<PlanRecord> record = m_store.planRecord(partNumber);
        if (!record || record->deleted) {
            const QString why =
                m_store.error().isEmpty() ? texts::planNotFound(partNumber) : m_store.error();
            return planFailed(partNumber, why);
        }
        const Plan plan = record->plan;
        toFront([plan](Store* f) { emit f->planLoaded(plan); });
    }

    void history(int request, const HistoryQuery& query) {
        History h;
        if (ready())
            h = m_store.history(query, QDateTime::currentDateTime());
        else
            h.error = m_store.error();
        toFront([request, h](Store* f) { emit f->historyReady(request, h); });
    }

    void exportDfq(int request, const Plan& plan, const HistoryRange& range, const QString& path) {
        qint64 parts = 0;
        QString error;
        if (!ready())
            error = m_store.error();
        else if (!m_store.exportDfqFile(plan, range, QDateTime::currentDateTime(), path, &parts))
            error = m_store.error();
        toFront([request, parts, error](Store* f) { emit f->exportDone(request, parts, error); });
    }

  private:
    bool ready() {
        open();
        return m_store.isOpen();
    }
    // A failure is told once, until the file works again.
    void report(const QString& message) {
        if (message == m_reported) return;
        m_reported = message;
        toFront([message](Store* f) { emit f->failed(message); });
    }
    void planFailed(const QString& partNumber, const QString& message) {
        toFront([partNumber, message](Store* f) { emit f->planFailed(partNumber, message); });
    }
    void retryLater() {
        QTimer::singleShot(2000, this, [this] {
            if (!m_shared->stopping) drain();
        });
    }
    void nudgePlant();

    QString m_path;
    SqlStore m_store;
    QString m_reported; // the failure last told
};

// The plant server's worker
class PlantWorker : public StoreWorker {
  public:
    PlantWorker(std::shared_ptr<Store::Shared> shared, const QString& localPath,
                const PlantAddress& address, QEventLoop* loop)
        : StoreWorker(std::move(shared)), m_localPath(localPath), m_address(address), m_loop(loop),
          m_local(QStringLiteral("boxtest-handover-%1").arg(quintptr(this))),
          m_plant(QStringLiteral("boxtest-plant-%1").arg(quintptr(this))) {}

    void start() {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] { cycle(); });
        m_timer->start(0);
    }

    // Parts or plans wait: handed over at once while the server answers; while it does not,
    // the back-off decides.
    void nudge() {
        if (m_healthy && m_timer && m_timer->remainingTime() > 50) m_timer->start(50);
    }

    void setPassword(const QString& password) {
        m_password = password;
        m_asked = false;
        if (m_timer) m_timer->start(0);
    }

    void quit() {
        if (m_timer) m_timer->stop();
        m_loop->quit();
    }

    void handOverAll(Clock::time_point deadline, std::shared_ptr<std::promise<FinishReport>> done) {
        FinishReport r;
        if (connectNow(deadline) && syncPlans() && handOver(deadline)) {
            m_healthy = true;
            reportState(true, {});
        } else {
            r.handOverError = m_error;
            reportState(false, m_error);
        }
        r.notHandedOver =
            m_local.isOpen() ? m_local.waitingCount().value_or(m_lastWaiting) : m_lastWaiting;
        if (r.notHandedOver > 0 && r.handOverError.isEmpty())
            r.handOverError = texts::handOverTimeUp();
        done->set_value(r);
    }

    void history(int request, const HistoryQuery& query) {
        History h;
        if (connectNow(Clock::now() + std::chrono::seconds(10))) {
            onServer(
                [&] {
                    h = m_plant.history(query, QDateTime::currentDateTime());
                    return h.error.isEmpty();
                },
                Store::kQuestionLimit);
        } else {
            h.error = m_error;
            h.fromPlant = true;
        }
        toFront([request, h](Store* f) {
            if (f->m_plantQuestions.remove(request) > 0) emit f->historyReady(request, h);
        });
    }

    void exportDfq(int request, const Plan& plan, const HistoryRange& range, const QString& path) {
        qint64 parts = 0;
        QString error;
        if (connectNow(Clock::now() + std::chrono::seconds(10)))
            onServer(
                [&] {
                    if (m_plant.exportDfqFile(plan, range, QDateTime::currentDateTime(), path,
                                              &parts))
                        return true;
                    error = m_plant.error();
                    return false;
                },
                Store::kQuestionLimit);
        else
            error = m_error;
        toFront([request, parts, error](Store* f) {
            if (f->m_plantQuestions.remove(request) > 0) emit f->exportDone(request, parts, error);
        });
    }

  private:
    // One round: connect, hand plans and parts over, then wait: long while all is well, with a
    // growing back-off while the server is away.
    void cycle() {
        if (m_shared->stopping) return;
        if (connectNow(Clock::now() + std::chrono::seconds(10)) && syncPlans() &&
            handOver(Clock::time_point::max())) {
            m_healthy = true;
            m_backoff = kFirstBackoff;
            reportState(true, {});
            m_timer->start(kPoll);
            return;
        }
        m_healthy = false;
        reportState(false, m_error);
        m_timer->start(m_backoff);
        m_backoff = std::min(m_backoff * 2, kLastBackoff);
    }

    bool fail(const QString& message) {
        m_error = message;
        return false;
    }

    // Connected, to the server and to the local file, or why not; within the deadline as far
    // as libpq's time limit for connecting (at least 2 s) allows.
    bool connectNow(Clock::time_point deadline) {
        if (!m_local.isOpen() && !m_local.openLocal(m_localPath)) return fail(m_local.error());
        if (m_plant.isOpen()) return true;
        using namespace std::chrono;
        const milliseconds left =
            deadline == Clock::time_point::max()
                ? milliseconds(kConnectLimit)
                : std::clamp(duration_cast<milliseconds>(deadline - Clock::now()),
                             milliseconds(500), milliseconds(kConnectLimit));
        if (m_shared->stopping) return fail(texts::handOverTimeUp());
        const Busy busy(m_shared.get(), Store::kNoAnswerAfter);
        switch (m_plant.openPlant(m_address, m_password, left)) {
        case SqlStore::PlantOpen::Open:
            return true;
        case SqlStore::PlantOpen::NeedsPassword:
            // Asked once; a wrong answer is forgotten and asked for again. Without an answer
            // the rounds go on, slowly: ~/.pgpass may be filled in meanwhile.
            m_password.clear();
            if (!m_asked) {
                m_asked = true;
                const QString where = m_address.shown;
                toFront([where](Store* f) { emit f->passwordRequired(where); });
            }
            return fail(m_plant.error());
        case SqlStore::PlantOpen::Failed:
        case SqlStore::PlantOpen::NoDriver:
            break;
        }
        return fail(m_plant.error());
    }

    // The time the worker waits for the server, for the front to see: past `limit`, the
    // server counts as not answering.
    class Busy {
      public:
        Busy(Store::Shared* shared, std::chrono::milliseconds limit) : m_shared(shared) {
            m_shared->plantBusyUntilMs = nowMs() + limit.count();
        }
        ~Busy() { m_shared->plantBusyUntilMs = 0; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

      private:
        Store::Shared* m_shared;
    };

    // A statement on the server; a failure closes the connection, which the next round makes
    // again. A statement a stopped server never answers holds this thread (libpq waits for it,
    // and Qt's driver offers no way to cut it off): the front does not wait for it, and tells
    // the window so once it has waited too long.
    template <typename F>
    bool onServer(F work, std::chrono::milliseconds limit = Store::kNoAnswerAfter) {
        const Busy busy(m_shared.get(), limit);
        const bool ok = work();
        if (!ok) {
            m_error = m_plant.error();
            m_plant.close();
        }
        return ok;
    }

    bool syncPlans() {
        QList<PlanRecord> pending;
        if (!m_local.pendingPlans(&pending)) return fail(m_local.error());
        for (const PlanRecord& r : pending) {
            if (!onServer([&] { return m_plant.savePlan(r); })) return false;
            if (!m_local.clearPendingPlan(r.plan.partNumber, r.changedMs))
                return fail(m_local.error());
        }
        QList<PlanRecord> remote;
        if (!onServer([&] { return m_plant.planRecordsChangedSince(0, &remote); })) return false;
        bool changed = false;
        for (const PlanRecord& r : remote) {
            const std::optional<PlanRecord> mine = m_local.planRecord(r.plan.partNumber);
            if (mine && mine->changedMs >= r.changedMs) continue;
            if (!m_local.savePlan(r)) return fail(m_local.error());
            changed = true;
        }
        if (changed) toFront([](Store* f) { emit f->plansChanged(); });
        return true;
    }

    bool handOver(Clock::time_point deadline) {
        for (;;) {
            if (m_shared->stopping) return fail(texts::handOverTimeUp());
            if (Clock::now() >= deadline) return fail(texts::handOverTimeUp());
            QList<StoredPart> parts;
            if (!m_local.waitingParts(kBatchReadings, &parts)) return fail(m_local.error());
            if (parts.isEmpty()) break;
            qint64 inserted = 0;
            const QString station = m_local.stationId();
            if (!onServer([&] { return m_plant.acceptParts(station, parts, &inserted); }))
                return false;
            // Only after the server's commit: a part whose answer got lost is sent again, and
            // the server passes it over.
            QList<qint64> ids;
            for (const StoredPart& p : parts)
                ids << p.localId;
            if (!m_local.markHandedOver(ids)) return fail(m_local.error());
            m_lastWaiting = m_local.waitingCount().value_or(0);
            const qint64 waiting = m_lastWaiting;
            toFront([waiting](Store* f) { f->updateWaiting(waiting); });
        }
        m_lastWaiting = m_local.waitingCount().value_or(m_lastWaiting);
        const qint64 waiting = m_lastWaiting;
        toFront([waiting](Store* f) { f->updateWaiting(waiting); });
        return true;
    }

    void reportState(bool reachable, const QString& message) {
        toFront([reachable, message](Store* f) { f->updatePlant(reachable, message); });
    }

    static constexpr int kBatchReadings = 5000;
    static constexpr int kConnectLimit = 10000;
    static constexpr int kFirstBackoff = 1000;
    static constexpr int kLastBackoff = 60000;
    static constexpr int kPoll = 30000; // plans changed at other stations come this often

    QString m_localPath;
    PlantAddress m_address;
    QEventLoop* m_loop;
    SqlStore m_local;
    SqlStore m_plant;
    QTimer* m_timer = nullptr;
    QString m_password;
    bool m_asked = false;
    bool m_healthy = false;
    int m_backoff = kFirstBackoff;
    qint64 m_lastWaiting = 0;
    QString m_error;
};

template <typename F> bool Store::Shared::toPlant(F f) {
    QMutexLocker lock(&peers);
    PlantWorker* w = plant;
    if (w)
        QMetaObject::invokeMethod(
            w, [w, f] { f(w); }, Qt::QueuedConnection);
    return w != nullptr;
}

void LocalWorker::nudgePlant() {
    m_shared->toPlant([](PlantWorker* w) { w->nudge(); });
}

// The plant's thread: a thread of its own that nobody waits for. A statement that a stopped
// server never answers holds it, and nothing in Qt's driver can cut that statement off; a
// QThread destroyed while it runs would end the program. So the front never owns it: it asks
// it to end and waits a little, and otherwise leaves it, and the thread ends by itself once
// its statement comes back (or with the process). What it needs it shares with the front.
void Store::runPlant(std::shared_ptr<Shared> shared, QString localPath, PlantAddress address) {
    {
        QEventLoop loop;
        PlantWorker worker(shared, localPath, address, &loop);
        {
            QMutexLocker lock(&shared->peers);
            shared->plant = &worker;
        }
        {
            QMutexLocker lock(&shared->endMutex);
            shared->plantStarted = true;
            shared->endCondition.wakeAll();
        }
        worker.start();
        if (!shared->stopping) loop.exec();
        QMutexLocker lock(&shared->peers);
        shared->plant = nullptr;
    }
    QMutexLocker lock(&shared->endMutex);
    shared->plantEnded = true;
    shared->endCondition.wakeAll();
}

// --- the front ---

Store::Store(const StoreLocation& location, QObject* parent)
    : QObject(parent), m_location(location), m_shared(std::make_shared<Shared>()) {
    m_plantState.configured = location.plant.has_value();
    m_shared->front = this;

    m_localThread = new QThread(this);
    m_localThread->setObjectName(QStringLiteral("boxtest-store"));
    m_local = new LocalWorker(m_shared, location.localPath);
    m_local->moveToThread(m_localThread);
    m_localThread->start();
    QMetaObject::invokeMethod(
        m_local, [w = m_local] { w->open(); }, Qt::QueuedConnection);

    if (location.plant) {
        std::thread(runPlant, m_shared, location.localPath, *location.plant).detach();
        // Its worker is there before anything is asked of it (it does nothing slow first).
        QMutexLocker lock(&m_shared->endMutex);
        while (!m_shared->plantStarted)
            m_shared->endCondition.wait(&m_shared->endMutex);
        connect(&m_watchdog, &QTimer::timeout, this, &Store::watch);
        m_watchdog.start(500);
    }
}

Store::~Store() {
    m_shared->stopping = true;
    {
        QMutexLocker lock(&m_shared->peers);
        m_shared->front = nullptr;
    }
    if (m_location.plant) {
        m_shared->toPlant([](PlantWorker* w) { w->quit(); });
        QMutexLocker lock(&m_shared->endMutex);
        QDeadlineTimer deadline(kPlantEndWait);
        while (!m_shared->plantEnded)
            if (!m_shared->endCondition.wait(&m_shared->endMutex, deadline)) break;
    }
    // Whatever was given to storePart() is written before the file is closed.
    QMetaObject::invokeMethod(
        m_local,
        [w = m_local] {
            w->drain();
            delete w;
        },
        Qt::BlockingQueuedConnection);
    m_localThread->quit();
    m_localThread->wait();
}

void Store::storePart(const MeasuredPart& part) {
    bool post = false;
    {
        QMutexLocker lock(&m_shared->queueMutex);
        // A file that cannot be written for hours must not take all memory: beyond this the
        // part is refused, and the user is told.
        if (m_shared->queuedReadings + part.readings.size() > kMaxWaitingReadings) {
            lock.unlock();
            emit failed(texts::storeFallenBehind(m_location.localPath));
            return;
        }
        m_shared->queue.append(part);
        m_shared->queuedReadings += part.readings.size();
        post = !m_shared->drainPosted;
        m_shared->drainPosted = true;
    }
    if (post) drainSoon();
}

void Store::drainSoon() {
    QMetaObject::invokeMethod(
        m_local, [w = m_local] { w->drain(); }, Qt::QueuedConnection);
}

void Store::savePlan(const Plan& plan) {
    QMetaObject::invokeMethod(
        m_local, [w = m_local, plan] { w->savePlan(plan); }, Qt::QueuedConnection);
}

void Store::removePlan(const QString& partNumber) {
    QMetaObject::invokeMethod(
        m_local, [w = m_local, partNumber] { w->removePlan(partNumber); }, Qt::QueuedConnection);
}

void Store::requestPlans() {
    QMetaObject::invokeMethod(
        m_local, [w = m_local] { w->listPlans(); }, Qt::QueuedConnection);
}

void Store::requestPlan(const QString& partNumber) {
    QMetaObject::invokeMethod(
        m_local, [w = m_local, partNumber] { w->loadPlan(partNumber); }, Qt::QueuedConnection);
}

void Store::requestHistory(int request, const HistoryQuery& query, bool fromPlant) {
    if (fromPlant && m_location.plant) {
        m_plantQuestions.insert(request, {nowMs() + kQuestionLimitMs, false});
        m_shared->toPlant([request, query](PlantWorker* w) { w->history(request, query); });
        return;
    }
    QMetaObject::invokeMethod(
        m_local, [w = m_local, request, query] { w->history(request, query); },
        Qt::QueuedConnection);
}

void Store::exportDfq(int request, const Plan& plan, const HistoryRange& range, const QString& path,
                      bool fromPlant) {
    if (fromPlant && m_location.plant) {
        m_plantQuestions.insert(request, {nowMs() + kQuestionLimitMs, true});
        m_shared->toPlant([=](PlantWorker* w) { w->exportDfq(request, plan, range, path); });
        return;
    }
    QMetaObject::invokeMethod(
        m_local, [=, w = m_local] { w->exportDfq(request, plan, range, path); },
        Qt::QueuedConnection);
}

void Store::setPassword(const QString& password) {
    m_shared->toPlant([password](PlantWorker* w) { w->setPassword(password); });
}

FinishReport Store::finish(std::chrono::milliseconds handOverTime) {
    const auto deadline = Clock::now() + handOverTime;
    FinishReport report = flushLocal();
    if (!m_location.plant) {
        report.notHandedOver = 0;
        return report;
    }

    auto handed = std::make_shared<std::promise<FinishReport>>();
    std::future<FinishReport> handedDone = handed->get_future();
    const bool asked =
        m_shared->toPlant([deadline, handed](PlantWorker* w) { w->handOverAll(deadline, handed); });
    // A statement the server does not answer holds the worker past the deadline: this does
    // not wait for it. The parts it has not handed over stay in the local file, whatever comes
    // of that statement (a part handed over twice is stored once).
    if (asked && handedDone.wait_until(deadline + kFinishGrace) == std::future_status::ready) {
        try {
            const FinishReport plant = handedDone.get();
            report.notHandedOver = plant.notHandedOver;
            report.handOverError = plant.handOverError;
            return report;
        } catch (const std::future_error&) {
            // the worker ended before it came to it
        }
    }
    report.notHandedOver = flushLocal().notHandedOver;
    report.handOverError =
        m_shared->plantBusyUntilMs > 0
            ? texts::plantUnreachable(m_location.plant->shown, texts::plantNoAnswer())
            : texts::handOverTimeUp();
    return report;
}

FinishReport Store::flushLocal() {
    auto stored = std::make_shared<std::promise<FinishReport>>();
    std::future<FinishReport> storedDone = stored->get_future();
    QMetaObject::invokeMethod(
        m_local, [w = m_local, stored] { w->flush(stored); }, Qt::QueuedConnection);
    // The local file's busy timeout bounds this.
    return storedDone.get();
}

void Store::watch() {
    const qint64 now = nowMs();
    // The worker waits for the server longer than a working one would make it.
    const qint64 busyUntil = m_shared->plantBusyUntilMs;
    if (busyUntil > 0 && now > busyUntil)
        updatePlant(false,
                    texts::plantUnreachable(m_location.plant->shown, texts::plantNoAnswer()));
    // Questions the server has not answered in time are answered here, once.
    for (auto it = m_plantQuestions.begin(); it != m_plantQuestions.end();) {
        if (it->deadlineMs > now) {
            ++it;
            continue;
        }
        const int request = it.key();
        const bool isExport = it->isExport;
        it = m_plantQuestions.erase(it);
        const QString why =
            texts::plantUnreachable(m_location.plant->shown, texts::plantNoAnswer());
        if (isExport) {
            emit exportDone(request, 0, why);
        } else {
            History h;
            h.error = why;
            h.fromPlant = true;
            emit historyReady(request, h);
        }
    }
}

void Store::updatePlant(bool reachable, const QString& message) {
    PlantState state = m_plantState;
    state.reachable = reachable;
    state.message = message;
    if (state == m_plantState) return;
    m_plantState = state;
    emit plantStateChanged(m_plantState);
}

void Store::updateWaiting(qint64 waiting) {
    if (waiting == m_plantState.waiting) return;
    m_plantState.waiting = waiting;
    if (m_plantState.configured) emit plantStateChanged(m_plantState);
}
