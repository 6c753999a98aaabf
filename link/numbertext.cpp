#include "numbertext.h"

#include <cmath>
#include <limits>

int digitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

namespace {
bool isBlank(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDecimalDigit(QChar c) {
    const int d = digitValue(c);
    return d >= 0 && d < 10;
}

// Whether `d` is a digit of `radix`.
bool inRadix(int d, int radix) {
    return d >= 0 && d < radix;
}

double radixValue(const QString& text, qsizetype i, int radix) {
    uint64_t value = 0;
    for (int digits = 0; i < text.size() && digits < 16 && inRadix(digitValue(text[i]), radix);
         ++i, ++digits)
        value = value * radix + static_cast<uint64_t>(digitValue(text[i]));
    // Like the classic reader: up to 16 bits as a signed 16-bit number, else 32 bits.
    if (value <= 0xFFFF) return static_cast<int16_t>(static_cast<uint16_t>(value));
    if (value <= 0xFFFFFFFFu) return static_cast<int32_t>(static_cast<uint32_t>(value));
    return static_cast<double>(value);
}
} // namespace

double valPrefix(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c)) clean.append(c);

    if (clean.size() >= 2 && clean[0] == '&') {
        const QChar kind = clean[1].toUpper();
        if (kind == 'H') return radixValue(clean, 2, 16);
        if (kind == 'O') return radixValue(clean, 2, 8);
        return 0;
    }

    qsizetype i = 0;
    QString number;
    if (i < clean.size() && (clean[i] == '-' || clean[i] == '+')) number.append(clean[i++]);
    bool digits = false;
    bool point = false;
    for (; i < clean.size(); ++i) {
        if (isDecimalDigit(clean[i])) {
            number.append(clean[i]);
            digits = true;
        } else if (clean[i] == '.' && !point) {
            number.append('.');
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return 0;
    if (i < clean.size() && (clean[i].toUpper() == 'E' || clean[i].toUpper() == 'D')) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < clean.size() && (clean[j] == '-' || clean[j] == '+')) exponent.append(clean[j++]);
        const qsizetype expStart = j;
        while (j < clean.size() && isDecimalDigit(clean[j]))
            exponent.append(clean[j++]);
        if (j > expStart) number.append(exponent);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0;
}

std::optional<int16_t> roundToInt16(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::nearbyint(value); // the default rounding mode: half to even
    if (rounded < std::numeric_limits<int16_t>::min() ||
        rounded > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return static_cast<int16_t>(rounded);
}

namespace {
bool radixDigits(QStringView s, int radix) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!inRadix(digitValue(c), radix)) return false;
    return true;
}

// digits with separators, then an optional exponent
bool plainNumber(QStringView s, const QLocale& locale) {
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    qsizetype i = 0;
    bool digits = false;
    bool point = false;
    while (i < s.size()) {
        if (isDecimalDigit(s[i])) {
            digits = true;
            ++i;
        } else if (!point && s.mid(i).startsWith(decimal)) {
            point = true;
            i += decimal.size();
        } else if (!point && !group.isEmpty() && s.mid(i).startsWith(group)) {
            i += group.size();
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < s.size() && (s[i].toUpper() == 'E' || s[i].toUpper() == 'D')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const qsizetype start = i;
        while (i < s.size() && isDecimalDigit(s[i]))
            ++i;
        if (i == start) return false;
    }
    return i == s.size();
}

bool stripPrefix(QStringView& s, QStringView prefix) {
    if (prefix.isEmpty() || !s.startsWith(prefix)) return false;
    s = s.mid(prefix.size()).trimmed();
    return true;
}

bool stripSuffix(QStringView& s, QStringView suffix) {
    if (suffix.isEmpty() || !s.endsWith(suffix)) return false;
    s = s.chopped(suffix.size()).trimmed();
    return true;
}
} // namespace

bool isNumericText(const QString& text, const QLocale& locale) {
    QStringView s = QStringView(text).trimmed();
    if (s.size() > 2 && s[0] == '&') {
        if (s[1].toUpper() == 'H') return radixDigits(s.mid(2), 16);
        if (s[1].toUpper() == 'O') return radixDigits(s.mid(2), 8);
        return false;
    }
    if (s.startsWith('(') && s.endsWith(')')) s = s.mid(1, s.size() - 2).trimmed();
    const QString currency = locale.currencySymbol();
    const bool currencyFirst = stripPrefix(s, currency);
    bool sign = stripPrefix(s, u"-") || stripPrefix(s, u"+");
    if (!currencyFirst) stripPrefix(s, currency);
    if (!sign) sign = stripSuffix(s, u"-") || stripSuffix(s, u"+");
    stripSuffix(s, currency);
    return plainNumber(s, locale);
}
