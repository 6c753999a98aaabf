// Measures the exchange against the box simulator: how soon Wait4Com returns after the box's
// line end, what a waiting time-out costs in CPU, and how long connecting to each kind of box
// takes. Prints its figures; asserts nothing.
#include "boxsimprocess.h"
#include "exchange.h"
#include "fakes.h"
#include "form1.h"
#include "qtcomport.h"
#include "receivedisplay.h"
#include "windowrig.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {
class NullDisplay : public ReceiveSink {
  public:
    void AppendToDisplay(const QString&) override {}
    void TrimDisplay() override {}
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double lastWriteTime(const BoxSimProcess& sim) {
    static const QRegularExpression stamp(QStringLiteral("^tx .* @([0-9.]+)$"),
                                          QRegularExpression::MultilineOption);
    double last = 0;
    auto it = stamp.globalMatch(sim.log());
    while (it.hasNext())
        last = it.next().captured(1).toDouble();
    return last;
}

struct Line {
    BoxSimProcess sim;
    QtComPort port;
    FormState state;
    NullDisplay display;
    FakeMessageBoxes messages;
    SteadyClock clock;
    Exchange exchange{port, state, display, messages, clock};
    explicit Line(const QStringList& args) : sim(args), port(PortMap({sim.path()}, false)) {
        state.Idle = true;
        QObject::connect(&port, &ComPort::onComm, &exchange, &Exchange::MSComm1_OnComm);
        port.open();
    }
};

void latency(const char* eol, int rounds) {
    Line line({"--kind", "mitcr", "--eol", eol, "--delay", "20", "--timestamps"});
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        line.exchange.Wait4Com("1\r", 3.0f);
        const double returned = line.clock.seconds();
        if (!line.state.ResponseComplete) continue;
        // the log is flushed right after the write: wait until it shows this reply's write
        const double wrote = lastWriteTime(line.sim);
        ms.push_back((returned - wrote) * 1000);
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("line end %-4s no replies\n", eol);
        return;
    }
    std::printf(
        "line end %-4s  Wait4Com returns after the box's write: median %.2f ms, 90%% %.2f ms, "
        "worst %.2f ms (%zu exchanges)\n",
        eol, ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), ms.size());
}

void timeoutCost() {
    Line line({"--kind", "silent"});
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    line.exchange.Wait4Com("1\r", 3.0f);
    const double cpu = cpuSeconds() - cpu0;
    std::printf("a 3.0 s time-out wait: %.0f ms wall, %.1f ms CPU (%.2f%% of a core)\n",
                double(wall.elapsed()), cpu * 1000, cpu * 100 / (wall.elapsed() / 1000.0));
}

void connectTime(const char* name, const QStringList& args) {
    BoxSimProcess sim(args);
    QtComPort port(PortMap({sim.path()}, false));
    FakeMessageBoxes messages;
    FakeShell shell;
    SteadyClock clock;
    Form1 form({port, messages, shell, clock});
    form.Form_Load();
    auto* combo = form.findChild<QComboBox*>("ComAus");
    chooseFromList(combo, combo->itemText(2));
    QElapsedTimer wall;
    wall.start();
    form.findChild<QPushButton*>("Verbinden")->click();
    std::printf("connect to %-22s %5lld ms  (%s)\n", name, static_cast<long long>(wall.elapsed()),
                qPrintable(form.state().BoxMode + "/" + form.state().BoxFormat));
}
void displayStream() {
    // A box that sends many lines between two trims, for a long time.
    FormState state;
    state.DisplayLines = 11;
    QLabel label;
    ReceiveDisplay display(&label, state);
    const QString batch = QString("K00+0012.345\r\n").repeated(20);
    const int batches = 100000;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < batches; ++i) {
        for (QChar c : batch)
            display.AppendToDisplay(QString(c)); // one character per read
        display.TrimDisplay();
        if (i % 1000 == 0) QCoreApplication::processEvents(); // the label follows
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("receive display, %d lines streamed: %.2f us per character, %lld characters kept, "
                "peak memory %ld MiB\n",
                batches * 20, wall.nsecsElapsed() / 1000.0 / (batches * batch.size()),
                static_cast<long long>(display.text().size()), u.ru_maxrss / 1024);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    latency("lf", rounds);
    latency("cr", rounds);
    latency("crlf", rounds);
    timeoutCost();
    displayStream();
    connectTime("a box without CR", {"--kind", "ohnecr"});
    connectTime("a box with CR", {"--kind", "mitcr"});
    connectTime("a box with CR, long", {"--kind", "mitcr", "--format", "long"});
    connectTime("a Zelk box", {"--kind", "zelk"});
    connectTime("no box (silent line)", {"--kind", "silent"});
    return 0;
}
