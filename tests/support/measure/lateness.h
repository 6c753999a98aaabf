#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

// How late a 10 ms timer of the event loop fires while something else goes on, and on each
// tick what the test does there: the tests' measure of a caller that never waits.
class TimerLateness {
  public:
    explicit TimerLateness(std::function<void()> eachTick = {}) : m_eachTick(std::move(eachTick)) {
        m_since.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_since.elapsed();
            m_worst = std::max(m_worst, now - m_last - 10);
            m_last = now;
            if (m_eachTick) m_eachTick();
        });
        m_timer.start(10);
    }
    void stop() { m_timer.stop(); }
    qint64 worstMs() const { return m_worst; }

  private:
    std::function<void()> m_eachTick;
    QElapsedTimer m_since;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};
