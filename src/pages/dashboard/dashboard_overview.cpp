/*
 * Builds the overview as a widget tree that is thrown away and made again: each rebuild drops the
 * old content and creates a new one from the stored figures, the session and the layout form. New
 * figures and refreshes rebuild outright, while a width change does so only when it alters the
 * form or nothing has been built yet. The form is a handful of choices worked out from the body
 * width, which the builders read instead of measuring themselves. Clicks leave through the
 * callbacks given at construction, and a click whose callback is unset does nothing.
 */
#include "pages/dashboard/dashboard_overview.h"

#include "pages/dashboard/dashboard_format.h"
#include "pages/dashboard/dashboard_tile.h"
#include "services/session/session_context.h"
#include "utils/money_text.h"
#include "widgets/material_icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace erp {

namespace {

// Without a size the label keeps the font it starts with and only the weight changes; with one,
// the theme's font is derived from that same starting font.
QLabel *boldLabel(const QString &text, std::optional<ThemeFont> size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = size ? ThemePalette::font(label->font(), *size) : label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Leaves the widget empty: the first call of setFigures(), setBodyWidth() or refresh() builds the
// content. The session is held by reference and read at each rebuild, so it must outlive this
// widget.
DashboardOverview::DashboardOverview(const SessionContext &session, Actions actions, QWidget *parent)
    : QWidget(parent), m_session(session), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("dashboard-overview"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                                 ThemePalette::kPagePadding);
    // The starting width of 1200 gives four cards in a row, panels side by side, the wide warning
    // and the large title.
    m_form = formFor(m_width);
}

void DashboardOverview::setFigures(const Figures &figures)
{
    m_figures = figures;
    rebuild();
}

// Keeps the existing widgets while the form stays the same. Going from 1200 to 1130 changes
// nothing on screen; going on to 1100 drops the cards from four to two in a row and rebuilds.
void DashboardOverview::setBodyWidth(int width)
{
    // Stored before the early return, because panelsInRow() and the next rebuild work from the
    // latest width even when this call builds nothing.
    m_width = width;
    const Form form = formFor(width);
    // The content check lets the first call build even though the constructor has already worked
    // out a matching form.
    if (form == m_form && m_content)
        return;
    m_form = form;
    rebuild();
}

void DashboardOverview::refresh()
{
    rebuild();
}

// Each choice has its own breakpoint, so they change independently. A width of 849 gives two cards
// in a row, stacked panels and the wide warning; 850 changes only the panels. At 400 there is one
// card in a row, the stacked warning and the small title.
DashboardOverview::Form DashboardOverview::formFor(int width) const
{
    Form form;
    // Four from 1120, two from 650, otherwise one. The four metric cards fill their rows evenly at
    // each of these, and the value is never zero, which metricCards() needs because it divides by
    // it.
    form.cardsPerRow = width >= 1120 ? 4 : width >= 650 ? 2 : 1;
    form.panelsInRow = width >= kPanelRowWidth;
    form.wideWarning = width >= 600;
    form.smallTitle = width < 420;
    return form;
}

int DashboardOverview::metricCardsPerRow() const
{
    return m_form.cardsPerRow;
}

void DashboardOverview::go(NavigationTarget target) const
{
    if (m_actions.navigate)
        m_actions.navigate(target);
}

// Reads the session and the stored figures afresh, so a change in either shows without the other
// having changed. Pointers to widgets of the earlier content, the chart included, must not be kept
// across this call.
void DashboardOverview::rebuild()
{
    if (m_content) {
        // Out of the tree at once, deleted later: the rebuild may come from
        // one of its own buttons.
        m_layout->removeWidget(m_content);
        // Taking the parent away turns the old content into a top-level widget, so it is hidden
        // first and stays out of sight until the event loop deletes it.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    // The old chart goes with the old content. salesPanel() sets the pointer again further down.
    m_chart = nullptr;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (m_session.mustChangePassword()) {
        column->addWidget(passwordWarning(m_content));
        column->addSpacing(10);
    }
    column->addWidget(header(m_content));
    column->addSpacing(ThemePalette::kSpaceLarge);
    column->addWidget(metricCards(m_content));
    column->addSpacing(ThemePalette::kSpaceMedium);

    // Both arrangements use these two panels, so they are made before the choice. The workflow
    // panel waits for the branches because its inner width differs between them.
    QWidget *sales = salesPanel(m_content);
    QWidget *right = rightPanel(m_content);
    if (m_form.panelsInRow) {
        // At a body width of 1200 the workflow panel gets 1140 * 4 / 13 = 350, less 32 is 318, and
        // so one tile per row. At 1300 it gets 381 - 32 = 349 and has room for two.
        auto *row = new QHBoxLayout;
        row->setSpacing(ThemePalette::kSpaceMedium);
        // Inner width of the workflow panel: its 4 of 13 shares less padding.
        QWidget *workflow = workflowPanel((m_width - 36 - 24) * 4 / 13 - 32, m_content);
        // The shares alone set the widths, whatever the panels' contents ask for.
        for (QWidget *panel : {sales, workflow, right})
            panel->setSizePolicy(QSizePolicy::Ignored, panel->sizePolicy().verticalPolicy());
        // The stretches 5, 4 and 4 add up to the 13 shares used in the workflow width above, so
        // the two must change together. Top alignment leaves each panel its own height instead of
        // stretching it to the tallest.
        row->addWidget(sales, 5, Qt::AlignTop);
        row->addWidget(workflow, 4, Qt::AlignTop);
        row->addWidget(right, 4, Qt::AlignTop);
        column->addLayout(row);
    } else {
        column->addWidget(sales);
        column->addSpacing(ThemePalette::kSpaceMedium);
        // Stacked, the panel has the whole width: 800 leaves 732 and two tiles per row, and 407
        // leaves 339 and one.
        column->addWidget(workflowPanel(m_width - 36 - 32, m_content));
        column->addSpacing(ThemePalette::kSpaceMedium);
        column->addWidget(right);
    }
    column->addSpacing(ThemePalette::kSpaceMedium);
    column->addWidget(activityPanel(m_content));
    // Takes up spare height, so the panels stay together at the top.
    column->addStretch(1);
    m_layout->addWidget(m_content);
}

// Both forms carry the same message and end in the same callback. The wide one is a single row,
// the narrow one a stack with wrapped text and the button on its own line.
QWidget *DashboardOverview::passwordWarning(QWidget *parent) const
{
    auto *card = new DashboardTile({}, parent);
    card->setProperty("panel", QStringLiteral("password-warning"));
    card->setTint(ThemeColor::WarningTint, ThemeColor::WarningBorder);
    QLabel *icon = MaterialIcons::label(QStringLiteral("warning"), ThemePalette::color(ThemeColor::WarningBorder), 24,
                                        QStringLiteral("\u26A0"), card);
    auto *title = boldLabel(QStringLiteral("Change the default / reset password"), std::nullopt, card);
    // Looks the callback up when clicked. The connections below use the card as their context, so
    // they end when a rebuild deletes it.
    auto open = [this] {
        if (m_actions.changePassword)
            m_actions.changePassword();
    };
    if (m_form.wideWarning) {
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        auto *texts = new QVBoxLayout;
        texts->addWidget(title);
        texts->addWidget(
            new QLabel(QStringLiteral("Use the user menu at the top-right and choose Change Password."), card));
        auto *button = new QPushButton(QStringLiteral("CHANGE NOW"), card);
        button->setFlat(true);
        QObject::connect(button, &QPushButton::clicked, card, open);
        row->addWidget(icon);
        row->addLayout(texts, 1);
        row->addWidget(button);
    } else {
        auto *stack = new QVBoxLayout(card);
        stack->setContentsMargins(14, 10, 14, 10);
        auto *top = new QHBoxLayout;
        top->addWidget(icon);
        top->addWidget(title, 1);
        stack->addLayout(top);
        auto *line = new QLabel(
            QStringLiteral("Change the default password before using BRIVANE ZURI ERP for regular work."), card);
        line->setWordWrap(true);
        stack->addWidget(line);
        auto *button = new QPushButton(QStringLiteral("CHANGE PASSWORD NOW"), card);
        QObject::connect(button, &QPushButton::clicked, card, open);
        stack->addWidget(button);
    }
    return card;
}

// The greeting follows the clock at the time of building, so it moves on only with the next
// rebuild. The month beside it is the one the figures belong to, which need not be the current
// month.
QWidget *DashboardOverview::header(QWidget *parent) const
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    auto *title = boldLabel(QStringLiteral("Business Dashboard"),
                            m_form.smallTitle ? ThemeFont::DashboardTitleCompact : ThemeFont::DashboardTitle, box);
    title->setObjectName(QStringLiteral("dashboard-title"));
    texts->addWidget(title);
    auto *line = new QLabel(DashboardFormat::greeting(QTime::currentTime().hour()) +
                                QStringLiteral("! Your business at a glance \u2022 ") +
                                DashboardFormat::monthLabel(m_figures.month),
                            box);
    line->setObjectName(QStringLiteral("dashboard-greeting"));
    line->setWordWrap(true);
    line->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    texts->addWidget(line);
    row->addLayout(texts, 1);

    // The right is checked while building, and without it the button is left out rather than
    // disabled. A change of rights therefore shows after the next rebuild.
    if (m_session.canAccess(QStringLiteral("purchase"))) {
        auto *purchase = new QPushButton(QStringLiteral("Purchase"), box);
        purchase->setObjectName(QStringLiteral("quick-purchase"));
        purchase->setIcon(
            MaterialIcons::icon(QStringLiteral("shopping_cart"), ThemePalette::color(ThemeColor::Primary)));
        // One argument is enough here, since arg() replaces both places marked %1.
        purchase->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; color: %1; padding: 6px 14px; "
                                               "border-radius: 6px; background: transparent; }")
                                    .arg(ThemePalette::css(ThemeColor::Primary)));
        QObject::connect(purchase, &QPushButton::clicked, box, [this] { go(NavigationTarget::Purchase); });
        row->addWidget(purchase, 0, Qt::AlignTop);
    }
    if (m_session.canAccess(QStringLiteral("service"))) {
        auto *jobCard = new QPushButton(QStringLiteral("New Job Card"), box);
        jobCard->setObjectName(QStringLiteral("quick-new-job-card"));
        jobCard->setDefault(true);
        jobCard->setIcon(MaterialIcons::icon(QStringLiteral("add"), ThemePalette::color(ThemeColor::OnPrimary)));
        jobCard->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; padding: 6px 14px; border-radius: 6px; }")
                .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));
        QObject::connect(jobCard, &QPushButton::clicked, box, [this] {
            if (m_actions.newJobCard)
                m_actions.newJobCard();
        });
        row->addWidget(jobCard, 0, Qt::AlignTop);
    }
    return box;
}

