#include "runseries.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Appends the lowest and the highest of [first, last) in their order (one point when they are
// the same).
void appendExtremes(QList<QPointF>& out, const QPointF* first, const QPointF* last) {
    const auto [low, high] = std::minmax_element(
        first, last, [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    const QPointF* earlier = std::min(low, high);
    const QPointF* later = std::max(low, high);
    out.append(*earlier);
    if (later != earlier) out.append(*later);
}
} // namespace

void RunSeries::add(double x, double y) {
    const QPointF point(x, y);
    m_minY = std::min(m_minY, y);
    m_maxY = std::max(m_maxY, y);
    if (m_inBucket == 0 || m_inBucket >= m_bucket) {
        if (m_points.size() + 3 > kMaxPoints) thin();
        m_points.append(point);
        m_low = m_high = point;
        m_inBucket = m_tail = 1;
        return;
    }
    ++m_inBucket;
    if (y < m_low.y()) m_low = point;
    if (y > m_high.y()) m_high = point;
    // The bucket stands as its lowest, its highest and its newest point, in their order: the
    // run reaches up to the newest reading.
    m_points.resize(m_points.size() - m_tail);
    std::array<QPointF, 3> kept = {m_low, m_high, point};
    std::sort(kept.begin(), kept.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    m_tail = 0;
    for (const QPointF& p : kept)
        if (m_tail == 0 || p.x() != m_points.constLast().x()) {
            m_points.append(p);
            ++m_tail;
        }
}

void RunSeries::clear() {
    *this = RunSeries();
}

void RunSeries::thin() {
    QList<QPointF> kept;
    kept.reserve(kMaxPoints);
    const QPointF* p = m_points.constData();
    const qsizetype n = m_points.size();
    for (qsizetype i = 0; i < n; i += 4)
        appendExtremes(kept, p + i, p + std::min(n, i + 4));
    m_points = std::move(kept);
    m_bucket = m_bucket == 1 ? 4 : 2 * m_bucket; // two points stand for as many as four did
    m_inBucket = m_tail = 0;
}

QList<QPointF> RunSeries::forScreen(const QList<QPointF>& points, double from, double to,
                                    int columns) {
    const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    auto begin = std::lower_bound(points.cbegin(), points.cend(), from, byX);
    auto end = std::lower_bound(begin, points.cend(), std::nextafter(to, HUGE_VAL), byX);
    if (begin != points.cbegin()) --begin; // the line comes in from the left edge
    if (end != points.cend()) ++end;       // and goes out at the right one
    columns = std::max(columns, 1);
    if (end - begin <= 2 * qsizetype(columns) || !(to > from)) return QList<QPointF>(begin, end);

    QList<QPointF> out;
    out.reserve(2 * columns + 2);
    const double width = (to - from) / columns;
    auto first = begin;
    while (first != end) {
        // The column of the first point; points outside the span make columns of their own.
        const double column = std::floor((first->x() - from) / width);
        auto last = first + 1;
        while (last != end && std::floor((last->x() - from) / width) == column)
            ++last;
        appendExtremes(out, &*first, &*first + (last - first));
        first = last;
    }
    return out;
}
