/*
 * Checks which module cards the company server hub offers, and what its texts say, for a given API
 * level and user role. Both tests build a ServerHubPage from a session made by signIn, show it on
 * the fixture's stack and find its widgets by object name. The first test walks a table of levels
 * and roles with a new page per row, while the second keeps one page and goes into a card and back
 * again. Texts are compared whole, so a change of wording on the page has to be made here too.
 */
#include "pages/server/server_hub_page.h"

#include "server_pages_fixture.h"

#include <QLabel>

namespace erp::test {
namespace {

// Starts with a blank because it is appended to a finished sentence. It must stay above the lines
// built from it: constants of one file are initialised in the order they are written.
const QString kKept = QStringLiteral(" What you save here is saved on the company server; the records on this "
                                     "computer stay as they are.");
const QString kV7Line = QStringLiteral("Sales, quotations, purchases and job cards of your company server.") + kKept;
const QString kAllModulesLine =
    QStringLiteral("Sales, quotations, purchases, job cards, CRM leads, loans and the monthly "
                   "requirement of your company server.") +
    kKept;
// The quotation subtitle changes at level 8, the level at which the CRM card appears: levels 5 to
// 7 expect this text, 8 and above the next one.
const QString kCreateOnly = QStringLiteral("Create only — your company server keeps no quotation history");
const QString kWithList = QStringLiteral("Create quotations; open the server's quotations to link them to CRM leads");

class ServerHubPageTest : public ServerPagesFixture {};

TEST_F(ServerHubPageTest, CardsAndStatusFollowTheApiLevel)
{
    const QString sales = QStringLiteral("server-hub-sales");
    const QString quotation = QStringLiteral("server-hub-quotation");
    const QString purchase = QStringLiteral("server-hub-purchase");
    const QString crm = QStringLiteral("server-hub-crm");
    const QString jobCard = QStringLiteral("server-hub-job-card");
    const QString loans = QStringLiteral("server-hub-loans");
    const QString planner = QStringLiteral("server-hub-planner");
    // The rows sit on both sides of the level steps: 6 and 7 for the job card list, 7 and 8 for
    // CRM, 8 and 9 for loans and the planner. Level 10 expects the same as 9, so a newer server
    // loses nothing. At level 9 the role decides about the planner: " account " gets it despite
    // its case and blanks, CEO does not.
    const struct {
        int level;
        QString role;
        QStringList cards;
        QString line;
        QString quotationSubtitle;
        QString jobCardOpens;
        QString status;
    } cases[] = {
        {5,
         QStringLiteral("MD"),
         {sales, quotation, purchase, jobCard},
         kV7Line,
         kCreateOnly,
         QStringLiteral("job-card-entry"),
         QStringLiteral("New records only")},
        {6,
         QStringLiteral("MD"),
         {sales, quotation, purchase, jobCard},
         kV7Line,
         kCreateOnly,
         QStringLiteral("job-card-entry"),
         QStringLiteral("New records only")},
        {7,
         QStringLiteral("MD"),
         {sales, quotation, purchase, jobCard},
         kV7Line,
         kCreateOnly,
         QStringLiteral("job-card-list"),
         QStringLiteral("Job card history available")},
        {8,
         QStringLiteral("MD"),
         {sales, quotation, purchase, crm, jobCard},
         QStringLiteral("Sales, quotations, purchases, job cards and CRM leads of your company server.") + kKept,
         kWithList,
         QStringLiteral("job-card-list"),
         QStringLiteral("CRM and job cards available")},
        {9,
         QStringLiteral(" account "),
         {sales, quotation, purchase, crm, jobCard, loans, planner},
         kAllModulesLine,
         kWithList,
         QStringLiteral("job-card-list"),
         QStringLiteral("All server records available")},
        {9,
         QStringLiteral("CEO"),
         {sales, quotation, purchase, crm, jobCard, loans},
         kAllModulesLine,
         kWithList,
         QStringLiteral("job-card-list"),
         QStringLiteral("All server records available")},
        {10,
         QStringLiteral("MD"),
         {sales, quotation, purchase, crm, jobCard, loans, planner},
         kAllModulesLine,
         kWithList,
         QStringLiteral("job-card-list"),
         QStringLiteral("All server records available")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " role " << c.role.toStdString());
        auto *page = show(new ServerHubPage(*config, signIn(c.level, c.role, QStringLiteral("Main"))));
        EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Company Server"));
        EXPECT_EQ(child<QLabel>(page, "server-hub-note")->text(), c.line);
        // Compares whole lists, so the order of the cards counts as well as their presence.
        EXPECT_EQ(cardNames(page), c.cards);
        EXPECT_EQ(textOf(child<ModuleCard>(page, "server-hub-quotation")).subtitle, c.quotationSubtitle);
        EXPECT_EQ(child<QLabel>(page, "server-hub-status-title")->text(), c.status);
        // Comes last in the row because the tap puts another page on top of the hub. Below level 7
        // that is the entry form, from 7 on the list.
        EXPECT_EQ(tap(child<ModuleCard>(page, "server-hub-job-card")), c.jobCardOpens);
        // Clears the hub and the page it opened, so the next row starts from a plain widget.
        stack->replaceAll(new QWidget);
    }
}

TEST_F(ServerHubPageTest, EachCardOpensItsPageAndTheHubStays)
{
    // Level 9 with the role MD shows all seven cards, so one hub serves the whole table.
    auto *page = show(new ServerHubPage(*config, signIn(9, QStringLiteral("MD"), QStringLiteral("Main"))));
    const struct {
        const char *card;
        QString title;
        QString opened;
    } cases[] = {
        {"server-hub-sales", QStringLiteral("Sales"), QStringLiteral("sales-list")},
        {"server-hub-quotation", QStringLiteral("Quotation"), QStringLiteral("quotation-entry")},
        {"server-hub-purchase", QStringLiteral("Purchase"), QStringLiteral("purchase-entry")},
        {"server-hub-crm", QStringLiteral("CRM"), QStringLiteral("crm-lead-list")},
        {"server-hub-job-card", QStringLiteral("Job Card"), QStringLiteral("job-card-list")},
        {"server-hub-loans", QStringLiteral("Loan Management"), QStringLiteral("loan-module-list")},
        {"server-hub-planner", QStringLiteral("Monthly Requirement Planner"),
         QStringLiteral("monthly-requirement-planner")},
    };
    for (const auto &c : cases) {
        auto *card = child<ModuleCard>(page, c.card);
        EXPECT_EQ(textOf(card).title, c.title);
        EXPECT_EQ(tap(card), c.opened);
        EXPECT_TRUE(stack->back());
        // Compares pointers: going back must reveal the same hub, not a newly built one. The next
        // row relies on this, since it looks for its card in the same page.
        EXPECT_EQ(stack->top(), page);
    }
    EXPECT_EQ(child<QLabel>(page, "server-hub-status-text")->text(),
              QStringLiteral("Loans and the monthly requirement are available besides CRM, job cards, accounts, "
                             "staff, E-Sevai and software desk records. The records on this computer stay separate."));
}

} // namespace
} // namespace erp::test