// The value arrives as finished text, which lets amounts and plain counts share one card. The
// whole tile is the click area, and it keeps its own copy of the target.
QWidget *DashboardOverview::metricCard(const QString &label, const QString &value, const QString &iconName,
                                       ThemeColor color, NavigationTarget target, QWidget *parent) const
{
    auto *card = new DashboardTile([this, target] { go(target); }, parent);
    card->setProperty("metricLabel", label);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(ThemePalette::kSpaceLarge, ThemePalette::kSpaceMedium, ThemePalette::kSpaceLarge,
                            ThemePalette::kSpaceMedium);
    // Split into its channels below because the style sheet takes them as numbers, with 31 of 255
    // as the opacity.
    const QColor tint = ThemePalette::color(color);
    QLabel *icon = MaterialIcons::label(iconName, tint, 24, QString(), card);
    icon->setObjectName(QStringLiteral("metric-icon"));
    icon->setFixedSize(40, 40);
    // The card's colour at 12 % opacity behind its icon.
    icon->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 31); border-radius: 8px;")
                            .arg(tint.red())
                            .arg(tint.green())
                            .arg(tint.blue()));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *caption = new QLabel(label, card);
    caption->setObjectName(QStringLiteral("metric-label"));
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    auto *amount = boldLabel(value, ThemeFont::MetricValue, card);
    amount->setObjectName(QStringLiteral("metric-value"));
    texts->addWidget(caption);
    texts->addWidget(amount);
    row->addLayout(texts, 1);
    return card;
}

