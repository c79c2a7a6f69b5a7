/*
 * Checks which tiles the server data menu shows for a signed-in session, what their subtitles say
 * and which page a tap leads to. Each test signs in through the fixture with a level, role, scope
 * and sometimes permissions, then hands that session to the menu and looks tiles up by object
 * name. The result of a tap is compared with the name of the page expected on top, so
 * "server-data-page" means the tile opened nothing. The page stack is shared by the steps of a
 * test, which therefore have to return to the menu before the next tap.
 */
#include "pages/server/server_data_page.h"
#include "pages/server/server_hub_page.h"

#include "server_pages_fixture.h"

#include <QLabel>

namespace erp::test {
namespace {

// These texts also serve as markers: the finance test compares a row's subtitle with the granted
// wording to decide whether a tap should open a page or stay on the menu.
const QString kLoanSubtitle = QStringLiteral("Server loans, EMI / part payment, cancellation and reports");
const QString kNoLoan = QStringLiteral("Your server account has no Loan access");
const QString kPlannerSubtitle = QStringLiteral("Payroll + bills + Loan EMI + available money");
const QString kNoAccounts = QStringLiteral("Your server account has no Accounts access");

class ServerDataPageTest : public ServerPagesFixture {
protected:
    ServerDataPage *openMenu(const OstrelServerSession &session) { return show(new ServerDataPage(*config, session)); }
};

// Role MD with All Branches gets the finance tiles at level 9, as a later test shows, so their
// absence here comes from the level alone.
TEST_F(ServerDataPageTest, LevelEightShowsTheMastersHubAndSupplierCardWithoutFinance)
{
    ServerDataPage *page = openMenu(signIn(8, QStringLiteral("MD"), QStringLiteral("All Branches")));
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Server Data"));
    EXPECT_EQ(child<QLabel>(page, "server-data-note")->text(),
              QStringLiteral("Company server records. Your local ERP data stays separate."));
    // Uses findChild directly because a null result is the expected outcome here.
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("server-data-v9-heading")), nullptr);
    // Comparing the whole list pins the order of the tiles too, and makes an unexpected extra tile
    // fail.
    EXPECT_EQ(cardNames(page), QStringList({QStringLiteral("server-data-sync"), QStringLiteral("server-data-customers"),
                                            QStringLiteral("server-data-products"), QStringLiteral("server-data-hub"),
                                            QStringLiteral("server-data-suppliers")}));
    EXPECT_EQ(textOf(child<ModuleCard>(page, "server-data-hub")).subtitle,
              QStringLiteral("Server sales, quotations, purchases and job cards"));
    const CardText suppliers = textOf(child<ModuleCard>(page, "server-data-suppliers"));
    EXPECT_EQ(suppliers.title, QStringLiteral("Suppliers — unavailable"));
    EXPECT_EQ(suppliers.subtitle, QStringLiteral("Your company server keeps no supplier list yet, so suppliers "
                                                 "cannot be listed, opened, added or edited here."));
    // The supplier card leads nowhere, so it carries no chevron. The check on the sync card below
    // proves that the chevron's object name is right; without it, a renamed chevron would let this
    // one pass.
    EXPECT_EQ(
        child<ModuleCard>(page, "server-data-suppliers")->findChild<QLabel *>(QStringLiteral("module-card-chevron")),
        nullptr);
    EXPECT_NE(child<ModuleCard>(page, "server-data-sync")->findChild<QLabel *>(QStringLiteral("module-card-chevron")),
              nullptr);
}

