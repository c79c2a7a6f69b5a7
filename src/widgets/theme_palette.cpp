#include "widgets/theme_palette.h"

#include <QWidget>

namespace erp {

namespace {

struct FontSize {
    // A factor of the widget's own size, or (when 0) a fixed size.
    double scale;
    double points;
};

FontSize fontSize(ThemeFont role)
{
    switch (role) {
    case ThemeFont::CardHeading:
        return {1.1, 0};
    case ThemeFont::DialogTitle:
        return {1.2, 0};
    case ThemeFont::SidebarTitle:
        return {1.35, 0};
    case ThemeFont::SignInTitle:
        return {1.4, 0};
    case ThemeFont::FormHeading:
        return {1.5, 0};
    case ThemeFont::Filter:
        return {0.9, 0};
    case ThemeFont::Fine:
        return {0.8, 0};
    case ThemeFont::DashboardTitle:
        return {0, 28};
    case ThemeFont::DashboardTitleCompact:
    case ThemeFont::MetricValue:
        return {0, 23};
    case ThemeFont::WorkflowCount:
        return {0, 24};
    case ThemeFont::WorkspaceTitle:
        return {0, 18};
    case ThemeFont::WorkspaceTitleCompact:
        return {0, 15};
    }
    return {1.0, 0};
}

} // namespace

QColor ThemePalette::color(ThemeColor role)
{
    switch (role) {
    case ThemeColor::Primary:
        return QColor(0x1e, 0x88, 0xe5);
    case ThemeColor::PrimaryLight:
        return QColor(0xbb, 0xde, 0xfb);
    case ThemeColor::OnPrimary:
    case ThemeColor::Surface:
        return QColor(0xff, 0xff, 0xff);
    case ThemeColor::Border:
        return QColor(0xe0, 0xe6, 0xea);
    case ThemeColor::TextSecondary:
        return QColor(0x60, 0x7d, 0x8b);
    case ThemeColor::TextMuted:
        return QColor(0x78, 0x90, 0x9c);
    case ThemeColor::Error:
        return QColor(0xc6, 0x28, 0x28);
    case ThemeColor::SnackBackground:
        return QColor(0x32, 0x32, 0x32);
    case ThemeColor::Success:
        return QColor(0x43, 0xa0, 0x47);
    case ThemeColor::Danger:
        return QColor(0xe5, 0x39, 0x35);
    case ThemeColor::Accent:
        return QColor(0x8e, 0x24, 0xaa);
    case ThemeColor::Alert:
        return QColor(0xfb, 0x8c, 0x00);
    case ThemeColor::WarningTint:
        return QColor(0xff, 0xf8, 0xe1);
    case ThemeColor::WarningBorder:
        return QColor(0xff, 0xb3, 0x00);
    case ThemeColor::InfoTint:
        return QColor(0xe3, 0xf2, 0xfd);
    case ThemeColor::InfoBorder:
        return QColor(0x90, 0xca, 0xf9);
    case ThemeColor::PendingTint:
        return QColor(0xff, 0xf3, 0xe0);
    case ThemeColor::PendingBorder:
        return QColor(0xff, 0xcc, 0x80);
    case ThemeColor::SuccessTint:
        return QColor(0xe8, 0xf5, 0xe9);
    case ThemeColor::SuccessBorder:
        return QColor(0xa5, 0xd6, 0xa7);
    case ThemeColor::DoneTint:
        return QColor(0xf3, 0xe5, 0xf5);
    case ThemeColor::DoneBorder:
        return QColor(0xce, 0x93, 0xd8);
    case ThemeColor::SidebarBackground:
        return QColor(0x10, 0x20, 0x27);
    case ThemeColor::SidebarHover:
        return QColor(0x26, 0x32, 0x38);
    case ThemeColor::SidebarText:
        return QColor(0xcf, 0xd8, 0xdc);
    case ThemeColor::SidebarTitle:
        return QColor(0xec, 0xef, 0xf1);
    case ThemeColor::SidebarMuted:
        return QColor(0x90, 0xa4, 0xae);
    }
    return {};
}

QString ThemePalette::css(ThemeColor role)
{
    return color(role).name();
}

QString ThemePalette::textStyle(ThemeColor role)
{
    return QStringLiteral("color: %1;").arg(css(role));
}

QString ThemePalette::cardStyle(const QString &objectName, ThemeColor background, ThemeColor border)
{
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(objectName, css(background), css(border))
        .arg(kCardRadius);
}

QFont ThemePalette::font(const QFont &base, ThemeFont role)
{
    const FontSize size = fontSize(role);
    QFont result = base;
    result.setPointSizeF(size.scale > 0 ? base.pointSizeF() * size.scale : size.points);
    return result;
}

void ThemePalette::applyFont(QWidget *widget, ThemeFont role, bool bold)
{
    QFont chosen = font(widget->font(), role);
    chosen.setBold(bold);
    widget->setFont(chosen);
}

} // namespace erp
