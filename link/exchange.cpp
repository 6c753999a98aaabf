#include "exchange.h"

#include "clock.h"
#include "comport.h"
#include "messageboxes.h"
#include "numbertext.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>

namespace {
const QChar CR(13);
const QChar LF(10);
} // namespace

Exchange::Exchange(ComPort& port, FormState& state, ReceiveSink& display, MessageBoxes& messages,
                   const Clock& clock, QObject* parent)
    : QObject(parent), m_port(port), m_state(state), m_display(display), m_messages(messages),
      m_clock(clock) {}

template <typename Done> void Exchange::pumpUntil(double start, float Wartezeit, Done done) {
    // Sleeps until the next event or the end of the time, whichever comes first.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    for (;;) {
        const double left = double(Wartezeit) - (m_clock.seconds() - start);
        if (left <= 0 || done() || m_shutDown) return;
        deadline.start(std::chrono::milliseconds(static_cast<long>(std::ceil(left * 1000))));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void Exchange::Wait(float Wartezeit) {
    pumpUntil(m_clock.seconds(), Wartezeit, [] { return false; });
}

void Exchange::Wait4Com(const QString& Kommando, float Wartezeit) {
    m_state.Idle = false;
    m_state.ResponseComplete = false;
    m_state.Response.clear();
    if (m_shutDown || !runStep([&] { return m_port.output(Kommando); })) {
        m_state.Idle = true;
        return;
    }
    pumpUntil(m_clock.seconds(), Wartezeit, [this] { return m_state.ResponseComplete; });
    m_state.Idle = true;
}

void Exchange::MSComm1_OnComm() {
    QString ch;
    int16_t count = 0;
    if (m_state.Idle) {
        do {
            if (!runStep([&] { return m_port.input(ch); })) return;
            m_display.AppendToDisplay(ch);
            if (!runStep([&] { return m_port.inBufferCount(count); })) return;
        } while (count != 0);
        m_display.TrimDisplay();
        return;
    }
    do {
        if (!runStep([&] { return m_port.input(ch); })) return;
        if (ch != CR && ch != LF) {
            m_state.Response += ch;
        } else {
            if (ch == CR) Wait(0.01f);
            m_state.ResponseComplete = true;
        }
        if (!runStep([&] { return m_port.inBufferCount(count); })) return;
    } while (count != 0);
}

bool Exchange::runStep(const std::function<int()>& step) {
    for (int retries = 0;; ++retries) {
        const int error = step();
        if (error == 0) return true;
        if (m_shutDown) return false;
        if (retries == kMaxRetries) {
            // The port reopens but the step keeps failing: give the port up.
            if (m_port.isOpen()) m_port.close();
            const long n = m_port.commPort();
            m_messages.MsgBox("Fehler Nr." + vbStr(error) + " an ComPort" + vbStr(n) +
                                  " besteht auch nach dem erneuten Öffnen!   ",
                              MessageBoxes::Critical, "ComPort" + vbStr(n) + " Fehler");
            recoveryFailed();
            return false;
        }
        if (!HandleComError()) {
            recoveryFailed();
            return false;
        }
    }
}

void Exchange::recoveryFailed() {
    if (m_recoveryFailed) m_recoveryFailed();
}

bool Exchange::HandleComError() {
    if (m_port.isOpen()) m_port.close();
    const int error = m_port.open();
    if (error == 0) return true;
    const long n = m_port.commPort();
    const QString title = "ComPort" + vbStr(n) + " Fehler";
    if (error == ComPort::PortNotFound) {
        m_messages.MsgBox("Com" + vbStr(n) + " ist nicht mehr verfügbar!" + CR +
                              " Bitte schließen Sie die Box wieder an!",
                          MessageBoxes::Critical, title);
    } else {
        m_messages.MsgBox("Fehler Nr." + vbStr(error) + " ist beim Öffnen" + " von ComPort" +
                              vbStr(n) + " aufgetreten!   ",
                          MessageBoxes::Critical, title);
    }
    return false;
}
