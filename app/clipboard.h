#pragma once

#include <QString>

// The system's clipboard, as far as the program writes to it. Tests record instead.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

class SystemClipboard final : public Clipboard {
  public:
    void setText(const QString& text) override;
};
