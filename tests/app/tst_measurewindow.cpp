// The measurement window against the simulated box: how it opens, the channels it accepts, a
// box that streams, a Zelk box's foot switch and a channel without a gauge, limits in and out,
// the end of a measurement by a disconnect, an unplug or closing, the readings as CSV read
// back by another program, and the chart's zoom and pan.
#include "app/measurewindow.h"
#include "link/anycomport.h"
#include "link/qtcomport.h"
#include "tests/support/app/simwindow.h"
#include "tests/support/app/windowrig.h"
#include "tests/support/link/boxport.h"
#include "tests/support/link/pythonread.h"
#include "texts/texts.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

namespace {
const QString kTimeOut = QString::fromUtf8("Time Out, Gerät fehlt");
using Column = StatisticsModel::Column;

// The measurement window of a window, opened with Ctrl+M as the window system delivers it.
QWidget* openWithKey(Form1& form) {
    QTest::keyClick(form.windowHandle(), Qt::Key_M, Qt::ControlModifier);
    return form.findChild<QWidget*>("Messwerte");
}

template <typename T = QWidget> T* control(QWidget* w, const QString& name) {
    auto* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", qPrintable(name));
    return c;
}

// The statistics table as the user sees it.
struct Table {
    QTableView* view;
    explicit Table(QWidget* w) : view(control<QTableView>(w, "table")) {}
    QAbstractItemModel* model() const { return view->model(); }
    int row(int channel) const {
        for (int r = 0; r < model()->rowCount(); ++r)
            if (model()->index(r, Column::Channel).data().toString() == QString::number(channel))
                return r;
        return -1;
    }
    QModelIndex cell(int channel, int column) const {
        const int r = row(channel);
        return r < 0 ? QModelIndex() : model()->index(r, column);
    }
    QString text(int channel, int column) const {
        const QModelIndex c = cell(channel, column);
        return c.isValid() ? c.data().toString() : QStringLiteral("(no row)");
    }
    qint64 number(int channel, int column) const { return text(channel, column).toLongLong(); }
    QColor background(int channel, int column) const {
        return cell(channel, column).data(Qt::BackgroundRole).value<QColor>();
    }
    // The readings the table counts, with a value or an error, of every channel.
    qint64 readings() const {
        qint64 n = 0;
        for (int r = 0; r < model()->rowCount(); ++r)
            n += model()->index(r, Column::Count).data().toLongLong() +
                 model()->index(r, Column::Errors).data().toLongLong();
        return n;
    }
    // Takes a limit into its cell, as the table's editor hands over what the user typed.
    void setLimit(int channel, int column, const QString& text) const {
        model()->setData(cell(channel, column), text);
    }
};

bool running(QWidget* w) {
    return control<QPushButton>(w, "halt")->isEnabled();
}

// Sets the fields and starts measuring with "Messen".
void start(QWidget* w, const QString& channels, bool listen, double interval = 0) {
    control<QLineEdit>(w, "channels")->setText(channels);
    control<QCheckBox>(w, "listen")->setChecked(listen);
    control<QDoubleSpinBox>(w, "interval")->setValue(interval);
    control<QPushButton>(w, "measure")->click();
}

void halt(QWidget* w) {
    control<QPushButton>(w, "halt")->click();
}

QChart* chartOf(QWidget* w) {
    return control<QChartView>(w, "chart")->chart();
}

// The window connected to a box played by a fake port (a multiplexer box with CR and the long
// format), its measurement window open and listening, so that the test writes what the box
// sends.
struct PlayedBox {
    WindowRig<BoxPort> rig;
    QWidget* w = nullptr;
    PlayedBox() {
        rig.port.openErrors = {{1, 0}};
        rig.port.boxes[1].format = BoxModel::Format::Long;
        rig.form.Form_Load();
        rig.form.show();
        rig.choose("Com 1");
        rig.get<QPushButton>("Verbinden")->click();
        w = &rig.form.openMeasureWindow();
        if (!QTest::qWaitForWindowExposed(w)) qFatal("no measurement window");
        start(w, "", true);
    }
    // A line of channel 3 with the value as the box writes it.
    void send(const QString& value) { rig.port.arrive("03  " + value + " mm\r\n"); }
};
} // namespace

