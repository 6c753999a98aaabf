#pragma once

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
    // A healthy box: a gauge on each of the channels the tool's examples ask (1 and 5), and
    // every maker number known. Fewer of either give the box's error replies.
    int gauges = 8;     // channels 1 to gauges have a gauge; the others time out
    int makers = 999;   // a Zelk box knows maker numbers 1 to makers
    int replyCount = 0; // measurements answered so far, to make the values move
    // After this many measurements every gauge answers as missing (one pulled during a soak);
    // -1: never.
    int unplugAfter = -1;

    // Bytes received; returns the lines to send in reply.
    std::vector<std::string> receive(const std::string& bytes);
    // The same, each command's answer apart: a box answers one command after the other, and
    // the lines of one answer (a Zelk box's several readings) as it measures them.
    std::vector<std::vector<std::string>> answers(const std::string& bytes);

    // A measurement line as this box sends it for a channel, in reply or of its own accord
    // (streaming, or a Zelk box's foot switch).
    std::string measurement(int channel);

  private:
    bool hasGauge(int channel) const {
        return channel >= 1 && channel <= gauges && (unplugAfter < 0 || m_asked <= unplugAfter);
    }
    std::vector<std::string> answerLine(const std::string& line);
    std::vector<std::string> answerZelk(const std::string& line);
    std::string m_pending;
    int m_asked = 0; // measurements asked for so far
};
