#include "exchange.h"

#include "link/clock.h"
#include "link/comport.h"
#include "link/messageboxes.h"
#include "texts/chars.h"
#include "texts/texts.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>

Exchange::Exchange(ComPort& port, FormState& state, ReceiveSink& display, MessageBoxes& messages,
                   const Clock& clock, QObject* parent)
    : QObject(parent), m_port(port), m_state(state), m_display(display), m_messages(messages),
      m_clock(clock) {}

template <typename Done> void Exchange::pumpUntil(double start, float Wartezeit, Done done) {
    // Sleeps until the next event or the end of the time, whichever comes first.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    for (bool waited = false;; waited = true) {
        const double left = double(Wartezeit) - (m_clock.seconds() - start);
        if (done() || m_shutDown) return;
        if (left <= 0) {
            // What came before the end, while a busy machine did not let this process run, is
            // taken in before the wait gives up on it. A wait of no time takes in nothing.
            if (waited) QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        deadline.start(std::chrono::milliseconds(static_cast<long>(std::ceil(left * 1000))));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void Exchange::Wait(float Wartezeit) {
    pumpUntil(m_clock.seconds(), Wartezeit, [] { return false; });
}

void Exchange::waitUntil(const std::function<bool()>& done, float Wartezeit) {
    pumpUntil(m_clock.seconds(), Wartezeit, done);
}

void Exchange::Wait4Com(const QString& Kommando, float Wartezeit, const OwnLines* own) {
    m_state.Idle = false;
    m_state.ResponseComplete = false;
    m_state.Response.clear();
    m_firstLineLength = -1;
    m_afterFirstLine.clear();
    m_lineInResponse = 0;
    m_lineInAfter = 0;
    if (m_shutDown || m_portLost || !runStep([&] { return m_port.output(Kommando); })) {
        m_state.Idle = true;
        return;
    }
    const quint64 outer = m_current;
    const OwnLines* outerOwn = m_own;
    m_current = ++m_exchanges;
    m_own = own;
    const double sent = m_clock.seconds();
    pumpUntil(sent, Wartezeit, [this] { return m_state.ResponseComplete || m_portLost; });
    if (m_state.ResponseComplete)
        m_slowestReply = std::max(m_slowestReply, m_clock.seconds() - sent);
    if (m_own && m_lineInResponse < m_state.Response.size() && !m_lineTooLong &&
        m_own->mayBecomeOwn(m_line)) {
        showLineOfReply({});
        m_display.TrimAfterBatch();
    }
    m_own = outerOwn;
    m_current = outer;
    m_endedMidLine = m_midLine;
    m_state.Idle = true;
}

void Exchange::lineGoesOn(const QString& ch) {
    if (ch.isEmpty()) return;
    if (ch == CR || ch == LF) {
        m_line.clear();
        m_lineTooLong = false;
        m_lineInResponse = m_state.Response.size();
        m_lineInAfter = m_afterFirstLine.size();
    } else if (m_line.size() < kMaxLine) {
        m_line += ch;
    } else {
        m_lineTooLong = true;
    }
}

bool Exchange::ownLineEnds() const {
    return m_own && !m_lineTooLong && m_own->isOwn(m_line);
}

void Exchange::showLineOfReply(const QString& lineEnd) {
    // Character by character, as reception hands them over between exchanges.
    for (qsizetype i = m_lineInResponse; i < m_state.Response.size(); ++i)
        m_display.AppendToDisplay(m_state.Response.at(i));
    if (!lineEnd.isEmpty()) m_display.AppendToDisplay(lineEnd);
    m_state.Response.truncate(m_lineInResponse);
    m_afterFirstLine.truncate(m_lineInAfter);
}

bool Exchange::waitAfterCr(int16_t waiting) const {
    // The wait lets an LF that follows the reply's CR be read with the reply. It is needed
    // once, for the CR that ends the reply, and only when nothing is waiting yet: a waiting
    // character is read by this run anyway. Waiting after every CR of a box that streams would
    // nest one wait in the other without end and hold the exchange past its time.
    return waiting == 0 && !m_state.ResponseComplete && m_crWaitOf != m_current;
}

void Exchange::MSComm1_OnComm() {
    // Each run reads what the port holds when it starts and what arrives during its one wait;
    // the port holds a bounded number of characters, so every run comes to an end.
    QString ch;
    int16_t count = 0;
    if (m_state.Idle) {
        do {
            if (!runStep([&] { return m_port.input(ch); })) return;
            if (!ch.isEmpty()) {
                m_midLine = ch != CR && ch != LF;
                m_shownCr = ch == CR ? ShownCr::Between : ShownCr::None;
            }
            m_display.AppendToDisplay(ch);
            lineGoesOn(ch);
            if (!runStep([&] { return m_port.inBufferCount(count); })) return;
        } while (count != 0);
        m_display.TrimAfterBatch();
        return;
    }
    bool shown = false; // whether a line of the box's own went to the display
    do {
        if (!runStep([&] { return m_port.input(ch); })) return;
        // The character is the reply's, or its own line's, before anything else can fail.
        const bool lineEnd = ch == CR || ch == LF;
        const ShownCr shownCr = m_shownCr;
        if (!ch.isEmpty()) {
            m_midLine = !lineEnd;
            m_shownCr = ShownCr::None;
        }
        bool reply = false;
        if (ch == LF &&
            (shownCr == ShownCr::Own || (shownCr == ShownCr::Between && m_own != nullptr))) {
            m_display.AppendToDisplay(ch);
            shown = true;
        } else if (lineEnd && ownLineEnds()) {
            showLineOfReply(ch);
            if (ch == CR) m_shownCr = ShownCr::Own;
            shown = true;
        } else {
            reply = true;
            if (m_firstLineLength >= 0) {
                // The line end's own LF after its CR is no more than the line end.
                const bool more = !(lineEnd && m_afterFirstLine.isEmpty());
                if (more && m_afterFirstLine.size() < kMaxResponse) m_afterFirstLine += ch;
            } else if (lineEnd) {
                m_firstLineLength = m_state.Response.size();
            }
            if (ch == LF) m_state.ResponseComplete = true;
            if (!lineEnd && m_state.Response.size() < kMaxResponse) m_state.Response += ch;
        }
        lineGoesOn(ch);
        if (!runStep([&] { return m_port.inBufferCount(count); })) return;
        if (reply && ch == CR) {
            if (waitAfterCr(count)) {
                const quint64 before = m_crWaitOf;
                m_crWaitOf = m_current;
                Wait(0.01f);
                m_crWaitOf = before;
                if (!runStep([&] { return m_port.inBufferCount(count); })) return;
            }
            m_state.ResponseComplete = true;
        }
    } while (count != 0);
    if (shown) m_display.TrimAfterBatch();
}

bool Exchange::runStep(const std::function<int()>& step) {
    for (int retries = 0;; ++retries) {
        const int error = step();
        if (error == 0) return true;
        if (m_shutDown || m_portLost) return false;
        if (retries == kMaxRetries) {
            // The port reopens but the step keeps failing: give the port up.
            if (m_port.isOpen()) m_port.close();
            m_messages.show(texts::stepKeepsFailing(m_port.commPort(), error));
            giveUpPort();
            return false;
        }
        if (!HandleComError()) {
            giveUpPort();
            return false;
        }
    }
}

void Exchange::giveUpPort() {
    m_portLost = true;
    if (m_recoveryFailed) m_recoveryFailed();
}

bool Exchange::HandleComError() {
    if (m_port.isOpen()) m_port.close();
    const int error = m_port.open();
    if (error == 0) return true;
    const int n = m_port.commPort();
    const Message message =
        error == ComPort::PortNotFound ? texts::portGone(n) : texts::reopenFailed(n, error);
    m_messages.show(message.withDetail(m_port.lastFailureDetail()));
    return false;
}
