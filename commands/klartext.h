#pragma once

#include <QString>

// The plain German text for a box reply under a data format ("Zelk", "MUX10", "MUX50"):
// error codes and time-out markers are spelt out, every other reply is shown as it came.
// Before any format is known the result is empty.
QString KlarText(const QString& CodeText, const QString& BoxFormat);
