#pragma once

#include <string>

// A new pseudo-terminal set up as a serial line: raw, 9600 baud, 8N1. `master` is the far
// end's descriptor, non-blocking; `path` names the terminal a program opens as its port.
// Like a real line, nobody holds the terminal until a program opens it: what the far end
// sends meanwhile is lost. On failure master is -1 and `error` says why.
struct RawPty {
    int master = -1;
    std::string path;
    std::string error;
};

RawPty openRawPty();
