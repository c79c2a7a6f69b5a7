/*
 * Lays out a menu card and turns a left click or a press of Return, Enter or Space into one call
 * of the stored action. Both ways meet in activate(). Whether an action was given decides the
 * cursor and the keyboard focus, while the chevron is chosen separately by the caller.
 */
#include "pages/server/module_card.h"

#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kIconPx = 28;
constexpr int kChevronPx = 22;

} // namespace

ModuleCard::ModuleCard(const QString &name, const QString &icon, const QString &title, const QString &subtitle,
                       std::function<void()> action, bool chevron, QWidget *parent)
    : QFrame(parent), m_action(std::move(action))
{
    setObjectName(name);
    setStyleSheet(ThemePalette::cardStyle(name));
    // A card without an action gets no hand cursor and is not made a Tab stop, so the keyboard
    // passes it by.
    if (m_action) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                            ThemePalette::kSpaceMedium);
    row->setSpacing(ThemePalette::kSpaceWide);
    row->addWidget(MaterialIcons::label(icon, ThemePalette::color(ThemeColor::Primary), kIconPx, QString(), this));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(ThemePalette::kSpaceHairline);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("module-card-title"));
    ThemePalette::applyFont(m_title, ThemeFont::CardHeading, true);
    texts->addWidget(m_title);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("module-card-subtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    texts->addWidget(m_subtitle);
    // The stretch gives the texts the spare width, which keeps the chevron at the right edge.
    row->addLayout(texts, 1);

    if (chevron) {
        auto *arrow = MaterialIcons::label(QStringLiteral("chevron_right"), ThemePalette::color(ThemeColor::TextMuted),
                                           kChevronPx, QStringLiteral("\u203A"), this);
        arrow->setObjectName(QStringLiteral("module-card-chevron"));
        row->addWidget(arrow);
    }
}

QString ModuleCard::title() const
{
    return m_title->text();
}

QString ModuleCard::subtitle() const
{
    return m_subtitle->text();
}

void ModuleCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that got the press, even with the pointer elsewhere.
    // Dragging off the card therefore cancels the click: on a card 300 wide, a release at x = 310
    // does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        activate();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void ModuleCard::keyPressEvent(QKeyEvent *event)
{
    // Without an action the keys go on to the base class, so a parent widget can still use them.
    if (m_action &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        activate();
        return;
    }
    QFrame::keyPressEvent(event);
}

void ModuleCard::activate()
{
    // The mouse path comes here without testing for an action, and calling an empty std::function
    // would throw.
    if (m_action)
        m_action();
}

} // namespace erp

#include "moc_module_card.cpp"
