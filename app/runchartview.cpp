#include "runchartview.h"

#include <QChart>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

RunChartView::RunChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
    setRubberBand(QChartView::RectangleRubberBand);
    setFocusPolicy(Qt::StrongFocus);              // for the arrow keys
    setRenderHint(QPainter::Antialiasing, false); // thousands of points: speed before smoothness
}

void RunChartView::zoomAround(QPointF at, double factor) {
    const QRectF area = chart()->plotArea();
    if (area.isEmpty() || !(factor > 0)) return;
    QRectF view(0, 0, area.width() * factor, area.height() * factor);
    view.moveCenter(at + (area.center() - at) * factor);
    chart()->zoomIn(view);
    emit userMoved();
}

void RunChartView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) return;
    zoomAround(event->position(), std::pow(0.8, steps));
    event->accept();
}

void RunChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        m_panning = true;
        m_lastPan = event->position();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void RunChartView::mouseMoveEvent(QMouseEvent* event) {
    if (m_panning) {
        const QPointF delta = event->position() - m_lastPan;
        m_lastPan = event->position();
        chart()->scroll(-delta.x(), delta.y());
        emit userMoved();
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void RunChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_panning && event->button() == Qt::MiddleButton) {
        m_panning = false;
        event->accept();
        return;
    }
    // The rubber band zooms in on release, the right button zooms out.
    const bool zooms = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    QChartView::mouseReleaseEvent(event);
    if (zooms) emit userMoved();
}

void RunChartView::mouseDoubleClickEvent(QMouseEvent* event) {
    emit wholeRunAsked();
    event->accept();
}

void RunChartView::keyPressEvent(QKeyEvent* event) {
    const double step = 0.1;
    const QRectF area = chart()->plotArea();
    switch (event->key()) {
    case Qt::Key_Left:
        chart()->scroll(-area.width() * step, 0);
        break;
    case Qt::Key_Right:
        chart()->scroll(area.width() * step, 0);
        break;
    case Qt::Key_Up:
        chart()->scroll(0, area.height() * step);
        break;
    case Qt::Key_Down:
        chart()->scroll(0, -area.height() * step);
        break;
    case Qt::Key_Plus:
        zoomAround(area.center(), 0.8);
        return;
    case Qt::Key_Minus:
        zoomAround(area.center(), 1.25);
        return;
    default:
        QChartView::keyPressEvent(event);
        return;
    }
    emit userMoved();
}
