#pragma once

#include "measure/measurerun.h"
#include "measure/statisticsmodel.h"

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
class DecimalSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class RunChart;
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

// The measurement window ("Messwerte"): its controls and their wiring. The measurement itself
// (MeasureRun) asks the connected box for readings of the chosen channels round after round
// and, listening, takes what the box sends of its own accord; the window shows each channel's
// statistics against its limits in a table (StatisticsModel) and the readings over time in a
// run chart (RunChart), saves the kept readings as CSV and records them to a CSV file as they
// come. It asks only while a box is connected and the window is open: closing it,
// disconnecting, a lost port or closing the main window ends the measurement.
class MeasureWindow : public QWidget {
    Q_OBJECT
  public:
    // How often, at most, the table and the chart show what came.
    static constexpr std::chrono::milliseconds kRedraw{250};

    explicit MeasureWindow(MeasureServices services, QWidget* parent = nullptr);
    ~MeasureWindow() override;

    // Whether a box is connected: only then can it measure.
    void connectionChanged(bool connected);
    // The port was lost: a measurement that runs ends, and goes on as it was (its channels,
    // interval and listening, its readings so far) once a box is connected again.
    void portLost();
    // Whether a measurement waits to go on once connected again.
    bool resumesOnReturn() const { return m_resume; }
    // A piece of what the box sends while no command waits.
    void heard(const QString& text);
    // The main window closes: the measurement and the recording end, and so does this window.
    void shutDown();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void wire();
    void updateControls();
    void checkChannels();
    void showNotice(const QString& text, bool error = false);
    void showCount();
    // Starts measuring with the channels, interval and listening as entered ("Messen").
    void measure();
    void resetStatistics();
    void saveReadings();
    // Starts recording to a CSV file the user chooses, or stops the recording that runs.
    void recordCsv(bool on);
    void take(const Reading& reading, Verdict verdict);
    void scheduleRedraw();
    // Shows what has come since the last redraw.
    void redraw();
    void chooseChannels();
    // Column widths: each column fits its values; a column the user made narrower stays so
    // until a value needs more room than it was last sized for.
    int widthOf(int row, int column) const;
    void sizedFor(int column);
    void growColumns(const QModelIndex& from, const QModelIndex& to);

    MeasureServices m_services;
    MeasureRun m_run;
    StatisticsModel m_statistics;
    RunChart* m_runChart;
    CsvRecording* m_recording;
    QTimer m_redraw;
    bool m_connected = false;
    bool m_resume = false;        // the loss of the port ended a measurement
    bool m_resizeColumns = false; // to be sized to their contents again
    // The widest value each column was last sized for, in pixels, and the columns that now
    // hold a wider one.
    std::array<int, StatisticsModel::Columns> m_sizedFor{};
    QSet<int> m_growColumns;
    QString m_folder; // where the last file went, proposed again in this run

    QLineEdit* m_channels;
    DecimalSpinBox* m_interval;
    QSpinBox* m_maker;
    QCheckBox* m_listen;
    QPushButton* m_measure;
    QPushButton* m_halt;
    QLabel* m_notice;
    QLabel* m_count;
    QTableView* m_table;
    RunChartView* m_chartView;
    QPushButton* m_resetStatistics;
    QPushButton* m_saveReadings;
    QPushButton* m_recordCsv;
    QPushButton* m_wholeRun;
};
