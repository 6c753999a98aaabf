#include "numbertext.h"

#include <cmath>
#include <limits>

namespace {
bool isBlank(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int digitOf(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return 99;
}

double radixValue(const QString& text, qsizetype i, int radix) {
    uint64_t value = 0;
    for (int digits = 0; i < text.size() && digits < 16 && digitOf(text[i]) < radix; ++i, ++digits)
        value = value * radix + static_cast<uint64_t>(digitOf(text[i]));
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
        if (clean[i].isDigit() && clean[i].unicode() < 128) {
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
        while (j < clean.size() && clean[j].isDigit() && clean[j].unicode() < 128)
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
