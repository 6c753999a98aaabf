#include "postgresprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QTcpServer>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

bool asRoot() {
    return ::geteuid() == 0;
}

// The server's programs refuse to run as root: as root they run as postgres.
QStringList command(const QString& program, const QStringList& args) {
    if (!asRoot()) return QStringList{program} + args;
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                       QStringLiteral("--"), program} +
           args;
}

QString quoted(QString value) {
    value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}
} // namespace

QString PostgresProcess::binDir() {
    const QString dir = QStringLiteral("/usr/lib/postgresql/15/bin");
    return QFileInfo::exists(dir + QStringLiteral("/pg_ctl")) ? dir : QString();
}

QString PostgresProcess::missing() {
    if (binDir().isEmpty())
        return QStringLiteral("PostgreSQL 15 is not installed (Debian: apt-get install postgresql; "
                              "./dev test installs it)");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("Qt's PostgreSQL driver is not installed (Debian: apt-get install "
                              "libqt6sql6-psql)");
    return {};
}

PostgresProcess::PostgresProcess(bool durable) : m_durable(durable) {
    if (!missing().isEmpty()) {
        m_error = missing();
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    if (asRoot()) {
        const passwd* pw = ::getpwnam("postgres");
        if (!pw ||
            ::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            m_error = QStringLiteral("cannot give the folder to the user postgres");
            return;
        }
    }
    m_data = m_dir.filePath(QStringLiteral("data"));
    QString out;
    if (!run(binDir() + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("postgres"),
              QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
             &out)) {
        m_error = QStringLiteral("initdb failed: ") + out;
        return;
    }
    // The one role that must give its password; everyone else is trusted.
    QFile hba(m_data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = hba.errorString();
        return;
    }
    hba.write("local all all trust\n"
              "host all " +
              passwordUser().toUtf8() +
              " 127.0.0.1/32 scram-sha-256\n"
              "host all all 127.0.0.1/32 trust\n");
    hba.close();
    m_port = freePort();
    if (!start()) return;
    bool ok = false;
    psql(QStringLiteral("CREATE ROLE %1 LOGIN SUPERUSER PASSWORD %2")
             .arg(passwordUser(), QStringLiteral("'") +
                                      QString(password()).replace(u'\'', QStringLiteral("''")) +
                                      QStringLiteral("'")),
         QStringLiteral("postgres"), &ok);
    if (!ok) m_error = QStringLiteral("cannot make the role ") + passwordUser();
}

PostgresProcess::~PostgresProcess() {
    if (m_running) {
        resume();
        run(binDir() + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"),
             QStringLiteral("-w"), QStringLiteral("stop")});
    }
}

bool PostgresProcess::run(const QString& program, const QStringList& args, QString* output) {
    const QStringList cmd = command(program, args);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_dir.path());
    p.start(cmd.first(), cmd.mid(1));
    const bool finished = p.waitForFinished(120000);
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString PostgresProcess::conninfo(const QString& database) const {
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=postgres")
        .arg(m_port)
        .arg(quoted(database));
}

QString PostgresProcess::uri(const QString& database) const {
    return QStringLiteral("postgresql://postgres@127.0.0.1:%1/%2").arg(m_port).arg(database);
}

bool PostgresProcess::start() {
    QStringList options = {QStringLiteral("-k"), m_dir.path(),
                           QStringLiteral("-p"), QString::number(m_port),
                           QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1")};
    if (!m_durable)
        options << QStringLiteral("-c") << QStringLiteral("fsync=off") << QStringLiteral("-c")
                << QStringLiteral("synchronous_commit=off");
    QString out;
    if (!run(binDir() + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), m_data, QStringLiteral("-l"),
              m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
              QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"), options.join(u' '),
              QStringLiteral("start")},
             &out)) {
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        m_error =
            QStringLiteral("pg_ctl start failed: ") + out + QString::fromLocal8Bit(log.readAll());
        return false;
    }
    m_running = true;
    watch();
    return true;
}

bool PostgresProcess::stop() {
    resume();
    const bool ok = run(binDir() + QStringLiteral("/pg_ctl"),
                        {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("fast"),
                         QStringLiteral("-w"), QStringLiteral("stop")});
    if (ok) m_running = false;
    return ok;
}

// A test that is killed (by its time limit, say) leaves no server behind: a shell waits for
// the test's process and stops the server after it.
void PostgresProcess::watch() {
    const QString pgCtl = command(binDir() + QStringLiteral("/pg_ctl"),
                                  {QStringLiteral("-D"), m_data, QStringLiteral("-m"),
                                   QStringLiteral("immediate"), QStringLiteral("stop")})
                              .join(u' ');
    const QString script =
        QStringLiteral("while kill -0 %1 2>/dev/null && [ -f %2/postmaster.pid ]; do sleep 1; "
                       "done; [ -f %2/postmaster.pid ] && kill -CONT $(head -n1 "
                       "%2/postmaster.pid) 2>/dev/null; [ -f %2/postmaster.pid ] && %3 "
                       ">/dev/null 2>&1")
            .arg(::getpid())
            .arg(m_data, pgCtl);
    QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
}

QList<qint64> PostgresProcess::serverProcesses() const {
    QList<qint64> pids;
    QFile pidFile(m_data + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) return pids;
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    if (postmaster <= 0) return pids;
    pids << postmaster;
    // Its children: the backends of the connections and the server's helpers.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0) continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == postmaster) pids << pid;
    }
    return pids;
}

bool PostgresProcess::pause() {
    const QList<qint64> pids = serverProcesses();
    for (qint64 pid : pids)
        ::kill(pid_t(pid), SIGSTOP);
    return !pids.isEmpty();
}

bool PostgresProcess::resume() {
    const QList<qint64> pids = serverProcesses();
    for (qint64 pid : pids)
        ::kill(pid_t(pid), SIGCONT);
    return !pids.isEmpty();
}

QString PostgresProcess::psql(const QString& sql, const QString& database, bool* ok) const {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(binDir() + QStringLiteral("/psql"),
            {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
             QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"), database,
             QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-v"),
             QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql});
    const bool finished = p.waitForFinished(60000);
    const bool good = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = good;
    if (!good) return QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
