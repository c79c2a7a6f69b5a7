#include "pages/dashboard/dashboard_sidebar.h"

#include "services/session/session_context.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

// Entry buttons carry their target here.
const char *const kTargetProperty = "navigationTarget";

NavigationTarget targetOf(const QPushButton *button)
{
    return static_cast<NavigationTarget>(button->property(kTargetProperty).toInt());
}

QString entryStyle(bool current)
{
    return current ? QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: none; border-radius: 8px;"
                                    " background: %1; color: %2; font-weight: bold; }")
                         .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary))
                   : QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: none; border-radius: 8px;"
                                    " background: transparent; color: %1; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(ThemePalette::css(ThemeColor::SidebarText), ThemePalette::css(ThemeColor::SidebarHover));
}

} // namespace

DashboardSidebar::DashboardSidebar(const SessionContext &session, QWidget *parent) : QFrame(parent), m_session(session)
{
    setObjectName(QStringLiteral("dashboardSidebar"));
    setFixedWidth(kWidth);
    setStyleSheet(QStringLiteral("QFrame#dashboardSidebar { background: %1; }"
                                 "QLabel { color: %2; }")
                      .arg(ThemePalette::css(ThemeColor::SidebarBackground),
                           ThemePalette::css(ThemeColor::SidebarTitle)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, ThemePalette::kSpaceWide, 10, ThemePalette::kSpaceMedium);
    layout->setSpacing(ThemePalette::kSpaceSmall);

    auto *title = new QLabel(QStringLiteral("BRIVANE ZURI ERP"), this);
    ThemePalette::applyFont(title, ThemeFont::SidebarTitle, true);
    auto *subtitle = new QLabel(QStringLiteral("Invoice  \u2022  Service  \u2022  Solutions"), this);
    subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::SidebarMuted));
    layout->addWidget(title);
    layout->addWidget(subtitle);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget(scroll);
    m_entries = new QVBoxLayout(list);
    m_entries->setContentsMargins(0, 0, 0, 0);
    m_entries->setSpacing(ThemePalette::kSpaceHairline);
    m_entries->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    m_userName = new QLabel(this);
    QFont nameFont = m_userName->font();
    nameFont.setBold(true);
    m_userName->setFont(nameFont);
    m_userName->setAlignment(Qt::AlignHCenter);
    m_userScope = new QLabel(this);
    m_userScope->setAlignment(Qt::AlignHCenter);
    m_userScope->setStyleSheet(ThemePalette::textStyle(ThemeColor::SidebarMuted));
    m_userScope->setWordWrap(true);
    layout->addWidget(m_userName);
    layout->addWidget(m_userScope);

    refresh();
}

const QStringList &DashboardSidebar::entryLabels()
{
    static const QStringList labels = [] {
        QStringList result;
        for (NavigationTarget target : NavigationRegistry::sidebarTargets())
            result.append(NavigationRegistry::label(target));
        return result;
    }();
    return labels;
}

bool DashboardSidebar::isShownFor(NavigationTarget target) const
{
    return target == NavigationTarget::Dashboard || m_session.canAccessLabel(NavigationRegistry::label(target));
}

QIcon DashboardSidebar::sectionIcon(NavigationTarget target, const QColor &color)
{
    return MaterialIcons::icon(NavigationRegistry::iconName(target), color);
}

void DashboardSidebar::styleEntry(QPushButton *button, NavigationTarget target) const
{
    const bool current = target == m_current;
    button->setStyleSheet(entryStyle(current));
    button->setIcon(sectionIcon(target, ThemePalette::color(current ? ThemeColor::OnPrimary : ThemeColor::SidebarText)));
}

void DashboardSidebar::refresh()
{
    for (QPushButton *button : std::as_const(m_buttons)) {
        m_entries->removeWidget(button);
        button->deleteLater();
    }
    m_buttons.clear();
    int position = 0;
    for (NavigationTarget target : NavigationRegistry::sidebarTargets()) {
        if (!isShownFor(target))
            continue;
        auto *button = new QPushButton(NavigationRegistry::label(target), m_entries->parentWidget());
        button->setProperty(kTargetProperty, static_cast<int>(target));
        button->setCursor(Qt::PointingHandCursor);
        styleEntry(button, target);
        connect(button, &QPushButton::clicked, this, [this, target] { Q_EMIT entryChosen(target); });
        m_entries->insertWidget(position++, button);
        m_buttons.append(button);
    }
    m_userName->setText(m_session.fullName());
    m_userScope->setText(m_session.role() + QStringLiteral(" \u2022 ") + m_session.branchScope());
}

void DashboardSidebar::setCurrent(NavigationTarget target)
{
    m_current = target;
    for (QPushButton *button : std::as_const(m_buttons))
        styleEntry(button, targetOf(button));
}

QStringList DashboardSidebar::shownLabels() const
{
    QStringList labels;
    for (const QPushButton *button : m_buttons)
        labels.append(button->text());
    return labels;
}

QPushButton *DashboardSidebar::entryButton(NavigationTarget target) const
{
    for (QPushButton *button : m_buttons) {
        if (targetOf(button) == target)
            return button;
    }
    return nullptr;
}

} // namespace erp
