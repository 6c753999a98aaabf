#include "reading.h"

#include "commands/klartext.h"
#include "texts/texts.h"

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

// Where the number begins behind what a reply may name before it: the short format's "K00",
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

// Where the number and the unit lie in a reply that is one of the formats' lines: what it may
// name first, a sign, digits with at most one decimal point or comma, and a unit, with blanks
// between them and around. None for anything else: an exponent, grouped digits, a second
// number.
struct Parts {
    qsizetype begin, end, unitBegin, unitEnd;
};
std::optional<Parts> partsOf(QStringView s) {
    Parts p{};
    p.begin = numberStart(s, skipBlanks(s, 0));
    if (p.begin >= s.size() || (s[p.begin] != u'+' && s[p.begin] != u'-')) return std::nullopt;
    p.end = skipDigits(s, p.begin + 1);
    qsizetype digits = p.end - p.begin - 1;
    if (p.end < s.size() && (s[p.end] == u'.' || s[p.end] == u',')) {
        const qsizetype fraction = skipDigits(s, p.end + 1);
        digits += fraction - p.end - 1;
        p.end = fraction;
    }
    if (digits == 0) return std::nullopt;
    // A letter e right after the digits begins an exponent, which no format sends.
    if (p.end < s.size() && (s[p.end] == u'e' || s[p.end] == u'E')) return std::nullopt;
    p.unitBegin = skipBlanks(s, p.end);
    p.unitEnd = p.unitBegin;
    while (p.unitEnd < s.size() && p.unitEnd - p.unitBegin <= kMaxUnit && s[p.unitEnd].isLetter())
        ++p.unitEnd;
    if (p.unitEnd - p.unitBegin > kMaxUnit || skipBlanks(s, p.unitEnd) != s.size())
        return std::nullopt;
    return p;
}
} // namespace

Reading readReply(const QString& reply, const QString& boxFormat) {
    Reading r;
    r.reply = reply;
    if (reply.isEmpty()) {
        r.error = texts::noReply();
        return r;
    }
    if (!boxFormat.isEmpty()) {
        // Before any format is known KlarText says nothing; under one it spells out errors.
        const QString plain = KlarText(reply, boxFormat);
        if (!plain.isEmpty() && plain != reply) {
            r.error = plain;
            return r;
        }
    }
    // A reply that is none of the formats' lines holds no reading, rather than a number the box
    // did not send.
    const QStringView s(reply);
    const std::optional<Parts> parts = partsOf(s);
    if (parts) r.value = toDouble(s, parts->begin, parts->end);
    if (!r.value) {
        r.error = texts::noNumber();
        return r;
    }
    r.unit = s.mid(parts->unitBegin, parts->unitEnd - parts->unitBegin).toString();
    return r;
}

int leadingChannel(QStringView reply) {
    if (reply.size() < 3 || !isDigit(reply[0]) || !isDigit(reply[1])) return 0;
    if (reply[2] != u',' && reply[2] != u' ') return 0;
    return (reply[0].unicode() - '0') * 10 + (reply[1].unicode() - '0');
}
