#include "measurerun.h"

#include "link/clock.h"
#include "link/exchange.h"
#include "link/formstate.h"
#include "measure/channelrequest.h"
#include "texts/chars.h"
#include "texts/texts.h"

#include <QPointer>
#include <cmath>
#include <utility>

MeasureRun::MeasureRun(Exchange& exchange, FormState& state, const Clock& clock, Now now,
                       QObject* parent)
    : QObject(parent), m_exchange(exchange), m_state(state), m_clock(clock), m_now(std::move(now)),
      m_maker(ChannelRequest::kDefaultMaker) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer); // a coarse timer may start a round early
    connect(&m_timer, &QTimer::timeout, this, &MeasureRun::askNext);
}

bool MeasureRun::askable() const {
    for (const int channel : m_channels)
        if (ChannelRequest::command(m_state.BoxMode, channel, m_maker).isEmpty()) return false;
    return true;
}

bool MeasureRun::start() {
    if (m_running) return true;
    if ((m_channels.isEmpty() && !m_listening) || !askable()) return false;
    m_running = true;
    ++m_run;
    m_next = 0;
    m_round = 0;
    m_between.clear();
    m_timing.unsettle(); // what came since the last run is not known
    emit started();
    if (m_running && !m_channels.isEmpty()) m_timer.start(0);
    return true;
}

void MeasureRun::finish(End end) {
    m_timer.stop();
    if (!m_running) return;
    m_running = false;
    emit stopped(end);
}

void MeasureRun::resetStatistics() {
    m_measurements.resetStatistics();
    m_kept.clear();
}

Verdict MeasureRun::take(const Reading& reading) {
    const Verdict verdict = m_measurements.add(reading);
    m_kept.add(reading, verdict);
    emit readingTaken(reading, verdict);
    return verdict;
}

void MeasureRun::askNext() {
    if (!m_running || m_channels.isEmpty()) return;
    if (m_exchange.portLost()) return finish(End::PortLost);
    if (m_exchange.waiting()) {
        m_timer.start(kBusyRetry);
        return;
    }
    if (m_next >= m_channels.size()) m_next = 0; // chosen anew meanwhile
    const quint64 run = m_run;
    RunStep step;
    step.channel = m_channels[m_next];
    step.command = ChannelRequest::command(m_state.BoxMode, step.channel, m_maker);
    if (step.command.isEmpty()) return finish(End::NoBox); // another box, or none, since the start

    if (m_next == 0) { // the round starts with its first command
        m_roundStart = m_clock.seconds();
        emit roundStarted(++m_round);
        if (!alive(run)) return;
    }
    step.round = m_round;
    emit asking(step.channel);
    if (!alive(run)) return;
    step.before = std::exchange(m_between, {});
    step.started = m_now();
    const double start = m_clock.seconds();
    const quint64 before = m_exchange.exchanges();
    // A line on its way when the command goes: what comes first, up to its end, is its rest.
    const bool restFirst = m_exchange.midLine();
    m_exchange.Wait4Com(step.command, m_wait);
    if (!alive(run)) return; // stopped meanwhile
    if (m_exchange.portLost()) return finish(End::PortLost);
    if (m_exchange.exchanges() == before) return finish(End::Stopped); // the window closes
    // Another exchange that ran inside the wait took the reply, or its reply is here.
    if (m_exchange.exchanges() == before + 1) {
        const qsizetype length = m_exchange.firstLineLength();
        step.lineEnd = length >= 0;
        step.reply = step.lineEnd ? m_state.Response.left(length) : m_state.Response;
        const QString after = m_exchange.afterFirstLine();
        const int named = leadingChannel(step.reply);
        bool earlier = false;
        if (!step.lineEnd) {
            m_timing.unsettle(); // the reply may come yet
        } else if (restFirst || step.reply.isEmpty() || (named != 0 && named != step.channel)) {
            waitOn(step, start, after);
        } else {
            m_timing.answered(m_clock.seconds() - start);
            earlier = follow(step, after);
        }
        if (!alive(run)) return;
        step.ms = (m_clock.seconds() - start) * 1000;
        finishStep(step, earlier);
        if (!alive(run)) return;
    }
    scheduleNext();
}

