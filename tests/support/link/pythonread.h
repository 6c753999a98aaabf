#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// What Python's standard library makes of a file: `script` runs with the file's path as its
// argument and prints JSON. Null, with a warning, when Python fails.
QJsonValue readWithPython(const QString& script, const QString& path);

// The rows of a CSV file as Python's csv module reads it, as a German spreadsheet's CSV
// (semicolons, UTF-8 with a byte-order mark).
QList<QStringList> csvRowsWithPython(const QString& path);
