#include "rawpty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

RawPty openRawPty() {
    RawPty pty;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&pty.master, &slave, name, nullptr, nullptr) != 0) {
        pty.master = -1;
        pty.error = std::string("openpty: ") + std::strerror(errno);
        return pty;
    }
    pty.path = name;
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B9600);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::close(slave);
    ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    return pty;
}
