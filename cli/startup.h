#pragma once

#include "link/trafficlog.h"

#include <QByteArrayList>
#include <QString>
#include <memory>
#include <optional>

namespace startup {
// The arguments as the system hands them over, program name first: bytes in the file-system
// encoding.
QByteArrayList arguments(int argc, char* argv[]);
// Prints what an early exit has to say: to stdout for exit code 0, to stderr otherwise.
void tell(int exitCode, const QString& message);
// The traffic log at `path`, open; or none, and what `failed` makes of the reason printed to
// stderr.
std::unique_ptr<TrafficLog> openLog(const QString& path,
                                    QString (*failed)(const QString& path, const QString& reason));
} // namespace startup

// The start of boxtest and of boxtest-check, before either makes its application: the command
// line read by Options::parse; --help, --version or a mistake told, and the program left at
// once; the traffic log that --log names opened, so that one that cannot be written ends the
// program before any port is probed or window shown. Termination signals are the program's
// own before this (TerminationSignals::install(), main's first line).
template <typename Options> struct Startup {
    Options options;
    std::unique_ptr<TrafficLog> log; // open; none without --log
    // Set when the program is to leave at once with this exit code; what it had to say is said.
    std::optional<int> exitCode;

    static Startup read(int argc, char* argv[]) {
        Startup start{Options::parse(startup::arguments(argc, argv)), nullptr, std::nullopt};
        if (start.options.exit) {
            startup::tell(start.options.exitCode, start.options.message);
            start.exitCode = start.options.exitCode;
        } else if (!start.options.logPath.isEmpty()) {
            start.log = startup::openLog(start.options.logPath, &Options::logOpenFailed);
            if (!start.log) start.exitCode = 2;
        }
        return start;
    }
};
