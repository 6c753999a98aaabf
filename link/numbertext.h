#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Reads the number at the beginning of a text the way the classic Val() does: blanks are
// skipped anywhere, then a sign, digits with "." as decimal point and an exponent, or a
// hexadecimal (&H) or octal (&O) number. Stops at the first character that cannot continue
// the number; 0 when there is none.
double valPrefix(const QString& text);

// Rounds to the nearest 16-bit whole number, a half to the even neighbour; nothing when the
// value lies outside the 16-bit range.
std::optional<int16_t> roundToInt16(double value);

// A number as message and status texts show it: decimal, after one blank unless negative.
inline QString vbStr(long n) {
    return (n >= 0 ? QStringLiteral(" ") : QString()) + QString::number(n);
}
