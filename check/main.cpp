// boxtest-check: checks a box on a serial port with boxtest's own code, without a window.
#include "check/boxcheck.h"
#include "check/checkfiles.h"
#include "check/checkoptions.h"
#include "check/checkreport.h"
#include "cli/startup.h"
#include "cli/terminationsignals.h"
#include "link/anycomport.h"
#include "link/clock.h"
#include "link/portmap.h"
#include "link/trafficlog.h"
#include "measure/csvrecorder.h"
#include "texts/clitexts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstring>
#include <memory>
#ifdef Q_OS_WIN
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

namespace {
texts::Reason interrupted(int signal) {
    return texts::check::interruptedBySignal(signal, QString::fromLocal8Bit(strsignal(signal)));
}

bool stderrIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}
} // namespace

int main(int argc, char* argv[]) {
    // Before anything else: whenever a termination signal comes, the check ends in order, with
    // its exit status and its report.
    TerminationSignals::install();
    // The command line read, and --help, --version or a mistake told, as boxtest does; the
    // traffic log is opened below with the check's other files, whose failure is reported.
    const CheckOptions options = CheckOptions::parse(startup::arguments(argc, argv));
    if (options.exit) {
        startup::tell(options.exitCode, options.message);
        return options.exitCode;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("boxtest-check"));
    QTextStream err(stderr);
    // A file that fails is the bench's trouble: told at once, and the check ends with status 3.
    QList<CheckError> fileErrors;
    auto fileFailed = [&](const QString& name, const texts::Reason& why) {
        err << messageLine({QString(), why.text, QString(), 0, 0}) << '\n';
        err.flush();
        fileErrors << CheckError{name, why, true};
    };
    std::unique_ptr<TrafficLog> log;
    if (!options.logPath.isEmpty()) {
        log = std::make_unique<TrafficLog>(options.logPath);
        if (!log->open()) {
            fileFailed("--log " + options.logPath,
                       CheckOptions::logOpenFailed(options.logPath, log->errorString()));
            log.reset();
        } else {
            log->setFailureHandler([&fileFailed, path = options.logPath](const QString& reason) {
                fileFailed("--log " + path, CheckOptions::logWriteFailed(path, reason));
            });
        }
    }
    std::unique_ptr<WriterSink> csvFile;
    std::unique_ptr<CsvRecorder> csv;
    if (!options.csvPath.isEmpty()) {
        const QFileInfo before(options.csvPath);
        // Rows go on after those a file holds; a new file, or a pipe, begins with the header.
        const bool rowsBefore = before.isFile() && before.size() > 0;
        csvFile = std::make_unique<WriterSink>();
        if (!csvFile->open(options.csvPath)) {
            fileFailed(
                "--csv " + options.csvPath,
                CheckOptions::fileOpenFailed("--csv", options.csvPath, csvFile->errorString()));
            csvFile.reset();
        } else {
            csv = std::make_unique<CsvRecorder>(*csvFile);
            csv->setFailureHandler([&fileFailed, path = options.csvPath](const QString& reason) {
                fileFailed("--csv " + path, CheckOptions::fileWriteFailed("--csv", path, reason));
            });
            if (!rowsBefore) csv->writeHeader();
        }
    }
    std::unique_ptr<ReportFile> junit;
    if (!options.junitPath.isEmpty()) {
        junit = std::make_unique<ReportFile>();
        if (!junit->open(options.junitPath)) {
            fileFailed(
                "--junit " + options.junitPath,
                CheckOptions::fileOpenFailed("--junit", options.junitPath, junit->errorString()));
            junit.reset();
        }
    }
    const bool progress = options.progress.value_or(stderrIsTerminal());

    const PortMap ports(options.ports, options.systemPorts);
    AnyComPort port(ports);
    port.setTrafficLog(log.get());
    SteadyClock clock;
    // Each message as it comes: a person watching sees it at once.
    BoxCheck check(port, port.directory(), clock, [&err](const CheckMessage& message) {
        err << messageLine(message) << '\n';
        err.flush();
    });
    check.setStepDone([&](const CheckStep& step, qsizetype done, qsizetype total) {
        if (csv && step.reading) csv->record(*step.reading, step.verdict);
        if (!progress) return;
        err << progressLine(step, done, total) << '\n';
        err.flush();
    });
    // Ended from outside (Ctrl+C, a bench's time limit): the check ends in order, its port
    // closed and its lock file gone, the log's last lines written, and it could not test. Every
    // event loop ends at once, as the window's do: a connection under way gives up.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     [&check](int signal) {
                         check.interrupt(interrupted(signal));
                         QCoreApplication::exit(3);
                     });
    if (const int signal = TerminationSignals::requested()) check.interrupt(interrupted(signal));

    CheckResult result;
    if (fileErrors.isEmpty()) {
        result = check.run(options);
    } else {
        // Nothing is tested where a report or a log could not be kept.
        result.started = QDateTime::currentDateTime();
        result.properties = options.properties;
        if (options.com > 0) {
            result.port = options.com;
            result.device = ports.path(options.com);
        }
        result.connectWhy = texts::check::notTested(fileErrors.first().text);
        result.connectCouldNotTest = true;
    }
    // The log's last line, while what tells of its failure is there.
    port.setTrafficLog(nullptr);
    log.reset();
    csv.reset();
    csvFile.reset();
    result.errors << fileErrors;
    result.conclude();
    if (junit && !junit->write(junitReport(result))) {
        fileFailed(
            "--junit " + options.junitPath,
            CheckOptions::fileWriteFailed("--junit", options.junitPath, junit->errorString()));
        result.errors << fileErrors.last();
        result.conclude();
    }
    QTextStream out(stdout);
    if (options.json)
        out << QString::fromUtf8(jsonReport(result));
    else
        out << textReport(result);
    out.flush();
    switch (result.outcome) {
    case CheckResult::Outcome::Pass:
        return 0;
    case CheckResult::Outcome::Fail:
        return 1;
    case CheckResult::Outcome::Error:
        break;
    }
    return 3;
}
