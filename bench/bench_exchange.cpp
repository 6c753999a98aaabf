// Measures the exchange against the box simulator: how soon Wait4Com returns after the box's
// line end, what a waiting time-out costs in CPU, and how long connecting to each kind of box
// takes. Prints its figures; asserts nothing.
#include "app/form1.h"
#include "app/receivedisplay.h"
#include "link/exchange.h"
#include "link/qtcomport.h"
#include "tests/support/app/windowrig.h"
#include "tests/support/link/boxsimprocess.h"
#include "tests/support/link/fakes.h"
#include "tests/support/link/ptypair.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {
class NullDisplay : public ReceiveSink {
  public:
    void AppendToDisplay(const QString&) override {}
    void TrimAfterBatch() override {}
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The time of the simulator's n-th write (counting from 1), 0 while its log does not show it.
double writeTime(const BoxSimProcess& sim, int n) {
    static const QRegularExpression stamp(QStringLiteral("^tx .* @([0-9.]+)$"),
                                          QRegularExpression::MultilineOption);
    auto it = stamp.globalMatch(sim.log());
    for (int i = 1; it.hasNext(); ++i) {
        const double at = it.next().captured(1).toDouble();
        if (i == n) return at;
    }
    return 0;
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
        double wrote = 0;
        if (QTest::qWaitFor([&] { return (wrote = writeTime(line.sim, i + 1)) > 0; }, 1000))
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
    FakePortDirectory directory;
    FakeMessageBoxes messages;
    FakeShell shell;
    SteadyClock clock;
    FakeClipboard clipboard;
    FakeFileDialogs fileDialogs;
    Form1 form(
        {port, directoryOf(port, directory), messages, shell, clock, clipboard, fileDialogs});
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
        display.TrimAfterBatch();
        if (i % 1000 == 0) QCoreApplication::processEvents(); // the label follows
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("receive display, %d lines streamed: %.2f us per character, %lld characters kept, "
                "peak memory %ld MiB\n",
                batches * 20, wall.nsecsElapsed() / 1000.0 / (batches * batch.size()),
                static_cast<long long>(display.text().size()), u.ru_maxrss / 1024);
}
// One exchange after the other while the box streams, in a process of its own so that its peak
// memory is its own: prints how long each 3.0 s exchange took and the peak resident memory.
int streamChild(const QByteArray& kind) {
    Pty pty;
    QtComPort port(PortMap({pty.slavePath()}, false));
    FormState state;
    state.Idle = true;
    FormState displayState;
    displayState.DisplayLines = 11;
    QLabel label;
    ReceiveDisplay display(&label, displayState);
    FakeMessageBoxes messages;
    SteadyClock clock;
    Exchange exchange(port, state, display, messages, clock);
    QObject::connect(&port, &ComPort::onComm, &exchange, &Exchange::MSComm1_OnComm);
    port.open();
    std::unique_ptr<PtyStream> stream;
    if (kind == "line") // "12.3" CR LF 160 times a second: a full 9600 baud line
        stream = std::make_unique<PtyStream>(pty, "12.3\r\n", std::chrono::microseconds(6250));
    else if (kind == "crs")
        stream =
            std::make_unique<PtyStream>(pty, QByteArray(4096, '\r'), std::chrono::microseconds(0));
    else if (kind == "text")
        stream =
            std::make_unique<PtyStream>(pty, QByteArray(4096, '7'), std::chrono::microseconds(0));
    QTest::qWait(300);
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer wall;
        wall.start();
        exchange.Wait4Com("1\r", 3.0f);
        ms.push_back(wall.nsecsElapsed() / 1e6);
        QTest::qWait(200); // the stream goes to the display meanwhile
    }
    const qint64 written = stream ? stream->written() : 0;
    stream.reset();
    std::sort(ms.begin(), ms.end());
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("%.1f %.1f %ld %lld %lld\n", ms[ms.size() / 2], ms.back(), u.ru_maxrss / 1024,
                static_cast<long long>(written), static_cast<long long>(display.text().size()));
    return 0;
}

void streaming(const char* name, const char* kind) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--stream", kind});
    child.waitForFinished(120000);
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
    if (f.size() < 5) {
        std::printf("exchange under %-28s failed\n", name);
        return;
    }
    std::printf("a 3.0 s exchange under %-25s returns after: median %s ms, worst %s ms; peak "
                "memory %s MiB (%.0f KiB streamed, display %s characters)\n",
                name, f[0].constData(), f[1].constData(), f[2].constData(), f[3].toDouble() / 1024,
                f[4].constData());
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--stream") return streamChild(argv[2]);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    streaming("a quiet line", "none");
    streaming("measurements at line rate", "line");
    streaming("a flood of CRs", "crs");
    streaming("a flood without CR", "text");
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
