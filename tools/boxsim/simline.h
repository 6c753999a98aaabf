#pragma once

#include "tools/boxsim/boxmodel.h"
#include "tools/boxsim/simoptions.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

// The box's end of the serial line: a pseudo-terminal whose other end the program under test
// opens as its serial device. Answers what arrives, sends lines of its own, and logs every
// byte that really went either way.
class SimLine {
  public:
    SimLine(const SimOptions& options, std::FILE* log);
    ~SimLine();
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

    // Makes the terminal, and the link to it if asked; returns what failed, or nothing.
    std::string open();
    std::string terminalPath() const { return m_terminal; }
    // Serves the line until stop is set; sends a burst whenever burst is set, and clears it.
    void run(const volatile std::sig_atomic_t& stop, volatile std::sig_atomic_t& burst);

  private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point due;
        std::string bytes;
    };

    void queueLine(const std::string& line, Clock::time_point at);
    void queueUnsolicited(Clock::time_point now);
    void receive();
    // Queues the answers to commands complete at `received`.
    void answer(const std::vector<std::vector<std::string>>& answers, Clock::time_point received);
    bool writeDue();
    void dropQueue();
    int pollTimeoutMs(Clock::time_point now, bool blocked) const;
    void log(const char* direction, const std::string& bytes);

    SimOptions m_options;
    BoxModel m_box;
    std::FILE* m_log;
    int m_master = -1;
    std::string m_terminal;
    std::string m_link; // made by open(), removed again at the end
    std::size_t m_ignore;
    std::deque<Pending> m_out;
    std::size_t m_queuedBytes = 0;
    Clock::duration m_interval{}; // between unsolicited lines
    Clock::duration m_byte{};     // a byte's time on a paced line; zero: unpaced
    Clock::time_point m_rxFree;   // when the last byte received has come in on a paced line
    Clock::time_point m_txFree;   // when the line is free for the next byte sent
    Clock::time_point m_boxFree;  // when the box has done with the commands it has
    Clock::time_point m_nextUnsolicited;
    int m_unsolicitedChannel = 0;
};
