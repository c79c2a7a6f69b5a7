/*
 * Checks which module cards, texts and status the server hub shows for an API level and role, and
 * which page each card opens. Every round signs in at a chosen level, shows the hub on the page
 * stack, reads its labels and taps cards, where tap gives the name of the page that opened. The
 * first test builds a new hub for each row and clears the stack afterwards; the second keeps one
 * hub and returns to it after every tap.
 */
#include "pages/server/server_batch_b_page.h"

#include "server_pages_fixture.h"

#include <QLabel>

namespace erp::test {
namespace {

// Expected at levels 5 to 7; level 8 has its own line, written out in its row.
const QString kV7Line = QStringLiteral("API v7 business access. These screens read/write real Ostrel Server records "
                                       "and do not copy them into local SQLite.");
// Expected at level 9 and also at 10, as the hub has no separate text for the higher level.
const QString kV9Line = QStringLiteral("API v9 business access. Loan + Monthly Requirement + existing CRM, Job Card "
                                       "and business records stay on PostgreSQL and are not copied into local SQLite.");
// Quotation subtitle below level 8; from 8 on the next one applies.
const QString kCreateOnly = QStringLiteral("Create only — server history/edit is not exposed by API v6/v7");
const QString kWithList = QStringLiteral("Create quotation; API v8 also exposes server list/detail for CRM linking");

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class ServerBatchBPageTest : public ServerPagesFixture {};

TEST_F(ServerBatchBPageTest, CardsAndStatusFollowTheApiLevel)
{
    const QString sales = QStringLiteral("server-hub-sales");
    const QString quotation = QStringLiteral("server-hub-quotation");
    const QString purchase = QStringLiteral("server-hub-purchase");
    const QString crm = QStringLiteral("server-hub-crm");
    const QString jobCard = QStringLiteral("server-hub-job-card");
    const QString loans = QStringLiteral("server-hub-loans");
    const QString planner = QStringLiteral("server-hub-planner");
    // The rows sit on both sides of each change: the job card opens its list instead of the entry
    // page from 7, CRM appears at 8, loans at 9. The planner also needs the right role: at 9 the
    // CEO does not get it, while " account " does in spite of its spaces. Level 5 reads as v6
    // compatibility and level 10 as v9.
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
         QStringLiteral("API v6 compatibility mode")},
        {6,
         QStringLiteral("MD"),
         {sales, quotation, purchase, jobCard},
         kV7Line,
         kCreateOnly,
         QStringLiteral("job-card-entry"),
         QStringLiteral("API v6 compatibility mode")},
        {7,
         QStringLiteral("MD"),
         {sales, quotation, purchase, jobCard},
         kV7Line,
         kCreateOnly,
         QStringLiteral("job-card-list"),
         QStringLiteral("API v7 active")},
        {8,
         QStringLiteral("MD"),
         {sales, quotation, purchase, crm, jobCard},
         QStringLiteral("API v8 business access. CRM + Job Card + Sales/Purchase server records stay on PostgreSQL "
                        "and are not copied into local SQLite."),
         kWithList,
         QStringLiteral("job-card-list"),
         QStringLiteral("API v8 active")},
        {9,
         QStringLiteral(" account "),
         {sales, quotation, purchase, crm, jobCard, loans, planner},
         kV9Line,
         kWithList,
         QStringLiteral("job-card-list"),
         QStringLiteral("API v9 active")},
        {9,
         QStringLiteral("CEO"),
         {sales, quotation, purchase, crm, jobCard, loans},
         kV9Line,
         kWithList,
         QStringLiteral("job-card-list"),
         QStringLiteral("API v9 active")},
        {10,
         QStringLiteral("MD"),
         {sales, quotation, purchase, crm, jobCard, loans, planner},
         kV9Line,
         kWithList,
         QStringLiteral("job-card-list"),
         QStringLiteral("API v9 active")},
    };
    for (const auto &c : cases) {
        // The role is part of the trace because two rows share level 9.
        SCOPED_TRACE(testing::Message() << "level " << c.level << " role " << c.role.toStdString());
        auto *page = show(new ServerBatchBPage(*config, signIn(c.level, c.role, QStringLiteral("Main"))));
        EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Ostrel Server"));
        EXPECT_EQ(child<QLabel>(page, "server-hub-note")->text(), c.line);
        // Compares whole lists, so a card too many, a missing one or a changed order fails as
        // well.
        EXPECT_EQ(cardNames(page), c.cards);
        EXPECT_EQ(textOf(child<ModuleCard>(page, "server-hub-quotation")).subtitle, c.quotationSubtitle);
        EXPECT_EQ(child<QLabel>(page, "server-hub-status-title")->text(), c.status);
        EXPECT_EQ(tap(child<ModuleCard>(page, "server-hub-job-card")), c.jobCardOpens);
        // The tap has left another page above the hub. Replacing the whole stack with a blank
        // widget lets the next row start without either of them.
        stack->replaceAll(new QWidget);
    }
}

TEST_F(ServerBatchBPageTest, EachCardOpensItsPageAndTheHubStays)
{
    // Level 9 with the MD role is a combination that offers all seven cards, which the table below
    // relies on.
    auto *page = show(new ServerBatchBPage(*config, signIn(9, QStringLiteral("MD"), QStringLiteral("Main"))));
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
        // Going back must succeed and bring up the same hub object, since the next row looks for
        // its card in that very page.
        EXPECT_TRUE(stack->back());
        EXPECT_EQ(stack->top(), page);
    }
    // Read after all the taps, so the text must also have survived the visits to the other pages.
    EXPECT_EQ(child<QLabel>(page, "server-hub-status-text")->text(),
              QStringLiteral("Loan Management and Monthly Requirement server modules are available with existing "
                             "CRM, Job Card, Accounts, Staff, E-Sevai and Developer server APIs. Local SQLite remains "
                             "separate."));
}

} // namespace
} // namespace erp::test
