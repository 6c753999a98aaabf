#include "measuresession.h"

#include "link/clock.h"
#include "link/exchange.h"
#include "link/formstate.h"
#include "measure/channelrequest.h"
#include "texts/chars.h"

#include <QPointer>
#include <cmath>
#include <utility>

MeasureSession::MeasureSession(Exchange& exchange, FormState& state, const Clock& clock, Now now,
                               QObject* parent)
    : QObject(parent), m_exchange(exchange), m_state(state), m_clock(clock), m_now(std::move(now)),
      m_maker(ChannelRequest::kDefaultMaker) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer); // a coarse timer may start a round early
    connect(&m_timer, &QTimer::timeout, this, &MeasureSession::askNext);
}

bool MeasureSession::askable() const {
    for (const int channel : m_channels)
        if (ChannelRequest::command(m_state.BoxMode, channel, m_maker).isEmpty()) return false;
    return true;
}

bool MeasureSession::start() {
    if (m_running) return true;
    if ((m_channels.isEmpty() && !m_listening) || !askable()) return false;
    m_running = true;
    ++m_run;
    m_next = 0;
    emit started();
    if (m_running && !m_channels.isEmpty()) m_timer.start(0);
    return true;
}

void MeasureSession::stop() {
    m_timer.stop();
    if (!m_running) return;
    m_running = false;
    emit stopped();
}

void MeasureSession::askNext() {
    if (!m_running || m_channels.isEmpty()) return;
    if (m_exchange.portLost()) return stop();
    if (m_exchange.waiting()) {
        m_timer.start(kBusyRetry);
        return;
    }
    const quint64 run = m_run;
    const int channel = m_channels[m_next % m_channels.size()];
    const QString command = ChannelRequest::command(m_state.BoxMode, channel, m_maker);
    if (command.isEmpty()) return stop(); // another box, or none, since the start

    if (m_next == 0) m_roundStart = m_clock.seconds(); // the round starts with its first command
    const QPointer<MeasureSession> alive(this);
    emit asking(channel);
    if (!alive || run != m_run || !m_running) return;
    const quint64 before = m_exchange.exchanges();
    m_exchange.Wait4Com(command, kWait);
    if (!alive || run != m_run || !m_running) return; // stopped meanwhile
    // Nothing sent: the port is lost or the window closes.
    if (m_exchange.portLost() || m_exchange.exchanges() == before) return stop();
    // Another exchange that ran inside the wait took the reply, or its reply is here.
    if (m_exchange.exchanges() == before + 1) {
        const QString reply = m_state.Response;
        const int named = leadingChannel(reply);
        if (named != 0 && named != channel) {
            // A line the box sent of its own accord came before the reply, which follows it
            // to reception.
            takeOwnLine(reply);
        } else {
            Reading reading = readReply(reply, m_state.BoxFormat);
            reading.at = m_now();
            reading.channel = channel;
            emit readingTaken(reading);
        }
        if (!alive || run != m_run || !m_running) return;
    }
    if (m_channels.isEmpty()) return; // chosen anew while it waited: listening goes on

    m_next = (m_next + 1) % m_channels.size();
    if (m_next != 0) {
        m_timer.start(0);
        return;
    }
    const double now = m_clock.seconds();
    const double due = m_roundStart + std::chrono::duration<double>(m_interval).count();
    m_timer.start(std::chrono::milliseconds(qint64(std::ceil(std::max(0.0, due - now) * 1000))));
}

void MeasureSession::heard(const QString& text) {
    // A line broken by an exchange (its rest went into that exchange's reply) is no reading.
    if (m_exchange.exchanges() != m_lineExchanges) {
        m_line.clear();
        m_lineExchanges = m_exchange.exchanges();
    }
    for (const QChar c : text) {
        if (c == CR || c == LF) {
            takeOwnLine(std::exchange(m_line, QString()));
            continue;
        }
        if (m_line.size() < Exchange::kMaxResponse) m_line += c;
    }
}

void MeasureSession::takeOwnLine(const QString& line) {
    if (line.isEmpty() || !m_running || !m_listening) return;
    Reading reading = readReply(line, m_state.BoxFormat);
    reading.at = m_now();
    reading.channel = leadingChannel(line);
    emit readingTaken(reading);
}
