#pragma once

#include "tools/boxsim/boxmodel.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// What the simulator's command line asks for.
struct SimOptions {
    BoxModel box; // its kind, format and identification
    std::string eol = "\r\n";
    std::chrono::milliseconds delay{5}; // before each reply
    std::size_t split = 0;              // bytes per piece of a reply; 0: whole replies
    int baud = 0;    // the line's pace, both ways, 10 bits a byte; 0: as fast as the terminal
    double rate = 0; // unsolicited lines per second; 0: none
    int burst = 20;  // unsolicited lines on SIGUSR1
    std::size_t ignore = 0; // received bytes to ignore at first
    bool timestamps = false;
    std::string linkPath;
    std::string logPath; // empty: stderr

    bool exit = false; // --help or a mistake: leave with exitCode
    int exitCode = 0;
    std::string message; // what to print before leaving

    // The arguments after the program name.
    static SimOptions parse(const std::vector<std::string>& arguments);
    static const char* usage();
};
