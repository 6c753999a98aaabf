#pragma once

#include <QString>

// The text of the send line, as Enter sends it.
class SendLineText {
  public:
    virtual ~SendLineText() = default;
    virtual QString text() const = 0;
};
