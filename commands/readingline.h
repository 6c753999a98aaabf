#pragma once

#include "link/exchange.h"

#include <QStringView>
#include <optional>

// A line as the formats send a reading: what it may name first ("K00", "05", "05," or "05 "),
// a sign, digits with at most one decimal point or comma, and a word of letters as its unit,
// blanks between and around them; its number within a double's range. Anything else (an
// exponent, grouped digits, a second number) is no such line. The work is linear in the
// line's length.
struct ReadingLine {
    double value = 0;
    qsizetype unitBegin = 0; // where the unit lies in the line; empty where it names none
    qsizetype unitEnd = 0;
};
std::optional<ReadingLine> readingLine(QStringView line);

// Whether more characters can still make `start` a reading line: the start of one, or one.
bool mayBeginReadingLine(QStringView start);

// A box may send readings of its own accord (it streams them, or a foot switch sends them):
// such lines are never the reply to a command that is not a request for a reading.
class ReadingLines final : public OwnLines {
  public:
    bool isOwn(QStringView line) const override { return readingLine(line).has_value(); }
    bool mayBecomeOwn(QStringView start) const override { return mayBeginReadingLine(start); }
};
