#pragma once

#include "widgets/theme_palette.h"

#include <QFrame>

#include <functional>

namespace erp {

// A framed card of the dashboard (white, rounded, light border) that may be
// tapped as a whole.
class DashboardTile : public QFrame {
    Q_OBJECT

public:
    explicit DashboardTile(std::function<void()> onTap = {}, QWidget *parent = nullptr);

    // Gives the tile its own background and border colours.
    void setTint(ThemeColor background, ThemeColor border);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
};

} // namespace erp
