/*
 * Shows a centred title and note for a workspace, with an optional way back. The back action is
 * the single switch: while it is set, BACK is visible, Escape runs it and showing the page moves
 * focus to the button; while it is empty, none of that happens.
 */
#include "pages/dashboard/workspace_placeholder_page.h"

#include "widgets/theme_palette.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

WorkspacePlaceholderPage::WorkspacePlaceholderPage(const QString &title, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("workspace-placeholder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("workspace-title"));
    ThemePalette::applyFont(heading, ThemeFont::FormHeading, true);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto *note = new QLabel(QStringLiteral("This workspace is not available yet."), this);
    note->setObjectName(QStringLiteral("workspace-note"));
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(note);

    m_back = new QPushButton(QStringLiteral("BACK"), this);
    m_back->setVisible(false);
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_backAction)
            m_backAction();
    });
    layout->addWidget(m_back, 0, Qt::AlignHCenter);
    // One share of spare height above and two below place the text about a third of the way down.
    layout->addStretch(2);
}

void WorkspacePlaceholderPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_backAction) {
        // Accepting the event keeps Escape from travelling on to the parent, and returning right
        // after the action means the page touches nothing of its own once it has run.
        event->accept();
        m_backAction();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WorkspacePlaceholderPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Keys reach the page (Escape goes back) without a click first.
    if (m_backAction)
        m_back->setFocus(Qt::OtherFocusReason);
}

void WorkspacePlaceholderPage::setBackAction(std::function<void()> back)
{
    // An empty function hides BACK again and lets Escape pass to the base class.
    m_backAction = std::move(back);
    m_back->setVisible(static_cast<bool>(m_backAction));
}

} // namespace erp

#include "moc_workspace_placeholder_page.cpp"
