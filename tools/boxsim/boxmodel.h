#pragma once

#include <set>
#include <string>
#include <vector>

// What a box of each kind answers: fed the bytes the PC sends, it returns the reply lines
// (without line ends).
struct BoxModel {
    enum class Kind { WithoutCr, WithCr, Zelk, Silent };
    enum class Format { Short, Long };

    Kind kind = Kind::WithCr;
    Format format = Format::Short;
    std::string ident = "MUX-8 V3.2";
    std::string firmware = "ZELK-MUX V2.10";
    // Channels with an instrument plugged in; the others answer with a time-out marker.
    std::set<int> channels = {1, 2, 3, 4};
    // Maker numbers a Zelk box knows; it answers others with "E,1103".
    std::set<int> makers = numbers(1, 99);
    int replyCount = 0; // measurements answered so far, to make the values move

    // Bytes received; returns the lines to send in reply.
    std::vector<std::string> receive(const std::string& bytes);

    // A measurement line as this box sends it for a channel.
    std::string measurement(int channel);

    // The whole numbers from first to last.
    static std::set<int> numbers(int first, int last);

  private:
    bool hasInstrument(int channel) const { return channels.count(channel) > 0; }
    std::vector<std::string> answerLine(const std::string& line);
    std::vector<std::string> answerZelk(const std::string& line);
    std::string m_pending;
};
