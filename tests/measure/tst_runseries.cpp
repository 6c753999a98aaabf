// A channel's run for the chart: bounded however long the measurement runs, in time order, its
// outliers kept, old and new readings in the same detail; and what a chart of so many pixel
// columns draws of it.
#include "measure/runseries.h"

#include <QTest>
#include <algorithm>

namespace {
bool has(const QList<QPointF>& points, double y) {
    return std::any_of(points.cbegin(), points.cend(), [y](QPointF p) { return p.y() == y; });
}
} // namespace

class TestRunSeries : public QObject {
    Q_OBJECT
  private slots:
    void aLongRunStaysBounded() {
        RunSeries run;
        const int n = 50 * RunSeries::kMaxPoints;
        for (int i = 0; i < n; ++i)
            run.add(i, i == 123457 ? 99.0 : (i == 400001 ? -99.0 : (i % 10) * 0.1));
        QVERIFY(run.points().size() <= RunSeries::kMaxPoints);
        QVERIFY(run.points().size() >= RunSeries::kMaxPoints / 2);
        QVERIFY(std::is_sorted(run.points().cbegin(), run.points().cend(),
                               [](QPointF a, QPointF b) { return a.x() < b.x(); }));
        QVERIFY(has(run.points(), 99.0));
        QVERIFY(has(run.points(), -99.0));
        QCOMPARE(run.minY(), -99.0);
        QCOMPARE(run.maxY(), 99.0);
        QCOMPARE(run.points().constLast().x(), double(n - 1));
        // Old readings in as much detail as new ones.
        const auto within = [&](double from, double to) {
            return std::count_if(run.points().cbegin(), run.points().cend(),
                                 [&](QPointF p) { return p.x() >= from && p.x() < to; });
        };
        const auto oldest = within(0, n / 10), newest = within(n - n / 10, n);
        QVERIFY2(oldest * 2 > newest && newest * 2 > oldest,
                 qPrintable(QString("%1 %2").arg(oldest).arg(newest)));
    }

    void whatAChartDraws() {
        RunSeries run;
        for (int i = 0; i < 500000; ++i)
            run.add(i, i == 150001 ? 99.0 : (i % 10) * 0.1);
        const QList<QPointF> screen = RunSeries::forScreen(run.points(), 100000, 200000, 300);
        QVERIFY(screen.size() <= 2 * 300 + 2);
        QVERIFY(screen.size() >= 300);
        QVERIFY(has(screen, 99.0));
        // Inside the span, and one point beyond either edge, so that the line reaches both.
        QVERIFY(screen.constFirst().x() < 100000 && screen[1].x() >= 100000);
        QVERIFY(screen.constLast().x() > 200000 && screen[screen.size() - 2].x() <= 200000);
        // Fewer points than columns: all of them as they are.
        RunSeries few;
        for (int i = 0; i < 10; ++i)
            few.add(i, i);
        QCOMPARE(RunSeries::forScreen(few.points(), 0, 9, 300), few.points());
    }
};

QTEST_GUILESS_MAIN(TestRunSeries)
#include "tst_runseries.moc"
