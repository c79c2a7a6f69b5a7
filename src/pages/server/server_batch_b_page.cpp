/*
 * Builds the server menu: a note, a column of module cards and a status card, all chosen by the
 * session's base API version. The constructor makes only the app bar and an empty scroll area;
 * showEvent() then calls rebuild(), which composes a fresh content widget and swaps it in. A click
 * on a card calls that card's page factory with the stored config and session and opens the result
 * over the menu.
 */
#include "pages/server/server_batch_b_page.h"

#include "models/users/app_access_policy.h"
#include "pages/server/module_card.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_page_opening.h"
#include "widgets/app_bar.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kStatusIconPx = 26;

// The note at the top. The last return has no upper bound, so a level of 10 also gets the v9 text.
QString explanation(qint64 level)
{
    if (level < 8)
        return QStringLiteral("API v7 business access. These screens read/write real Ostrel Server records and do "
                              "not copy them into local SQLite.");
    if (level == 8)
        return QStringLiteral("API v8 business access. CRM + Job Card + Sales/Purchase server records stay on "
                              "PostgreSQL and are not copied into local SQLite.");
    return QStringLiteral("API v9 business access. Loan + Monthly Requirement + existing CRM, Job Card and business "
                          "records stay on PostgreSQL and are not copied into local SQLite.");
}

// Heading and body of the status card, as a pair that rebuild() unpacks in this order. The tests
// run upwards, so each return covers what the ones before it left: under 7, exactly 7, exactly 8,
// then 9 and above.
QPair<QString, QString> status(qint64 level)
{
    if (level < 7)
        return {QStringLiteral("API v6 compatibility mode"),
                QStringLiteral("Quotation history/edit, Purchase history/edit, Job Card history/detail/main-card "
                               "edit, and Supplier master APIs are not available.")};
    if (level == 7)
        return {QStringLiteral("API v7 active"),
                QStringLiteral("Job Card history/detail/update and encrypted CCTV/Computer/Mobile login details are "
                               "available. Quotation/Purchase history/edit and Supplier master APIs are still outside "
                               "this stage.")};
    if (level == 8)
        return {QStringLiteral("API v8 active"),
                QStringLiteral("CRM lead/activity/history + quotation reads/links and full API v7 Job Card support "
                               "are available. Purchase history/edit and Supplier master APIs are still outside this "
                               "stage.")};
    return {QStringLiteral("API v9 active"),
            QStringLiteral("Loan Management and Monthly Requirement server modules are available with existing CRM, "
                           "Job Card, Accounts, Staff, E-Sevai and Developer server APIs. Local SQLite remains "
                           "separate.")};
}

} // namespace

ServerBatchBPage::ServerBatchBPage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session))
{
    setObjectName(QStringLiteral("server-hub-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Ostrel Server"), this));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("server-hub-scroll"));
    // Makes the content follow the viewport's width, so the word-wrapped labels break at the
    // visible edge instead of forcing the page to scroll sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll, 1);
    // The tiles are built when the page is shown, from the session as it is then.
}

void ServerBatchBPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only shows made by the application itself rebuild the cards.
    if (!event->spontaneous())
        rebuild();
}

