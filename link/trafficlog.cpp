#include "trafficlog.h"

#include "link/codepage.h"
#include "texts/texts.h"

namespace {
QString tag(const char* name) {
    return QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>');
}
} // namespace

TrafficLog::TrafficLog(const QString& path, Now now) : m_path(path), m_now(std::move(now)) {}

TrafficLog::~TrafficLog() {
    write(m_now(), texts::logEnded());
    m_writer.close();
}

bool TrafficLog::open(Start start) {
    m_error.clear();
    if (!m_writer.open(m_path)) {
        m_error = m_writer.errorString();
        return false;
    }
    write(m_now(), start == Start::Recording ? texts::logRecordingStarted() : texts::logStarted());
    if (!m_writer.failed()) return true;
    // Not even the first line: leave no empty file behind.
    m_error = m_writer.errorString();
    m_writer.discard();
    return false;
}

void TrafficLog::stopRecording(std::function<void()> done) {
    write(m_now(), texts::logRecordingStopped());
    m_writer.finish(std::move(done));
}

void TrafficLog::portOpened(int port, const QString& device, Opened when) {
    m_port = Port{m_now(), port, device, when};
}

void TrafficLog::portClosed() {
    if (m_port && m_port->shown) write(m_now(), texts::logPortClosed(m_port->port));
    m_port.reset();
}

void TrafficLog::lineFailed() {
    showPort();
    write(m_now(), texts::logLineFailed(m_port ? m_port->port : 0));
}

void TrafficLog::sent(const QByteArray& bytes) {
    showPort();
    write(m_now(), QStringLiteral("tx ") + visible(bytes));
}

void TrafficLog::received(const QByteArray& bytes) {
    showPort();
    write(m_now(), QStringLiteral("rx ") + visible(bytes));
}

void TrafficLog::showPort() {
    if (!m_port || m_port->shown) return;
    m_port->shown = true;
    // At the time of opening: nothing else was written since, so the lines stay in order.
    write(m_port->at, m_port->when == Opened::Before
                          ? texts::logPortOpenBefore(m_port->port, m_port->device)
                          : texts::logPortOpened(m_port->port, m_port->device));
}

QString TrafficLog::visible(const QByteArray& bytes) {
    // One character for each byte; the five codes Windows-1252 leaves undefined come through as
    // the C1 controls of the same number.
    return visibleText(fromCp1252(bytes));
}

QString TrafficLog::visibleText(const QString& text) {
    const auto shownAsIs = [](QChar c) {
        return c != u'<' && c.category() != QChar::Other_Control;
    };
    qsizetype i = 0;
    while (i < text.size() && shownAsIs(text[i]))
        ++i;
    if (i == text.size()) return text;
    QString out = text.left(i);
    out.reserve(text.size() + 16);
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r')
            out += tag("CR");
        else if (c == u'\n')
            out += tag("LF");
        else if (!shownAsIs(c))
            out += QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

void TrafficLog::write(const QDateTime& at, const QString& text) {
    if (m_writer.failed() || !m_writer.isOpen()) return;
    m_writer.write(
        (at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + text + QLatin1Char('\n'))
            .toUtf8());
}
