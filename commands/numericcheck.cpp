#include "numericcheck.h"

namespace {
bool isAsciiDigit(QChar c) {
    return c >= '0' && c <= '9';
}

bool radixDigits(QStringView s, int radix) {
    if (s.isEmpty()) return false;
    for (QChar c : s) {
        const int d = isAsciiDigit(c) ? c.unicode() - '0'
                      : (c.toUpper() >= 'A' && c.toUpper() <= 'F')
                          ? c.toUpper().unicode() - 'A' + 10
                          : 99;
        if (d >= radix) return false;
    }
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
        if (isAsciiDigit(s[i])) {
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
        while (i < s.size() && isAsciiDigit(s[i]))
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
