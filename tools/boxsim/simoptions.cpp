#include "simoptions.h"

#include "boxtest/version.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {
const char* const kUsage =
    "usage: boxtest-sim [options]\n"
    "Plays a measurement box on a new pseudo-terminal and prints the terminal's path.\n\n"
    "  --kind K          ohnecr: answers \"I\" at once, without CR\n"
    "                    mitcr:  answers a command once its CR arrives (default)\n"
    "                    zelk:   13-digit commands, answers \"I\"+CR with \"E,1101\"\n"
    "                    silent: never answers\n"
    "  --format F        short (replies of at most 14 characters, default) or long\n"
    "  --eol E           line end of replies: cr, lf or crlf (default)\n"
    "  --delay MS        wait MS milliseconds before each reply, 0 to 60000 (default 5)\n"
    "  --split N         write replies in pieces of N bytes, 3 ms apart, 1 to 4096\n"
    "                    (default 0: whole replies)\n"
    "  --baud B          pace the line as B baud would, both ways, 10 bits a byte (9600:\n"
    "                    1.04 ms a byte), 300 to 115200 (default 0: as fast as the terminal)\n"
    "  --rate R          send R unsolicited measurement lines per second, 0.001 to 10000\n"
    "                    (default 0: none), channels 1 to 4 in turn; a Zelk box's name\n"
    "                    their channel, as its foot switch sends them (03,+0012.3460)\n"
    "  --burst N         send N unsolicited lines at once on SIGUSR1, 0 to 100000 (default 20)\n"
    "  --gauges N        gauges on channels 1 to N, 0 to 99 (default 8); the others answer\n"
    "                    with a time-out (--gauges 4: channel 5 times out)\n"
    "  --makers N        a Zelk box knows maker numbers 1 to N, 0 to 999 (default 999);\n"
    "                    others get \"E,1103\" (--makers 99: maker 179 is unknown)\n"
    "  --unplug-after N  after N measurements every gauge answers as missing, 0 to 1000000\n"
    "                    (a gauge pulled during a soak; default: never)\n"
    "  --ident TEXT      identification reply (default \"MUX-8 V3.2\")\n"
    "  --ignore N        ignore the first N bytes received, 0 to 1000000 (a box that wakes up\n"
    "                    late)\n"
    "  --link PATH       also make PATH a symbolic link to the terminal\n"
    "  --log FILE        log every byte received and sent to FILE (default: stderr)\n"
    "  --timestamps      end each logged write with @ and the monotonic clock in seconds\n"
    "  --version         print the version and exit\n"
    "Stop it with SIGTERM or Ctrl+C; SIGUSR1 sends a burst.\n";

// The whole text is one number in [low, high], written plainly: no sign, blank or other
// characters around it.
std::optional<long long> wholeNumber(const std::string& text, long long low, long long high) {
    unsigned long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value > static_cast<unsigned long long>(high))
        return std::nullopt;
    if (static_cast<long long>(value) < low) return std::nullopt;
    return static_cast<long long>(value);
}

std::optional<double> realNumber(const std::string& text, double low, double high) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

SimOptions mistake(const std::string& what) {
    SimOptions options;
    options.exit = true;
    options.exitCode = 2;
    options.message = "boxtest-sim: " + what + "\n" + kUsage;
    return options;
}
} // namespace

const char* SimOptions::usage() {
    return kUsage;
}

SimOptions SimOptions::parse(const std::vector<std::string>& arguments) {
    SimOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--help" || a == "-h") {
            options.exit = true;
            options.message = kUsage;
            return options;
        }
        if (a == "--version") {
            options.exit = true;
            options.message = "boxtest-sim " BOXTEST_VERSION "\n";
            return options;
        }
        if (a == "--timestamps") {
            options.timestamps = true;
            continue;
        }
        static const std::vector<std::string> withValue = {
            "--kind", "--format", "--eol",    "--delay",        "--split",
            "--rate", "--burst",  "--ident",  "--ignore",       "--link",
            "--log",  "--gauges", "--makers", "--unplug-after", "--baud"};
        if (std::find(withValue.begin(), withValue.end(), a) == withValue.end())
            return mistake("unknown option " + a);
        if (i + 1 >= arguments.size()) return mistake(a + " needs a value");
        const std::string& v = arguments[++i];
        const std::string bad = a + ": \"" + v + "\" is not ";
        if (a == "--kind") {
            if (v == "ohnecr")
                options.box.kind = BoxModel::Kind::WithoutCr;
            else if (v == "mitcr")
                options.box.kind = BoxModel::Kind::WithCr;
            else if (v == "zelk")
                options.box.kind = BoxModel::Kind::Zelk;
            else if (v == "silent")
                options.box.kind = BoxModel::Kind::Silent;
            else
                return mistake(bad + "a kind of box");
        } else if (a == "--format") {
            if (v != "short" && v != "long") return mistake(bad + "a format");
            options.box.format = v == "long" ? BoxModel::Format::Long : BoxModel::Format::Short;
        } else if (a == "--eol") {
            if (v == "cr")
                options.eol = "\r";
            else if (v == "lf")
                options.eol = "\n";
            else if (v == "crlf")
                options.eol = "\r\n";
            else
                return mistake(bad + "a line end");
        } else if (a == "--delay") {
            const auto ms = wholeNumber(v, 0, 60000);
            if (!ms) return mistake(bad + "a whole number from 0 to 60000");
            options.delay = std::chrono::milliseconds(*ms);
        } else if (a == "--split") {
            const auto n = wholeNumber(v, 0, 4096);
            if (!n) return mistake(bad + "a whole number from 1 to 4096");
            options.split = static_cast<std::size_t>(*n);
        } else if (a == "--baud") {
            const auto n = wholeNumber(v, 0, 115200);
            if (!n || (*n > 0 && *n < 300)) return mistake(bad + "a baud rate from 300 to 115200");
            options.baud = static_cast<int>(*n);
        } else if (a == "--rate") {
            const auto r = realNumber(v, 0, 10000);
            if (!r || (*r > 0 && *r < 0.001)) return mistake(bad + "a number from 0.001 to 10000");
            options.rate = *r;
        } else if (a == "--burst") {
            const auto n = wholeNumber(v, 0, 100000);
            if (!n) return mistake(bad + "a whole number from 0 to 100000");
            options.burst = static_cast<int>(*n);
        } else if (a == "--ignore") {
            const auto n = wholeNumber(v, 0, 1000000);
            if (!n) return mistake(bad + "a whole number from 0 to 1000000");
            options.ignore = static_cast<std::size_t>(*n);
        } else if (a == "--gauges") {
            const auto n = wholeNumber(v, 0, 99);
            if (!n) return mistake(bad + "a whole number from 0 to 99");
            options.box.gauges = static_cast<int>(*n);
        } else if (a == "--makers") {
            const auto n = wholeNumber(v, 0, 999);
            if (!n) return mistake(bad + "a whole number from 0 to 999");
            options.box.makers = static_cast<int>(*n);
        } else if (a == "--unplug-after") {
            const auto n = wholeNumber(v, 0, 1000000);
            if (!n) return mistake(bad + "a whole number from 0 to 1000000");
            options.box.unplugAfter = static_cast<int>(*n);
        } else if (a == "--ident") {
            options.box.ident = v;
        } else if (a == "--link") {
            options.linkPath = v;
        } else if (a == "--log") {
            options.logPath = v;
        }
    }
    return options;
}