// Access to loans and to accounts varies independently, and the planner tile can be shown yet
// locked. For example, role " md " gets the planner tile but neither access, while "md" gets both
// with no permissions listed. A blank scope locks both tiles even for MD with the loan permission.
TEST_F(ServerDataPageTest, FinanceTilesFollowRoleScopeAndPermissions)
{
    const struct {
        const char *name;
        QString role;
        QString scope;
        QStringList permissions;
        QString loanSubtitle;
        // An empty optional means the tile must be missing, which differs from a tile that is
        // present and shows kNoAccounts.
        std::optional<QString> plannerSubtitle; // none: no planner tile
    } cases[] = {
        {"CEO with a scope", QStringLiteral("CEO"), QStringLiteral("Main"), {}, kLoanSubtitle, std::nullopt},
        {"ACCOUNT without accounts",
         QStringLiteral("ACCOUNT"),
         QStringLiteral("Main"),
         {QStringLiteral("loan")},
         kLoanSubtitle,
         kNoAccounts},
        {"ACCOUNT with accounts",
         QStringLiteral("Account"),
         QStringLiteral("Main"),
         {QStringLiteral("accounts")},
         kNoLoan,
         kPlannerSubtitle},
        {"md with blanks is shown the planner but not privileged",
         QStringLiteral(" md "),
         QStringLiteral("Main"),
         {},
         kNoLoan,
         kNoAccounts},
        {"md without blanks", QStringLiteral("md"), QStringLiteral("Main"), {}, kLoanSubtitle, kPlannerSubtitle},
        {"blank scope", QStringLiteral("MD"), QStringLiteral("  "), {QStringLiteral("loan")}, kNoLoan, kNoAccounts},
    };
    for (const auto &c : cases) {
        // Names the failing row in the messages of the checks below, which don't mention it
        // themselves.
        SCOPED_TRACE(c.name);
        ServerDataPage *page = openMenu(signIn(9, c.role, c.scope, c.permissions));
        EXPECT_EQ(child<QLabel>(page, "server-data-v9-heading")->text(), QStringLiteral("Finance"));
        auto *loans = child<ModuleCard>(page, "server-data-loans");
        EXPECT_EQ(textOf(loans), (CardText{QStringLiteral("Loan Management — Server"), c.loanSubtitle}));
        EXPECT_EQ(tap(loans), c.loanSubtitle == kLoanSubtitle ? QStringLiteral("loan-module-list")
                                                              : QStringLiteral("server-data-page"));
        // A locked tile leaves the menu on top, and going back then would act on the menu itself.
        if (stack->top() != page)
            stack->back();
        auto *planner = page->findChild<ModuleCard *>(QStringLiteral("server-data-planner"));
        // This has to be an ASSERT: an unexpected planner tile would otherwise lead to reading the
        // empty optional below.
        ASSERT_EQ(planner != nullptr, c.plannerSubtitle.has_value());
        if (planner) {
            EXPECT_EQ(textOf(planner).subtitle, *c.plannerSubtitle);
            EXPECT_EQ(tap(planner), *c.plannerSubtitle == kPlannerSubtitle
                                        ? QStringLiteral("monthly-requirement-planner")
                                        : QStringLiteral("server-data-page"));
            if (stack->top() != page)
                stack->back();
        }
        // The longer subtitle is expected in every row, even where loans and accounts are both
        // locked, so it doesn't follow those accesses.
        EXPECT_EQ(textOf(child<ModuleCard>(page, "server-data-hub")).subtitle,
                  QStringLiteral(
                      "Server sales, quotations, purchases and job cards, with loans and the monthly requirement"));
        // Clears this row's menu off the stack so that the next row starts with its own.
        stack->replaceAll(new QWidget);
    }
}

TEST_F(ServerDataPageTest, EveryTileOpensItsPageOverTheMenuWithTheSameConnection)
{
    const OstrelServerSession session = signIn(9, QStringLiteral("MD"), QStringLiteral("All Branches"));
    // Taken after sign-in and before the menu opens, so the scan further down covers only what the
    // menu and its pages send.
    const qsizetype signInRequests = server->requests().size();
    ServerDataPage *page = openMenu(session);
    const struct {
        const char *tile;
        QString opened;
    } cases[] = {
        {"server-data-loans", QStringLiteral("loan-module-list")},
        {"server-data-planner", QStringLiteral("monthly-requirement-planner")},
        {"server-data-sync", QStringLiteral("server-sync")},
        {"server-data-customers", QStringLiteral("customer-master-list")},
        {"server-data-products", QStringLiteral("product-master-list")},
        {"server-data-hub", QStringLiteral("server-hub-page")},
        {"server-data-suppliers", QStringLiteral("server-data-page")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tap(child<ModuleCard>(page, c.tile)), c.opened) << c.tile;
        // Depth 1 is the menu alone and 2 is one page over it. The supplier tile is the one row
        // that must stay at 1.
        EXPECT_EQ(stack->depth(), c.opened == QLatin1String("server-data-page") ? 1 : 2) << c.tile;
        if (stack->top() != page)
            stack->back();
    }
    // The hub got the menu's session: level 9 shows its finance cards.
    tap(child<ModuleCard>(page, "server-data-hub"));
    EXPECT_NE(stack->top()->findChild<ModuleCard *>(QStringLiteral("server-hub-loans")), nullptr);
    // The customer, product and loan lists read their first page and the
    // planner its summary when they open; the menu and the hub send nothing
    // themselves.
    QStringList others;
    // Starts at the first request after sign-in. Anything other than a GET to one of the four
    // listed paths is collected, so a POST to the loans path would be reported as well.
    for (qsizetype i = signInRequests; i < server->requests().size(); ++i) {
        const FakeRequest &request = server->requests().at(i);
        if (request.method != "GET" ||
            (request.path != QLatin1String("/api/v1/customers") && request.path != QLatin1String("/api/v1/products") &&
             request.path != QLatin1String("/api/v1/loans") &&
             request.path != QLatin1String("/api/v1/monthly-requirements/summary")))
            others.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    }
    // Comparing with an empty list, not just its size, prints the method and path of any stray
    // request on failure.
    EXPECT_EQ(others, QStringList());
    // The loan and planner tiles were each tapped once, so one request each is right. The hub was
    // opened twice, and a loan or summary request from it would raise these counts.
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/loans")).size(), 1);
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/monthly-requirements/summary")).size(), 1);
}

// Role and scope stay the same and only the level rises from 8 to 9, on the same page object. The
// loan tile is looked up after setSession, since it doesn't exist before.
TEST_F(ServerDataPageTest, ANewSessionRebuildsTheTiles)
{
    ServerDataPage *page = openMenu(signIn(8, QStringLiteral("CEO"), QStringLiteral("Main")));
    EXPECT_EQ(page->findChild<ModuleCard *>(QStringLiteral("server-data-loans")), nullptr);
    page->setSession(signIn(9, QStringLiteral("CEO"), QStringLiteral("Main")));
    EXPECT_EQ(textOf(child<ModuleCard>(page, "server-data-loans")).subtitle, kLoanSubtitle);
}

} // namespace
} // namespace erp::test
