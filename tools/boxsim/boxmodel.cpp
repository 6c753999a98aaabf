#include "boxmodel.h"

#include <cstdio>
#include <cstdlib>

namespace {
bool allDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}
} // namespace

std::string BoxModel::measurement(int channel) {
    char buf[64];
    ++m_asked;
    if (kind == Kind::Zelk) {
        // channel, comma, value: also what its foot switch sends
        if (!hasGauge(channel)) return "E,1104";
        std::snprintf(buf, sizeof buf, "%02d,%+010.4f", channel,
                      12.345 + 0.001 * (replyCount++ % 7));
        return buf;
    }
    const double value = 12.345 + 0.001 * (replyCount++ % 7) + channel;
    if (format == Format::Short) {
        // short format: at most 14 characters, third character "1" on a time-out
        if (!hasGauge(channel))
            std::snprintf(buf, sizeof buf, "K01 ---.---");
        else
            std::snprintf(buf, sizeof buf, "K00%+09.3f", value);
    } else {
        // long format: more than 14 characters, "TO " or " TO" at positions 3 to 5 on a time-out
        if (!hasGauge(channel))
            std::snprintf(buf, sizeof buf, "%02d TO  -----.---- mm", channel);
        else
            std::snprintf(buf, sizeof buf, "%02d  %+011.4f mm", channel, value);
    }
    return buf;
}

std::vector<std::string> BoxModel::receive(const std::string& bytes) {
    std::vector<std::string> out;
    for (const auto& answer : answers(bytes))
        out.insert(out.end(), answer.begin(), answer.end());
    return out;
}

std::vector<std::vector<std::string>> BoxModel::answers(const std::string& bytes) {
    std::vector<std::vector<std::string>> out;
    const auto take = [&out](std::vector<std::string> lines) {
        if (!lines.empty()) out.push_back(std::move(lines));
    };
    for (char c : bytes) {
        if (kind == Kind::Silent) continue;
        if (kind == Kind::WithoutCr) {
            // takes one-character commands at once; line ends are ignored
            if (c == '\r' || c == '\n') continue;
            take(answerLine(std::string(1, c)));
            continue;
        }
        if (c == '\n') continue;
        if (c != '\r') {
            m_pending += c;
            continue;
        }
        const std::string line = m_pending;
        m_pending.clear();
        take(kind == Kind::Zelk ? answerZelk(line) : answerLine(line));
    }
    return out;
}

std::vector<std::string> BoxModel::answerLine(const std::string& line) {
    if (line == "I") return {ident};
    if (allDigits(line)) return {measurement(std::atoi(line.c_str()))};
    return {};
}

std::vector<std::string> BoxModel::answerZelk(const std::string& line) {
    // 1 CC 111 F MMM NNN: channel, foot switch, maker number, number of measurements
    if (line.size() != 13 || !allDigits(line) || line[0] != '1' || line.substr(3, 3) != "111")
        return {"E,1101"};
    const int channel = std::atoi(line.substr(1, 2).c_str());
    const int maker = std::atoi(line.substr(7, 3).c_str());
    const int count = std::atoi(line.substr(10, 3).c_str());
    if (maker == 0) return {firmware};
    if (maker > makers) return {"E,1103"}; // maker number unknown to the box
    if (!hasGauge(channel)) return {"E,1104"};
    std::vector<std::string> out;
    for (int i = 0; i < std::max(1, std::min(count, 5)); ++i)
        out.push_back(measurement(channel));
    return out;
}
