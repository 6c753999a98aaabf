#pragma once

#include <QLatin1String>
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

    // The values start-up gives the fields before the first event is handled.
    void setStartUpValues() {
        Idle = true;
        ChangeEnabled = true;
        DisplayLines = 11;
    }
};

// The values of BoxMode: how the box answered its identification.
namespace BoxModes {
inline constexpr QLatin1String WithoutCr{"ohneCR"}; // answered "I" without a CR
inline constexpr QLatin1String WithCr{"mitCR"};     // answered once a CR followed
inline constexpr QLatin1String Zelk{"Zelk"};        // 13-digit commands
inline constexpr QLatin1String None{"TO"};          // no answer at all
} // namespace BoxModes

// The values of BoxFormat: the data format the box sends.
namespace BoxFormats {
inline constexpr QLatin1String Short{"MUX10"};
inline constexpr QLatin1String Long{"MUX50"};
inline constexpr QLatin1String Zelk{"Zelk"};
} // namespace BoxFormats
