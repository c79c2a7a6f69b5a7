/*
 * Draws a card and runs an optional action when the left button is released inside it. Without an
 * action it keeps the ordinary cursor and ignores clicks.
 */
#include "pages/dashboard/dashboard_tile.h"

#include <QMouseEvent>

namespace erp {

DashboardTile::DashboardTile(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap))
{
    // Must come before setTint, which builds its style sheet from this name.
    setObjectName(QStringLiteral("dashboard-tile"));
    setTint(ThemeColor::Surface, ThemeColor::Border);
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

void DashboardTile::setTint(ThemeColor background, ThemeColor border)
{
    setStyleSheet(ThemePalette::cardStyle(objectName(), background, border));
}

void DashboardTile::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // Dragging off the tile before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        // The action may replace the dashboard's body, this tile included.
        const std::function<void()> tap = m_onTap;
        tap();
    }
}

} // namespace erp

#include "moc_dashboard_tile.cpp"
