#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace erp {

// Where the nine points of a lock pattern grid sit in a paint area, and which
// of them a pointer hits. The grid is centred in the area; its margin, point
// size and reach follow the area's shortest side. Narrow screens get larger
// points and a reach of at least 42 pixels, so a finger finds them.
class PatternLockGeometry {
public:
    PatternLockGeometry(const QSizeF &area, bool narrow);

    qreal side() const { return m_side; }
    // Points are numbered 1 to 9 row by row from the top left.
    QPointF center(int point) const;
    qreal step() const { return m_step; }
    qreal pointRadius() const { return m_pointRadius; }
    qreal hitRadius() const { return m_hitRadius; }

    // The nearest point within reach (a tie goes to the lower number).
    std::optional<int> hitNode(const QPointF &position) const;
    // The points a straight stroke passes within reach of, in stroke order
    // (equal positions along it in ascending number).
    QList<int> nodesAlongSegment(const QPointF &from, const QPointF &to) const;

private:
    QSizeF m_area;
    qreal m_side = 0;
    qreal m_margin = 0;
    qreal m_step = 0;
    qreal m_pointRadius = 0;
    qreal m_hitRadius = 0;
};

} // namespace erp
