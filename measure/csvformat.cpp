#include "csvformat.h"

#include "link/trafficlog.h"
#include "measure/reading.h"
#include "texts/texts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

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
                 text(TrafficLog::visibleText(reading.reply)),
                 reading.value ? number(*reading.value) : QString(), text(reading.unit),
                 text(judged), text(reading.error)});
}

QString text(const QString& field) {
    QString out = !field.isEmpty() && runsAsFormula(field.front()) ? '\'' + field : field;
    if (!needsQuotes(out)) return out;
    out.replace(u'"', QStringLiteral("\"\""));
    return '"' + out + '"';
}

QString number(double value) {
    if (!std::isfinite(value)) return {};
    if (value == 0) value = 0; // -0 too, which the JSON report writes as 0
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
    // Asking the system for the local time takes microseconds, far more than the rest of a
    // row. Time zones and their changes keep to quarter hours: the offset is asked once for
    // each quarter hour, at its start.
    constexpr qint64 kQuarter = 15 * 60 * 1000;
    static thread_local qint64 quarter = std::numeric_limits<qint64>::min();
    static thread_local qint64 offsetMs = 0;
    const qint64 ms = at.toMSecsSinceEpoch();
    const qint64 q = ms / kQuarter - (ms % kQuarter < 0 ? 1 : 0);
    if (q != quarter) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(q * kQuarter, Qt::UTC)
                              .toLocalTime()
                              .offsetFromUtc()) *
                   1000;
        quarter = q;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms + offsetMs, Qt::UTC);
    const QDate d = local.date();
    const QTime t = local.time();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(),
                  d.day(), t.hour(), t.minute(), t.second(), t.msec());
    return QString::fromLatin1(buf);
}
} // namespace Csv
