#pragma once

#include "measure/channelstats.h"
#include "measure/runseries.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QChart;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

// The run chart of the measurement window: each channel's values over time with its limits,
// for the channels chosen. It keeps each channel's run in bounded space (RunSeries) and shows
// at most kChartPoints of them; it follows the newest readings until the user zooms or moves
// it (userMoved), and fits the axes to the runs and the limits again on showWhole().
class RunChart : public QObject {
    Q_OBJECT
  public:
    // The most points the chart shows of all runs together.
    static constexpr int kChartPoints = 8000;

    explicit RunChart(QObject* parent = nullptr);
    ~RunChart() override;

    QChart* chart() const { return m_chart; }

    // A value of the channel at a time (milliseconds since the epoch), in time order.
    void add(int channel, double msecs, double value);
    // The channel's limits, drawn beside its run; the axes fit them again.
    void setLimits(int channel, const Limits& limits);
    // The channels to show (those with a run among them); all of them when empty.
    void choose(const QList<int>& channels);
    // Every run empty; the limits stay.
    void clear();
    // Follows the newest readings again, the axes fitted to the runs and the limits.
    void showWhole();
    // The user zoomed or moved the view: it stays as the user left it.
    void userMoved();

    // Whether anything changed since the last draw.
    bool changed() const { return m_changed; }
    // Shows what changed.
    void draw();

  private:
    struct Lines {
        QLineSeries* run = nullptr;
        QLineSeries* lower = nullptr;
        QLineSeries* upper = nullptr;
    };
    Lines& linesOf(int channel);
    QList<int> shownChannels() const;
    // Fits the axes to the shown runs and their limits where these have left them.
    bool fitAxes(const QList<int>& shown);

    // The chart is its view's once shown, and goes with the view, which may go first.
    QPointer<QChart> m_chart;
    QDateTimeAxis* m_timeAxis;
    QValueAxis* m_valueAxis;
    QHash<int, RunSeries> m_runs;
    QHash<int, Limits> m_limits;
    QHash<int, Lines> m_lines;
    QList<int> m_chosen;
    QSet<int> m_changedRuns; // channels whose run has new points
    bool m_changed = false;
    bool m_following = true;
    bool m_settingRange = false;
    bool m_redrawAll = false; // each run shown again, for a new span or new channels
    bool m_fit = true;        // the axes fitted to the runs anew
};
