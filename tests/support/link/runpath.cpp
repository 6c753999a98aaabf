#include "tests/support/link/runpath.h"

#include "tests/support/link/programrun.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool everyoneWrites(const struct stat& s) {
    return (s.st_mode & S_IWOTH) != 0;
}
bool sticky(const struct stat& s) {
    return (s.st_mode & S_ISVTX) != 0;
}
} // namespace

QString runPathFault(const QString& entry, const QString& programFolder) {
    if (entry.isEmpty()) return QStringLiteral("an empty entry: the current folder");
    QString resolved = entry;
    resolved.replace(QLatin1String("${ORIGIN}"), programFolder);
    resolved.replace(QLatin1String("$ORIGIN"), programFolder);
    if (!resolved.startsWith(QLatin1Char('/')))
        return QStringLiteral("%1: relative, to the current folder").arg(entry);
    // From the root down: each folder on the way decides who may put something in its place.
    const QStringList parts = QDir::cleanPath(resolved).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const auto below = [](const QString& folder, const QString& name) {
        return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + '/' + name;
    };
    QString folder = QStringLiteral("/");
    for (qsizetype i = 0;; ++i) {
        struct stat s {};
        // A folder that is not there can be made only by the owner of the one above it.
        if (::stat(folder.toLocal8Bit().constData(), &s) != 0) return {};
        const bool last = i == parts.size();
        if (everyoneWrites(s)) {
            if (last || !sticky(s))
                return QStringLiteral("%1: every user may write into %2").arg(entry, folder);
            // A folder like /tmp: what is in it belongs to whoever made it first.
            const QString next = below(folder, parts[i]);
            struct stat n {};
            if (::lstat(next.toLocal8Bit().constData(), &n) != 0)
                return QStringLiteral("%1: any user may make %2").arg(entry, next);
            if (n.st_uid != 0 && n.st_uid != ::geteuid() && n.st_uid != s.st_uid)
                return QStringLiteral("%1: %2 belongs to another user").arg(entry, next);
        }
        if (last) return {};
        folder = below(folder, parts[i]);
    }
}

QStringList runPathFaults(const QString& program) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const ProgramRun r = runProgram(QStringLiteral("readelf"), {"-d", "-W", program}, environment);
    // A program linked against shared libraries names at least one it needs.
    if (!r.finished || r.exitCode != 0 || !r.out.contains(QLatin1String("(NEEDED)")))
        return {QStringLiteral("readelf cannot read %1: %2").arg(program, r.err)};
    static const QRegularExpression line(
        QStringLiteral(R"(\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]$)"),
        QRegularExpression::MultilineOption);
    QStringList faults;
    auto matches = line.globalMatch(r.out);
    while (matches.hasNext()) {
        const QStringList entries = matches.next().captured(1).split(QLatin1Char(':'));
        for (const QString& entry : entries) {
            const QString fault = runPathFault(entry, QFileInfo(program).absolutePath());
            if (!fault.isEmpty()) faults << program + ": " + fault;
        }
    }
    return faults;
}
