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

qsizetype digitsFrom(QStringView s, qsizetype i) {
    const qsizetype start = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i - start;
}

// The number in s[begin, end): digits with an optional sign and decimal point, all ASCII.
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
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(s[begin + i].unicode());
    double value = 0;
    const auto [stop, error] = std::from_chars(out, out + n, value);
    if (error != std::errc() || stop != out + n || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString unitAfter(QStringView s, qsizetype end) {
    QStringView rest = s.mid(end).trimmed();
    if (rest.isEmpty() || rest.size() > kMaxUnit) return {};
    for (const QChar c : rest)
        if (!c.isLetter()) return {};
    return rest.toString();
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
    const QStringView s(reply);
    qsizetype best = -1;
    qsizetype bestEnd = -1;
    for (qsizetype i = 0; i < s.size();) {
        const bool sign = s[i] == u'+' || s[i] == u'-';
        qsizetype k = i + (sign ? 1 : 0);
        const qsizetype whole = digitsFrom(s, k);
        k += whole;
        qsizetype fraction = 0;
        bool point = false;
        if (k < s.size() && s[k] == u'.') {
            fraction = digitsFrom(s, k + 1);
            if (whole + fraction > 0) {
                point = true;
                k += 1 + fraction;
            }
        }
        if (whole + fraction == 0) {
            ++i;
            continue;
        }
        if (sign || point) {
            best = i;
            bestEnd = k;
        }
        i = k;
    }
    if (best >= 0) r.value = toDouble(s, best, bestEnd);
    if (!r.value) {
        r.error = texts::noNumber();
        return r;
    }
    r.unit = unitAfter(s, bestEnd);
    return r;
}

int leadingChannel(QStringView reply) {
    if (reply.size() < 3 || !isDigit(reply[0]) || !isDigit(reply[1])) return 0;
    if (reply[2] != u',' && reply[2] != u' ') return 0;
    return (reply[0].unicode() - '0') * 10 + (reply[1].unicode() - '0');
}