// Creates everything anew instead of updating it, so no card from an earlier show, with its old
// level or role, can remain. Level 6 gives four cards, level 8 gives five with CRM, and level 9
// gives seven if the role may see the planner, otherwise six.
void ServerBatchBPage::rebuild()
{
    const qint64 level = m_session.capabilities.baseApiVersion;
    // Has no parent until setWidget() at the end hands it to the scroll area. The labels and cards
    // are its children and go when it goes.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);

    auto *note = new QLabel(explanation(level), content);
    note->setObjectName(QStringLiteral("server-hub-note"));
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(note);

    // Adds one module card to the column. Capturing by reference is fine for this helper because
    // it is called only inside rebuild().
    const auto card = [&](const char *name, const QString &icon, const QString &title, const QString &subtitle,
                          QWidget *(*factory)(const OstrelServerConfig &, const OstrelServerSession &)) {
        // The click handler runs long after rebuild() has returned, so it captures the factory
        // pointer by value and reaches the config and session through the page. The module's page
        // is created at the click, not while the menu is built.
        auto *module = new ModuleCard(
            QString::fromLatin1(name), icon, title, subtitle,
            [this, factory] { openOverServerMenu(this, factory(m_config, m_session)); }, true, content);
        column->addWidget(module);
    };

    card("server-hub-sales", QStringLiteral("receipt_long"), QStringLiteral("Sales"),
         QStringLiteral("Server history, detail and create invoice"), &ServerPageFactory::salesList);
    // The level changes only the subtitle here; the card opens the entry page at every level.
    card("server-hub-quotation", QStringLiteral("request_quote"), QStringLiteral("Quotation"),
         level < 8 ? QStringLiteral("Create only — server history/edit is not exposed by API v6/v7")
                   : QStringLiteral("Create quotation; API v8 also exposes server list/detail for CRM linking"),
         &ServerPageFactory::quotationEntry);
    card("server-hub-purchase", QStringLiteral("shopping_cart"), QStringLiteral("Purchase"),
         QStringLiteral("Create unpaid purchase — existing server Supplier ID required"),
         &ServerPageFactory::purchaseEntry);
    // Below level 8 the CRM card is left out altogether, not shown disabled.
    if (level >= 8) {
        card("server-hub-crm", QStringLiteral("people"), QStringLiteral("CRM"),
             QStringLiteral("Leads, follow-ups, site visits, status/conversion history and quotation link"),
             &ServerPageFactory::crmLeadList);
    }
    // This card is present at every level, but its target changes: under 7 it goes straight to the
    // entry form, from 7 on to the list. The subtitle switches at the same level, so the two
    // conditions must be kept in step.
    card("server-hub-job-card", QStringLiteral("build_circle"), QStringLiteral("Job Card"),
         level < 7 ? QStringLiteral("Create Job Card, then add Parts/Labour in the same session")
                   : QStringLiteral("Server list/detail/update, Parts/Labour history and encrypted login details"),
         level < 7 ? &ServerPageFactory::jobCardEntry : &ServerPageFactory::jobCardList);
    if (level >= 9) {
        card("server-hub-loans", QStringLiteral("account_balance"), QStringLiteral("Loan Management"),
             QStringLiteral("Server loans, EMI / part payment, cancellation and reports"),
             &ServerPageFactory::loanModuleList);
        // The planner needs both level 9 and a permitted role, while the loan card above depends
        // on the level alone.
        if (AppAccessPolicy::canViewMonthlyRequirement(m_session.user.role)) {
            card("server-hub-planner", QStringLiteral("savings"), QStringLiteral("Monthly Requirement Planner"),
                 QStringLiteral("Server Total Need, Having Money and Required Money"),
                 &ServerPageFactory::monthlyRequirementPlanner);
        }
    }

    const auto [statusTitle, statusText] = status(level);
    auto *statusCard = new QFrame(content);
    statusCard->setObjectName(QStringLiteral("server-hub-status"));
    // The name passed to cardStyle() is the object name set just above; keep the two the same when
    // renaming.
    statusCard->setStyleSheet(
        ThemePalette::cardStyle(QStringLiteral("server-hub-status"), ThemeColor::InfoTint, ThemeColor::InfoBorder));
    auto *row = new QHBoxLayout(statusCard);
    row->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                            ThemePalette::kSpaceMedium);
    row->setSpacing(ThemePalette::kSpaceWide);
    // Aligned to the top so that the icon stays beside the heading when the text below it wraps
    // over several lines.
    row->addWidget(MaterialIcons::label(QStringLiteral("info"), ThemePalette::color(ThemeColor::Primary), kStatusIconPx,
                                        QString(), statusCard),
                   0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(statusTitle, statusCard);
    title->setObjectName(QStringLiteral("server-hub-status-title"));
    ThemePalette::applyFont(title, ThemeFont::CardHeading, true);
    texts->addWidget(title);
    auto *text = new QLabel(statusText, statusCard);
    text->setObjectName(QStringLiteral("server-hub-status-text"));
    text->setWordWrap(true);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    column->addWidget(statusCard);
    // Takes up the spare height, so on a tall window the cards stay together at the top instead of
    // spreading out.
    column->addStretch(1);
    // Comes last because QScrollArea expects the widget's layout to be in place already. The
    // scroll area takes ownership and deletes the content of the previous show.
    m_scroll->setWidget(content);
}

} // namespace erp

#include "moc_server_batch_b_page.cpp"
