#pragma once

#include "link/messageboxes.h"

// Passes message boxes on while the window is open. Once it is closing, handlers that still
// run inside a wait must not put up boxes over a window that is gone: each is answered at
// once, OK, or Abort where the box asks Abort, Retry or Ignore.
class ClosingMessages final : public MessageBoxes {
  public:
    explicit ClosingMessages(MessageBoxes& shown) : m_shown(shown) {}
    void close() { m_closed = true; }

    int show(const Message& message) override {
        if (!m_closed) return m_shown.show(message);
        return Message::buttons(message.flags).contains(Abort) ? Abort : Ok;
    }

  private:
    MessageBoxes& m_shown;
    bool m_closed = false;
};
