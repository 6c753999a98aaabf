#include "sendline.h"

#include "exchange.h"
#include "replylines.h"

#include <QLineEdit>

SendLine::SendLine(FormState& state, Exchange& exchange, ReplyLines& replies,
                   QLineEdit* Sendepuffer, QObject* parent)
    : QObject(parent), m_state(state), m_exchange(exchange), m_replies(replies),
      m_Sendepuffer(Sendepuffer) {}

void SendLine::Sendepuffer_KeyPress(int16_t& KeyAscii) {
    if (KeyAscii != 13) return;
    m_exchange.Wait4Com(m_Sendepuffer->text() + QChar(13), 3.0f);
    m_replies.AppendReplyLine(m_state.Response);
}
