#include "sendline.h"

#include "commands/replylines.h"
#include "link/exchange.h"
#include "texts/chars.h"

#include <QLineEdit>

SendLine::SendLine(FormState& state, Exchange& exchange, ReplyLines& replies,
                   QLineEdit* Sendepuffer, QObject* parent)
    : QObject(parent), m_state(state), m_exchange(exchange), m_replies(replies),
      m_Sendepuffer(Sendepuffer) {}

void SendLine::Sendepuffer_KeyPress(int16_t& KeyAscii) {
    if (KeyAscii != 13) return;
    m_exchange.Wait4Com(m_Sendepuffer->text() + CR, 3.0f);
    m_replies.AppendReplyLine(m_state.Response);
}
