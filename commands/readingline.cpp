#include "readingline.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace {
// A unit is a short word: a longer run of letters after the number is something else.
constexpr qsizetype kMaxUnit = 16;

bool isDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

qsizetype skipBlanks(QStringView s, qsizetype i) {
    while (i < s.size() && s[i] == u' ')
        ++i;
    return i;
}

qsizetype skipDigits(QStringView s, qsizetype i) {
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

// Where the number begins behind what a line may name before it: the short format's "K00",
// a channel right before the sign ("01+"), with a comma ("05,", Zelk) or with blanks ("05 ",
// long format). Without any of these the number begins at i.
qsizetype numberStart(QStringView s, qsizetype i) {
    qsizetype k = i;
    if (k < s.size() && s[k] == u'K') ++k;
    if (k + 2 > s.size() || !isDigit(s[k]) || !isDigit(s[k + 1])) return i;
    k += 2;
    if (k < s.size() && s[k] == u',') ++k;
    return skipBlanks(s, k);
}

// The number in s[begin, end): a sign, digits and at most one decimal point or comma, all
// ASCII. None where a double cannot hold it.
std::optional<double> toDouble(QStringView s, qsizetype begin, qsizetype end) {
    if (s[begin] == u'+') ++begin; // from_chars takes a minus sign only
    char small[64];
    std::string large;
    char* out = small;
    const qsizetype n = end - begin;
    if (n > qsizetype(sizeof small)) {
        large.resize(std::size_t(n));
        out = large.data();
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char c = char(s[begin + i].unicode());
        out[i] = c == ',' ? '.' : c;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(out, out + n, value);
    if (error != std::errc() || stop != out + n || !std::isfinite(value)) return std::nullopt;
    return value;
}
} // namespace

std::optional<ReadingLine> readingLine(QStringView s) {
    const qsizetype begin = numberStart(s, skipBlanks(s, 0));
    if (begin >= s.size() || (s[begin] != u'+' && s[begin] != u'-')) return std::nullopt;
    qsizetype end = skipDigits(s, begin + 1);
    qsizetype digits = end - begin - 1;
    if (end < s.size() && (s[end] == u'.' || s[end] == u',')) {
        const qsizetype fraction = skipDigits(s, end + 1);
        digits += fraction - end - 1;
        end = fraction;
    }
    if (digits == 0) return std::nullopt;
    // A letter e right after the digits begins an exponent, which no format sends.
    if (end < s.size() && (s[end] == u'e' || s[end] == u'E')) return std::nullopt;
    ReadingLine line;
    line.unitBegin = skipBlanks(s, end);
    line.unitEnd = line.unitBegin;
    while (line.unitEnd < s.size() && line.unitEnd - line.unitBegin <= kMaxUnit &&
           s[line.unitEnd].isLetter())
        ++line.unitEnd;
    if (line.unitEnd - line.unitBegin > kMaxUnit || skipBlanks(s, line.unitEnd) != s.size())
        return std::nullopt;
    const std::optional<double> value = toDouble(s, begin, end);
    if (!value) return std::nullopt;
    line.value = *value;
    return line;
}

bool mayBeginReadingLine(QStringView start) {
    // Whatever the start lacks, one of these supplies it: the rest of a channel ("K" + "00",
    // "0" + "0"), a sign and a digit, or a digit; a start that none of them completes has gone
    // past where a reading line can go (a letter in place of the sign, an exponent, a second
    // number, a unit too long, a number beyond a double's range).
    static constexpr std::array<QStringView, 5> kEndings = {u"", u"0", u"+0", u"0+0", u"00+0"};
    QString line;
    for (const QStringView ending : kEndings) {
        line.clear();
        line.append(start).append(ending);
        if (readingLine(line)) return true;
    }
    return false;
}
