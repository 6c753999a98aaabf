// The measurement window against the simulated box: how it opens, the channels it accepts, a
// box that streams, a Zelk box's foot switch and a channel without a gauge, limits in and out,
// the end of a measurement by a disconnect, an unplug or closing, the readings as CSV read
// back by another program, and the chart's bounded series, zoom and pan.
#include "app/measurewindow.h"
#include "app/runseries.h"
#include "link/qtcomport.h"
#include "tests/support/app/simwindow.h"
#include "tests/support/app/windowrig.h"
#include "tests/support/link/pythonread.h"
#include "texts/texts.h"

#include <QChart>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {
const QString kTimeOut = QString::fromUtf8("Time Out, Gerät fehlt");

// The measurement window of a window, opened with Ctrl+M as the window system delivers it.
MeasureWindow* openWithKey(Form1& form) {
    QTest::keyClick(form.windowHandle(), Qt::Key_M, Qt::ControlModifier);
    return form.measureWindow();
}

struct Table {
    QTableWidget* table;
    explicit Table(MeasureWindow* w) : table(w->findChild<QTableWidget*>("table")) {}
    int row(int channel) const {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, MeasureWindow::Channel)->text() == QString::number(channel))
                return r;
        return -1;
    }
    QTableWidgetItem* cell(int channel, int column) const {
        const int r = row(channel);
        return r < 0 ? nullptr : table->item(r, column);
    }
    QString text(int channel, int column) const {
        const QTableWidgetItem* c = cell(channel, column);
        return c ? c->text() : QStringLiteral("(no row)");
    }
    // Types a limit into its cell, as the user edits it.
    void setLimit(int channel, int column, const QString& text) const {
        cell(channel, column)->setText(text);
    }
};

