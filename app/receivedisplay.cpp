#include "receivedisplay.h"

#include "link/formstate.h"

#include <QLabel>
#include <QTimer>

ReceiveDisplay::ReceiveDisplay(QLabel* Anzeige, const FormState& state, QObject* parent)
    : QObject(parent), m_Anzeige(Anzeige), m_state(state) {}

void ReceiveDisplay::AppendToDisplay(const QString& text) {
    m_text.append(text);
    changed();
}

void ReceiveDisplay::AppendReplyLine(const QString& text) {
    m_text.appendLine(text, m_state.DisplayLines);
    changed();
}

void ReceiveDisplay::TrimDisplay() {
    if (m_text.trim(m_state.DisplayLines)) changed();
}

void ReceiveDisplay::TrimAfterBatch() {
    if (m_text.trimAll(m_state.DisplayLines)) changed();
}

void ReceiveDisplay::ClearAnzeige_Click() {
    m_text.clear();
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
    m_Anzeige->setText(m_text.withLineBreaks(u"\n"));
}
