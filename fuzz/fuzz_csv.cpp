// A reading as a CSV row (Csv::row), read back as a spreadsheet reads the file.
//
// Input: one byte choosing the verdict, then the reply in Windows-1252.
#include "fuzz/fuzzinput.h"
#include "link/codepage.h"
#include "measure/csvformat.h"
#include "measure/reading.h"

#include <QLocale>
#include <QStringList>
#include <optional>

namespace {
// The fields of one row, ended by CR LF: semicolons between them, a field in quotes may hold
// anything, a quote in it doubled. Nothing when the text is not exactly one such row.
std::optional<QStringList> readRow(const QString& text) {
    QStringList fields;
    QString field;
    qsizetype i = 0;
    for (;;) {
        field.clear();
        if (i < text.size() && text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) return std::nullopt;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
        } else {
            while (i < text.size() && text[i] != ';' && text[i] != '\r' && text[i] != '\n' &&
                   text[i] != '"')
                field += text[i++];
        }
        fields << field;
        if (i < text.size() && text[i] == ';') {
            ++i;
            continue;
        }
        if (text.mid(i) != QStringLiteral("\r\n")) return std::nullopt;
        return fields;
    }
}

bool runsAsFormula(const QString& field) {
    return !field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.front());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const auto verdict = Verdict(in.byte() % 4);
    const QString reply = fromCp1252(in.rest());
    Reading r = readReply(reply, QStringLiteral("MUX50"));
    r.at = QDateTime(QDate(2026, 5, 4), QTime(14, 2, 11, 407));
    r.channel = leadingChannel(reply);

    const QByteArray row = Csv::row(r, verdict);
    const QString text = QString::fromUtf8(row);
    FUZZ_CHECK(text.toUtf8() == row); // well-formed UTF-8
    const auto fields = readRow(text);
    FUZZ_CHECK(fields.has_value());
    FUZZ_CHECK(fields->size() == 7);
    // The reply as it came, kept from running as a formula.
    FUZZ_CHECK(fields->at(2) == (runsAsFormula(reply) ? "'" + reply : reply));
    for (qsizetype i = 0; i < fields->size(); ++i)
        if (i != 3) FUZZ_CHECK(!runsAsFormula(fields->at(i)));
    // The value a German spreadsheet reads is the value.
    if (r.ok()) {
        bool number = false;
        const double value = QLocale(QLocale::German).toDouble(fields->at(3), &number);
        FUZZ_CHECK(number);
        FUZZ_CHECK(value == *r.value);
    } else {
        FUZZ_CHECK(fields->at(3).isEmpty() && fields->at(5).isEmpty());
        FUZZ_CHECK(fields->at(6) == r.error);
    }
    FUZZ_CHECK(fields->at(1) == (r.channel > 0 ? QString::number(r.channel) : QString()));
    return 0;
}
