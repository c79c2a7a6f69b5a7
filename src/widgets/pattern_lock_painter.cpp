/*
 * Turns a cleaned list of points into a picture, taking all positions and sizes from a geometry
 * built afresh for each paint. Arrows go down first, the circles and numbers over them, and the
 * START and END captions last. The narrow flag picks both the sizes and where the drawing order is
 * shown.
 */
#include "widgets/pattern_lock_painter.h"

#include "models/service/job_card_credential_rules.h"
#include "widgets/pattern_lock_geometry.h"
#include "widgets/theme_palette.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

QFont boldPixelFont(const QFont &base, qreal pixels)
{
    QFont font = base;
    font.setBold(true);
    // Pixel sizes: the grid's labels follow the grid, not the user's text size.
    font.setPixelSize(std::max(1, qRound(pixels)));
    return font;
}

QPointF rotated(const QPointF &v, qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    return {v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a)};
}

} // namespace

PatternLockPainter::PatternLockPainter(QList<int> points, bool narrow)
    : m_points(JobCardCredentialRules::normalizePattern(points)), m_narrow(narrow)
{}

// Compares the normalized points and the layout only; a change of size alone does not count as a
// different picture.
bool PatternLockPainter::shouldRepaint(const PatternLockPainter &previous) const
{
    return m_narrow != previous.m_narrow || m_points != previous.m_points;
}

void PatternLockPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const PatternLockGeometry geometry(size, m_narrow);
    const qreal s = geometry.side();
    const qreal r = geometry.pointRadius();
    const QColor ink = ThemePalette::color(ThemeColor::PrimaryDark);
    const qreal strokeWidth = m_narrow ? std::max(qreal(4), 0.017 * s) : std::max(qreal(3), 0.014 * s);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Arrows from circle edge to circle edge, tipped at the later point.
    QPen line(ink, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (qsizetype i = 1; i < m_points.size(); ++i) {
        const QPointF from = geometry.center(m_points.at(i - 1));
        const QPointF to = geometry.center(m_points.at(i));
        const QPointF d = to - from;
        const qreal length = std::hypot(d.x(), d.y());
        // Two equal centres give no direction, and the division below would be by zero.
        if (length <= 0)
            continue;
        const QPointF unit = d / length;
        const QPointF start = from + unit * r;
        const QPointF tip = to - unit * r;
        // Set again for each arrow, because the head below is filled without an outline and leaves
        // the painter with no pen.
        painter.setPen(line);
        painter.drawLine(start, tip);
        QPainterPath head;
        head.moveTo(tip);
        // Both back corners lie 0.6 r from the tip, 30 degrees to either side of the shaft, which
        // makes an equilateral head. For a stroke to the right they are about 0.52 r behind the
        // tip and 0.3 r above and below it.
        head.lineTo(tip - rotated(unit, 30) * (0.6 * r));
        head.lineTo(tip - rotated(unit, -30) * (0.6 * r));
        head.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPath(head);
    }

    const QFont numberFont = boldPixelFont(painter.font(), (m_narrow ? 0.68 : 0.75) * r);
    for (int point = 1; point <= 9; ++point) {
        const QPointF c = geometry.center(point);
        // The zero-based place in the drawing order, or -1 for a point outside the pattern. In the
        // pattern 1, 5, 9 point 5 has order 1 and is labelled 2 on a wide screen.
        const qsizetype order = m_points.indexOf(point);
        const bool selected = order >= 0;
        painter.setBrush(ThemePalette::color(selected ? ThemeColor::PrimaryLight : ThemeColor::Border));
        painter.setPen(selected ? QPen(ink, m_narrow ? 4 : 3) : QPen(ThemePalette::color(ThemeColor::TextMuted), 2));
        painter.drawEllipse(c, r, r);

        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        // Needed in each round, since a badge drawn for an earlier point leaves its own smaller
        // font on the painter.
        painter.setFont(numberFont);
        painter.setPen(selected ? ink : ThemePalette::color(ThemeColor::TextSecondary));
        const bool showOrder = selected && !m_narrow;
        painter.drawText(box, Qt::AlignCenter, QString::number(showOrder ? order + 1 : point));

        if (selected && m_narrow) {
            // The badge stops shrinking at a radius of 10 pixels, which takes over once r falls
            // below about 24.
            const qreal badge = std::max(0.42 * r, qreal(10));
            const QPointF at(c.x() + 0.72 * r, c.y() - 0.72 * r);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(at, badge, badge);
            painter.setFont(boldPixelFont(painter.font(), 0.95 * badge));
            painter.setPen(ThemePalette::color(ThemeColor::OnPrimary));
            painter.drawText(QRectF(at.x() - badge, at.y() - badge, 2 * badge, 2 * badge), Qt::AlignCenter,
                             QString::number(order + 1));
        }
    }

    if (!m_narrow && !m_points.isEmpty()) {
        painter.setFont(boldPixelFont(painter.font(), std::max(0.035 * s, qreal(9))));
        painter.setPen(ink);
        const auto mark = [&](const QString &label, int point) {
            const QPointF c = geometry.center(point);
            const qreal width = geometry.step() * 2;
            // The box is two steps wide and centred on the point, so the caption is centred under
            // its circle. Its height is only spare room: the text is aligned to the top, 6 pixels
            // below the circle.
            painter.drawText(QRectF(c.x() - width / 2, c.y() + r + 6, width, s), Qt::AlignHCenter | Qt::AlignTop,
                             label);
        };
        mark(QStringLiteral("START %1").arg(m_points.first()), m_points.first());
        // A pattern of a single point gets START alone; END would land on the same spot.
        if (m_points.size() >= 2)
            mark(QStringLiteral("END %1").arg(m_points.last()), m_points.last());
    }
    painter.restore();
}

} // namespace erp
