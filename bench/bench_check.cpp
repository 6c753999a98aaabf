// How long boxtest-check takes, start to exit, on a box that answers at once, against the waits
// the connect sequence must make; and what the time beyond them goes to. Prints its figures;
// asserts nothing.
#include "link/portmap.h"
#include "link/qtcomport.h"
#include "tests/support/link/boxsimprocess.h"
#include "tests/support/link/ptypair.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kRuns = 20;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Run {
    double ms = 0;
    double cpuMs = 0; // the program's own time on the processor, user and system
    int exitCode = -1;
    QByteArray out;
};

double childrenCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

Run runCheck(const QStringList& args) {
    QProcess process;
    const double cpu = childrenCpuMs();
    QElapsedTimer wall;
    wall.start();
    process.start(QStringLiteral(BOXTEST_CHECK_PATH), args);
    process.waitForFinished(60000);
    Run r;
    r.ms = wall.nsecsElapsed() / 1e6;
    r.cpuMs = childrenCpuMs() - cpu;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    return r;
}

// The median of kRuns runs, start to exit; the examples' mean time from the JSON report.
struct Figures {
    double ms = 0;
    double cpuMs = 0;
    double exampleMs = 0;
    bool passed = true;
};
Figures measure(const QStringList& args) {
    std::vector<double> ms;
    std::vector<double> cpu;
    std::vector<double> examples;
    Figures f;
    for (int i = 0; i < kRuns; ++i) {
        const Run r = runCheck(args);
        f.passed = f.passed && r.exitCode == 0;
        ms.push_back(r.ms);
        cpu.push_back(r.cpuMs);
        const QJsonArray steps = QJsonDocument::fromJson(r.out).object()["steps"].toArray();
        double sum = 0;
        for (const QJsonValue& step : steps)
            sum += step["ms"].toDouble();
        if (!steps.isEmpty()) examples.push_back(sum / steps.size());
    }
    f.ms = median(ms);
    f.cpuMs = median(cpu);
    f.exampleMs = median(examples);
    return f;
}

