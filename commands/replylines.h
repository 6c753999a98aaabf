#pragma once

#include <QString>

// Where the composer and the send line put the replies they get: the receive display.
class ReplyLines {
  public:
    virtual ~ReplyLines() = default;
    virtual void AppendReplyLine(const QString& text) = 0;
};
