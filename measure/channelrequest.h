#pragma once

#include <QList>
#include <QString>

// Asking a box for one reading of a channel, the way the example commands ask channels 1 and 5:
// a box without CR takes the channel's digit, a box with CR the channel's number and a CR, a
// Zelk box its 13-digit command for the channel, a maker number, no foot switch and one
// measurement, and a CR.
namespace ChannelRequest {
// The maker number of the examples' first gauge; maker 0 would ask for the firmware.
inline constexpr int kDefaultMaker = 1;
inline constexpr int kHighestMaker = 999;

// The highest channel a box of this mode (BoxMode) can be asked for, from 1; 0 when it can be
// asked for none (no box).
int highestChannel(const QString& boxMode);

// The command, exactly as sent, for one reading of `channel`; empty when the mode cannot ask
// that channel or the maker number is not 1 to 999.
QString command(const QString& boxMode, int channel, int maker = kDefaultMaker);

// The channel whose reading a command asks for, in the box's mode, as the examples and
// command() ask channels (a Zelk command with any maker but 0, foot switch and count); 0 for
// any other command.
int channelAsked(const QString& command, const QString& boxMode);
} // namespace ChannelRequest

// The channels a user asks for, as typed: numbers and ranges separated by commas ("1-8",
// "1,3,5", "2, 4-6"), blanks anywhere between them. Each channel once, in the order typed.
struct ChannelList {
    QList<int> channels;
    QString error; // why the text names no channels this box can be asked for

    bool ok() const { return error.isEmpty(); }
    static ChannelList parse(const QString& text, const QString& boxMode);
};
