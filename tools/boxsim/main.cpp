// boxtest-sim: plays a measurement box on a pseudo-terminal, for tests and demos.
#include "tools/boxsim/simline.h"
#include "tools/boxsim/simoptions.h"

#include <csignal>
#include <cstdio>

namespace {
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_burst = 0;
} // namespace

int main(int argc, char** argv) {
    const SimOptions options = SimOptions::parse({argv + 1, argv + argc});
    if (options.exit) {
        std::fputs(options.message.c_str(), options.exitCode ? stderr : stdout);
        return options.exitCode;
    }
    std::FILE* log = stderr;
    if (!options.logPath.empty()) {
        log = std::fopen(options.logPath.c_str(), "a");
        if (!log) return std::perror("boxtest-sim: --log"), 2;
    }

    // Ready for signals before anyone learns the terminal's path.
    struct sigaction sa {};
    sa.sa_handler = [](int) { g_stop = 1; };
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = [](int) { g_burst = 1; };
    sigaction(SIGUSR1, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    SimLine line(options, log);
    if (const std::string error = line.open(); !error.empty()) {
        std::fprintf(stderr, "boxtest-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", line.terminalPath().c_str());
    std::fflush(stdout);
    line.run(g_stop, g_burst);
    return 0;
}
