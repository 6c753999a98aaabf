#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

// Numbers in typed text, read the way the classic Basic functions read them.

// The value of c as a digit of a base up to 16 (0-9, a-f, A-F), or -1.
int digitValue(QChar c);

// Reads the number at the beginning of a text the way the classic Val() does: blanks are
// skipped anywhere, then a sign, digits with "." as decimal point and an exponent, or a
// hexadecimal (&H) or octal (&O) number. Stops at the first character that cannot continue
// the number; 0 when there is none.
double valPrefix(const QString& text);

// Rounds to the nearest 16-bit whole number, a half to the even neighbour; nothing when the
// value lies outside the 16-bit range.
std::optional<int16_t> roundToInt16(double value);

// Whether the whole text is a number as a user of the locale may write it: digits with the
// locale's decimal and grouping separators and an optional exponent; a sign before or after,
// or the whole in parentheses; optionally the locale's currency sign; or a hexadecimal (&H)
// or octal (&O) number. Blanks around it are allowed; the empty text and a lone sign are not
// numbers.
bool isNumericText(const QString& text, const QLocale& locale = QLocale());
