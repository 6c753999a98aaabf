#pragma once

#include <QChartView>
#include <QPoint>

// The run chart's view: drawing a rectangle with the left button zooms into it, the wheel zooms
// around the pointer, the middle button and the arrow keys move the view, a double click asks
// for the whole run again. Each change the user makes is told, so that the chart stops
// following the newest readings.
class RunChartView : public QChartView {
    Q_OBJECT
  public:
    explicit RunChartView(QChart* chart, QWidget* parent = nullptr);

    // Zooms by `factor` (below 1: in) around `at`, a point of the view.
    void zoomAround(QPointF at, double factor);

  signals:
    void userMoved();
    void wholeRunAsked();

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool m_panning = false;
    QPointF m_lastPan;
};
