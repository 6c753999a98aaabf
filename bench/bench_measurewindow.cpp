// Measures the measurement window: a redraw of the table and the run chart with 16 channels of
// 10,000 points each, what an hour of readings at the line's limit keeps in memory, and how
// late the window's event loop runs while a box streams and is asked. Prints its figures;
// asserts nothing.
#include "app/form1.h"
#include "app/measurewindow.h"
#include "app/runchart.h"
#include "app/runchartview.h"
#include "link/exchange.h"
#include "link/qtcomport.h"
#include "measure/measurerun.h"
#include "measure/statisticsmodel.h"
#include "tests/support/app/simwindow.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {
size_t heapInUse() {
    return mallinfo2().uordblks;
}

Reading reading(const QDateTime& at, int channel, double value) {
    Reading r;
    r.at = at;
    r.channel = channel;
    r.reply = QString::asprintf("%02d  %+011.4f mm", channel, value);
    r.value = value;
    r.unit = QStringLiteral("mm");
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Where reception would show what the box sends: nowhere.
class NullSink final : public ReceiveSink {
  public:
    void AppendToDisplay(const QString&) override {}
};

// What the window shows its readings with: the table of each channel's statistics and the run
// chart, fed by a measurement whose exchange is never used.
struct Shown {
    FakeComPort port;
    FormState state;
    NullSink display;
    FakeMessageBoxes messages;
    SteadyClock clock;
    Exchange exchange{port, state, display, messages, clock};
    MeasureRun run{exchange, state, clock};
    StatisticsModel statistics{run.measurements()};
    RunChart chart;
    QSplitter window{Qt::Vertical};
    QTableView* table = new QTableView(&window);
    RunChartView* view = new RunChartView(chart.chart(), &window);

    Shown() {
        table->setModel(&statistics);
        QObject::connect(&run, &MeasureRun::readingTaken, [this](const Reading& r, Verdict) {
            statistics.taken(r);
            if (r.value) chart.add(r.channel, double(r.at.toMSecsSinceEpoch()), *r.value);
        });
    }
    void redraw() {
        statistics.refresh();
        chart.draw();
    }
};

// 16 channels of 10,000 readings each (the chart keeps them all), then one reading more per
// channel before each redraw, as a batch of new readings comes; the redraw includes painting
// the table and the chart.
void redraw() {
    Shown shown;
    shown.window.resize(1200, 800);
    shown.window.show();
    if (!QTest::qWaitForWindowExposed(&shown.window)) {
        std::fprintf(stderr, "the table and the chart did not show: no redraw measured\n");
        return;
    }
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    const int channels = 16, points = 10000;
    qint64 ms = 0;
    for (int i = 0; i < points; ++i, ms += 100)
        for (int c = 1; c <= channels; ++c)
            shown.run.take(reading(t0.addMSecs(ms), c, c + 0.01 * std::sin(i * 0.01 * c)));
    shown.redraw();
    std::vector<double> times;
    for (int round = 0; round < 30; ++round) {
        ms += 100;
        for (int c = 1; c <= channels; ++c)
            shown.run.take(reading(t0.addMSecs(ms), c, c + 0.02));
        QElapsedTimer timer;
        timer.start();
        shown.redraw();
        shown.window.repaint(); // the table and the chart painted now, not later
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("redraw of %d channels x %d points (table and chart, painted, %dx%d): median "
                "%.1f ms, worst %.1f ms\n",
                channels, points, shown.window.width(), shown.window.height(), median(times),
                *std::max_element(times.begin(), times.end()));
}

// An hour at the line's limit: 80 readings a second, over 16 channels.
void anHour() {
    Shown shown;
    const qint64 n = 80LL * 3600;
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    std::vector<Reading> prepared;
    for (int c = 1; c <= 16; ++c)
        prepared.push_back(reading(t0, c, c + 0.0123));
    const size_t before = heapInUse();
    QElapsedTimer timer;
    timer.start();
    for (qint64 i = 0; i < n; ++i) {
        Reading r = prepared[std::size_t(i % 16)];
        r.at = t0.addMSecs(i * 1000 / 80);
        r.value = *r.value + 0.001 * double(i % 7);
        shown.run.take(r);
    }
    shown.redraw();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const size_t after = heapInUse();
    std::printf(
        "an hour at 80 readings a second (%lld readings, 16 channels): %.1f MiB in all "
        "(%.1f bytes a reading), of which the kept readings %.1f bytes a reading; taking "
        "them all took %.2f s (%.1f us a reading)\n",
        static_cast<long long>(n), (after - before) / 1048576.0, double(after - before) / double(n),
        double(shown.run.kept().bytesUsed()) / double(n), seconds, seconds * 1e6 / double(n));
}

// A box that streams 80 lines a second and is asked channels 1 to 4 as fast as it answers,
// heard and asked for `seconds`: how late a 10 ms timer of the window fires meanwhile.
void streaming(int seconds) {
    SimWindow rig({"--kind", "ohnecr", "--format", "long", "--rate", "80"});
    MeasureWindow& w = rig.openMeasureWindow();
    if (!QTest::qWaitForWindowExposed(&w)) {
        std::fprintf(stderr, "the measurement window did not show: no streaming measured\n");
        return;
    }
    w.findChild<QLineEdit*>("channels")->setText("1-4");
    w.findChild<QDoubleSpinBox*>("interval")->setValue(0);
    w.findChild<QCheckBox*>("listen")->setChecked(true);
    w.findChild<QPushButton*>("measure")->click();
    std::vector<double> late;
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    qint64 due = 10;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        late.push_back(double(std::max<qint64>(0, now - due)));
        due = now + 10;
    });
    tick.start(10);
    QTest::qWait(seconds * 1000);
    tick.stop();
    w.findChild<QPushButton*>("halt")->click();
    std::sort(late.begin(), late.end());
    // The readings the table counts, with a value or an error.
    const QAbstractItemModel* table = w.findChild<QTableView*>("table")->model();
    qint64 readings = 0;
    for (int row = 0; row < table->rowCount(); ++row)
        readings += table->index(row, StatisticsModel::Count).data().toLongLong() +
                    table->index(row, StatisticsModel::Errors).data().toLongLong();
    std::printf("a box that streams 80 lines a second and is asked 4 channels, %d s: %lld "
                "readings; a 10 ms timer of the window fires late by median %.1f ms, 99%% "
                "%.1f ms, worst %.1f ms\n",
                seconds, static_cast<long long>(readings), late[late.size() / 2],
                late[late.size() * 99 / 100], late.back());
}
// Readings a second of the window's measurement against a box on a 9600-baud line that answers
// at once, against what the line carries at the most (a command and its reply, 10 bits a byte).
void readingsASecond(int seconds) {
    struct Format {
        const char* name;
        QStringList sim;
        double lineBytes; // a command and its reply with its line end
    };
    const QList<Format> formats = {
        {"long format, replies name their channel", {"--format", "long"}, 2 + 18 + 2},
        {"short format, replies name no channel", {}, 2 + 12 + 2},
    };
    for (const Format& format : formats) {
        SimWindow rig(format.sim +
                      QStringList{"--kind", "mitcr", "--baud", "9600", "--delay", "0"});
        MeasureWindow& w = rig.openMeasureWindow();
        w.findChild<QLineEdit*>("channels")->setText("1-4");
        w.findChild<QDoubleSpinBox*>("interval")->setValue(0);
        w.findChild<QCheckBox*>("listen")->setChecked(false);
        const QAbstractItemModel* table = w.findChild<QTableView*>("table")->model();
        const auto readings = [table] {
            qint64 n = 0;
            for (int row = 0; row < table->rowCount(); ++row)
                n += table->index(row, StatisticsModel::Count).data().toLongLong() +
                     table->index(row, StatisticsModel::Errors).data().toLongLong();
            return n;
        };
        QElapsedTimer clock;
        clock.start();
        w.findChild<QPushButton*>("measure")->click();
        QTest::qWait(seconds * 1000);
        w.findChild<QPushButton*>("halt")->click();
        const double taken = clock.nsecsElapsed() / 1e9;
        QTest::qWait(2 * MeasureWindow::kRedraw.count()); // the table shows the last of them
        const double rate = double(readings()) / taken;
        const double limit = 9600.0 / 10 / format.lineBytes;
        std::printf("the window asking channels 1-4 of a box on a 9600-baud line, %s: %.1f "
                    "readings a second, the line carries %.1f: %.0f %%\n",
                    format.name, rate, limit, 100 * rate / limit);
    }
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    redraw();
    anHour();
    streaming(argc > 1 ? std::atoi(argv[1]) : 10);
    readingsASecond(5);
    return 0;
}
