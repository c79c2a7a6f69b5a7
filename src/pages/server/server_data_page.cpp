/*
 * Builds a menu of tiles for the company server's records from the session's API level and the
 * user's rights. rebuild() makes the whole column anew when the page is shown, and when
 * setSession() brings another session while it is visible. A tile creates its target page when it
 * is clicked, from the config and session held at that moment, and open() puts it over the menu.
 */
#include "pages/server/server_data_page.h"

#include "data/api/v9_catalogue.h"
#include "models/users/app_access_policy.h"
#include "pages/server/module_card.h"
#include "pages/server/server_hub_page.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_page_opening.h"
#include "widgets/app_bar.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace erp {

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Border)));
    return line;
}

} // namespace

ServerDataPage::ServerDataPage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session))
{
    setObjectName(QStringLiteral("server-data-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Server Data"), this));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("server-data-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll, 1);
    // The tiles are built when the page is shown, from the session as it is then.
}

void ServerDataPage::setSession(const OstrelServerSession &session)
{
    m_session = session;
    // A hidden page just stores the session; its next show event builds the tiles from it.
    if (isVisible())
        rebuild();
}

void ServerDataPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window restored by the window system brings no new session, so the tiles built before can
    // stay.
    if (!event->spontaneous())
        rebuild();
}

void ServerDataPage::open(QWidget *page)
{
    openOverServerMenu(this, page);
}

// Fills a fresh content widget completely before it goes into the scroll area. Nothing is updated
// in place, so a tile that the new session does not allow cannot linger from the old one.
void ServerDataPage::rebuild()
{
    const qint64 level = m_session.capabilities.baseApiVersion;
    const OstrelServerUser &user = m_session.user;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);

    auto *note = new QLabel(QStringLiteral("Company server records. Your local ERP data stays separate."), content);
    note->setObjectName(QStringLiteral("server-data-note"));
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(note);

    // Adds one card to the column. It captures the locals by reference, which is sound because it
    // is called just within rebuild(). The action is moved into the card and must not rely on
    // those locals, since it runs long after they are gone.
    const auto tile = [&](const char *name, const QString &icon, const QString &title, const QString &subtitle,
                          std::function<void()> action, bool chevron = true) {
        column->addWidget(
            new ModuleCard(QString::fromLatin1(name), icon, title, subtitle, std::move(action), chevron, content));
    };
    // Wraps a page factory into a click action. The action keeps the function pointer and this
    // page, not a copy of the session, and calls the factory at the click, so building the menu
    // creates none of the target pages.
    const auto opener = [this](QWidget *(*factory)(const OstrelServerConfig &, const OstrelServerSession &)) {
        return [this, factory] { open(factory(m_config, m_session)); };
    };

    // At level 8 the heading, both tiles and the divider below them are left out, and the menu
    // starts with the sync tile.
    if (level >= 9) {
        auto *heading = new QLabel(QStringLiteral("Finance"), content);
        heading->setObjectName(QStringLiteral("server-data-v9-heading"));
        ThemePalette::applyFont(heading, ThemeFont::FormHeading, true);
        column->addWidget(heading);

        const V9Module *loans = V9Catalogue::find(QStringLiteral("loans"));
        // A module that the catalogue does not know counts as not allowed; the null check has to
        // come before allows().
        const bool loansAllowed = loans && loans->allows(user);
        // Without access the tile stays, but gives the reason as its subtitle and has an empty
        // action. The empty std::function is spelled out because the two arms of the conditional
        // need a common type, and the opener's lambda has a type of its own.
        tile("server-data-loans", QStringLiteral("account_balance"), QStringLiteral("Loan Management — Server"),
             loansAllowed ? QStringLiteral("Server loans, EMI / part payment, cancellation and reports")
                          : QStringLiteral("Your server account has no Loan access"),
             loansAllowed ? opener(&ServerPageFactory::loanModuleList) : std::function<void()>());

        // Two checks with different effects: the user's role decides whether the planner tile
        // appears at all, and the module's own rule decides whether it opens or just explains the
        // missing access.
        if (AppAccessPolicy::canViewMonthlyRequirement(user.role)) {
            const bool plannerAllowed = V9Catalogue::v9MonthlyRequirementModule().allows(user);
            tile("server-data-planner", QStringLiteral("savings"),
                 QStringLiteral("Monthly Requirement Planner — Server"),
                 plannerAllowed ? QStringLiteral("Payroll + bills + Loan EMI + available money")
                                : QStringLiteral("Your server account has no Accounts access"),
                 plannerAllowed ? opener(&ServerPageFactory::monthlyRequirementPlanner) : std::function<void()>());
        }
        column->addWidget(divider(content));
    }

    // From here on the tiles appear at every level and for every user; the level changes just the
    // hub tile's subtitle.
    tile("server-data-sync", QStringLiteral("sync_alt"), QStringLiteral("Local → Server Sync (Safe)"),
         QStringLiteral("Preview and create missing Customers / Products without overwrite"),
         opener(&ServerPageFactory::serverSync));
    column->addWidget(divider(content));
    tile("server-data-customers", QStringLiteral("people"), QStringLiteral("Customers"),
         QStringLiteral("List, search, details, add and edit"), opener(&ServerPageFactory::customerMasterList));
    tile("server-data-products", QStringLiteral("inventory_2"), QStringLiteral("Products"),
         QStringLiteral("List, search, details, add and edit"), opener(&ServerPageFactory::productMasterList));
    // The hub page is made by its constructor, which opener() cannot take as a function pointer,
    // so this tile has its own lambda.
    tile("server-data-hub", QStringLiteral("cloud_upload"), QStringLiteral("Sales / Quotation / Purchase / Job Card"),
         level < 9 ? QStringLiteral("Server sales, quotations, purchases and job cards")
                   : QStringLiteral("Server sales, quotations, purchases and job cards, with loans and the monthly "
                                    "requirement"),
         [this] { open(new ServerHubPage(m_config, m_session)); });
    // The empty action and the missing chevron mark this tile as information, with nothing to open
    // behind it.
    tile("server-data-suppliers", QStringLiteral("local_shipping"), QStringLiteral("Suppliers — unavailable"),
         QStringLiteral("Your company server keeps no supplier list yet, so suppliers cannot be listed, opened, "
                        "added or edited here."),
         {}, false);
    // The scroll area stretches the content to its own height, and this takes up the spare room so
    // that the tiles stay together at the top.
    column->addStretch(1);
    // The old tiles go with the old content.
    m_scroll->setWidget(content);
}

} // namespace erp

#include "moc_server_data_page.cpp"
