#pragma once

#include <QList>
#include <QString>

// A modal message: its text, its buttons and icon as the flag value of a Windows message box,
// and its title; and the detail, shown beneath the text: what the program found out about the
// cause (the device and why it failed), empty where there is nothing to add. A CR breaks the
// line.
struct Message {
    enum Flag : int {
        OkOnly = 0x0,
        OkCancel = 0x1,
        AbortRetryIgnore = 0x2,
        YesNoCancel = 0x3,
        YesNo = 0x4,
        RetryCancel = 0x5,
        Critical = 0x10,
        Question = 0x20,
        Exclamation = 0x30,
        Information = 0x40,
        DefaultButton2 = 0x100,
        DefaultButton3 = 0x200,
    };
    // The button chosen.
    enum Answer : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
    enum class Icon { None, Critical, Question, Exclamation, Information };

    QString text;
    int flags = OkOnly;
    QString title;
    QString detail = {};

    Message withDetail(const QString& cause) const {
        Message m = *this;
        m.detail = cause;
        return m;
    }

    // The flag value decoded, as a Windows message box reads it: its low digit names the
    // buttons, the next the icon, the third the default button. An unknown set of buttons is
    // OK alone, an unknown icon none, and a default beyond the last button the first.
    //
    // The buttons left to right, each as the answer it gives.
    static QList<Answer> buttons(int flags);
    static Icon icon(int flags);
    // The default button's place among buttons(), and its answer.
    static qsizetype defaultIndex(int flags);
    static Answer defaultAnswer(int flags);
};
