#include "receivedisplay.h"

#include "formstate.h"

#include <QLabel>
#include <QTimer>

namespace {
const QChar CR(13);
}

ReceiveDisplay::ReceiveDisplay(QLabel* Anzeige, const FormState& state, QObject* parent)
    : QObject(parent), m_Anzeige(Anzeige), m_state(state) {}

void ReceiveDisplay::AppendToDisplay(const QString& text) {
    m_text += text;
    m_lineEnds += text.count(CR);
    changed();
}

void ReceiveDisplay::AppendReplyLine(const QString& text) {
    m_text += text + CR;
    m_lineEnds += text.count(CR) + 1;
    TrimDisplay();
    changed();
}

void ReceiveDisplay::TrimDisplay() {
    const qsizetype before = m_text.size();
    if (m_lineEnds > m_state.DisplayLines) {
        // One call drops one line: a surplus goes with later calls.
        m_text.remove(0, m_text.indexOf(CR) + 1);
        --m_lineEnds;
    }
    // A box that keeps sending several lines between two trims, or never a CR, would let the
    // text grow without end: past a hard bound, drop the oldest lines down to DisplayLines
    // at once, or the oldest characters.
    if (m_lineEnds > m_state.DisplayLines + kLineSlack) {
        qsizetype cut = 0;
        for (; m_lineEnds > m_state.DisplayLines; --m_lineEnds)
            cut = m_text.indexOf(CR, cut) + 1;
        m_text.remove(0, cut);
    }
    if (m_text.size() > kMaxChars) {
        m_text.remove(0, m_text.size() - kMaxChars);
        m_lineEnds = int(m_text.count(CR));
    }
    if (m_text.size() != before) changed();
}

void ReceiveDisplay::ClearAnzeige_Click() {
    m_text.clear();
    m_lineEnds = 0;
    changed();
}

void ReceiveDisplay::changed() {
    // The label is redrawn once per turn of the event loop, not once per received character.
    if (m_showPending) return;
    m_showPending = true;
    QTimer::singleShot(0, this, &ReceiveDisplay::show);
}

void ReceiveDisplay::show() {
    m_showPending = false;
    QString shown = m_text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(CR, QChar('\n'));
    m_Anzeige->setText(shown);
}
