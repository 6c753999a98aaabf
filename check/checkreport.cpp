#include "checkreport.h"

#include "texts/chars.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Text from the box or the system for a terminal: line ends and other control characters
// shown by name or number, so that no escape sequence reaches the terminal and a line stays
// one line.
QString visible(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == CR)
            out += QStringLiteral("<CR>");
        else if (c == LF)
            out += QStringLiteral("<LF>");
        else if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            out += QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

// As visible(), but a CR is a blank: a message's line break.
QString oneLine(QString text) {
    text.replace(CR, QLatin1Char(' '));
    return visible(text);
}

QByteArray jsonString(const QString& text) {
    // A one-element array, written compactly: ["..."]. Its string is the text, escaped.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray jsonStringOrNull(const QString& text, bool present) {
    return present ? jsonString(text) : QByteArray("null");
}

QString port(const CheckResult& r) {
    QString out = QStringLiteral("Com %1").arg(r.port);
    if (!r.device.isEmpty()) out += " (" + visible(r.device) + ")";
    return out;
}
} // namespace

QString messageLine(const CheckMessage& m) {
    QString line = m.title.isEmpty() ? QStringLiteral("boxtest-check: ") + oneLine(m.text)
                                     : oneLine(m.title) + ": " + oneLine(m.text);
    if (!m.detail.isEmpty()) line += " [" + oneLine(m.detail) + "]";
    return line;
}

QString textReport(const CheckResult& r) {
    QString out;
    out += "port:   " + (r.port > 0 ? port(r) : QStringLiteral("none with a box")) + '\n';
    if (r.mode == QLatin1String("TO") || r.mode.isEmpty()) {
        out += QStringLiteral("box:    none found\n");
    } else {
        out += "box:    \"" + visible(r.box) + "\"\n";
        out += "mode:   " + r.mode + '\n';
        out += "format: " + r.format + '\n';
    }
    int n = 0;
    for (const CheckStep& s : r.steps) {
        out += QStringLiteral("step %1: sent %2, reply \"%3\", shown \"%4\", %5 ms: %6\n")
                   .arg(++n)
                   .arg(visible(s.command), visible(s.reply), visible(s.text),
                        QString::number(s.ms, 'f', 1),
                        s.ok ? QStringLiteral("ok") : "FAILED (" + visible(s.why) + ")");
    }
    for (const QString& error : r.errors)
        out += "error:  " + visible(error) + '\n';
    out += QStringLiteral("result: ") + (r.pass ? "pass" : "fail") + '\n';
    return out;
}

QByteArray jsonReport(const CheckResult& r) {
    const bool found = r.mode != QLatin1String("TO") && !r.mode.isEmpty();
    QByteArray out = "{\"result\":" + jsonString(r.pass ? "pass" : "fail");
    out += ",\"port\":" + (r.port > 0 ? QByteArray::number(r.port) : QByteArray("null"));
    out += ",\"device\":" + jsonStringOrNull(r.device, !r.device.isEmpty());
    out += ",\"box\":" + jsonStringOrNull(r.box, found);
    out += ",\"mode\":" + jsonString(r.mode);
    out += ",\"format\":" + jsonStringOrNull(r.format, found);
    out += ",\"steps\":[";
    for (qsizetype i = 0; i < r.steps.size(); ++i) {
        const CheckStep& s = r.steps[i];
        if (i) out += ',';
        out += "{\"command\":" + jsonString(s.command) + ",\"reply\":" + jsonString(s.reply) +
               ",\"text\":" + jsonString(s.text) + ",\"ms\":" + QByteArray::number(s.ms, 'f', 1) +
               ",\"ok\":" + (s.ok ? "true" : "false");
        if (!s.ok) out += ",\"why\":" + jsonString(s.why);
        out += '}';
    }
    out += "],\"messages\":[";
    for (qsizetype i = 0; i < r.messages.size(); ++i) {
        const CheckMessage& m = r.messages[i];
        if (i) out += ',';
        out += "{\"title\":" + jsonString(m.title) + ",\"text\":" + jsonString(m.text) +
               ",\"detail\":" + jsonString(m.detail) + "}";
    }
    out += "],\"errors\":[";
    for (qsizetype i = 0; i < r.errors.size(); ++i)
        out += (i ? "," : "") + jsonString(r.errors[i]);
    out += "]}\n";
    return out;
}
