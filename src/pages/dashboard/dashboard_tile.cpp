#include "pages/dashboard/dashboard_tile.h"

#include <QMouseEvent>

namespace erp {

DashboardTile::DashboardTile(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("dashboardTile"));
    setTint(QStringLiteral("white"), QStringLiteral("#e0e6ea"));
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

void DashboardTile::setTint(const QString &background, const QString &border)
{
    setStyleSheet(QStringLiteral("QFrame#dashboardTile { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(background, border));
}

void DashboardTile::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        // The action may replace the dashboard's body, this tile included.
        const std::function<void()> tap = m_onTap;
        tap();
    }
}

} // namespace erp
