#include "checkreport.h"

#include "boxtest/version.h"
#include "texts/chars.h"
#include "texts/clitexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSysInfo>
#include <QXmlStreamWriter>
#include <cmath>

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

QString port(int16_t number, const QString& device) {
    QString out = QStringLiteral("Com %1").arg(number);
    if (!device.isEmpty()) out += " (" + visible(device) + ")";
    return out;
}

QString port(const CheckResult& r) {
    return port(r.port, r.device);
}

// Whether a step passed, or why not.
QString verdict(const CheckStep& step) {
    return step.ok ? texts::check::passed() : texts::check::failed(visible(step.why.text));
}
} // namespace

QString messageLine(const CheckMessage& m) {
    QString line = m.title.isEmpty() ? QStringLiteral("boxtest-check: ") + oneLine(m.text)
                                     : oneLine(m.title) + ": " + oneLine(m.text);
    if (!m.detail.isEmpty()) line += " [" + oneLine(m.detail) + "]";
    return line;
}

QString shownText(const QString& text) {
    QStringList lines = QString(text)
                            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                            .replace(CR, LF)
                            .split(LF);
    for (QString& line : lines) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        line.truncate(end);
    }
    return lines.join(LF).trimmed();
}

namespace {
const char* outcomeName(CheckResult::Outcome outcome) {
    switch (outcome) {
    case CheckResult::Outcome::Pass:
        return "pass";
    case CheckResult::Outcome::Fail:
        return "fail";
    case CheckResult::Outcome::Error:
        break;
    }
    return "error";
}

// A number as short as it can be written and read back the same.
QString shortest(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray jsonNumber(std::optional<double> value) {
    return value && std::isfinite(*value) ? shortest(*value).toLatin1() : QByteArray("null");
}

// For the table: eight significant digits at most, with a decimal comma.
QString tableNumber(std::optional<double> value) {
    return value && std::isfinite(*value) ? texts::decimal(*value, 'g', 8) : QStringLiteral("-");
}

QString iso(const QDateTime& at) {
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// The unit of a channel's readings: the last one a reading named.
QString unitOf(const CheckResult& r, int channel) {
    for (qsizetype i = r.steps.size() - 1; i >= 0; --i) {
        const CheckStep& s = r.steps[i];
        if (s.reading && s.reading->channel == channel && !s.reading->unit.isEmpty())
            return s.reading->unit;
    }
    return {};
}

// The table of the channels' readings, columns aligned: numbers to the right.
QString channelTable(const CheckResult& r) {
    const QList<int> channels = r.measurements.channels();
    if (channels.isEmpty()) return {};
    QList<QStringList> rows{texts::check::tableColumns()};
    for (const int channel : channels) {
        const ChannelStats& s = r.measurements.stats(channel);
        const Limits limits = r.measurements.limits(channel);
        rows << QStringList{QString::number(channel),     visible(unitOf(r, channel)),
                            QString::number(s.count()),   QString::number(s.errors()),
                            QString::number(s.outside()), tableNumber(s.last()),
                            tableNumber(s.min()),         tableNumber(s.max()),
                            tableNumber(s.mean()),        tableNumber(s.standardDeviation()),
                            tableNumber(s.range()),       tableNumber(limits.lower),
                            tableNumber(limits.upper),    tableNumber(s.cpk(limits))};
    }
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList& row : std::as_const(rows))
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    QString out;
    for (const QStringList& row : std::as_const(rows)) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c) line += QStringLiteral("  ");
            line += c == 1 ? row[c].leftJustified(widths[c]) : row[c].rightJustified(widths[c]);
        }
        out += line + '\n';
    }
    return out;
}
} // namespace

namespace {
QString clockTime(const QDateTime& at) {
    return at.toString(QStringLiteral("HH:mm:ss.zzz"));
}

// A line for each time the port was lost and waited for.
QString gapLines(const CheckResult& r) {
    QString out;
    for (const CheckGap& g : r.gaps) {
        out += texts::check::gapLost(port(g.port, g.device), clockTime(g.lost));
        out += g.back.isValid() ? texts::check::gapBack(clockTime(g.back), g.seconds, g.reconnected)
                                : texts::check::gapNotBack(g.seconds);
    }
    return out;
}

QByteArray gapsJson(const CheckResult& r) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < r.gaps.size(); ++i) {
        const CheckGap& g = r.gaps[i];
        if (i) out += ',';
        out += "{\"port\":" + QByteArray::number(g.port) +
               ",\"device\":" + jsonStringOrNull(g.device, !g.device.isEmpty()) +
               ",\"lost\":" + jsonString(iso(g.lost)) +
               ",\"back\":" + jsonStringOrNull(iso(g.back), g.back.isValid()) +
               ",\"seconds\":" + QByteArray::number(g.seconds, 'f', 3) +
               ",\"reconnected\":" + (g.reconnected ? "true" : "false") + '}';
    }
    return out + ']';
}
} // namespace

