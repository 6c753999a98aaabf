// A number as a user types it (TypedNumber): what it takes is a plain decimal number, read as
// the C library reads the same digits; what could be read two ways it refuses.
//
// Input: the text as UTF-8.
#include "fuzz/fuzzinput.h"
#include "measure/typednumber.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace {
// The forms it takes, written apart from the reader's own loop.
bool plainForm(const QString& t) {
    static const QRegularExpression form(
        QStringLiteral(R"(\A[+-]?([0-9]+([.,][0-9]+)?|[.,][0-9]+)\z)"));
    return form.match(t).hasMatch();
}

// The digits as the C library reads them, after a sign "+" is dropped and a comma made a point;
// empty beyond the range of a double (too large, or too small to tell from zero).
std::optional<double> libraryValue(const QString& t) {
    QByteArray plain = t.toLatin1();
    if (plain.startsWith('+')) plain.remove(0, 1);
    plain.replace(',', '.');
    double value = 0;
    const auto [end, error] = std::from_chars(plain.constData(), plain.constEnd(), value);
    if (error != std::errc() || end != plain.constEnd()) return std::nullopt;
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const QString text = in.restUtf8();
    const TypedNumber n = TypedNumber::read(text);
    const QString t = text.trimmed();

    // Blanks around it change nothing; nothing but blanks is empty.
    const TypedNumber around = TypedNumber::read(" \t" + text + QChar(0x00a0));
    FUZZ_CHECK(around.kind == n.kind && (!n.isNumber() || around.value == n.value));
    FUZZ_CHECK(n.isEmpty() == t.isEmpty());

    // Taken exactly when it has a plain form and a double holds it; then its value is the
    // library's, finite, and never -0.
    const bool plain = plainForm(t);
    const std::optional<double> expected = plain ? libraryValue(t) : std::nullopt;
    FUZZ_CHECK(n.isNumber() == expected.has_value());
    if (n.isNumber()) {
        FUZZ_CHECK(std::isfinite(n.value));
        FUZZ_CHECK(n.value == *expected);
        FUZZ_CHECK(!std::signbit(n.value) || n.value < 0);
    }

    // Refused whatever else it holds: an exponent, two separators (a thousands separator beside
    // a decimal one), a blank inside.
    if (t.contains('e', Qt::CaseInsensitive) || t.count('.') + t.count(',') > 1)
        FUZZ_CHECK(!n.isNumber());
    for (const QChar c : t)
        if (c.isSpace()) FUZZ_CHECK(!n.isNumber());

    // A sign turns it round.
    if (n.isNumber() && t.front() != '-' && t.front() != '+') {
        const TypedNumber negative = TypedNumber::read("-" + t);
        FUZZ_CHECK(negative.isNumber() && negative.value == -n.value);
    }
    return 0;
}
