#pragma once

#include <QString>
#include <QtGlobal>

// The background of the status line, as 0xRRGGBB.
enum class StatusColour : quint32 {
    Unconnected = 0xFFFF80, // light yellow
    Connected = 0x80FF00,   // light green
};

// The status line: what the connect sequence and the format test tell the user while they run
// and when they end.
class StatusLine {
  public:
    virtual ~StatusLine() = default;
    virtual void setStatus(const QString& text) = 0;
    virtual void setStatusColour(StatusColour colour) = 0;
};
