#pragma once

#include <QString>
#include <cstdint>

// The state fields every handler of the window shares. A field never assigned reads as the
// empty text or false. All readers and writers run on the GUI thread.
struct FormState {
    int16_t DisplayLines = 0;
    QString Response;
    QString BoxMode;
    QString BoxFormat;
    QString BoxIdent;
    QString ExampleCommand1;
    QString ExampleCommand2;
    QString ExampleCommand3;
    bool ResponseComplete = false;
    bool Idle = false;
    bool ChangeEnabled = false;
};
