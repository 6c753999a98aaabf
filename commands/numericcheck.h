#pragma once

#include <QLocale>
#include <QString>

// Whether the whole text is a number as a user of the locale may write it: digits with the
// locale's decimal and grouping separators and an optional exponent; a sign before or after,
// or the whole in parentheses; optionally the locale's currency sign; or a hexadecimal (&H)
// or octal (&O) number. Blanks around it are allowed; the empty text and a lone sign are not
// numbers.
bool isNumericText(const QString& text, const QLocale& locale = QLocale());
