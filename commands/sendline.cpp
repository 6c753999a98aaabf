#include "sendline.h"

#include "commands/replylines.h"
#include "commands/sendlinetext.h"
#include "link/exchange.h"
#include "texts/chars.h"

SendLine::SendLine(FormState& state, Exchange& exchange, ReplyLines& replies,
                   const SendLineText& line, QObject* parent)
    : QObject(parent), m_state(state), m_exchange(exchange), m_replies(replies), m_line(line) {}

void SendLine::Sendepuffer_KeyPress(int16_t& KeyAscii) {
    if (KeyAscii != 13) return;
    m_exchange.Wait4Com(m_line.text() + CR, 3.0f);
    m_replies.AppendReplyLine(m_state.Response);
}
