#pragma once

#include "box/statusline.h"

#include <QString>

// What connecting and disconnecting show besides the status line: the port field, the button
// that connects and disconnects, and the frames for commands and replies.
class ConnectionView : public StatusLine {
  public:
    // The text of the port field: a chosen or typed port ("Com 3"), "Box suchen", or empty.
    virtual QString chosenPort() const = 0;
    virtual void setPortChoiceEnabled(bool enabled) = 0;
    virtual void setConnectEnabled(bool enabled) = 0;
    virtual void setConnectCaption(const QString& caption) = 0;
    // The example, receive and send frames, with the controls enabled along with them.
    virtual void setCommandFramesEnabled(bool enabled) = 0;
};
