/*
 * Lays out a three by three grid from the paint area's size and answers hit questions against it.
 * The constructor fixes every length once as a share of the shorter side. Both hit tests then
 * measure from the same computed centres with the same reach, so taps and strokes agree.
 */
#include "widgets/pattern_lock_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace erp {

namespace {

qreal distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

PatternLockGeometry::PatternLockGeometry(const QSizeF &area, bool narrow)
    : m_area(area), m_side(std::min(area.width(), area.height()))
{
    m_margin = 0.18 * m_side;
    // Two steps span what the margins leave: a side of 100 gives a margin of 18, a step of 32 and
    // centres at 18, 50 and 82.
    m_step = (m_side - 2 * m_margin) / 2;
    m_pointRadius = (narrow ? 0.09 : 0.075) * m_side;
    m_hitRadius = narrow ? std::max(1.65 * m_pointRadius, qreal(42)) : 1.6 * m_pointRadius;
}

QPointF PatternLockGeometry::center(int point) const
{
    const int row = (point - 1) / 3;
    const int column = (point - 1) % 3;
    return {column * m_step + m_margin + (m_area.width() - m_side) / 2,
            row * m_step + m_margin + (m_area.height() - m_side) / 2};
}

std::optional<int> PatternLockGeometry::hitNode(const QPointF &position) const
{
    std::optional<int> best;
    qreal bestDistance = 0;
    for (int point = 1; point <= 9; ++point) {
        const qreal d = distance(position, center(point));
        if (d <= m_hitRadius && (!best || d < bestDistance)) {
            best = point;
            bestDistance = d;
        }
    }
    return best;
}

QList<int> PatternLockGeometry::nodesAlongSegment(const QPointF &from, const QPointF &to) const
{
    const QPointF d = to - from;
    const qreal lengthSquared = QPointF::dotProduct(d, d);
    QList<std::pair<qreal, int>> crossed;
    for (int point = 1; point <= 9; ++point) {
        const QPointF p = center(point);
        qreal t = 0;
        // A stroke with almost no length has no direction to project on and would divide by about
        // zero, so t stays 0 and only the start is tested.
        if (lengthSquared > 0.0001)
            t = std::clamp(QPointF::dotProduct(p - from, d) / lengthSquared, qreal(0), qreal(1));
        if (distance(p, from + t * d) <= m_hitRadius)
            crossed.append({t, point});
    }
    std::stable_sort(crossed.begin(), crossed.end());
    QList<int> points;
    for (const auto &[t, point] : crossed)
        points.append(point);
    return points;
}

} // namespace erp