QString textReport(const CheckResult& r) {
    QString out;
    out += r.port > 0 ? texts::check::portLine(port(r)) : texts::check::noPortLine();
    if (r.mode == QLatin1String("TO") || r.mode.isEmpty()) {
        out += texts::check::noBoxLine();
    } else {
        out += texts::check::boxLine(visible(r.box));
        out += texts::check::modeLine(r.mode);
        out += texts::check::formatLine(r.format);
    }
    int n = 0;
    for (const CheckStep& s : r.steps) {
        const QString reading =
            s.reading && s.reading->ok()
                ? texts::check::readingPart(s.reading->channel, *s.reading->value,
                                            visible(s.reading->unit))
                : QString();
        out += texts::check::stepLine(++n, visible(s.command), visible(s.reply), visible(s.text),
                                      s.ms, reading, verdict(s));
    }
    for (const CheckError& error : r.errors)
        out += texts::check::errorLine(visible(error.text.text));
    out += gapLines(r);
    out += channelTable(r);
    out += texts::check::resultLine(int(r.outcome));
    return out;
}

QByteArray jsonReport(const CheckResult& r) {
    const bool found = r.mode != QLatin1String("TO") && !r.mode.isEmpty();
    QByteArray out = "{\"result\":" + jsonString(outcomeName(r.outcome));
    out += ",\"why\":" + jsonStringOrNull(r.why.json, !r.pass());
    out += ",\"version\":" + jsonString(QStringLiteral(BOXTEST_VERSION));
    out += ",\"started\":" + jsonString(iso(r.started));
    out += ",\"duration_ms\":" + QByteArray::number(qRound64(r.durationMs));
    out += ",\"properties\":{";
    for (qsizetype i = 0; i < r.properties.size(); ++i)
        out += (i ? "," : "") + jsonString(r.properties[i].first) + ':' +
               jsonString(r.properties[i].second);
    out += '}';
    out += ",\"port\":" + (r.port > 0 ? QByteArray::number(r.port) : QByteArray("null"));
    out += ",\"device\":" + jsonStringOrNull(r.device, !r.device.isEmpty());
    out += ",\"box\":" + jsonStringOrNull(r.box, found);
    out += ",\"mode\":" + jsonString(r.mode);
    out += ",\"format\":" + jsonStringOrNull(r.format, found);
    out += ",\"steps\":[";
    for (qsizetype i = 0; i < r.steps.size(); ++i) {
        const CheckStep& s = r.steps[i];
        if (i) out += ',';
        out += "{\"name\":" + jsonString(s.name) + ",\"started\":" + jsonString(iso(s.started)) +
               ",\"command\":" + jsonString(s.command) + ",\"reply\":" + jsonString(s.reply) +
               ",\"text\":" + jsonString(s.text) + ",\"ms\":" + QByteArray::number(s.ms, 'f', 1) +
               ",\"ok\":" + (s.ok ? "true" : "false");
        out += ",\"channel\":" +
               (s.reading ? QByteArray::number(s.reading->channel) : QByteArray("null"));
        out += ",\"value\":" + jsonNumber(s.reading ? s.reading->value : std::nullopt);
        out += ",\"unit\":" + jsonStringOrNull(s.reading ? s.reading->unit : QString(),
                                               s.reading && !s.reading->unit.isEmpty());
        if (!s.ok) out += ",\"why\":" + jsonString(s.why.json);
        out += '}';
    }
    out += "],\"channels\":[";
    const QList<int> channels = r.measurements.channels();
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const int channel = channels[i];
        const ChannelStats& s = r.measurements.stats(channel);
        const Limits limits = r.measurements.limits(channel);
        const QString unit = unitOf(r, channel);
        if (i) out += ',';
        out += "{\"channel\":" + QByteArray::number(channel) +
               ",\"unit\":" + jsonStringOrNull(unit, !unit.isEmpty()) +
               ",\"n\":" + QByteArray::number(s.count()) +
               ",\"errors\":" + QByteArray::number(s.errors()) +
               ",\"inside\":" + QByteArray::number(s.inside()) +
               ",\"outside\":" + QByteArray::number(s.outside()) +
               ",\"last\":" + jsonNumber(s.last()) + ",\"min\":" + jsonNumber(s.min()) +
               ",\"max\":" + jsonNumber(s.max()) + ",\"mean\":" + jsonNumber(s.mean()) +
               ",\"stdev\":" + jsonNumber(s.standardDeviation()) +
               ",\"range\":" + jsonNumber(s.range()) + ",\"lower\":" + jsonNumber(limits.lower) +
               ",\"upper\":" + jsonNumber(limits.upper) + ",\"cp\":" + jsonNumber(s.cp(limits)) +
               ",\"cpk\":" + jsonNumber(s.cpk(limits)) + '}';
    }
    out += "],\"messages\":[";
    for (qsizetype i = 0; i < r.messages.size(); ++i) {
        const CheckMessage& m = r.messages[i];
        if (i) out += ',';
        out += "{\"title\":" + jsonString(m.title) + ",\"text\":" + jsonString(shownText(m.text)) +
               ",\"detail\":" + jsonString(shownText(m.detail)) + "}";
    }
    out += "],\"errors\":[";
    for (qsizetype i = 0; i < r.errors.size(); ++i)
        out += (i ? "," : "") + jsonString(r.errors[i].text.json);
    out += "],\"gaps\":" + gapsJson(r);
    out += "}\n";
    return out;
}

