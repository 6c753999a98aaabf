#pragma once

#include "app/runseries.h"
#include "measure/measurements.h"
#include "measure/measuresession.h"
#include "measure/readingstore.h"

#include <QHash>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <array>

class Clock;
class CsvRecording;
class Exchange;
class FileDialogs;
class MessageBoxes;
class QCheckBox;
class QChart;
class QDateTimeAxis;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;
class QValueAxis;
class RunChartView;
struct FormState;

// What the measurement window uses of the main window: its exchange with the box and the state
// beside it, the clock, message boxes and file dialogs.
struct MeasureServices {
    Exchange& exchange;
    FormState& state;
    const Clock& clock;
    MessageBoxes& messages;
    FileDialogs& files;
};

// The measurement window ("Messwerte"): asks the connected box for readings of the chosen
// channels round after round and, listening, takes what the box sends of its own accord; shows
// each channel's statistics against its limits in a table and the readings over time in a run
// chart; keeps the readings for saving them as CSV and records them to a CSV file as they come.
// It asks only while a box is connected and the window is open: closing it, disconnecting, a
// lost port or closing the main window ends the measurement.
class MeasureWindow : public QWidget {
    Q_OBJECT
  public:
    enum Column {
        Channel,
        Last,
        Unit,
        Count,
        Errors,
        Min,
        Max,
        Mean,
        Deviation,
        Range,
        Lower,
        Upper,
        Cpk,
        Status,
        Columns
    };
    // How often, at most, the table and the chart show what came.
    static constexpr std::chrono::milliseconds kRedraw{250};
    // The most points the chart shows of all runs together.
    static constexpr int kChartPoints = 8000;

    explicit MeasureWindow(MeasureServices services, QWidget* parent = nullptr);
    ~MeasureWindow() override;

    // Whether a box is connected: only then can it measure.
    void connectionChanged(bool connected);
    // A piece of what the box sends while no command waits.
    void heard(const QString& text);
    // The main window closes: the measurement and the recording end, and so does this window.
    void shutDown();

    // Starts measuring with the channels, interval and listening as entered ("Messen").
    bool measure();
    void halt();
    void resetStatistics();
    void saveReadings();
    // Starts recording to a CSV file the user chooses, or stops the recording that runs.
    void recordCsv(bool on);
    // Shows the whole run again and follows the newest readings.
    void showWholeRun();

    // Takes a reading as if the measurement had (for the benchmarks).
    void take(const Reading& reading);
    // Shows at once what has come since the last redraw.
    void redraw();

    MeasureSession& session() { return m_session; }
    const Measurements& measurements() const { return m_measurements; }
    const ReadingStore& store() const { return m_store; }
    const RunSeries* run(int channel) const;
    QChart* chart() const { return m_chart; }
    // Whether the chart follows the newest readings (the user has not zoomed or moved it).
    bool following() const { return m_following; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct ChartLines {
        QLineSeries* run = nullptr;
        QLineSeries* lower = nullptr;
        QLineSeries* upper = nullptr;
    };

    void buildControls();
    void updateControls();
    void checkChannels();
    void showNotice(const QString& text, bool error = false);
    void showCount();
    void scheduleRedraw();
    int rowOf(int channel);
    void fillRow(int channel);
    int widthOf(int row, int column) const;
    void sizedFor(int column);
    void limitEdited(QTableWidgetItem* item);
    ChartLines& linesOf(int channel);
    void updateLimitLines(int channel);
    void drawChart();
    QList<int> shownChannels() const;
    QString channelName(int channel) const;

    MeasureServices m_services;
    MeasureSession m_session;
    Measurements m_measurements;
    ReadingStore m_store;
    QHash<int, RunSeries> m_runs;
    QHash<int, QString> m_lastText; // the last reading of each channel: its value or its error
    QHash<int, QString> m_units;    // the unit of the last value
    QList<int> m_rows;              // the channel of each table row
    QSet<int> m_changed;            // channels whose row has news
    QSet<int> m_changedRuns;        // channels whose run has new points
    QTimer m_redraw;
    bool m_connected = false;
    bool m_following = true;
    bool m_settingRange = false;
    bool m_filling = false;
    bool m_chartChanged = false;
    bool m_redrawAllRuns = false; // each run shown again, for a new span or new channels
    bool m_fitRange = true;       // the axes fitted to the runs anew
    bool m_resizeColumns = false; // to be sized to their contents again
    // The widest value each column was last sized for, in pixels, and the columns that now
    // hold a wider one.
    std::array<int, Columns> m_sizedFor{};
    QSet<int> m_growColumns;
    QString m_folder; // where the last file went, proposed again in this run
    CsvRecording* m_recording;

    QLineEdit* m_channels;
    QDoubleSpinBox* m_interval;
    QSpinBox* m_maker;
    QCheckBox* m_listen;
    QPushButton* m_measure;
    QPushButton* m_halt;
    QLabel* m_notice;
    QLabel* m_count;
    QTableWidget* m_table;
    QChart* m_chart;
    RunChartView* m_chartView;
    QDateTimeAxis* m_timeAxis;
    QValueAxis* m_valueAxis;
    QHash<int, ChartLines> m_lines;
    QPushButton* m_resetStatistics;
    QPushButton* m_saveReadings;
    QPushButton* m_recordCsv;
    QPushButton* m_wholeRun;
};