// Sales, collections and job cards come from the snapshot, while the customer due total and count
// are separate fields of the figures.
QWidget *DashboardOverview::metricCards(QWidget *parent) const
{
    const BusinessDashboardSnapshot &snapshot = m_figures.snapshot;
    auto *box = new QWidget(parent);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(ThemePalette::kSpaceMedium);
    const QList<QWidget *> cards = {
        metricCard(QStringLiteral("Invoice"), MoneyText::screenCompact(snapshot.monthSales),
                   QStringLiteral("receipt_long"), ThemeColor::Primary, NavigationTarget::Invoice, box),
        metricCard(QStringLiteral("Collections"), MoneyText::screenCompact(snapshot.monthCollections),
                   QStringLiteral("payments"), ThemeColor::Success, NavigationTarget::Customers, box),
        metricCard(QStringLiteral("Customer Due (%1 customers)").arg(m_figures.customerDueCount),
                   MoneyText::screenCompact(m_figures.customerDueTotal), QStringLiteral("account_balance_wallet"),
                   ThemeColor::Danger, NavigationTarget::Customers, box),
        metricCard(QStringLiteral("Active Job Cards (all branches)"), QString::number(snapshot.activeJobCards),
                   QStringLiteral("build"), ThemeColor::Accent, NavigationTarget::ServiceJobCards, box),
    };
    // Row and column follow from the index: with two in a row, card 3 lands in row 1, column 1;
    // with one in a row, it lands in row 3, column 0.
    for (int i = 0; i < cards.size(); ++i)
        grid->addWidget(cards.at(i), i / m_form.cardsPerRow, i % m_form.cardsPerRow);
    // Equal stretch lets the columns share spare width evenly, whatever the length of the
    // captions.
    for (int c = 0; c < m_form.cardsPerRow; ++c)
        grid->setColumnStretch(c, 1);
    return box;
}

// An empty `viewAll` leaves the button out, as for the sales and activity panels. Otherwise the
// connection holds its own copy, so the caller may pass a temporary.
QWidget *DashboardOverview::heading(const QString &title, const QString &iconName, const std::function<void()> &viewAll,
                                    QWidget *parent) const
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel *icon = MaterialIcons::label(iconName, ThemePalette::color(ThemeColor::Primary), 20, QString(), box);
    icon->setObjectName(QStringLiteral("panel-heading-icon"));
    row->addWidget(icon);
    auto *label = boldLabel(title, std::nullopt, box);
    label->setObjectName(QStringLiteral("panel-heading"));
    // A narrow panel takes its heading onto a second line rather than cut it.
    label->setWordWrap(true);
    row->addWidget(label, 1);
    if (viewAll) {
        auto *button = new QPushButton(QStringLiteral("View All"), box);
        button->setFlat(true);
        // The buttons all read "View All", so the title kept here is what tells one from another.
        button->setProperty("panel", title);
        QObject::connect(button, &QPushButton::clicked, box, viewAll);
        row->addWidget(button);
    }
    return box;
}

} // namespace erp

#include "moc_dashboard_overview.cpp"
