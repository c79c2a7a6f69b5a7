/*
 * Builds the dashboard's navigation column: a title, a scrolling list of entry buttons, and the
 * signed-in user at the end of that list. refresh compares the targets the session allows with
 * those of the existing buttons and calls rebuildEntries only when they differ, then rewrites the
 * user lines. Each button carries its target as a property, which is how styling, lookup and
 * comparison find it again. A click leaves through entryChosen and does not move the highlight;
 * that changes only through setCurrent. Up and Down are caught by an event filter installed on
 * each button.
 */
#include "pages/dashboard/dashboard_sidebar.h"

#include "services/session/session_context.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace erp {

namespace {

// Entry buttons carry their target and their label (as one line) here.
const char *const kTargetProperty = "navigationTarget";
// Kept apart from the button's text, which may hold line breaks after wrapping.
const char *const kLabelProperty = "navigationLabel";
constexpr int kSideMargin = 10;
constexpr int kEntryPadding = 10;
constexpr int kEntryIcon = 18;
constexpr int kScrollBarWidth = 8;

// The label broken at blanks into lines that fit `width` in `font`, so a
// long entry ("After Service Call Follow-up") shows whole on two lines.
QString wrapped(const QString &label, const QFont &font, int width)
{
    // Words are added greedily: each joins the current line while the result still fits, otherwise
    // it starts the next one. A single word wider than the limit stays whole on its own line, and
    // an empty label gives empty text.
    const QFontMetrics metrics(font);
    QStringList lines;
    QString line;
    for (const QString &word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The check for an empty line keeps a too wide first word from producing a blank line
        // before it.
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines.append(line);
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

NavigationTarget targetOf(const QPushButton *button)
{
    // Reads back the int that rebuildEntries stored, so it is meant only for buttons made there.
    return static_cast<NavigationTarget>(button->property(kTargetProperty).toInt());
}

QString entryStyle(bool current)
{
    // The border is always there, clear until the entry has the keyboard's
    // focus: on the dark panel the platform's focus ring does not show, and
    // a ring drawn only on focus would shift the entry's text.
    const QString shape = QStringLiteral("QPushButton { text-align: left; padding: 5px %1px; "
                                         "border: 2px solid transparent; border-radius: 8px; ")
                              .arg(kEntryPadding - 2);
    // The 2 px border counts towards the padding: 10 - 2 = 8 px of padding plus the border puts
    // the text 10 px in. The shape text leaves its brace open, and the branch chosen below adds
    // the colours and closes it.
    const QString focus = QStringLiteral(" QPushButton:focus { border-color: %1; }")
                              .arg(ThemePalette::css(current ? ThemeColor::OnPrimary : ThemeColor::SidebarText));
    return (current
                ? shape + QStringLiteral("background: %1; color: %2; font-weight: bold; }")
                              .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary))
                : shape + QStringLiteral("background: transparent; color: %1; } QPushButton:hover { background: %2; }")
                              .arg(ThemePalette::css(ThemeColor::SidebarText),
                                   ThemePalette::css(ThemeColor::SidebarHover))) +
           focus;
}

} // namespace