class TestMeasureWindow : public QObject {
    Q_OBJECT
  private slots:
    // Ctrl+M and the display's menu open the same window of its own; without a box it says so
    // and asks nothing.
    void opensAndWaitsForABox() {
        WindowRig<FakeComPort> rig;
        rig.form.Form_Load();
        rig.form.show();
        rig.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.form));
        QVERIFY(!rig.form.findChild<QWidget*>("Messwerte")); // nothing of it before it opens

        QWidget* w = openWithKey(rig.form);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(w->isWindow());
        QCOMPARE(w->windowTitle(), QString("Messwerte"));
        QCOMPARE(control<QLabel>(w, "notice")->text(), texts::notConnectedNotice());
        QVERIFY(!control<QPushButton>(w, "measure")->isEnabled());
        QTest::keyClick(control<QLineEdit>(w, "channels"), Qt::Key_Return);
        QVERIFY(!running(w));

        w->close();
        auto* menu = rig.get<QMenu>("AnzeigeMenu");
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8("Messwerte …")) entry = a;
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(rig.form.findChild<QWidget*>("Messwerte"), w);
        QVERIFY(w->isVisible());
        QCOMPARE(rig.port.sent, QString()); // nothing sent
    }

    // The channels as typed, checked against what the connected box can be asked.
    void channelsAreCheckedAgainstTheBox_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("error");
        QTest::newRow("without CR: 1 to 9")
            << QStringList{"--kind", "ohnecr"} << "1-10" << texts::channelOutOfRange("10", 9);
        QTest::newRow("with CR: 1 to 99")
            << QStringList{} << "5,100" << texts::channelOutOfRange("100", 99);
        QTest::newRow("backwards")
            << QStringList{} << "8-1" << texts::channelRangeBackwards("8", "1");
        QTest::newRow("none, not listening") << QStringList{} << "" << texts::noChannels();
        // A box that streams is found as the box it is, whatever it streams meanwhile.
        for (const char* rate : {"5", "20", "100"}) {
            QTest::addRow("with CR, streaming %s lines a second: 1 to 99", rate)
                << QStringList{"--kind", "mitcr", "--rate", rate} << "5,100"
                << texts::channelOutOfRange("100", 99);
            QTest::addRow("without CR, streaming %s lines a second: 1 to 9", rate)
                << QStringList{"--kind", "ohnecr", "--rate", rate} << "1-10"
                << texts::channelOutOfRange("10", 9);
        }
    }
    void channelsAreCheckedAgainstTheBox() {
        QFETCH(QStringList, args);
        QFETCH(QString, channels);
        QFETCH(QString, error);
        SimWindow rig(args);
        QWidget* w = openWithKey(rig.form);
        start(w, channels, false);
        QVERIFY(!running(w));
        QCOMPARE(control<QLabel>(w, "notice")->text(), error);
        QTest::qWait(100);
        QCOMPARE(rig.sent(), QString()); // nothing asked
    }

    // A box that streams, heard with "Mithören" and nothing asked: each line a reading of the
    // channel it names; the receive display shows the lines as before.
    void aStreamIsHeard() {
        SimWindow rig({"--format", "long", "--rate", "40"});
        QWidget* w = openWithKey(rig.form);
        start(w, "", true);
        QVERIFY(running(w));
        const Table table(w);
        QTRY_VERIFY_WITH_TIMEOUT(table.number(4, Column::Count) >= 2, 5000);
        halt(w);
        QVERIFY(!running(w));
        for (const int channel : {1, 2, 3, 4}) {
            QVERIFY(table.number(channel, Column::Count) >= 1);
            QCOMPARE(table.number(channel, Column::Errors), 0);
        }
        QCOMPARE(table.text(2, Column::Unit), QString("mm"));
        QVERIFY(table.text(2, Column::Last).startsWith("14,3")); // 14,345 to 14,351
        QVERIFY(rig.display().contains("02  +00014.3"));         // as the box sent it
        QCOMPARE(rig.sent(), QString());                         // heard, not asked
    }

    // Channels asked round after round; limits typed into the table judge each channel's
    // last value: green inside, red outside; Cpk once both limits and two values are there.
    void limitsInAndOut() {
        SimWindow rig({"--kind", "mitcr"});
        QWidget* w = openWithKey(rig.form);
        start(w, "1,2", false);
        QVERIFY(running(w));
        const Table table(w);
        table.setLimit(1, Column::Lower, "13");
        table.setLimit(1, Column::Upper, "13,5");
        table.setLimit(2, Column::Upper, "14.0");
        QTRY_VERIFY_WITH_TIMEOUT(table.number(2, Column::Count) >= 3, 5000);
        halt(w);
        QVERIFY(rig.sent().startsWith("1<CR>2<CR>1<CR>2<CR>"));
        QTRY_COMPARE(table.text(1, Column::Status), texts::csvInside());
        QCOMPARE(table.background(1, Column::Status).green(), 230);
        QCOMPARE(table.text(2, Column::Status), texts::csvOutside());
        QCOMPARE(table.background(2, Column::Status).red(), 255);
        QVERIFY(!table.text(1, Column::Cpk).isEmpty());
        QCOMPARE(table.text(2, Column::Cpk), QString()); // one limit only
        QCOMPARE(table.text(1, Column::Upper), QString("13,5"));

        // Limits that cannot be: said so, and the old ones stay.
        table.setLimit(1, Column::Lower, "14");
        QCOMPARE(control<QLabel>(w, "notice")->text(), texts::limitsReversed());
        QCOMPARE(table.text(1, Column::Lower), QString("13"));
        table.setLimit(1, Column::Upper, "abc");
        QCOMPARE(control<QLabel>(w, "notice")->text(), texts::notANumber("abc"));
        QCOMPARE(table.text(1, Column::Upper), QString("13,5"));

        // The chart: each channel's run and its limit lines.
        int visibleLines = 0;
        QTRY_VERIFY([&] {
            visibleLines = 0;
            for (QAbstractSeries* s : chartOf(w)->series())
                visibleLines += s->isVisible() && static_cast<QXYSeries*>(s)->count() > 0;
            return visibleLines == 2 + 3; // two runs, three limits
        }());

        control<QPushButton>(w, "resetStatistics")->click();
        QCOMPARE(table.number(1, Column::Count), 0);
        QCOMPARE(table.text(1, Column::Status), QString("–"));
        QCOMPARE(table.text(1, Column::Lower), QString("13")); // the limits stay
    }

    // A Zelk box: a channel without a gauge gives errors only (grey); its foot switch lines,
    // heard beside, are readings of the channels they name.
    void footSwitchAndAChannelWithoutAGauge() {
        SimWindow rig({"--kind", "zelk", "--gauges", "4", "--burst", "4"});
        QWidget* w = openWithKey(rig.form);
        start(w, "5", true, 0.2);
        const Table table(w);
        QTRY_VERIFY_WITH_TIMEOUT(table.number(5, Column::Errors) >= 1, 5000);
        rig.sim->burst(); // the foot switch: channels 1 to 4
        QTRY_VERIFY2_WITH_TIMEOUT(
            table.number(5, Column::Errors) >= 2 && table.number(3, Column::Count) >= 1,
            qPrintable(QString("%1 %2 %3 %4")
                           .arg(table.text(5, Column::Errors), table.text(3, Column::Count),
                                rig.sent(), rig.sim->log().right(600))),
            5000);
        halt(w);
        QVERIFY(rig.sent().startsWith("1051110001001<CR>"));
        QCOMPARE(table.number(5, Column::Count), 0);
        QCOMPARE(table.text(5, Column::Last), kTimeOut);
        QCOMPARE(table.text(5, Column::Status), QString("–"));
        QCOMPARE(table.background(5, Column::Status), QColor(210, 210, 210));
        QVERIFY(table.text(3, Column::Last).startsWith("12,3")); // 12,345 to 12,351
        QCOMPARE(table.text(3, Column::Status), texts::noLimitsStatus());
    }

    // Disconnecting, an unplugged box and closing the window end the measurement with no
    // message of their own; closed, the window asks nothing more.
    void endingAMeasurement_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("disconnect") << "disconnect" << 0.05 << QStringList{};
        QTest::newRow("unplug") << "unplug" << 0.05 << QStringList{texts::portGone(1).text};
        QTest::newRow("unplug while it waits for the next round")
            << "unplug" << 1.0 << QStringList{texts::portGone(1).text};
        QTest::newRow("close the window") << "close" << 0.05 << QStringList{};
        QTest::newRow("close the main window") << "close main" << 0.05 << QStringList{};
    }
    void endingAMeasurement() {
        QFETCH(QString, how);
        QFETCH(double, interval);
        QFETCH(QStringList, messages);
        SimWindow rig({"--kind", "mitcr"});
        QWidget* w = openWithKey(rig.form);
        start(w, "1-3", false, interval);
        QTRY_VERIFY_WITH_TIMEOUT(Table(w).readings() >= 3, 5000);
        if (how == "disconnect") rig.get<QPushButton>("Verbinden")->click();
        if (how == "unplug") rig.sim->unplug();
        if (how == "close") w->close();
        if (how == "close main") rig.form.close();
        QTRY_VERIFY_WITH_TIMEOUT(!running(w), 5000);
        if (how != "close") QVERIFY(!control<QPushButton>(w, "measure")->isEnabled());
        if (how == "close main") QVERIFY(!w->isVisible());
        QTest::qWait(300 + int(interval * 1000)); // past the time the next round was due
        QCOMPARE(rig.messages.texts(), messages);
        if (how == "unplug") return;
        const QString sent = rig.sent();
        QTest::qWait(300);
        QCOMPARE(rig.sent(), sent);
    }

    // The box is unplugged while it is measured, and plugged in again behind the same path: the
    // window connects to it by itself and measures on, the same channels at the same interval;
    // the readings go on after the gap, which the chart shows between them. The loss is told
    // once.
    void aMeasurementGoesOnWhenTheBoxIsBack() {
        BoxSimProcess sim({"--kind", "mitcr"});
        WindowRig<AnyComPort> rig(PortMap({sim.path()}, false));
        rig.form.Form_Load();
        rig.form.show();
        rig.choose("Com 1");
        rig.get<QPushButton>("Verbinden")->click();
        QVERIFY(rig.port.isOpen());
        QWidget* w = &rig.form.openMeasureWindow();
        const Table table(w);
        start(w, "1,2", false, 0.1);
        QTRY_VERIFY_WITH_TIMEOUT(table.number(2, Column::Count) >= 2, 5000);
        sim.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!running(w), 5000);
        QCOMPARE(rig.messages.texts(), QStringList{texts::portGone(1).text});
        QTest::qWait(700); // the gap
        const qint64 before = table.number(1, Column::Count);
        QVERIFY(!running(w));
        QVERIFY(sim.replug());
        QTRY_VERIFY_WITH_TIMEOUT(running(w), 5000);
        QVERIFY(rig.port.isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(table.number(1, Column::Count) >= before + 3, 5000);
        QCOMPARE(control<QLineEdit>(w, "channels")->text(), QString("1,2"));
        // identified again, then the channels asked as before the gap: 1 and 2 in turn
        const QString log = sim.log();
        const QString after = log.mid(log.lastIndexOf("rx I<CR>"));
        QVERIFY2(after.contains("rx 1<CR>") && after.contains("rx 2<CR>"), qPrintable(after));
        QCOMPARE(rig.messages.shown.size(), 1);

        halt(w);
        // In the chart, channel 1's readings before and after the gap.
        QXYSeries* run = nullptr;
        for (QAbstractSeries* s : chartOf(w)->series())
            if (s->name() == texts::chartChannel("1")) run = static_cast<QXYSeries*>(s);
        QVERIFY(run);
        QTRY_VERIFY(run->count() >= before + 3);
        double widest = 0;
        for (int i = 1; i < run->count(); ++i)
            widest = std::max(widest, run->at(i).x() - run->at(i - 1).x());
        QVERIFY2(widest >= 700, qPrintable(QString::number(widest)));
    }

    // "Messwerte speichern unter" writes every reading kept; "Aufzeichnen in CSV" appends them
    // as they come, the header only at the start of a file. Python reads both back.
    void readingsAsCsv() {
        QTemporaryDir dir;
        SimWindow rig({"--kind", "mitcr", "--gauges", "1"});
        QWidget* w = openWithKey(rig.form);
        const Table table(w);
        const QString recorded = dir.filePath("aufzeichnung.csv");
        rig.fileDialogs.answer = recorded;
        control<QPushButton>(w, "recordCsv")->click();
        QVERIFY(control<QPushButton>(w, "recordCsv")->isChecked());
        start(w, "1,2", false);
        QTRY_VERIFY_WITH_TIMEOUT(table.readings() >= 4, 5000);
        halt(w);
        control<QPushButton>(w, "recordCsv")->click(); // stops
        QVERIFY(!control<QPushButton>(w, "recordCsv")->isChecked());

        const QString saved = dir.filePath("messwerte.csv");
        rig.fileDialogs.answer = saved;
        control<QPushButton>(w, "saveReadings")->click();
        QCOMPARE(rig.messages.shown.size(), 0);

        const QList<QStringList> all = csvRowsWithPython(saved);
        QTRY_COMPARE(table.readings(), all.size() - 1); // every reading the table counts
        QCOMPARE(all[0], texts::csvColumns());
        QCOMPARE(all[1][1], QString("1"));
        QVERIFY(all[1][2].startsWith("K00+0013.3"));
        QVERIFY(all[1][3].startsWith("13,3")); // 13,345 to 13,351
        QCOMPARE(all[2][1], QString("2"));
        QCOMPARE(all[2][3], QString());
        QCOMPARE(all[2][6], kTimeOut);
        QTRY_COMPARE(csvRowsWithPython(recorded), all); // the same rows, as they came

        // Recording into the same file again: more rows, no second header.
        rig.fileDialogs.answer = recorded;
        control<QPushButton>(w, "recordCsv")->click();
        start(w, "1", false);
        QTRY_VERIFY_WITH_TIMEOUT(table.readings() >= all.size(), 5000);
        halt(w);
        control<QPushButton>(w, "recordCsv")->click();
        const QList<QStringList> again = csvRowsWithPython(recorded);
        QTRY_COMPARE(again.size(), 1 + table.readings());
        QCOMPARE(again.count(texts::csvColumns()), 1);

        // A file that cannot be written: said so, and nothing records.
        rig.fileDialogs.answer = dir.filePath("kein/ordner.csv");
        control<QPushButton>(w, "recordCsv")->click();
        QVERIFY(!control<QPushButton>(w, "recordCsv")->isChecked());
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown[0].title, texts::csvRecordingFailed({}, {}).title);
    }

    // A column whose values gain digits as readings come grows with them: no statistic is
    // shown cut short.
    void columnsGrowWithTheirValues() {
        PlayedBox box;
        const Table table(box.w);
        const QAbstractItemView* view = table.view; // where the size a column's values need is
                                                    // public
        const QStringList values = {"+1.0", "+2.0", "+123456.78125", "-98765.4321", "+0.000123456"};
        for (qsizetype i = 0; i < values.size(); ++i) {
            box.send(values.at(i));
            QTRY_COMPARE(table.number(3, Column::Count), i + 1);
            QTRY_VERIFY2(
                [&] {
                    for (int column = 0; column < Column::Columns; ++column)
                        if (table.view->columnWidth(column) < view->sizeHintForColumn(column))
                            return false;
                    return true;
                }(),
                qPrintable(QString("after %1 readings a column is cut short").arg(i + 1)));
        }
    }

    // Zooming with the wheel stops following the newest readings; "Ganzer Verlauf" follows
    // again and shows them all.
    void zoomAndWholeRun() {
        PlayedBox box;
        const Table table(box.w);
        QDateTime first;
        for (int i = 0; i < 20; ++i) {
            if (i == 1) first = QDateTime::currentDateTimeUtc();
            box.send(QStringLiteral("+%1.0").arg(i));
            QTest::qWait(20);
        }
        QTRY_COMPARE(table.number(3, Column::Count), 20);
        auto* axis = qobject_cast<QDateTimeAxis*>(chartOf(box.w)->axes(Qt::Horizontal).first());
        QTRY_VERIFY(axis->min() < first && axis->max() > QDateTime::currentDateTimeUtc());
        const qint64 whole = axis->min().msecsTo(axis->max());
        auto* view = control<QChartView>(box.w, "chart");
        const QPointF at = chartOf(box.w)->plotArea().center();
        QWheelEvent wheel(at, view->mapToGlobal(at.toPoint()), {}, {0, 120}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        const QDateTime zoomedTo = axis->max();
        QVERIFY(axis->min().msecsTo(axis->max()) < whole);

        QTest::qWait(300);
        const QDateTime later = QDateTime::currentDateTimeUtc();
        box.send("+5.0");
        QTRY_COMPARE(table.number(3, Column::Count), 21);
        QTest::qWait(2 * MeasureWindow::kRedraw.count());
        QCOMPARE(axis->max(), zoomedTo); // the zoomed view stays
        control<QPushButton>(box.w, "wholeRun")->click();
        QVERIFY(axis->min() < first);
        QVERIFY(axis->max() >= later);
    }

    // Limits typed with a decimal point are what they say (13.344, not 13344), and a limit
    // typed with a slip widens the value axis only until it is corrected: then the axis fits
    // the readings and the limits as they are now.
    void aCorrectedLimitFitsTheAxisAgain() {
        PlayedBox box;
        const Table table(box.w);
        for (const char* value : {"+13.345", "+13.347", "+13.349"})
            box.send(value);
        QTRY_COMPARE(table.number(3, Column::Count), 3);
        auto* axis = qobject_cast<QValueAxis*>(chartOf(box.w)->axes(Qt::Vertical).first());
        const auto range = [&] { return QString("%1 .. %2").arg(axis->min()).arg(axis->max()); };
        table.setLimit(3, Column::Lower, "13.344");
        table.setLimit(3, Column::Upper, "13350"); // the slip
        QCOMPARE(table.text(3, Column::Lower), QString("13,344"));
        QTRY_VERIFY2(axis->max() >= 13350, qPrintable(range()));
        table.setLimit(3, Column::Upper, "13,35");
        QTRY_VERIFY2(axis->max() < 14 && axis->min() > 13, qPrintable(range()));
        QCOMPARE(table.text(3, Column::Status), texts::csvInside());
    }

    // The interval takes a decimal point as a decimal comma; what is no number cannot be typed.
    void intervalTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("seconds");
        QTest::newRow("decimal point") << "1.5" << 1.5;
        QTest::newRow("decimal comma") << "1,5" << 1.5;
        QTest::newRow("no whole part") << ",5" << 0.5;
        QTest::newRow("whole seconds") << "12" << 12.0;
        // Each key that would make it no number is not taken: "1.0" stays.
        QTest::newRow("thousands and decimals") << "1.000,5" << 1.0;
        QTest::newRow("exponent") << "2e1" << 21.0;
        QTest::newRow("blank inside") << "2 5" << 2.0;
        QTest::newRow("a sign for a positive value") << "-3" << 3.0;
        QTest::newRow("beyond the longest interval") << "5000" << 500.0;
    }
    void intervalTyped() {
        QFETCH(QString, typed);
        QFETCH(double, seconds);
        WindowRig<FakeComPort> rig;
        rig.form.Form_Load();
        QWidget* w = &rig.openMeasureWindow();
        auto* interval = control<QDoubleSpinBox>(w, "interval");
        interval->setValue(7);
        interval->setFocus();
        interval->selectAll();
        QTest::keyClicks(interval, typed);
        QTest::keyClick(interval, Qt::Key_Return);
        QCOMPARE(interval->value(), seconds);
        QCOMPARE(interval->text(), QLocale(QLocale::German).toString(seconds, 'f', 1) + " s");
    }
};

QTEST_MAIN(TestMeasureWindow)
#include "tst_measurewindow.moc"
