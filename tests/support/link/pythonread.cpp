#include "pythonread.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

QJsonValue readWithPython(const QString& script, const QString& path) {
    QProcess python;
    python.start("python3", {"-c", script, path});
    if (!python.waitForFinished(10000) || python.exitCode() != 0) {
        qWarning() << "python3:" << python.errorString() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson("[" + python.readAllStandardOutput() + "]").array().first();
}

QList<QStringList> csvRowsWithPython(const QString& path) {
    QList<QStringList> rows;
    const QJsonValue read =
        readWithPython("import csv, json, sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                       "    json.dump(list(csv.reader(f, delimiter=';')), sys.stdout)\n",
                       path);
    for (const QJsonValue& row : read.toArray())
        rows << row.toVariant().toStringList();
    return rows;
}