// The session is held by reference and read again on each refresh, so it must outlive the sidebar.
DashboardSidebar::DashboardSidebar(const SessionContext &session, QWidget *parent) : QFrame(parent), m_session(session)
{
    // The style sheet below selects the panel by this name. A QLabel is a QFrame too, so a plain
    // QFrame rule would also paint the labels' background.
    setObjectName(QStringLiteral("dashboard-sidebar"));
    setFixedWidth(kWidth);
    setStyleSheet(
        QStringLiteral("QFrame#dashboard-sidebar { background: %1; }"
                       "QLabel { color: %2; }")
            .arg(ThemePalette::css(ThemeColor::SidebarBackground), ThemePalette::css(ThemeColor::SidebarTitle)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSideMargin, ThemePalette::kSpaceWide, kSideMargin, ThemePalette::kSpaceMedium);
    layout->setSpacing(ThemePalette::kSpaceSmall);

    auto *title = new QLabel(QStringLiteral("BRIVANE ZURI ERP"), this);
    ThemePalette::applyFont(title, ThemeFont::SidebarTitle, true);
    auto *subtitle = new QLabel(QStringLiteral("Invoice  \u2022  Service  \u2022  Solutions"), this);
    subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::SidebarMuted));
    layout->addWidget(title);
    layout->addWidget(subtitle);

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    // Lets the list grow to the height of the view, so the stretch below can push the user lines
    // to the foot when the entries are few.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list and the view behind it are made clear so the panel's dark background shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // A slim bar in the panel's own colours when the entries do not fit.
    scroll->verticalScrollBar()->setObjectName(QStringLiteral("sidebar-scroll-bar"));
    scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: %1; width: %2px; margin: 0; border: none; }"
                       "QScrollBar::handle:vertical { background: %3; border-radius: %4px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(ThemePalette::css(ThemeColor::SidebarBackground))
            .arg(kScrollBarWidth)
            .arg(ThemePalette::css(ThemeColor::SidebarMuted))
            .arg(kScrollBarWidth / 2));
    auto *list = new QWidget(scroll);
    m_entries = new QVBoxLayout(list);
    m_entries->setContentsMargins(0, 0, 0, 0);
    m_entries->setSpacing(ThemePalette::kSpaceHairline);
    // Entries are later inserted from index 0, ahead of this stretch, while the user lines are
    // appended after it. Adding an entry at the end of the layout would put it below the user's
    // name.
    m_entries->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    // The signed-in user closes the list and scrolls with it, so on a short
    // screen it never stands over the last entries.
    m_userName = new QLabel(list);
    m_userName->setObjectName(QStringLiteral("sidebar-user-name"));
    QFont nameFont = m_userName->font();
    nameFont.setBold(true);
    m_userName->setFont(nameFont);
    m_userName->setAlignment(Qt::AlignHCenter);
    m_userScope = new QLabel(list);
    m_userScope->setObjectName(QStringLiteral("sidebar-user-scope"));
    m_userScope->setAlignment(Qt::AlignHCenter);
    m_userScope->setStyleSheet(ThemePalette::textStyle(ThemeColor::SidebarMuted));
    m_userScope->setWordWrap(true);
    m_entries->addSpacing(ThemePalette::kSpaceSmall);
    m_entries->addWidget(m_userName);
    m_entries->addWidget(m_userScope);

    // Has to come last: it fills m_entries and writes to both user labels, which must exist by
    // then.
    refresh();
}

const QStringList &DashboardSidebar::entryLabels()
{
    // Built on the first call and shared by all sidebars; it does not depend on the session.
    static const QStringList labels = [] {
        QStringList result;
        for (NavigationTarget target : NavigationTargets::sidebarTargets())
            result.append(NavigationTargets::label(target));
        return result;
    }();
    return labels;
}

bool DashboardSidebar::isShownFor(NavigationTarget target) const
{
    // Dashboard is answered before the session is asked, so it stays even for a user with no
    // module access. Other targets are checked by their label, which therefore has to match what
    // the session knows.
    return target == NavigationTarget::Dashboard || m_session.canAccessLabel(NavigationTargets::label(target));
}

QIcon DashboardSidebar::sectionIcon(NavigationTarget target, const QColor &color)
{
    return MaterialIcons::icon(NavigationTargets::iconName(target), color);
}

void DashboardSidebar::styleEntry(QPushButton *button, NavigationTarget target) const
{
    // Style and icon are set together because the icon is coloured separately and does not follow
    // the style sheet's text colour.
    const bool current = target == m_current;
    button->setStyleSheet(entryStyle(current));
    button->setIcon(
        sectionIcon(target, ThemePalette::color(current ? ThemeColor::OnPrimary : ThemeColor::SidebarText)));
}

void DashboardSidebar::refresh()
{
    // Both lists are in sidebar order, so comparing them notices an entry gained, lost or moved.
    // The user lines are rewritten either way, since the name or role can change while the entries
    // stay the same.
    QList<NavigationTarget> shown;
    for (NavigationTarget target : NavigationTargets::sidebarTargets()) {
        if (isShownFor(target))
            shown.append(target);
    }
    QList<NavigationTarget> built;
    for (const QPushButton *button : std::as_const(m_buttons))
        built.append(targetOf(button));
    // The same entries stay the same buttons, so the one with the keyboard's
    // focus keeps it through the dashboard's reloads.
    if (shown != built || m_buttons.isEmpty())
        rebuildEntries(shown);
    m_userName->setText(m_session.fullName());
    m_userScope->setText(m_session.role() + QStringLiteral(" \u2022 ") + m_session.branchScope());
}

