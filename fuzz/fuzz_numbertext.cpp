// The number reading (valPrefix) and the rounding to 16 bits (roundToInt16).
//
// Input: the first 8 bytes are a double for roundToInt16 alone; all of it, as UTF-8, is also
// the text read by valPrefix.
#include "fuzz/fuzzinput.h"
#include "link/numbertext.h"

#include <cmath>
#include <cstring>

namespace {
bool isBlank(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Within half a unit, a half to the even neighbour; nothing only outside the 16-bit range.
void checkRounding(double value) {
    const std::optional<int16_t> rounded = roundToInt16(value);
    const bool inside = value > -32768.5 && value < 32767.5;
    if (!rounded) {
        FUZZ_CHECK(!inside && !(value == -32768.5));
        return;
    }
    FUZZ_CHECK(value >= -32768.5 && value <= 32767.5);
    const double distance = std::fabs(*rounded - value);
    FUZZ_CHECK(distance <= 0.5);
    if (distance == 0.5) FUZZ_CHECK(*rounded % 2 == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        checkRounding(raw);
    }

    FuzzInput in(data, size);
    const QString text = in.restUtf8();
    const double value = valPrefix(text);
    FUZZ_CHECK(!std::isnan(value));
    checkRounding(value);

    // Blanks are skipped wherever they stand.
    const qsizetype middle = text.size() / 2;
    FUZZ_CHECK(same(valPrefix(text.left(middle) + " \t" + text.mid(middle)), value));
    // The reading stops at a character that cannot continue a number.
    FUZZ_CHECK(same(valPrefix(text + "x"), value));
    FUZZ_CHECK(same(valPrefix(text + ",5"), value));

    QString clean;
    for (QChar c : text)
        if (!isBlank(c)) clean.append(c);
    // A sign before a number negates it.
    if (!clean.isEmpty() && ((clean[0] >= '0' && clean[0] <= '9') || clean[0] == '.'))
        FUZZ_CHECK(same(valPrefix("-" + text), -value));
    // Hexadecimal and octal numbers are whole.
    if (clean.size() >= 2 && clean[0] == '&' && clean[1].toUpper() != 'H' &&
        clean[1].toUpper() != 'O')
        FUZZ_CHECK(value == 0);
    if (clean.startsWith('&')) FUZZ_CHECK(std::trunc(value) == value);
    return 0;
}