// Sets the fields and starts measuring with "Messen".
void start(MeasureWindow* w, const QString& channels, bool listen, double interval = 0) {
    w->findChild<QLineEdit*>("channels")->setText(channels);
    w->findChild<QCheckBox*>("listen")->setChecked(listen);
    w->findChild<QDoubleSpinBox*>("interval")->setValue(interval);
    w->findChild<QPushButton*>("measure")->click();
}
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
        QVERIFY(!rig.measureWindow()); // nothing of it exists before it opens

        MeasureWindow* w = openWithKey(rig.form);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(w->isWindow());
        QCOMPARE(w->windowTitle(), QString("Messwerte"));
        QCOMPARE(w->findChild<QLabel*>("notice")->text(), texts::notConnectedNotice());
        QVERIFY(!w->findChild<QPushButton*>("measure")->isEnabled());
        QVERIFY(!w->measure());
        QVERIFY(!w->session().running());

        w->close();
        auto* menu = rig.get<QMenu>("AnzeigeMenu");
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8("Messwerte …")) entry = a;
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(rig.measureWindow(), w);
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
    }
    void channelsAreCheckedAgainstTheBox() {
        QFETCH(QStringList, args);
        QFETCH(QString, channels);
        QFETCH(QString, error);
        SimWindow rig(args);
        MeasureWindow* w = openWithKey(rig.form);
        start(w, channels, false);
        QVERIFY(!w->session().running());
        QCOMPARE(w->findChild<QLabel*>("notice")->text(), error);
        QTest::qWait(100);
        QCOMPARE(rig.sent(), QString()); // nothing asked
    }

    // A box that streams, heard with "Mithören" and nothing asked: each line a reading of the
    // channel it names; the receive display shows the lines as before.
    void aStreamIsHeard() {
        SimWindow rig({"--format", "long", "--rate", "40"});
        MeasureWindow* w = openWithKey(rig.form);
        start(w, "", true);
        QVERIFY(w->session().running());
        QTRY_VERIFY_WITH_TIMEOUT(w->measurements().stats(4).count() >= 2, 5000);
        w->halt();
        for (const int channel : {1, 2, 3, 4}) {
            QVERIFY(w->measurements().stats(channel).count() >= 1);
            QCOMPARE(w->measurements().stats(channel).errors(), 0);
        }
        w->redraw();
        const Table table(w);
        QCOMPARE(table.text(2, MeasureWindow::Unit), QString("mm"));
        QVERIFY(table.text(2, MeasureWindow::Last).startsWith("14,3")); // 14,345 to 14,351
        QVERIFY(rig.display().contains("02  +00014.3"));                // as the box sent it
        QCOMPARE(rig.sent(), QString());                                // heard, not asked
    }

    // Channels asked round after round; limits typed into the table judge each channel's
    // last value: green inside, red outside; Cpk once both limits and two values are there.
    void limitsInAndOut() {
        SimWindow rig({"--kind", "mitcr"});
        MeasureWindow* w = openWithKey(rig.form);
        start(w, "1,2", false);
        QVERIFY(w->session().running());
        const Table table(w);
        table.setLimit(1, MeasureWindow::Lower, "13");
        table.setLimit(1, MeasureWindow::Upper, "13,5");
        table.setLimit(2, MeasureWindow::Upper, "14.0");
        QTRY_VERIFY_WITH_TIMEOUT(w->measurements().stats(2).count() >= 3, 5000);
        w->halt();
        QVERIFY(rig.sent().startsWith("1<CR>2<CR>1<CR>2<CR>"));
        w->redraw();

        QCOMPARE(table.text(1, MeasureWindow::Status), texts::csvInside());
        QCOMPARE(table.cell(1, MeasureWindow::Status)->background().color().green(), 230);
        QCOMPARE(table.text(2, MeasureWindow::Status), texts::csvOutside());
        QCOMPARE(table.cell(2, MeasureWindow::Status)->background().color().red(), 255);
        QVERIFY(!table.text(1, MeasureWindow::Cpk).isEmpty());
        QCOMPARE(table.text(2, MeasureWindow::Cpk), QString()); // one limit only
        QCOMPARE(table.text(1, MeasureWindow::Upper), QString("13,5"));
        QCOMPARE(w->measurements().stats(2).outside(), w->measurements().stats(2).count());

        // Limits that cannot be: said so, and the old ones stay.
        table.setLimit(1, MeasureWindow::Lower, "14");
        QCOMPARE(w->findChild<QLabel*>("notice")->text(), texts::limitsReversed());
        QCOMPARE(table.text(1, MeasureWindow::Lower), QString("13"));
        table.setLimit(1, MeasureWindow::Upper, "abc");
        QCOMPARE(w->findChild<QLabel*>("notice")->text(), texts::limitUnreadable("abc"));
        QCOMPARE(*w->measurements().limits(1).upper, 13.5);

        // The chart: each channel's run and its limit lines.
        QVERIFY(w->run(1) && w->run(1)->points().size() >= 3);
        int visibleLines = 0;
        for (QAbstractSeries* s : w->chart()->series())
            visibleLines += s->isVisible() && static_cast<QXYSeries*>(s)->count() > 0;
        QCOMPARE(visibleLines, 2 + 3); // two runs, three limits

        w->resetStatistics();
        QCOMPARE(w->measurements().stats(1).count(), 0);
        QCOMPARE(table.text(1, MeasureWindow::Status), QString("–"));
        QCOMPARE(*w->measurements().limits(1).lower, 13.0); // the limits stay
    }

    // A Zelk box: a channel without a gauge gives errors only (grey); its foot switch lines,
    // heard beside, are readings of the channels they name.
    void footSwitchAndAChannelWithoutAGauge() {
        SimWindow rig({"--kind", "zelk", "--gauges", "4", "--burst", "4"});
        MeasureWindow* w = openWithKey(rig.form);
        start(w, "5", true, 0.2);
        QTRY_VERIFY_WITH_TIMEOUT(w->measurements().stats(5).errors() >= 1, 5000);
        rig.sim->burst(); // the foot switch: channels 1 to 4
        QTRY_VERIFY2_WITH_TIMEOUT(w->measurements().stats(5).errors() >= 2 &&
                                      w->measurements().stats(3).count() >= 1,
                                  qPrintable(QString("%1 %2 %3 %4")
                                                 .arg(w->measurements().stats(5).errors())
                                                 .arg(w->measurements().stats(3).count())
                                                 .arg(rig.sent(), rig.sim->log().right(600))),
                                  5000);
        w->halt();
        QVERIFY(rig.sent().startsWith("1051110001001<CR>"));
        w->redraw();
        const Table table(w);
        QCOMPARE(w->measurements().stats(5).count(), 0);
        QCOMPARE(table.text(5, MeasureWindow::Last), kTimeOut);
        QCOMPARE(table.text(5, MeasureWindow::Status), QString("–"));
        QCOMPARE(table.cell(5, MeasureWindow::Status)->background().color(), QColor(210, 210, 210));
        QVERIFY(table.text(3, MeasureWindow::Last).startsWith("12,3")); // 12,345 to 12,351
        QCOMPARE(table.text(3, MeasureWindow::Status), texts::noLimitsStatus());
    }

    // Disconnecting, an unplugged box and closing the window end the measurement with no
    // message of their own; closed, the window asks nothing more.
    void endingAMeasurement_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("disconnect") << "disconnect" << QStringList{};
        QTest::newRow("unplug") << "unplug" << QStringList{texts::portGone(1).text};
        QTest::newRow("close the window") << "close" << QStringList{};
        QTest::newRow("close the main window") << "close main" << QStringList{};
    }
    void endingAMeasurement() {
        QFETCH(QString, how);
        QFETCH(QStringList, messages);
        SimWindow rig({"--kind", "mitcr"});
        MeasureWindow* w = openWithKey(rig.form);
        start(w, "1-3", false, 0.05);
        QTRY_VERIFY_WITH_TIMEOUT(w->store().size() >= 3, 5000);
        if (how == "disconnect") rig.get<QPushButton>("Verbinden")->click();
        if (how == "unplug") rig.sim->unplug();
        if (how == "close") w->close();
        if (how == "close main") rig.form.close();
        QTRY_VERIFY_WITH_TIMEOUT(!w->session().running(), 5000);
        if (how != "close") QVERIFY(!w->findChild<QPushButton*>("measure")->isEnabled());
        if (how == "close main") QVERIFY(!w->isVisible());
        QTest::qWait(300);
        QCOMPARE(rig.messages.texts(), messages);
        if (how == "unplug") return;
        const QString sent = rig.sent();
        QTest::qWait(300);
        QCOMPARE(rig.sent(), sent);
    }

    // "Messwerte speichern unter" writes every reading kept; "Aufzeichnen in CSV" appends them
    // as they come, the header only at the start of a file. Python reads both back.
    void readingsAsCsv() {
        QTemporaryDir dir;
        SimWindow rig({"--kind", "mitcr", "--gauges", "1"});
        MeasureWindow* w = openWithKey(rig.form);
        const QString recorded = dir.filePath("aufzeichnung.csv");
        rig.fileDialogs.answer = recorded;
        w->findChild<QPushButton*>("recordCsv")->click();
        QVERIFY(w->findChild<QPushButton*>("recordCsv")->isChecked());
        start(w, "1,2", false);
        QTRY_VERIFY_WITH_TIMEOUT(w->store().size() >= 4, 5000);
        w->halt();
        w->findChild<QPushButton*>("recordCsv")->click(); // stops
        QVERIFY(!w->findChild<QPushButton*>("recordCsv")->isChecked());

        const QString saved = dir.filePath("messwerte.csv");
        rig.fileDialogs.answer = saved;
        w->findChild<QPushButton*>("saveReadings")->click();
        QCOMPARE(rig.messages.shown.size(), 0);

        const QList<QStringList> all = csvRowsWithPython(saved);
        QCOMPARE(all.size(), 1 + w->store().size());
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
        w->findChild<QPushButton*>("recordCsv")->click();
        start(w, "1", false);
        QTRY_VERIFY_WITH_TIMEOUT(w->store().size() >= all.size(), 5000);
        w->halt();
        w->findChild<QPushButton*>("recordCsv")->click();
        const QList<QStringList> again = csvRowsWithPython(recorded);
        QCOMPARE(again.size(), 1 + w->store().size());
        QCOMPARE(again.count(texts::csvColumns()), 1);

        // A file that cannot be written: said so, and nothing records.
        rig.fileDialogs.answer = dir.filePath("kein/ordner.csv");
        w->findChild<QPushButton*>("recordCsv")->click();
        QVERIFY(!w->findChild<QPushButton*>("recordCsv")->isChecked());
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown[0].title, texts::csvRecordingFailed({}, {}).title);
    }

    // A run far longer than the chart keeps: bounded, in time order, its outliers kept; what
    // the chart draws of it is a few points per pixel column.
    void aLongRunStaysBounded() {
        RunSeries run;
        const int n = 50 * RunSeries::kMaxPoints;
        for (int i = 0; i < n; ++i)
            run.add(i, i == 123457 ? 99.0 : (i == 400001 ? -99.0 : (i % 10) * 0.1));
        QVERIFY(run.points().size() <= RunSeries::kMaxPoints);
        QVERIFY(run.points().size() >= RunSeries::kMaxPoints / 2);
        QVERIFY(std::is_sorted(run.points().cbegin(), run.points().cend(),
                               [](QPointF a, QPointF b) { return a.x() < b.x(); }));
        const auto has = [](const QList<QPointF>& points, double y) {
            return std::any_of(points.cbegin(), points.cend(),
                               [y](QPointF p) { return p.y() == y; });
        };
        QVERIFY(has(run.points(), 99.0));
        QVERIFY(has(run.points(), -99.0));
        QCOMPARE(run.points().constLast().x(), double(n - 1));
        // Old readings in as much detail as new ones.
        const auto within = [&](double from, double to) {
            return std::count_if(run.points().cbegin(), run.points().cend(),
                                 [&](QPointF p) { return p.x() >= from && p.x() < to; });
        };
        const auto oldest = within(0, n / 10), newest = within(n - n / 10, n);
        QVERIFY2(oldest * 2 > newest && newest * 2 > oldest,
                 qPrintable(QString("%1 %2").arg(oldest).arg(newest)));

        const QList<QPointF> screen = RunSeries::forScreen(run.points(), 100000, 200000, 300);
        QVERIFY(screen.size() <= 2 * 300 + 2);
        QVERIFY(screen.size() >= 300);
        QVERIFY(has(screen, 99.0));
        // Inside the span, and one point beyond either edge, so that the line reaches both.
        QVERIFY(screen.constFirst().x() < 100000 && screen[1].x() >= 100000);
        QVERIFY(screen.constLast().x() > 200000 && screen[screen.size() - 2].x() <= 200000);
    }

    // A column whose values gain digits as readings come grows with them: no statistic is
    // shown cut short.
    void columnsGrowWithTheirValues() {
        WindowRig<FakeComPort> rig;
        rig.form.Form_Load();
        MeasureWindow* w = &rig.openMeasureWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto* table = w->findChild<QTableWidget*>("table");
        const QAbstractItemView* view = table; // where the size a column's values need is public
        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        const QList<double> values = {1, 2, 123456.78125, -98765.4321, 0.000123456};
        for (qsizetype i = 0; i < values.size(); ++i) {
            Reading r;
            r.at = t0.addMSecs(100 * i);
            r.channel = 3;
            r.value = values.at(i);
            r.unit = "mm";
            w->take(r);
            w->redraw();
            for (int column = 0; column < MeasureWindow::Columns; ++column)
                QVERIFY2(table->columnWidth(column) >= view->sizeHintForColumn(column),
                         qPrintable(QString("after %1 readings, column %2 (%3) is %4 px, its "
                                            "values need %5")
                                        .arg(i + 1)
                                        .arg(column)
                                        .arg(table->item(0, column)->text())
                                        .arg(table->columnWidth(column))
                                        .arg(view->sizeHintForColumn(column))));
        }
    }

    // Zooming with the wheel stops following the newest readings; "Ganzer Verlauf" follows
    // again and shows them all.
    void zoomAndWholeRun() {
        WindowRig<FakeComPort> rig;
        rig.form.Form_Load();
        MeasureWindow* w = &rig.openMeasureWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 100; ++i) {
            Reading r;
            r.at = t0.addMSecs(100 * i);
            r.channel = 1;
            r.value = i;
            w->take(r);
        }
        w->redraw();
        auto* axis = qobject_cast<QDateTimeAxis*>(w->chart()->axes(Qt::Horizontal).first());
        QCOMPARE(axis->min(), t0); // the whole run, with room for what comes
        QVERIFY(axis->max() >= t0.addMSecs(9900));
        const qint64 whole = axis->min().msecsTo(axis->max());
        auto* view = w->findChild<QWidget*>("chart");
        const QPointF at = w->chart()->plotArea().center();
        QWheelEvent wheel(at, view->mapToGlobal(at.toPoint()), {}, {0, 120}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(qobject_cast<QAbstractScrollArea*>(view)->viewport(), &wheel);
        QVERIFY(!w->following());
        QVERIFY(axis->min().msecsTo(axis->max()) < whole);

        Reading later;
        later.at = t0.addMSecs(20000);
        later.channel = 1;
        later.value = 5;
        w->take(later);
        w->redraw();
        QVERIFY(axis->max() < later.at); // the zoomed view stays
        w->findChild<QPushButton*>("wholeRun")->click();
        QVERIFY(w->following());
        QCOMPARE(axis->min(), t0);
        QVERIFY(axis->max() >= later.at);
    }
};

QTEST_MAIN(TestMeasureWindow)
#include "tst_measurewindow.moc"
