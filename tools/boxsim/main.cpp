// boxsim: plays a measurement box on a pseudo-terminal, for tests and demos.
#include "boxmodel.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_burst = 0;

const char* kUsage =
    "usage: boxsim [options]\n"
    "Plays a measurement box on a new pseudo-terminal and prints the terminal's path.\n\n"
    "  --kind K          ohnecr: answers \"I\" at once, without CR\n"
    "                    mitcr:  answers a command once its CR arrives (default)\n"
    "                    zelk:   13-digit commands, answers \"I\"+CR with \"E,1101\"\n"
    "                    silent: never answers\n"
    "  --format F        short (replies of at most 14 characters, default) or long\n"
    "  --eol E           line end of replies: cr, lf or crlf (default)\n"
    "  --delay MS        wait MS milliseconds before each reply (default 5)\n"
    "  --split N         write replies in pieces of N bytes, 3 ms apart\n"
    "  --rate R          send R unsolicited measurement lines per second\n"
    "  --burst N         send N unsolicited lines at once on SIGUSR1 (default 20)\n"
    "  --ident TEXT      identification reply (default \"MUX-8 V3.2\")\n"
    "  --ignore N        ignore the first N bytes received (a box that wakes up late)\n"
    "  --link PATH       also make PATH a symbolic link to the terminal\n"
    "  --log FILE        log every byte received and sent to FILE (default: stderr)\n"
    "  --timestamps      end each logged write with @ and the monotonic clock in seconds\n"
    "Stop it with SIGTERM or Ctrl+C; SIGUSR1 sends a burst.\n";

std::string visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r')
            out += "<CR>";
        else if (c == '\n')
            out += "<LF>";
        else if (c < 32 || c == 127 || c == '<') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02X>", c);
            out += buf;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

struct Pending {
    Clock::time_point due;
    std::string bytes;
};
} // namespace

int main(int argc, char** argv) {
    BoxModel box;
    std::string eol = "\r\n";
    int delayMs = 5;
    size_t split = 0;
    double rate = 0;
    int burst = 20;
    size_t ignore = 0;
    bool timestamps = false;
    std::string linkPath;
    FILE* log = stderr;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "boxsim: %s needs a value\n%s", a.c_str(), kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--kind") {
            const std::string k = value();
            if (k == "ohnecr")
                box.kind = BoxModel::Kind::WithoutCr;
            else if (k == "mitcr")
                box.kind = BoxModel::Kind::WithCr;
            else if (k == "zelk")
                box.kind = BoxModel::Kind::Zelk;
            else if (k == "silent")
                box.kind = BoxModel::Kind::Silent;
            else
                return std::fprintf(stderr, "boxsim: unknown kind %s\n", k.c_str()), 2;
        } else if (a == "--format") {
            const std::string f = value();
            if (f != "short" && f != "long")
                return std::fprintf(stderr, "boxsim: unknown format\n"), 2;
            box.format = f == "long" ? BoxModel::Format::Long : BoxModel::Format::Short;
        } else if (a == "--eol") {
            const std::string e = value();
            if (e == "cr")
                eol = "\r";
            else if (e == "lf")
                eol = "\n";
            else if (e == "crlf")
                eol = "\r\n";
            else
                return std::fprintf(stderr, "boxsim: unknown line end\n"), 2;
        } else if (a == "--delay")
            delayMs = std::stoi(value());
        else if (a == "--split")
            split = std::stoul(value());
        else if (a == "--rate")
            rate = std::stod(value());
        else if (a == "--burst")
            burst = std::stoi(value());
        else if (a == "--ident")
            box.ident = value();
        else if (a == "--ignore")
            ignore = std::stoul(value());
        else if (a == "--timestamps")
            timestamps = true;
        else if (a == "--link")
            linkPath = value();
        else if (a == "--log") {
            log = std::fopen(value().c_str(), "a");
            if (!log) return std::perror("boxsim: --log"), 2;
        } else {
            std::fprintf(stderr, "boxsim: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }

    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return std::perror("boxsim: openpty"), 1;
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B9600);
    tcsetattr(slave, TCSANOW, &tio);
    // Like a real line, nobody holds the far end until the program under test opens it:
    // what the box sends meanwhile is lost.
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    if (!linkPath.empty()) {
        unlink(linkPath.c_str());
        if (symlink(name, linkPath.c_str()) != 0) return std::perror("boxsim: --link"), 1;
    }
    std::printf("%s\n", name);
    std::fflush(stdout);

    struct sigaction sa {};
    sa.sa_handler = [](int) { g_stop = 1; };
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = [](int) { g_burst = 1; };
    sigaction(SIGUSR1, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::deque<Pending> out;
    auto queueLine = [&](const std::string& line, Clock::time_point at) {
        const std::string bytes = line + eol;
        if (split == 0) {
            out.push_back({at, bytes});
            return;
        }
        for (size_t pos = 0; pos < bytes.size(); pos += split) {
            out.push_back({at, bytes.substr(pos, split)});
            at += std::chrono::milliseconds(3);
        }
    };
    auto nextUnsolicited = Clock::now();
    int unsolicitedChannel = 0;

    while (!g_stop) {
        const auto now = Clock::now();
        if (g_burst) {
            g_burst = 0;
            for (int i = 0; i < burst; ++i)
                queueLine(box.measurement(1 + i % 4), now);
        }
        if (rate > 0 && now >= nextUnsolicited) {
            queueLine(box.measurement(1 + unsolicitedChannel++ % 4), now);
            nextUnsolicited = now + std::chrono::microseconds(static_cast<long>(1e6 / rate));
        }

        pollfd p{master, POLLIN, 0};
        int timeoutMs = 20;
        if (!out.empty()) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(out.front().due - now);
            timeoutMs = std::max<long>(0, std::min<long>(timeoutMs, wait.count()));
        }
        if (poll(&p, 1, timeoutMs) < 0) continue;
        const bool farEndOpen = !(p.revents & POLLHUP);
        if (!farEndOpen) {
            // Nobody listens: drop what would go out and do not spin.
            out.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (p.revents & POLLIN) {
            char buf[512];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                std::string bytes(buf, static_cast<size_t>(n));
                std::fprintf(log, "rx %s\n", visible(bytes).c_str());
                std::fflush(log);
                const size_t skip = std::min(ignore, bytes.size());
                bytes.erase(0, skip);
                ignore -= skip;
                // A box measures one reading after the other: several readings come apart.
                auto due = Clock::now() + std::chrono::milliseconds(delayMs);
                for (const std::string& line : box.receive(bytes)) {
                    queueLine(line, due);
                    due += std::chrono::milliseconds(100);
                }
            }
        }
        while (!out.empty() && out.front().due <= Clock::now()) {
            const std::string& bytes = out.front().bytes;
            if (write(master, bytes.data(), bytes.size()) > 0) {
                const double at =
                    std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
                if (timestamps)
                    std::fprintf(log, "tx %s @%.6f\n", visible(bytes).c_str(), at);
                else
                    std::fprintf(log, "tx %s\n", visible(bytes).c_str());
                std::fflush(log);
            }
            out.pop_front();
        }
    }
    if (!linkPath.empty()) unlink(linkPath.c_str());
    close(master);
    return 0;
}
