/*
 * Lays out a page's top bar: back button, title, then actions. The bar holds no pointer to its
 * PageStack: page() and stack() find it through the parent chain when asked, so the bar may be
 * built before its page is put on a stack. showEvent() uses them to decide whether the back button
 * shows, and a click uses them to go back.
 */
#include "widgets/app_bar.h"

#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace erp {

namespace {

constexpr int kBackIconPx = 22;

} // namespace

AppBar::AppBar(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-bar"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                                 ThemePalette::kSpaceSmall);
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("app-bar-back"));
    m_back->setAutoRaise(true);
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setIconSize(QSize(kBackIconPx, kBackIconPx));
    MaterialIcons::setButtonIcon(m_back, QStringLiteral("arrow_back"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QStringLiteral("\u2190"));
    // Hidden until showEvent(), because the page's place in a stack is not known during
    // construction.
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, [this] {
        PageStack *on = stack();
        // Acts only while this bar's page is on top; otherwise a click would take a different page
        // off the stack.
        if (on && on->top() == page())
            on->back();
    });
    m_layout->addWidget(m_back);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("page-title"));
    ThemePalette::applyFont(m_title, ThemeFont::DialogTitle, true);
    // The stretch of 1 gives the title the spare width and pushes the actions to the right edge.
    m_layout->addWidget(m_title, 1);
}

void AppBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

void AppBar::setFilled(const QColor &background)
{
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#app-bar { background: %1; } QWidget#app-bar QLabel, QWidget#app-bar QToolButton "
                       "{ color: %2; }")
            .arg(background.name(), ThemePalette::css(ThemeColor::OnPrimary)));
    // The icon's colour is given when it is set, so it is set again to match the new text colour.
    MaterialIcons::setButtonIcon(m_back, QStringLiteral("arrow_back"), ThemePalette::color(ThemeColor::OnPrimary),
                                 QStringLiteral("\u2190"));
}

QString AppBar::title() const
{
    return m_title->text();
}

void AppBar::addAction(QWidget *action)
{
    // Appended after the title, so actions stand from left to right in the order they were added.
    m_layout->addWidget(action);
}

// The button is returned unconnected: the caller connects its click. The bar is its parent and
// deletes it.
QToolButton *AppBar::addRefreshAction(const QString &objectName)
{
    auto *refresh = new QToolButton(this);
    refresh->setObjectName(objectName);
    refresh->setToolTip(QStringLiteral("Refresh"));
    MaterialIcons::setButtonIcon(refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QStringLiteral("Refresh"));
    addAction(refresh);
    return refresh;
}

QWidget *AppBar::page() const
{
    // Climbs from the bar to the widget whose direct parent is a PageStack and stops at the
    // window, so a bar outside a stack gives null.
    for (QWidget *widget = const_cast<AppBar *>(this); widget && !widget->isWindow(); widget = widget->parentWidget()) {
        if (qobject_cast<PageStack *>(widget->parentWidget()))
            return widget;
    }
    return nullptr;
}

PageStack *AppBar::stack() const
{
    QWidget *own = page();
    return own ? qobject_cast<PageStack *>(own->parentWidget()) : nullptr;
}

void AppBar::refreshBack()
{
    const PageStack *on = stack();
    // Index 0 is the bottom page, with nothing to go back to.
    m_back->setVisible(on && on->indexOf(page()) > 0);
}

void AppBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshBack();
}

} // namespace erp

#include "moc_app_bar.cpp"
