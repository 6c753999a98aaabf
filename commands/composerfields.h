#pragma once

#include <QString>

// The composer's fields as the user sees them: the texts of channel, maker number and number of
// measurements, and the foot switch.
class ComposerFields {
  public:
    enum Field { Kanal, FNum, Anzahl };

    virtual ~ComposerFields() = default;
    virtual QString text(Field field) const = 0;
    // Puts a normalised text in place of what was typed, the caret after it. The field reports
    // this as a change of its text, as it does a change typed by the user.
    virtual void rewrite(Field field, const QString& text) = 0;
    virtual bool footSwitch() const = 0;
};
