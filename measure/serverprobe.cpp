#include "serverprobe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocalSocket>
#include <QTcpSocket>
#include <optional>

namespace {
// Debian's libpq: its Unix socket folder, and where it looks for the system's service file.
const QString kSocketFolder = QStringLiteral("/var/run/postgresql");
const QString kSystemConfigFolder = QStringLiteral("/etc/postgresql-common");
constexpr quint16 kDefaultPort = 5432;
// A service file is a few lines; a bigger one is not read.
constexpr qint64 kMaxServiceFile = 1 << 20;

// The keywords of `service` in a pg_service.conf, or nothing when it is not there.
std::optional<QHash<QString, QString>> serviceIn(const QString& path, const QString& service) {
    QFile file(path);
    if (file.size() > kMaxServiceFile || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    std::optional<QHash<QString, QString>> found;
    bool inside = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            if (found) break; // the service's own section is over
            inside = line == u'[' + service + u']';
            if (inside) found.emplace();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inside && eq > 0) found->insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return found;
}

// What libpq takes from a service: the user's file first, the system's where the user's has no
// such service.
std::optional<QHash<QString, QString>> serviceOf(const QString& service,
                                                 const QProcessEnvironment& env) {
    const QString userFile = env.contains(QStringLiteral("PGSERVICEFILE"))
                                 ? env.value(QStringLiteral("PGSERVICEFILE"))
                                 : QDir::homePath() + QStringLiteral("/.pg_service.conf");
    if (auto found = serviceIn(userFile, service)) return found;
    const QString folder = env.value(QStringLiteral("PGSYSCONFDIR"), kSystemConfigFolder);
    return serviceIn(folder + QStringLiteral("/pg_service.conf"), service);
}

QString socketPath(const QString& folder, quint16 port) {
    return folder + QStringLiteral("/.s.PGSQL.") + QString::number(port);
}

// A time left to wait, for Qt's waits: at least a millisecond.
int leftMs(const QElapsedTimer& timer, std::chrono::milliseconds timeout) {
    return int(std::max<qint64>(1, timeout.count() - timer.elapsed()));
}

// libpq's first question to a server: whether it speaks TLS. Any answer (a byte, or an error
// from a very old server) shows that a server is there and working.
const QByteArray kSslRequest = QByteArray::fromHex("0000000804d2162f");

template <typename Socket>
ServerProbe::Result ask(Socket& socket, const QElapsedTimer& timer,
                        std::chrono::milliseconds timeout) {
    using ServerProbe::Outcome;
    if (!socket.waitForConnected(leftMs(timer, timeout)))
        return {Outcome::Unreachable, socket.errorString()};
    socket.write(kSslRequest);
    if (!socket.waitForBytesWritten(leftMs(timer, timeout)))
        return {Outcome::Silent, socket.errorString()};
    // Connected and written: from here, nothing but an answer counts.
    while (socket.bytesAvailable() == 0) {
        if (timer.elapsed() >= timeout.count() || socket.state() != Socket::ConnectedState)
            return {Outcome::Silent, {}};
        socket.waitForReadyRead(leftMs(timer, timeout));
    }
    return {Outcome::Answers, {}};
}
} // namespace

namespace ServerProbe {

QList<Endpoint> endpointsOf(const PlantAddress& address, const QProcessEnvironment& env) {
    QHash<QString, QString> keys;
    for (const auto& [k, v] : address.parameters)
        keys.insert(k, v);
    const QString service =
        keys.value(QStringLiteral("service"), env.value(QStringLiteral("PGSERVICE")));
    if (!service.isEmpty()) {
        const auto fromService = serviceOf(service, env);
        if (!fromService) return {}; // libpq refuses it too
        for (auto it = fromService->cbegin(); it != fromService->cend(); ++it)
            if (!keys.contains(it.key())) keys.insert(it.key(), it.value());
    }
    const auto setting = [&](const char* keyword, const char* variable) {
        const QString k = QString::fromLatin1(keyword);
        return keys.contains(k) ? keys.value(k) : env.value(QString::fromLatin1(variable));
    };
    // hostaddr, where given, is where libpq connects; host then only names the server.
    const QString hostaddr = setting("hostaddr", "PGHOSTADDR");
    const QStringList hosts =
        (hostaddr.isEmpty() ? setting("host", "PGHOST") : hostaddr).split(u',', Qt::KeepEmptyParts);
    const QStringList ports = setting("port", "PGPORT").split(u',', Qt::KeepEmptyParts);
    if (ports.size() != 1 && ports.size() != hosts.size()) return {};

    QList<Endpoint> out;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        const QString portText = ports.size() == 1 ? ports.first() : ports[i];
        quint16 port = kDefaultPort;
        if (!portText.trimmed().isEmpty()) {
            bool ok = false;
            port = portText.trimmed().toUShort(&ok);
            if (!ok || port == 0) return {};
        }
        const QString host = hosts[i].trimmed();
        if (host.startsWith(u'@')) return {}; // Linux's abstract namespace
        if (host.isEmpty())
            out.append({socketPath(kSocketFolder, port), port, true});
        else if (host.startsWith(u'/') && hostaddr.isEmpty())
            out.append({socketPath(host, port), port, true});
        else
            out.append({host, port, false});
    }
    return out;
}

Result probe(const QList<Endpoint>& endpoints, std::chrono::milliseconds timeout) {
    if (endpoints.isEmpty()) return {};
    QElapsedTimer timer;
    timer.start();
    Result best{Outcome::Unreachable, {}};
    bool silent = false;
    for (const Endpoint& e : endpoints) {
        if (timer.elapsed() >= timeout.count()) break;
        Result r;
        if (e.local) {
            QLocalSocket socket;
            socket.connectToServer(e.host);
            r = ask(socket, timer, timeout);
        } else {
            QTcpSocket socket;
            socket.connectToHost(e.host, e.port);
            r = ask(socket, timer, timeout);
        }
        if (r.outcome == Outcome::Answers) return r;
        // One that took the connection and said nothing says more than one that refused it.
        if (r.outcome == Outcome::Silent || (!silent && best.detail.isEmpty())) best = r;
        silent = silent || r.outcome == Outcome::Silent;
    }
    return best;
}

} // namespace ServerProbe
