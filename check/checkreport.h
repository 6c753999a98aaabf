#pragma once

#include "check/boxcheck.h"

#include <QByteArray>
#include <QString>

// How boxtest-check tells what it found.

// A message on one line for stderr: its title, a colon and its text, each CR a blank, and what
// the program found out about the cause in brackets after it. An error of the check's own (no
// title) is named after the program.
QString messageLine(const CheckMessage& message);

// A message's text as the window shows it: each CR a line break, each line without the blanks
// at its end, and no blank line or blank before or after the text.
QString shownText(const QString& text);

// For a person: one line each for the port, the box, its mode and its format, one line per
// exchange, what the check could not do, a table of the channels' readings, and the result.
QString textReport(const CheckResult& result);

// For a program: one JSON object, with a line end after it.
QByteArray jsonReport(const CheckResult& result);

// For a CI system: JUnit XML, one test suite with a test case for connecting and one per step,
// the text report as its output.
QByteArray junitReport(const CheckResult& result);

// A line for stderr as a step ends: "[3/12] Kanal 5 #1: ok, 5.2 ms".
QString progressLine(const CheckStep& step, qsizetype done, qsizetype total);