namespace {
// Text as XML 1.0 can hold it: the control characters it has no place for shown by number.
QString xmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
            out += QStringLiteral("<%1>").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString seconds(double ms) {
    return QString::number(ms / 1000, 'f', 3);
}

struct Case {
    QString name;
    double ms = 0;
    enum { Passed, Failure, Error } kind = Passed;
    QString message;
    QString detail; // the step as the text report shows it
};
} // namespace

namespace {
// The adapter a report is of, as the class name of every test case: on a rack the reports of
// several adapters hold the same test names, and a CI system tells them apart by the class
// name alone (it shows no properties). The bench's serial number where it is given, else the
// device, else the port.
QString className(const CheckResult& r) {
    QString adapter;
    for (const auto& [name, value] : r.properties) {
        if (name == u"serial") {
            adapter = "serial=" + value;
            break;
        }
    }
    if (adapter.isEmpty()) adapter = r.device;
    if (adapter.isEmpty() && r.port > 0) adapter = QStringLiteral("Com %1").arg(r.port);
    return adapter.isEmpty() ? QStringLiteral("boxtest-check")
                             : "boxtest-check " + oneLine(adapter);
}
} // namespace

QByteArray junitReport(const CheckResult& r) {
    QList<Case> cases;
    {
        Case connect{QStringLiteral("Verbinden"), r.connectMs, Case::Passed, {}, {}};
        if (!r.connectWhy.isEmpty()) {
            connect.kind = r.connectCouldNotTest ? Case::Error : Case::Failure;
            connect.message = r.connectWhy.text;
        }
        if (!r.box.isEmpty()) connect.detail = texts::check::boxDetail(r.box, r.mode, r.format);
        cases << connect;
    }
    for (const CheckStep& s : r.steps) {
        Case c{s.name, s.ms, Case::Passed, {}, {}};
        if (!s.ok) {
            c.kind = s.couldNotTest ? Case::Error : Case::Failure;
            c.message = s.why.text;
        }
        c.detail = texts::check::stepDetail(visible(s.command), visible(s.reply), visible(s.text));
        cases << c;
    }
    for (const CheckError& e : r.errors)
        cases << Case{e.name, 0, e.couldNotTest ? Case::Error : Case::Failure, e.text.text, {}};
    qsizetype failures = 0;
    qsizetype errors = 0;
    for (const Case& c : std::as_const(cases)) {
        failures += c.kind == Case::Failure;
        errors += c.kind == Case::Error;
    }

    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("testsuites");
    xml.writeAttribute("name", "boxtest-check");
    xml.writeAttribute("tests", QString::number(cases.size()));
    xml.writeAttribute("failures", QString::number(failures));
    xml.writeAttribute("errors", QString::number(errors));
    xml.writeAttribute("time", seconds(r.durationMs));
    xml.writeStartElement("testsuite");
    xml.writeAttribute("name", "boxtest-check");
    xml.writeAttribute("tests", QString::number(cases.size()));
    xml.writeAttribute("failures", QString::number(failures));
    xml.writeAttribute("errors", QString::number(errors));
    xml.writeAttribute("skipped", "0");
    xml.writeAttribute("time", seconds(r.durationMs));
    xml.writeAttribute("timestamp", iso(r.started));
    xml.writeAttribute("hostname", xmlText(QSysInfo::machineHostName()));
    xml.writeStartElement("properties");
    QList<QPair<QString, QString>> properties{
        {"port", r.port > 0 ? QStringLiteral("Com %1").arg(r.port) : QString()},
        {"device", r.device},
        {"box", r.box},
        {"mode", r.mode},
        {"format", r.format},
        {"version", QStringLiteral(BOXTEST_VERSION)}};
    properties << r.properties;
    for (const auto& [name, value] : std::as_const(properties)) {
        xml.writeEmptyElement("property");
        xml.writeAttribute("name", xmlText(name));
        xml.writeAttribute("value", xmlText(value));
    }
    xml.writeEndElement();
    const QString classname = xmlText(className(r));
    for (const Case& c : std::as_const(cases)) {
        xml.writeStartElement("testcase");
        xml.writeAttribute("classname", classname);
        xml.writeAttribute("name", xmlText(c.name));
        xml.writeAttribute("time", seconds(c.ms));
        if (c.kind != Case::Passed) {
            xml.writeStartElement(c.kind == Case::Failure ? "failure" : "error");
            xml.writeAttribute("message", xmlText(c.message));
            xml.writeCharacters(xmlText(c.detail));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeTextElement("system-out", xmlText(textReport(r)));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QString progressLine(const CheckStep& step, qsizetype done, qsizetype total) {
    return texts::check::progressLine(done, total, visible(step.name), verdict(step), step.ms);
}