// The same exchanges as a bench engineer's own script makes them with pyserial (exchanges.py),
// start to exit, the median of kRuns; 0 where Python or pyserial is missing.
double scriptMs(const QString& device) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QProcess process;
        QElapsedTimer wall;
        wall.start();
        process.start(QStringLiteral("python3"),
                      {QStringLiteral(BOXTEST_BENCH_DIR "/exchanges.py"), device});
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return 0;
        ms.push_back(wall.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

// Readings a second of --measure against a box on a line paced at 9600 baud that answers at
// once, and what the line carries at the most: a command and its reply, 10 bits a byte.
void readingsASecond() {
    struct Format {
        const char* name;
        QStringList sim;
        double lineBytes; // a command and its reply with its line end
    };
    const QList<Format> formats = {
        {"long format, replies name their channel (01  +00013.3450 mm)",
         {"--kind", "mitcr", "--format", "long"},
         2 + 18 + 2},
        {"short format, replies name no channel (K00+0013.3450)", {"--kind", "mitcr"}, 2 + 12 + 2},
        {"Zelk box, replies name their channel (01,+0012.3450)", {"--kind", "zelk"}, 14 + 13 + 2},
    };
    constexpr int kCount = 100;
    std::printf("boxtest-check --measure 1-4 --count %d against a box on a 9600-baud line "
                "(simulator --baud 9600 --delay 0):\n",
                kCount);
    for (const Format& format : formats) {
        BoxSimProcess sim(format.sim + QStringList{"--baud", "9600", "--delay", "0"});
        const Run r =
            runCheck({"--port", sim.path(), "--no-system-ports", "--com", "1", "--no-examples",
                      "--measure", "1-4", "--count", QString::number(kCount), "--json"});
        const QJsonArray steps = QJsonDocument::fromJson(r.out).object()["steps"].toArray();
        if (steps.size() < 2) {
            std::printf("  %s: no readings (exit %d)\n", format.name, r.exitCode);
            continue;
        }
        const QDateTime first =
            QDateTime::fromString(steps.first()["started"].toString(), Qt::ISODateWithMs);
        const QDateTime last =
            QDateTime::fromString(steps.last()["started"].toString(), Qt::ISODateWithMs);
        const double seconds = (first.msecsTo(last) + steps.last()["ms"].toDouble()) / 1000.0;
        const double rate = double(steps.size()) / seconds;
        const double limit = 9600.0 / 10 / format.lineBytes;
        std::printf("  %-62s %5.1f readings a second, the line carries %5.1f: %3.0f %%%s\n",
                    format.name, rate, limit, 100 * rate / limit,
                    r.exitCode == 0 ? "" : " (the run did NOT pass)");
    }
}

// Opening and closing a serial device, as the check does once: the median of each.
std::pair<double, double> openAndClose() {
    Pty pty;
    std::vector<double> opening;
    std::vector<double> closing;
    for (int i = 0; i < kRuns; ++i) {
        QtComPort port(PortMap({pty.slavePath()}, false));
        QElapsedTimer wall;
        wall.start();
        port.open();
        opening.push_back(wall.nsecsElapsed() / 1e6);
        wall.restart();
        port.close();
        closing.push_back(wall.nsecsElapsed() / 1e6);
    }
    return {median(opening), median(closing)};
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    struct Kind {
        const char* name;
        QStringList sim;
        double waitsMs; // the waits a box of this kind makes the check sit out
        int answered;   // exchanges that end with a reply: identification, format test, examples
    };
    // A box with CR and a Zelk box do not answer "I" without its CR: the identification waits
    // its 0.25 s for that. Every other exchange ends with its reply; a reply that ends with CR LF
    // in one piece needs no wait for the LF. After connecting nothing is known of the line: the
    // check listens once after the first reply that names no channel, as long as the box's
    // quickest reply took (well under a millisecond here).
    const QList<Kind> kinds = {
        {"a box without CR", {"--kind", "ohnecr"}, 0, 5},
        {"a box with CR", {"--kind", "mitcr"}, 250, 5},
        {"a Zelk box", {"--kind", "zelk"}, 250, 5},
    };
    std::printf("boxtest-check --com 1 on a box that answers at once (simulator --delay 0, "
                "instruments on every example's channel), median of %d runs, start to exit:\n",
                kRuns);
    double beyond = 0;
    double cpuMs = 0;
    double exchangeMs = 0;
    for (const Kind& kind : kinds) {
        BoxSimProcess sim(kind.sim + QStringList{"--delay", "0"});
        // While nobody holds its terminal the simulator looks for a program only every 5 ms;
        // held open here (and never read), it answers the check's first command at once, as a
        // box does.
        const int held = ::open(QFile::encodeName(sim.path()).constData(), O_RDWR | O_NOCTTY);
        const Figures f =
            measure({"--port", sim.path(), "--no-system-ports", "--com", "1", "--json"});
        const double script = scriptMs(sim.path());
        if (held >= 0) ::close(held);
        std::printf("  %-17s %7.1f ms: the waits it must make %3.0f ms, beyond them %4.1f ms, of "
                    "which %3.1f ms on the processor%s\n",
                    kind.name, f.ms, kind.waitsMs, f.ms - kind.waitsMs, f.cpuMs,
                    f.passed ? "" : " (NOT every run passed)");
        if (script > 0)
            std::printf("  %-17s %7.1f ms for the same exchanges written with pyserial: the "
                        "check takes %.2fx its time\n",
                        "", script, f.ms / script);
        else
            std::printf("  %-17s (no pyserial script: python3-serial is not installed)\n", "");
        beyond = std::max(beyond, f.ms - kind.waitsMs);
        cpuMs = std::max(cpuMs, f.cpuMs);
        exchangeMs = std::max(exchangeMs, f.exampleMs * kind.answered);
    }

    // What the time beyond the waits goes to.
    std::vector<double> bare;
    std::vector<double> bareCpu;
    for (int i = 0; i < kRuns; ++i) {
        const Run r = runCheck({"--version"});
        bare.push_back(r.ms);
        bareCpu.push_back(r.cpuMs);
    }
    const auto [opening, closing] = openAndClose();
    const double startCpu = median(bareCpu);
    std::printf("beyond the waits (at most %.1f ms) a run spends, at most:\n", beyond);
    std::printf(
        "  %5.1f ms  on the processor to start and exit: loading Qt Core, Serial Port and Network "
        "(boxtest-check --version: %.1f ms start to exit)\n",
        startCpu, median(bare));
    std::printf("  %5.1f ms  on the processor for all else it does: Qt's application object, the "
                "port map, the exchanges, the report\n",
                std::max(0.0, cpuMs - startCpu));
    std::printf("  %5.1f ms  opening the serial device: its lock file and Qt's written (Qt's "
                "synced to disk), the terminal set to 9600 8N1 (measured in this process)\n",
                opening);
    std::printf("  %5.1f ms  closing it: the terminal restored, the lock files removed\n", closing);
    std::printf("  %5.1f ms  the round trips of the 5 exchanges that end with a reply, through the "
                "simulator's terminal (5 x the examples' mean from --json)\n",
                exchangeMs);
    std::printf("  the rest: waiting for the processor beside the simulator and whatever else "
                "runs\n");
    readingsASecond();
    return 0;
}
