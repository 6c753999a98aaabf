// A reading as a CSV row (Csv::row), read back as a spreadsheet reads the file, and the reply
// read back from the notation its control characters are shown in.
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

// A reply as the row shows it, read back: <CR>, <LF> and <XX> (two upper-case hex digits) are
// the characters they stand for, and no other < nor any control character may stand in it.
std::optional<QString> readBack(const QString& shown) {
    QString out;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c.category() == QChar::Other_Control) return std::nullopt;
        if (c != '<') {
            out += c;
            continue;
        }
        const QString tag = shown.mid(i, 4);
        if (tag == QStringLiteral("<CR>")) {
            out += '\r';
        } else if (tag == QStringLiteral("<LF>")) {
            out += '\n';
        } else {
            bool hex = false;
            const uint code = tag.mid(1, 2).toUInt(&hex, 16);
            if (tag.size() != 4 || tag[3] != '>' || !hex ||
                tag.mid(1, 2) != tag.mid(1, 2).toUpper())
                return std::nullopt;
            out += QChar(code);
        }
        i += 3;
    }
    return out;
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
    // The reply as it came, its control characters shown as the traffic log shows them, read
    // back exactly; kept from running as a formula.
    const QString shown = fields->at(2);
    const bool asIs = !runsAsFormula(shown) && readBack(shown) == reply;
    const bool guarded =
        shown.startsWith('\'') && runsAsFormula(shown.mid(1)) && readBack(shown.mid(1)) == reply;
    FUZZ_CHECK(asIs || guarded);
    for (qsizetype i = 0; i < fields->size(); ++i)
        if (i != 3) FUZZ_CHECK(!runsAsFormula(fields->at(i)));
    // The value a German spreadsheet reads is the value.
    if (r.ok()) {
        bool number = false;
        const double value = QLocale(QLocale::German).toDouble(fields->at(3), &number);
        FUZZ_CHECK(number);
        FUZZ_CHECK(value == *r.value);
        if (*r.value == 0) FUZZ_CHECK(fields->at(3) == QStringLiteral("0")); // never -0
    } else {
        FUZZ_CHECK(fields->at(3).isEmpty() && fields->at(5).isEmpty());
        FUZZ_CHECK(fields->at(6) == r.error);
    }
    FUZZ_CHECK(fields->at(1) == (r.channel > 0 ? QString::number(r.channel) : QString()));
    return 0;
}
