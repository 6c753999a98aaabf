#pragma once

#include "measure/channelstats.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct Reading;

// Readings as rows of a CSV file that German spreadsheets open as it is: UTF-8 with a
// byte-order mark, fields separated by semicolons, numbers with a decimal comma, rows ended by
// CR LF, a header row first. One row a reading: its local time to the millisecond (ISO 8601),
// channel, the reply as it came, value, unit, "i.O." / "n.i.O." against the limits, and why a
// reply gave no value.
//
// What the box sent is untrusted text: a field that holds a separator, a quote or a line end
// is quoted, and one that a spreadsheet would run as a formula (it begins with = + - @, a tab
// or a CR) gets an apostrophe before it, so that it stays text. The reply shows its control
// characters as the traffic log shows them (<CR>, <LF>, <1B>, and < as <3C>:
// TrafficLog::visibleText), so that `cat` on the file runs no terminal escape, a row matches
// its line in the log, and the reply can be read back exactly. Values are numbers the program wrote
// itself and stay numbers; zero is 0, never -0.
namespace Csv {
QByteArray byteOrderMark();
QByteArray header(); // without the byte-order mark
QByteArray row(const Reading& reading, Verdict verdict);

QString text(const QString& field);
QString number(double value);
QString time(const QDateTime& at);
} // namespace Csv
