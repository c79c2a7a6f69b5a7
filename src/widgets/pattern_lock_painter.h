#pragma once

#include <QList>
#include <QSizeF>

class QPainter;

namespace erp {

// Draws a lock pattern grid: arrows between consecutive points in drawing
// order, then the nine points (selected ones filled and ringed in the
// pattern colour) with their numbers. Wide screens number the selected
// points in drawing order and mark START and END under them; narrow screens
// keep the point numbers and add a small order badge instead.
class PatternLockPainter {
public:
    PatternLockPainter(QList<int> points, bool narrow);

    const QList<int> &points() const { return m_points; }
    bool narrow() const { return m_narrow; }

    // Paints into the rectangle (0, 0, size) of the painter's device.
    void paint(QPainter &painter, const QSizeF &size) const;
    // Whether painting this instead of `previous` changes the picture.
    bool shouldRepaint(const PatternLockPainter &previous) const;

private:
    QList<int> m_points;
    bool m_narrow;
};

} // namespace erp
