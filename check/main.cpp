// boxtest-check: checks a box on a serial port with boxtest's own code, without a window.
#include "check/boxcheck.h"
#include "check/checkoptions.h"
#include "check/checkreport.h"
#include "cli/startup.h"
#include "cli/terminationsignals.h"
#include "link/anycomport.h"
#include "link/clock.h"
#include "link/portmap.h"
#include "link/trafficlog.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstring>
#include <memory>

namespace {
QString interrupted(int signal) {
    return QStringLiteral("interrupted by signal %1 (%2)")
        .arg(signal)
        .arg(QString::fromLocal8Bit(strsignal(signal)));
}
} // namespace

int main(int argc, char* argv[]) {
    // Before anything else: whenever a termination signal comes, the check ends in order, with
    // its exit status and its report.
    TerminationSignals::install();
    Startup<CheckOptions> start = Startup<CheckOptions>::read(argc, argv);
    if (start.exitCode) return *start.exitCode;
    const CheckOptions& options = start.options;
    std::unique_ptr<TrafficLog> log = std::move(start.log);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("boxtest-check"));
    QTextStream err(stderr);
    if (log)
        log->setFailureHandler([&err, path = options.logPath](const QString& reason) {
            err << CheckOptions::logWriteFailed(path, reason);
            err.flush();
        });

    const PortMap ports(options.ports, options.systemPorts);
    AnyComPort port(ports);
    port.setTrafficLog(log.get());
    SteadyClock clock;
    // Each message as it comes: a person watching sees it at once.
    BoxCheck check(port, clock, [&err](const CheckMessage& message) {
        err << messageLine(message) << '\n';
        err.flush();
    });
    // Ended from outside (Ctrl+C, a bench's time limit): the check ends in order, its port
    // closed and its lock file gone, the log's last lines written, and it fails. Every event
    // loop ends at once, as the window's do: a connection under way gives up.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     [&check](int signal) {
                         check.interrupt(interrupted(signal));
                         QCoreApplication::exit(1);
                     });
    if (const int signal = TerminationSignals::requested()) check.interrupt(interrupted(signal));
    const CheckResult result = check.run(options.com, options.actions);
    QTextStream out(stdout);
    if (options.json)
        out << QString::fromUtf8(jsonReport(result));
    else
        out << textReport(result);
    out.flush();
    // The log's last line, while what tells of its failure is there.
    port.setTrafficLog(nullptr);
    log.reset();
    return result.pass ? 0 : 1;
}
