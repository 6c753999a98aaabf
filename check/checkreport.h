#pragma once

#include "check/boxcheck.h"

#include <QByteArray>
#include <QString>

// How boxtest-check tells what it found.

// A message on one line for stderr: its title, a colon and its text, each CR a blank, and what
// the program found out about the cause in brackets after it. An error of the check's own (no
// title) is named after the program.
QString messageLine(const CheckMessage& message);

// For a person: one line each for the port, the box, its mode and its format, one line per
// exchange, and the result.
QString textReport(const CheckResult& result);

// For a program: one JSON object, with a line end after it.
QByteArray jsonReport(const CheckResult& result);
