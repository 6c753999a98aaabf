#pragma once

#include <QString>

// Modal questions to the user, with the flag values and answers of a Windows message box.
// The program shows real boxes; tests answer through a scripted fake.
class MessageBoxes {
  public:
    enum Flag : int {
        OkOnly = 0x0,
        AbortRetryIgnore = 0x2,
        Critical = 0x10,
        Exclamation = 0x30,
        Information = 0x40,
        DefaultButton3 = 0x200,
    };
    enum Answer : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

    virtual ~MessageBoxes() = default;
    // A CR in the text is a line break. Returns the answer chosen.
    virtual int MsgBox(const QString& text, int flags, const QString& title) = 0;
};
