#include "libpq.h"

#include "texts/storetexts.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <poll.h>

namespace {
// libpq's C interface, unchanged since PostgreSQL 8.
struct PgConn;
constexpr int kConnectionBad = 1;
using ConnectFn = PgConn* (*)(const char*);
using PollFn = int (*)(PgConn*);
// PQconnectPoll's answers
constexpr int kPollingFailed = 0;
constexpr int kPollingReading = 1;
constexpr int kPollingWriting = 2;
constexpr int kPollingOk = 3;
using StatusFn = int (*)(const PgConn*);
using FinishFn = void (*)(PgConn*);
using ErrorFn = char* (*)(const PgConn*);

struct Functions {
    ConnectFn connectStart = nullptr;
    PollFn connectPoll = nullptr;
    StatusFn status = nullptr;
    StatusFn needsPassword = nullptr;
    StatusFn usedPassword = nullptr;
    StatusFn socket = nullptr;
    ErrorFn errorMessage = nullptr;
    FinishFn finish = nullptr;

    bool complete() const {
        return connectStart && connectPoll && status && needsPassword && usedPassword && socket &&
               errorMessage && finish;
    }
};

template <typename F> void find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
}

// Loaded once and kept: the driver keeps it loaded as well.
const Functions& functions() {
    static Functions f;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        find(library, "PQconnectStart", f.connectStart);
        find(library, "PQconnectPoll", f.connectPoll);
        find(library, "PQstatus", f.status);
        find(library, "PQconnectionNeedsPassword", f.needsPassword);
        find(library, "PQconnectionUsedPassword", f.usedPassword);
        find(library, "PQsocket", f.socket);
        find(library, "PQerrorMessage", f.errorMessage);
        find(library, "PQfinish", f.finish);
    });
    return f;
}
} // namespace

namespace Libpq {

bool available() {
    return functions().complete();
}

Probe probe(const QByteArray& conninfo, std::chrono::milliseconds timeout, int cancel) {
    const Functions& f = functions();
    Probe p;
    if (!f.complete()) return p;
    PgConn* conn = f.connectStart(conninfo.constData());
    if (!conn) return p;
    // libpq's loop for connecting without blocking, each wait also on `cancel`.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int polled = kPollingWriting;
    while (polled != kPollingOk && polled != kPollingFailed && f.status(conn) != kConnectionBad) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fds[2] = {{f.socket(conn), short(polled == kPollingReading ? POLLIN : POLLOUT), 0},
                         {cancel, POLLIN, 0}};
        if (left.count() <= 0 || fds[0].fd < 0) break;
        const int ready = ::poll(fds, cancel >= 0 ? 2 : 1, int(left.count()));
        if (ready < 0 && errno != EINTR) break;
        if (cancel >= 0 && (fds[1].revents & POLLIN)) break;
        if (ready > 0) polled = f.connectPoll(conn);
    }
    if (polled == kPollingOk) {
        p.outcome = Probe::Outcome::Connected;
    } else if (polled != kPollingFailed && f.status(conn) != kConnectionBad) {
        p.message = texts::plantNoAnswer(); // a server that took the connection and said nothing
    } else {
        p.message = QString::fromLocal8Bit(f.errorMessage(conn)).trimmed();
        if (f.needsPassword(conn))
            p.outcome = Probe::Outcome::NeedsPassword;
        else if (f.usedPassword(conn))
            p.outcome = Probe::Outcome::WrongPassword;
    }
    f.finish(conn);
    return p;
}

int socketOf(const QSqlDatabase& db) {
    const Functions& f = functions();
    if (!f.complete() || !db.driver()) return -1;
    const QVariant handle = db.driver()->handle();
    // Qt names the type by libpq's struct ("pg_conn*"), or by its typedef.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return -1;
    auto* conn = *static_cast<PgConn* const*>(handle.constData());
    return conn ? f.socket(conn) : -1;
}

} // namespace Libpq