void DashboardSidebar::rebuildEntries(const QList<NavigationTarget> &targets)
{
    // New buttons would join the window's tab chain at its end, after the
    // whole page; they take the old entries' place in it instead.
    QWidget *before = m_buttons.isEmpty() ? nullptr : m_buttons.first()->previousInFocusChain();
    // The focused entry is noted by target before the buttons are hidden, as hiding a widget takes
    // its focus away. The pointer itself would be of no use once the new buttons replace the old.
    const auto focused = std::find_if(m_buttons.cbegin(), m_buttons.cend(),
                                      [](const QPushButton *button) { return button->hasFocus(); });
    const std::optional<NavigationTarget> hadFocus =
        focused == m_buttons.cend() ? std::nullopt : std::optional(targetOf(*focused));
    for (QPushButton *button : std::as_const(m_buttons)) {
        m_entries->removeWidget(button);
        // Hidden at once, so Tab never lands on it before it goes.
        button->hide();
        // Deletion waits for the event loop, so a button whose click led to this rebuild is not
        // destroyed while still handling it.
        button->deleteLater();
    }
    m_buttons.clear();
    int position = 0;
    for (NavigationTarget target : targets) {
        const QString label = NavigationTargets::label(target);
        auto *button = new QPushButton(m_entries->parentWidget());
        button->setObjectName(QStringLiteral("sidebar-") + NavigationTargets::entry(target).key);
        button->setProperty(kTargetProperty, static_cast<int>(target));
        button->setProperty(kLabelProperty, label);
        button->setIconSize(QSize(kEntryIcon, kEntryIcon));
        // Room left for the text when the entry is selected (bold) and the
        // scroll bar shows.
        QFont bold = button->font();
        bold.setBold(true);
        // Works out to 220 - 20 - 8 - 20 - 18 = 154 px, less the small space between icon and
        // text. Measuring in bold for every entry keeps the line breaks the same when the
        // highlight moves.
        const int textWidth =
            kWidth - 2 * kSideMargin - kScrollBarWidth - 2 * kEntryPadding - kEntryIcon - ThemePalette::kSpaceSmall;
        button->setText(wrapped(label, bold, textWidth));
        button->setCursor(Qt::PointingHandCursor);
        button->installEventFilter(this);
        styleEntry(button, target);
        // The target is captured by value, so the signal does not depend on the list of targets
        // passed in.
        connect(button, &QPushButton::clicked, this, [this, target] { Q_EMIT entryChosen(target); });
        // Counting up from 0 keeps the buttons in order and above the stretch.
        m_entries->insertWidget(position++, button);
        // On the first build there is no earlier widget, so the first button stays where it joined
        // the chain and the others are linked behind it.
        if (before)
            QWidget::setTabOrder(before, button);
        before = button;
        m_buttons.append(button);
    }
    // An entry the user may no longer open has no new button, and the focus is then not restored.
    if (QPushButton *refocus = hadFocus ? entryButton(*hadFocus) : nullptr)
        refocus->setFocus(Qt::OtherFocusReason);
}

bool DashboardSidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // A replaced button is no longer in m_buttons, gives -1 here, and has its keys passed on.
    const int at = m_buttons.indexOf(qobject_cast<QPushButton *>(watched));
    if (at < 0 || (key != Qt::Key_Up && key != Qt::Key_Down))
        return QFrame::eventFilter(watched, event);
    // Up and Down walk the entries in the order shown and stop at the ends.
    const int next = key == Qt::Key_Down ? at + 1 : at - 1;
    if (next >= 0 && next < m_buttons.size()) {
        m_buttons.at(next)->setFocus(Qt::TabFocusReason);
        // Focus alone does not promise that an entry is in view, so the list scrolls to it.
        m_scroll->ensureWidgetVisible(m_buttons.at(next));
    }
    // The key is consumed at the first and last entry too, so the button's own arrow key handling
    // cannot move the focus elsewhere.
    return true;
}

void DashboardSidebar::setCurrent(NavigationTarget target)
{
    // Remembered even if the target has no button now; a later rebuild styles its new button from
    // it. All buttons are restyled, so the previous one loses its highlight.
    m_current = target;
    for (QPushButton *button : std::as_const(m_buttons))
        styleEntry(button, targetOf(button));
}

QStringList DashboardSidebar::shownLabels() const
{
    QStringList labels;
    for (const QPushButton *button : m_buttons)
        labels.append(button->property(kLabelProperty).toString());
    return labels;
}

QPushButton *DashboardSidebar::entryButton(NavigationTarget target) const
{
    // Answers null when the entry is not shown, so callers must check the result.
    for (QPushButton *button : m_buttons) {
        if (targetOf(button) == target)
            return button;
    }
    return nullptr;
}

} // namespace erp

#include "moc_dashboard_sidebar.cpp"
