#pragma once

#include "texts/message.h"

#include <QString>

// Modal questions to the user, with the flag values and answers of a Windows message box.
// The program shows real boxes; tests answer through a scripted fake.
class MessageBoxes {
  public:
    using enum Message::Flag;
    using enum Message::Answer;

    virtual ~MessageBoxes() = default;
    // A CR in the text or the detail is a line break. Returns the answer chosen.
    virtual int show(const Message& message) = 0;
};
