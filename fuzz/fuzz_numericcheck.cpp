// The test whether a text is a number as a user of the locale writes it (isNumericText).
//
// Input: one byte choosing the locale, then the text as UTF-8.
#include "fuzz/fuzzinput.h"
#include "link/numbertext.h"

#include <QLocale>
#include <array>

namespace {
QLocale locale(uint8_t choice) {
    static const std::array<QLocale, 6> locales = {
        QLocale::c(),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::French, QLocale::France), // groups with a narrow no-break space
        QLocale(QLocale::German, QLocale::Switzerland),
        QLocale(QLocale::Arabic, QLocale::Egypt),
    };
    return locales[choice % locales.size()];
}

bool isAsciiDigit(QChar c) {
    return c >= '0' && c <= '9';
}

bool plainCharacters(const QString& s) {
    for (QChar c : s)
        if (!isAsciiDigit(c) && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const QLocale where = locale(in.byte());
    const QString text = in.restUtf8();
    const bool numeric = isNumericText(text, where);

    // Blanks around a text do not change what it is.
    FUZZ_CHECK(isNumericText(" " + text + "\t", where) == numeric);

    const QString t = text.trimmed();
    if (numeric && !t.isEmpty() && isAsciiDigit(t.front()) && isAsciiDigit(t.back())) {
        // An unsigned number may take a sign before or after it, or parentheses, or the
        // currency sign.
        FUZZ_CHECK(isNumericText("-" + t, where));
        FUZZ_CHECK(isNumericText(t + "+", where));
        FUZZ_CHECK(isNumericText("(" + t + ")", where));
        FUZZ_CHECK(isNumericText(where.currencySymbol() + t, where));
        FUZZ_CHECK(isNumericText(t + where.currencySymbol(), where));
    }

    // What counts as a number in the C locale reads as the same number.
    if (where == QLocale::c() && numeric && plainCharacters(t)) {
        bool ok = false;
        const double expected = t.toDouble(&ok);
        if (ok) FUZZ_CHECK(valPrefix(t) == expected);
    }
    return 0;
}