void MeasureRun::waitOn(RunStep& step, double start, const QString& after) {
    // The rest of a line that began before (or the LF of its CR), or another channel's line: a
    // late reply or the box's own, taken as that channel's.
    if (!step.reply.isEmpty()) step.before << step.reply;
    if (leadingChannel(step.reply) != 0) takeOwnLine(step.reply);
    step.reply.clear();
    step.lineEnd = false;
    m_lines = Lines::Awaited;
    m_awaited = step.channel;
    m_awaitedLine.reset();
    m_stray = &step.before;
    feed(after);
    const double left = double(m_wait) - (m_clock.seconds() - start);
    if (!m_awaitedLine && left > 0 && m_running)
        m_exchange.waitUntil([this] { return m_awaitedLine.has_value() || !m_running; },
                             float(left));
    m_lines = Lines::Own;
    m_stray = &m_between;
    m_awaited = 0;
    if (m_awaitedLine) {
        step.reply = *std::exchange(m_awaitedLine, std::nullopt);
        step.lineEnd = true;
    } else {
        m_timing.unsettle(); // its reply may come yet
    }
}

bool MeasureRun::follow(RunStep& step, const QString& after) {
    m_lines = Lines::Following;
    m_stray = &step.after;
    m_earlier = false;
    feed(after);
    const double listen = m_earlier ? 0 : m_timing.listenAfter(step.reply, double(m_wait));
    if (listen > 0 && m_running) {
        m_exchange.waitUntil([this] { return m_earlier || !m_running; }, float(listen));
        if (!m_earlier) m_timing.settle();
    }
    m_lines = Lines::Own;
    m_stray = &m_between;
    return std::exchange(m_earlier, false);
}

void MeasureRun::finishStep(RunStep& step, bool earlier) {
    Reading reading;
    if (earlier) {
        reading.reply = step.reply;
        reading.error = texts::lateReply();
    } else if (!step.lineEnd) {
        reading.reply = step.reply;
        reading.error = texts::noReply();
    } else {
        reading = readReply(step.reply, m_state.BoxFormat);
    }
    reading.at = m_now();
    reading.channel = step.channel;
    step.verdict = take(reading);
    step.reading = reading;
    const quint64 run = m_run;
    if (alive(run)) emit stepDone(step);
}

void MeasureRun::scheduleNext() {
    if (m_channels.isEmpty()) return; // chosen anew while it waited: listening goes on
    m_next = (m_next + 1) % m_channels.size();
    if (m_next != 0) {
        m_timer.start(0);
        return;
    }
    const quint64 run = m_run;
    emit roundDone(m_round);
    if (!alive(run)) return;
    if (m_rounds > 0 && m_round >= m_rounds) return finish(End::Done);
    const double due = m_roundStart + std::chrono::duration<double>(m_interval).count();
    const double wait = std::max(0.0, due - m_clock.seconds());
    m_timer.start(std::chrono::milliseconds(qint64(std::ceil(wait * 1000))));
}

void MeasureRun::heard(const QString& text) {
    // A line broken by an exchange is no reading: neither its start, which went before the
    // exchange, nor its rest, which comes after an exchange that ended in the middle of a line.
    if (m_exchange.exchanges() != m_lineExchanges) {
        m_line.clear();
        m_lineExchanges = m_exchange.exchanges();
        m_restOfLine = m_exchange.endedMidLine();
    }
    for (const QChar c : text) {
        if (c == CR || c == LF) {
            const QString line = std::exchange(m_line, QString());
            if (!std::exchange(m_restOfLine, false))
                takeLine(line);
            else if (m_running && !line.isEmpty() && m_stray->size() < kMaxStray)
                *m_stray << line;
            continue;
        }
        if (m_line.size() < Exchange::kMaxResponse) m_line += c;
    }
}

void MeasureRun::feed(const QString& text) {
    m_line.clear();
    m_lineExchanges = m_exchange.exchanges();
    m_restOfLine = false;
    heard(text);
}

void MeasureRun::takeLine(const QString& line) {
    if (line.isEmpty() || !m_running) return;
    const int named = leadingChannel(line);
    if (m_lines == Lines::Awaited && !m_awaitedLine && (named == 0 || named == m_awaited)) {
        m_awaitedLine = line;
        return;
    }
    if (m_stray->size() < kMaxStray) *m_stray << line;
    if (named == 0) {
        // A line that cannot tell whose it is may be a late reply.
        m_timing.unsettle();
        if (m_lines == Lines::Following) {
            m_earlier = true;
            return;
        }
    }
    takeOwnLine(line);
}

void MeasureRun::takeOwnLine(const QString& line) {
    if (!m_listening || !m_running) return;
    Reading reading = readReply(line, m_state.BoxFormat);
    reading.at = m_now();
    reading.channel = leadingChannel(line);
    take(reading);
}
