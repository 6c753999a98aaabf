#include "csvformat.h"

#include "measure/reading.h"
#include "texts/texts.h"

#include <charconv>
#include <cmath>

namespace {
constexpr QChar kSeparator = u';';

bool runsAsFormula(QChar first) {
    switch (first.unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

bool needsQuotes(const QString& field) {
    if (field.isEmpty()) return false;
    if (field.front().isSpace() || field.back().isSpace()) return true;
    for (const QChar c : field)
        if (c == kSeparator || c == u'"' || c == u'\r' || c == u'\n') return true;
    return false;
}

QByteArray line(const QStringList& fields) {
    return (fields.join(kSeparator) + QStringLiteral("\r\n")).toUtf8();
}
} // namespace

namespace Csv {
QByteArray byteOrderMark() {
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

QByteArray header() {
    QStringList fields;
    for (const QString& column : texts::csvColumns())
        fields << text(column);
    return line(fields);
}

QByteArray row(const Reading& reading, Verdict verdict) {
    QString judged;
    if (reading.value && verdict == Verdict::Inside) judged = texts::csvInside();
    if (reading.value && verdict == Verdict::Outside) judged = texts::csvOutside();
    return line({time(reading.at),
                 reading.channel > 0 ? QString::number(reading.channel) : QString(),
                 text(reading.reply), reading.value ? number(*reading.value) : QString(),
                 text(reading.unit), text(judged), text(reading.error)});
}

QString text(const QString& field) {
    QString out = !field.isEmpty() && runsAsFormula(field.front()) ? '\'' + field : field;
    if (!needsQuotes(out)) return out;
    out.replace(u'"', QStringLiteral("\"\""));
    return '"' + out + '"';
}

QString number(double value) {
    if (!std::isfinite(value)) return {};
    char buf[64];
    // Plain digits where they stay short, as a spreadsheet shows them; an exponent beyond.
    const double magnitude = std::fabs(value);
    const auto format = value == 0 || (magnitude >= 1e-6 && magnitude < 1e15)
                            ? std::chars_format::fixed
                            : std::chars_format::scientific;
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, value, format);
    if (error != std::errc()) return {};
    QString out = QString::fromLatin1(buf, end - buf);
    out.replace(u'.', u',');
    return out;
}

QString time(const QDateTime& at) {
    if (!at.isValid()) return {};
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}
} // namespace Csv
