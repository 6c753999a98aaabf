#include "libpq.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <dlfcn.h>
#include <mutex>

namespace {
// libpq's C interface, unchanged since PostgreSQL 8.
struct PgConn;
constexpr int kConnectionOk = 0;
using ConnectFn = PgConn* (*)(const char*);
using StatusFn = int (*)(const PgConn*);
using FinishFn = void (*)(PgConn*);
using ErrorFn = char* (*)(const PgConn*);

struct Functions {
    ConnectFn connectdb = nullptr;
    StatusFn status = nullptr;
    StatusFn needsPassword = nullptr;
    StatusFn usedPassword = nullptr;
    StatusFn socket = nullptr;
    ErrorFn errorMessage = nullptr;
    FinishFn finish = nullptr;

    bool complete() const {
        return connectdb && status && needsPassword && usedPassword && socket && errorMessage &&
               finish;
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
        find(library, "PQconnectdb", f.connectdb);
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

Probe probe(const QByteArray& conninfo) {
    const Functions& f = functions();
    Probe p;
    if (!f.complete()) return p;
    PgConn* conn = f.connectdb(conninfo.constData());
    if (!conn) return p;
    if (f.status(conn) == kConnectionOk) {
        p.outcome = Probe::Outcome::Connected;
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
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0) return -1;
    auto* conn = *static_cast<PgConn* const*>(handle.constData());
    return conn ? f.socket(conn) : -1;
}

} // namespace Libpq
