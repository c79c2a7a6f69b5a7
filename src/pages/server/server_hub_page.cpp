/*
 * Shows the menu of company server modules, with tiles and texts chosen by the API level of the
 * session. The constructor lays out only the bar and an empty scroll area; showEvent() then calls
 * rebuild(), which makes the whole content anew and swaps it into the scroll area. Pressing a tile
 * runs a factory function with the page's config and session and hands the new page to
 * openOverServerMenu(). The level bounds in explanation(), status() and rebuild() describe the
 * same features, so a change to one usually concerns the others.
 */
#include "pages/server/server_hub_page.h"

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

// Levels up to 7 share the first text, level 8 adds CRM leads, and 9 or more adds loans and the
// monthly requirement. The step at level 7, job card history, is told by status() instead.
QString explanation(qint64 level)
{
    const QString kept = QStringLiteral(" What you save here is saved on the company server; the records on this "
                                        "computer stay as they are.");
    if (level < 8)
        return QStringLiteral("Sales, quotations, purchases and job cards of your company server.") + kept;
    if (level == 8)
        return QStringLiteral("Sales, quotations, purchases, job cards and CRM leads of your company server.") + kept;
    return QStringLiteral("Sales, quotations, purchases, job cards, CRM leads, loans and the monthly requirement of "
                          "your company server.") +
           kept;
}

// Gives the title and text of the status card. The tests run upwards, so each equality catches
// exactly one level and the last return takes 9 and above: level 6 gives "New records only", level
// 7 "Job card history available", level 10 "All server records available".
QPair<QString, QString> status(qint64 level)
{
    if (level < 7)
        return {QStringLiteral("New records only"),
                QStringLiteral("Your company server takes new sales, quotations, purchases and job cards. It keeps no "
                               "quotation, purchase or job card history to open or edit here, and no supplier list.")};
    if (level == 7)
        return {QStringLiteral("Job card history available"),
                QStringLiteral("Job card history, details and changes, with the saved CCTV, computer and mobile login "
                               "details, are available. Quotation and purchase history and the supplier list are not "
                               "kept by your company server yet.")};
    if (level == 8)
        return {QStringLiteral("CRM and job cards available"),
                QStringLiteral("CRM leads, follow-ups and history, their quotations, and the full job card history are "
                               "available. Purchase history and the supplier list are not kept by your company "
                               "server yet.")};
    return {QStringLiteral("All server records available"),
            QStringLiteral("Loans and the monthly requirement are available besides CRM, job cards, accounts, staff, "
                           "E-Sevai and software desk records. The records on this computer stay separate.")};
}

} // namespace

ServerHubPage::ServerHubPage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session))
{
    setObjectName(QStringLiteral("server-hub-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Company Server"), this));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("server-hub-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll, 1);
    // The tiles are built when the page is shown, from the session as it is then.
}

void ServerHubPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the content and its scroll position; a show made by the
    // program, such as coming back to the page, builds it again.
    if (!event->spontaneous())
        rebuild();
}

// The number of tiles follows the level: four below 8, five at level 8, and from 9 on six, or
// seven when the user's role may see the monthly requirement.
void ServerHubPage::rebuild()
{
    // Read once, so the texts and the tiles of one build agree on the level.
    const qint64 level = m_session.capabilities.baseApiVersion;
    // Has no parent yet; the scroll area takes ownership at the end of the build.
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

    // Adds one tile to the column, so the order of the calls below is the order on screen. The
    // press handler outlives this function and therefore copies the factory pointer; config and
    // session are read from the page at the moment of the press. `factory` is a plain function
    // pointer, so a new tile needs a function with exactly this signature.
    const auto card = [&](const char *name, const QString &icon, const QString &title, const QString &subtitle,
                          QWidget *(*factory)(const OstrelServerConfig &, const OstrelServerSession &)) {
        auto *module = new ModuleCard(
            QString::fromLatin1(name), icon, title, subtitle,
            [this, factory] { openOverServerMenu(this, factory(m_config, m_session)); }, true, content);
        column->addWidget(module);
    };

    card("server-hub-sales", QStringLiteral("receipt_long"), QStringLiteral("Sales"),
         QStringLiteral("Server history, detail and create invoice"), &ServerPageFactory::salesList);
    // The level changes only the subtitle here; the tile opens the same page at every level.
    card("server-hub-quotation", QStringLiteral("request_quote"), QStringLiteral("Quotation"),
         level < 8 ? QStringLiteral("Create only — your company server keeps no quotation history")
                   : QStringLiteral("Create quotations; open the server's quotations to link them to CRM leads"),
         &ServerPageFactory::quotationEntry);
    card("server-hub-purchase", QStringLiteral("shopping_cart"), QStringLiteral("Purchase"),
         QStringLiteral("Create unpaid purchase — existing server Supplier ID required"),
         &ServerPageFactory::purchaseEntry);
    // From level 8 on; below it the tile is left out, not shown disabled.
    if (level >= 8) {
        card("server-hub-crm", QStringLiteral("people"), QStringLiteral("CRM"),
             QStringLiteral("Leads, follow-ups, site visits, status/conversion history and quotation link"),
             &ServerPageFactory::crmLeadList);
    }
    // Subtitle and target switch at the same bound and must be moved together: level 6 opens the
    // entry form directly, level 7 opens the list.
    card("server-hub-job-card", QStringLiteral("build_circle"), QStringLiteral("Job Card"),
         level < 7 ? QStringLiteral("Create Job Card, then add Parts/Labour in the same session")
                   : QStringLiteral("Server list/detail/update, Parts/Labour history and encrypted login details"),
         level < 7 ? &ServerPageFactory::jobCardEntry : &ServerPageFactory::jobCardList);
    if (level >= 9) {
        card("server-hub-loans", QStringLiteral("account_balance"), QStringLiteral("Loan Management"),
             QStringLiteral("Server loans, EMI / part payment, cancellation and reports"),
             &ServerPageFactory::loanModuleList);
        // Needs both the level and the role: a user whose role is refused still gets the loans
        // tile at level 9, but not this one.
        if (AppAccessPolicy::canViewMonthlyRequirement(m_session.user.role)) {
            card("server-hub-planner", QStringLiteral("savings"), QStringLiteral("Monthly Requirement Planner"),
                 QStringLiteral("Server Total Need, Having Money and Required Money"),
                 &ServerPageFactory::monthlyRequirementPlanner);
        }
    }

    const auto [statusTitle, statusText] = status(level);
    auto *statusCard = new QFrame(content);
    statusCard->setObjectName(QStringLiteral("server-hub-status"));
    statusCard->setStyleSheet(
        ThemePalette::cardStyle(QStringLiteral("server-hub-status"), ThemeColor::InfoTint, ThemeColor::InfoBorder));
    auto *row = new QHBoxLayout(statusCard);
    row->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                            ThemePalette::kSpaceMedium);
    row->setSpacing(ThemePalette::kSpaceWide);
    // Aligned to the top so that the icon stays beside the title when the wrapped text below it
    // takes several lines.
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
    // Takes up the spare height when the content is shorter than the view, so the cards keep to
    // the top.
    column->addStretch(1);
    // Setting a new widget makes the scroll area delete the previous one, so no tiles from an
    // earlier build remain. It comes last because QScrollArea expects the widget's layout to be in
    // place already.
    m_scroll->setWidget(content);
}

} // namespace erp

#include "moc_server_hub_page.cpp"
