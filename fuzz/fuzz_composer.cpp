// The composer's normalisation of a typed text and its field encoding (Composer::normalise,
// Composer::field).
//
// Input: one byte choosing the locale, one the field width (1 to 4), then the text as UTF-8.
#include "commands/composer.h"
#include "fuzz/fuzzinput.h"
#include "link/numbertext.h"

#include <QLocale>
#include <array>

namespace {
QLocale locale(uint8_t choice) {
    static const std::array<QLocale, 4> locales = {
        QLocale::c(),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::French, QLocale::France),
    };
    return locales[choice % locales.size()];
}

bool allAsciiDigits(QStringView s) {
    for (QChar c : s)
        if (c < '0' || c > '9') return false;
    return !s.isEmpty();
}

// A whole number as the boxes show it: decimal, a minus sign when negative, no leading zeros,
// within 16 bits.
bool isWholeNumber(const QString& s) {
    const QStringView digits = s.startsWith('-') ? QStringView(s).mid(1) : QStringView(s);
    if (!allAsciiDigits(digits) || (digits.size() > 1 && digits[0] == '0')) return false;
    if (s == QLatin1String("-0")) return false;
    bool ok = false;
    const int value = s.toInt(&ok);
    return ok && value >= -32768 && value <= 32767;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const QLocale where = locale(in.byte());
    const int width = 1 + in.byte() % 4;
    const QString text = in.restUtf8();

    const QString shown = Composer::normalise(text, width, where);
    FUZZ_CHECK(shown.isEmpty() || isWholeNumber(shown));
    if (!isNumericText(text, where)) FUZZ_CHECK(shown.isEmpty());
    // Digits alone: the number of the first `width` of them.
    if (allAsciiDigits(text)) FUZZ_CHECK(shown == QString::number(text.left(width).toInt()));
    // A number that fits its box stays as it is.
    if (!shown.isEmpty() && shown.size() <= width)
        FUZZ_CHECK(Composer::normalise(shown, width, where) == shown);

    const QString field = Composer::field(text, width);
    FUZZ_CHECK(field.isEmpty() == text.isEmpty());
    if (!field.isEmpty()) {
        const QStringView digits =
            field.startsWith('-') ? QStringView(field).mid(1) : QStringView(field);
        FUZZ_CHECK(allAsciiDigits(digits) && digits.size() >= width);
        if (digits.size() > width) FUZZ_CHECK(digits[0] != '0'); // padded to the width only
        FUZZ_CHECK(Composer::field(field, width) == field);
    }
    // A shown number is sent with its sign before the zero-padded digits.
    if (!shown.isEmpty()) {
        const bool negative = shown.startsWith('-');
        const QString digits = negative ? shown.mid(1) : shown;
        FUZZ_CHECK(Composer::field(shown, width) ==
                   (negative ? "-" : "") + digits.rightJustified(width, '0'));
    }
    return 0;
}
