#pragma once

#include <QString>

// The three example buttons with the result labels beside them, and the composer's frame: what
// the example commands show, and what disconnecting empties and hides. Index 0, 1, 2 for the
// first, second and third example.
class ExamplePanel {
  public:
    virtual ~ExamplePanel() = default;
    virtual void setCaption(int index, const QString& caption) = 0;
    virtual void setResult(int index, const QString& text) = 0;
    virtual void setButtonsEnabled(bool enabled) = 0;
    virtual void setComposerShown(bool shown) = 0;
};
