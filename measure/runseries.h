#pragma once

#include <QList>
#include <QPointF>
#include <limits>

// A channel's run for the chart: its values over time (x in milliseconds since the epoch), in
// bounded space however long the measurement runs. The points are taken in buckets of
// neighbours, each kept as its lowest and its highest point in their order (the last bucket
// with its newest point too), so the run keeps
// its shape and every outlier stays in sight. A bucket starts as one point; when the series is
// full, each four neighbouring points give way to two in the same way and buckets take twice
// as many points from then on, so that old and new readings are shown in the same detail.
class RunSeries {
  public:
    static constexpr qsizetype kMaxPoints = 10000;

    // Points come in time order.
    void add(double x, double y);
    void clear();

    const QList<QPointF>& points() const { return m_points; }
    bool isEmpty() const { return m_points.isEmpty(); }
    // The lowest and highest value ever added since the last clear(): thinning keeps both.
    double minY() const { return m_minY; }
    double maxY() const { return m_maxY; }

    // What a chart of `columns` pixel columns shows of the points between `from` and `to`: for
    // each column its lowest and highest point in their order, with the neighbour on either
    // side of the span so that the line reaches its edges. The points as they are where they
    // are fewer than that.
    static QList<QPointF> forScreen(const QList<QPointF>& points, double from, double to,
                                    int columns);

  private:
    void thin();

    QList<QPointF> m_points;
    qsizetype m_bucket = 1;   // points a bucket takes
    qsizetype m_inBucket = 0; // points the last bucket has taken
    qsizetype m_tail = 0;     // points the last bucket stands as at the end of m_points
    QPointF m_low, m_high;    // the last bucket's
    double m_minY = std::numeric_limits<double>::infinity();
    double m_maxY = -std::numeric_limits<double>::infinity();
};
