#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// Debian's PostgreSQL 15 server in a temporary folder, for the tests: made with initdb and run
// with pg_ctl (as the user postgres through runuser when the test runs as root, since the
// server refuses root), listening on a Unix socket in the folder and on a free TCP port of
// 127.0.0.1. Every connection is trusted but those of passwordUser(), which must give its
// password. The server is stopped when this ends, and by a small watcher when the test dies
// first.
class PostgresProcess {
  public:
    // Where the server's programs are; empty when the package is not installed.
    static QString binDir();
    // Why a test of the store cannot run here (no server installed, no Qt driver for it), or
    // empty. Under CI=true a test fails for it instead of skipping.
    static QString missing();

    // fsync off unless asked: the tests' servers are thrown away, and the machine is shared.
    explicit PostgresProcess(bool durable = false);
    ~PostgresProcess();
    PostgresProcess(const PostgresProcess&) = delete;
    PostgresProcess& operator=(const PostgresProcess&) = delete;

    bool started() const { return m_running; }
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // A libpq connection string over TCP, as a plant's server is reached.
    QString conninfo(const QString& database = QStringLiteral("postgres")) const;
    QString uri(const QString& database = QStringLiteral("postgres")) const;
    // The role that logs in with a password only, and its password.
    static QString passwordUser() { return QStringLiteral("inspector"); }
    static QString password() { return QStringLiteral("Prüf'pass;1"); }

    bool stop(); // as an administrator stops it: the connections are closed
    bool start();
    // Holds the server (its postmaster and every backend) with SIGSTOP, as a machine that
    // hangs: connections stay open and nothing answers. resume() lets it go on.
    bool pause();
    bool resume();

    // Runs SQL as the superuser through psql; the output unaligned, one row a line.
    QString psql(const QString& sql, const QString& database = QStringLiteral("postgres"),
                 bool* ok = nullptr) const;

  private:
    bool run(const QString& program, const QStringList& args, QString* output = nullptr);
    QList<qint64> serverProcesses() const;
    void watch();

    QTemporaryDir m_dir;
    QString m_data;
    bool m_durable;
    quint16 m_port = 0;
    bool m_running = false;
    QString m_error;
};

// Skips a test where no server is installed; under CI=true it fails instead.
#define SKIP_WITHOUT_POSTGRES()                                                                    \
    do {                                                                                           \
        if (const QString missing = PostgresProcess::missing(); !missing.isEmpty()) {              \
            if (qEnvironmentVariable("CI") == QLatin1String("true")) QFAIL(qPrintable(missing));   \
            QSKIP(qPrintable(missing));                                                            \
        }                                                                                          \
    } while (false)

// The start of a test that needs a server: skipped where none is installed (failed under CI),
// failed when the server does not start.
#define REQUIRE_POSTGRES(server)                                                                   \
    do {                                                                                           \
        SKIP_WITHOUT_POSTGRES();                                                                   \
        QVERIFY2((server).started(), qPrintable((server).error()));                                \
    } while (false)
