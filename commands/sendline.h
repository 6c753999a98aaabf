#pragma once

#include <QObject>

class Exchange;
class ReplyLines;
class SendLineText;
struct FormState;

// The send line: Enter sends the whole line with a CR and shows the raw reply.
class SendLine : public QObject {
    Q_OBJECT
  public:
    SendLine(FormState& state, Exchange& exchange, ReplyLines& replies, const SendLineText& line,
             QObject* parent = nullptr);

    // Runs for every character typed; the code is passed on to the line unchanged.
    void Sendepuffer_KeyPress(int16_t& KeyAscii);

  private:
    FormState& m_state;
    Exchange& m_exchange;
    ReplyLines& m_replies;
    const SendLineText& m_line;
};
