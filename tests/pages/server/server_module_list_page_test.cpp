/*
 * Drives the module list page through its real widgets against a fake server, and checks both what
 * the page shows and which list queries reached that server. A test signs a user in and seeds rows
 * or a one-off answer before opening the page, because opening it starts the first load. It then
 * finds controls by object name, acts on them, waits for the load where a request is expected, and
 * compares titles, messages and query parameters. The server's request record keeps growing within
 * a test, so checks either look at the last query or compare with a count taken earlier.
 */
#include "pages/server/server_module_row_model.h"
#include "pages/server/server_page_factory.h"
#include "support/event_wait.h"

#include "server_module_fixture.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Adds page-reading helpers to the fixture. They go through object names and model roles, so
// renaming a widget in the page breaks these tests even when its behaviour is unchanged.
class ServerModuleListPageTest : public ServerModuleFixture {
protected:
    // Reads the model attached to the view, so the result is what the user sees in display order:
    // rows hidden by the search are missing from it.
    static QStringList titles(ServerModuleListPage *page)
    {
        QStringList shown;
        const QAbstractItemModel *model = child<QListView>(page, "v9-list-rows")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            shown.append(model->index(row, 0).data(ServerModuleRowModel::TitleRole).toString());
        return shown;
    }

    static QLabel *error(ServerModuleListPage *page) { return child<QLabel>(page, "v9-list-error"); }

    // Processes pending events after the click so that queued slots have run before the caller
    // checks anything. It does not wait for a server answer; a caller that expects a load follows
    // it with waitLoaded.
    static void click(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // Several buttons may share one object name, as the report buttons do, so this collects every
    // match. No match gives an empty list, which lets a test state that a button is absent.
    static QStringList buttonTexts(ServerModuleListPage *page, const char *name)
    {
        QStringList texts;
        for (const QPushButton *button : page->findChildren<QPushButton *>(QString::fromLatin1(name)))
            texts.append(button->text());
        return texts;
    }

    // The rows carry no payment_type, so the list falls back to titles such as "Record 1", which
    // the paging test uses to check order. Amounts run from 1.00 up to the given count.
    void addPayments(int count)
    {
        for (int i = 1; i <= count; ++i)
            modules.add(QStringLiteral("supplier-payments"),
                        json{{"supplier_id", 4}, {"branch", "Main"}, {"amount", std::to_string(i) + ".00"}});
    }
};

// Covers zero, a negative number, letters and a fraction. Each must be refused before any request
// is made, leaving the loaded rows in place.
TEST_F(ServerModuleListPageTest, AFilterThatIsNotAPositiveRecordIdSendsNothing)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    modules.add(QStringLiteral("supplier-payments"), json{{"supplier_id", 4}, {"payment_type", "Cash"}});
    ServerModuleListPage *page = openList("supplier-payments");
    ASSERT_EQ(titles(page), QStringList{QStringLiteral("Cash")});
    auto *filter = child<QLineEdit>(page, "v9-list-filter-supplier_id");
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("Supplier Id filter (optional)"));
    auto *apply = child<QPushButton>(page, "v9-list-apply");
    for (const char *typed : {"0", "-2", "abc", " 1.5 "}) {
        SCOPED_TRACE(typed);
        // Taken anew for each input, so the comparison below isolates this one click from the
        // opening load.
        const qsizetype before = listQueries("supplier-payments").size();
        filter->setText(QString::fromLatin1(typed));
        click(apply);
        // Checked straight after the click with no wait: a refused filter must not put the page
        // into its loading state at all.
        EXPECT_FALSE(page->isLoading());
        EXPECT_EQ(listQueries("supplier-payments").size(), before) << "a refused filter sends nothing";
        EXPECT_EQ(error(page)->text(), QStringLiteral("Use a positive record ID for Supplier Id."));
        EXPECT_TRUE(error(page)->isVisible());
        EXPECT_EQ(titles(page), QStringList{QStringLiteral("Cash")}) << "the rows stay";
    }
    // A good id is sent trimmed and clears the message.
    filter->setText(QStringLiteral(" 4 "));
    click(apply);
    waitLoaded(page);
    EXPECT_FALSE(error(page)->isVisible());
    EXPECT_EQ(listQueries("supplier-payments").last().queryItemValue(QStringLiteral("supplier_id")),
              QStringLiteral("4"));
}

TEST_F(ServerModuleListPageTest, TheBranchFilterStartsFromTheUserScopeAndBlankSendsNoBranch)
{
    modules.add(QStringLiteral("loans"), json{{"loan_name", "Shop loan"}, {"branch", "Chennai"}});
    modules.add(QStringLiteral("loans"), json{{"loan_name", "Van loan"}, {"branch", "Madurai"}});
    // branchSent is optional because a missing parameter and an empty one are different queries.
    // The "all branches" case shows that the scope is compared without regard to letter case.
    const struct {
        const char *scope;
        QString branchShown;
        std::optional<QString> branchSent;
        QStringList listed;
    } cases[] = {
        {"All Branches", QString(), std::nullopt, {QStringLiteral("Shop loan"), QStringLiteral("Van loan")}},
        {"all branches", QString(), std::nullopt, {QStringLiteral("Shop loan"), QStringLiteral("Van loan")}},
        {"Chennai", QStringLiteral("Chennai"), QStringLiteral("Chennai"), {QStringLiteral("Shop loan")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scope);
        signInAs(QStringLiteral("CEO"), QString::fromLatin1(c.scope));
        ServerModuleListPage *page = openList("loans");
        EXPECT_EQ(child<QLineEdit>(page, "v9-list-branch")->text(), c.branchShown);
        const QUrlQuery sent = listQueries("loans").last();
        // queryItemValue returns an empty string both for a missing and for an empty parameter, so
        // presence has to be checked separately.
        EXPECT_EQ(sent.hasQueryItem(QStringLiteral("branch")), c.branchSent.has_value());
        EXPECT_EQ(sent.queryItemValue(QStringLiteral("branch")), c.branchSent.value_or(QString()));
        EXPECT_EQ(sent.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
        EXPECT_EQ(sent.queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
        EXPECT_EQ(titles(page), c.listed);
        stack->back();
    }
    // Clearing the branch and applying asks for every permitted branch.
    signInAs(QStringLiteral("CEO"), QStringLiteral("Chennai"));
    ServerModuleListPage *page = openList("loans");
    // Spaces alone count as blank: the parameter is left out instead of being sent as three
    // spaces. The Madurai loan then appears although the user's own scope is Chennai.
    child<QLineEdit>(page, "v9-list-branch")->setText(QStringLiteral("   "));
    click(child<QPushButton>(page, "v9-list-apply"));
    waitLoaded(page);
    EXPECT_FALSE(listQueries("loans").last().hasQueryItem(QStringLiteral("branch")));
    EXPECT_EQ(titles(page), QStringList({QStringLiteral("Shop loan"), QStringLiteral("Van loan")}));
}

TEST_F(ServerModuleListPageTest, ControlsFollowTheModule)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    // The table also pins a rule: the apply button exists when there is a branch field or at least
    // one filter. developer/products has neither and so has no button, while developer/leads gets
    // one from its single filter.
    const struct {
        const char *path;
        bool branch;
        bool apply;
        QStringList filters;
        QStringList create;
        QStringList reports;
    } cases[] = {
        {"developer/products", false, false, {}, {QStringLiteral("Create")}, {}},
        {"developer/leads", false, true, {QStringLiteral("customer_id")}, {QStringLiteral("Create")}, {}},
        {"developer/sales",
         false,
         true,
         {QStringLiteral("lead_id"), QStringLiteral("customer_id")},
         {QStringLiteral("Create")},
         {}},
        {"staff/attendance", true, true, {QStringLiteral("staff_id")}, {QStringLiteral("Mark attendance")}, {}},
        {"purchases", true, true, {QStringLiteral("supplier_id")}, {}, {}},
        {"loans",
         true,
         true,
         {},
         {QStringLiteral("Create")},
         {QStringLiteral("Summary report"), QStringLiteral("Detail report")}},
        {"accounts/journal",
         true,
         true,
         {},
         {QStringLiteral("Create")},
         {QStringLiteral("Balances"), QStringLiteral("Movements"), QStringLiteral("Opening balances")}},
        {"e-sevai/bills",
         true,
         true,
         {QStringLiteral("customer_id")},
         {QStringLiteral("Create")},
         {QStringLiteral("Summary")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        ServerModuleListPage *page = openList(c.path);
        EXPECT_EQ(child<QLabel>(page, "page-title")->text(), module(c.path).title);
        // Uses findChild directly because a null result is a valid outcome here.
        EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("v9-list-branch")) != nullptr, c.branch);
        EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("v9-list-apply")) != nullptr, c.apply);
        QStringList filters;
        // The page's other line edits, such as the branch and search fields, turn up here too, so
        // the name prefix picks out the filters. The prefix is 15 characters long, so
        // "v9-list-filter-lead_id" becomes "lead_id". The comparison is ordered: developer/sales
        // must give lead_id before customer_id.
        for (const QLineEdit *field : page->findChildren<QLineEdit *>()) {
            if (field->objectName().startsWith(QLatin1String("v9-list-filter-")))
                filters.append(field->objectName().mid(15));
        }
        EXPECT_EQ(filters, c.filters);
        EXPECT_EQ(buttonTexts(page, "v9-list-create"), c.create);
        EXPECT_EQ(buttonTexts(page, "v9-list-report"), c.reports);
        stack->back();
    }
}

// With 199 rows the first page is full at 100 and the second is short at 99, so one test covers
// both sides of the rule that a full page offers another.
TEST_F(ServerModuleListPageTest, AHundredRowsOfferTheNextPageAndNinetyNineDoNot)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    addPayments(199);
    ServerModuleListPage *page = openList("supplier-payments");
    // Stays attached for the rest of the test, so it checks the model's signals while the second
    // page is added and while the refresh replaces the rows. Warning mode reports problems to the
    // Qt log.
    QAbstractItemModelTester tester(child<QListView>(page, "v9-list-rows")->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    auto *more = child<QPushButton>(page, "v9-list-more");
    EXPECT_EQ(page->loadedCount(), 100);
    ASSERT_TRUE(more->isVisible());
    // The filter typed after the load is not applied by "Load more records".
    child<QLineEdit>(page, "v9-list-filter-supplier_id")->setText(QStringLiteral("9"));
    click(more);
    waitLoaded(page);
    const QUrlQuery next = listQueries("supplier-payments").last();
    EXPECT_EQ(next.queryItemValue(QStringLiteral("offset")), QStringLiteral("100"));
    EXPECT_EQ(next.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
    EXPECT_FALSE(next.hasQueryItem(QStringLiteral("supplier_id")));
    // 100 rows from the first page plus 99 from the second: loading more appends and does not
    // replace.
    EXPECT_EQ(page->loadedCount(), 199);
    EXPECT_FALSE(more->isVisible()) << "99 rows came back";
    EXPECT_EQ(titles(page).first(), QStringLiteral("Record 1"));
    EXPECT_EQ(titles(page).last(), QStringLiteral("Record 199"));
    // A reload starts again from the first page.
    child<QLineEdit>(page, "v9-list-filter-supplier_id")->clear();
    // The filter is emptied first so that the 9 typed earlier cannot narrow this load; the seeded
    // payments all belong to supplier 4.
    click(child<QToolButton>(page, "v9-list-refresh"));
    waitLoaded(page);
    EXPECT_EQ(listQueries("supplier-payments").last().queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
    // 100 and not 299: a refresh drops the loaded rows before showing the first page again.
    EXPECT_EQ(page->loadedCount(), 100);
}

TEST_F(ServerModuleListPageTest, BadAnswersAndRefusedUsersEndInTheErrorLine)
{
    const QString refused =
        QStringLiteral("This user does not have access. Supplier and Developer masters require All Branches scope.");
    const QString invalid = QStringLiteral("The server returned an invalid record list.");
    // An empty message means that the wording is not pinned, just that some text is shown. A sent
    // value of 0 marks users refused on the client before any request; those cases need no
    // prepared answer.
    const struct {
        const char *name;
        const char *role;
        const char *scope;
        const char *path;
        std::optional<FakeAnswer> answer;
        QString message;
        int sent;
    } cases[] = {
        {"items a number", "MD", "All Branches", "loans", FakeAnswer::json(200, json{{"items", 5}}), invalid, 1},
        {"an item not a map", "MD", "All Branches", "loans", FakeAnswer::json(200, json{{"items", json{1, 2}}}),
         invalid, 1},
        {"no items", "MD", "All Branches", "loans", FakeAnswer::json(200, json::object()), invalid, 1},
        {"suppliers for one branch", "MD", "Chennai", "suppliers", std::nullopt, refused, 0},
        {"staff without permission", "Sales", "Chennai", "staff", std::nullopt, refused, 0},
        {"server refusal", "MD", "All Branches", "loans", FakeAnswer::detail(403, "Forbidden"), QString(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.scope));
        // Must be queued before the page opens, since opening it sends the request that uses up
        // this answer.
        if (c.answer)
            server->answerOnce("GET", QStringLiteral("api/v1/") + QLatin1String(c.path), *c.answer);
        // Several cases open loans, so the queries of earlier cases have to be subtracted.
        const qsizetype before = listQueries(c.path).size();
        ServerModuleListPage *page = openList(c.path);
        EXPECT_EQ(listQueries(c.path).size() - before, c.sent);
        EXPECT_TRUE(error(page)->isVisible());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(error(page)->text(), c.message);
        } else {
            EXPECT_FALSE(error(page)->text().isEmpty());
        }
        // A failed load must not look like a successful one that found no records.
        EXPECT_FALSE(child<QLabel>(page, "load-state-empty")->isVisible());
        // Here sent doubles as the access flag. A user with access keeps the Create button even
        // when the load fails, while a refused user gets none.
        EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("v9-list-create")) != nullptr, c.sent == 1);
        stack->back();
    }
}

TEST_F(ServerModuleListPageTest, TheSearchMatchesAnyValueOfTheLoadedRows)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    // The three rows mix value types on purpose: an amount as text, an amount as a number, and a
    // null note.
    modules.add(QStringLiteral("loan-payments"), json{{"loan_id", 1},
                                                      {"payment_type", "EMI PAYMENT"},
                                                      {"payment_date", "2024-05-03"},
                                                      {"payment_mode", "Cash"},
                                                      {"principal_amount", "1500.00"}});
    modules.add(QStringLiteral("loan-payments"), json{{"loan_id", 1},
                                                      {"payment_type", "PART PAYMENT"},
                                                      {"payment_date", "2024-06-03"},
                                                      {"payment_mode", "UPI"},
                                                      {"principal_amount", 2500}});
    modules.add(QStringLiteral("loan-payments"), json{{"loan_id", 2},
                                                      {"payment_type", "FULL SETTLEMENT"},
                                                      {"payment_date", "2023-12-30"},
                                                      {"payment_mode", "Bank"},
                                                      {"notes", nullptr}});
    ServerModuleListPage *page = openList("loan-payments");
    // Counts requests of every kind, not just list queries, so any traffic caused by typing would
    // show up at the end.
    const qsizetype sent = server->requests().size();
    auto *search = child<QLineEdit>(page, "v9-list-search");
    // "cash" finds "Cash", so letter case is ignored, and "2500" finds an amount stored as a
    // number. "null" finds nothing, so the null note is not searched as the word "null".
    const struct {
        const char *typed;
        QStringList shown;
    } cases[] = {
        {"2024-05", {QStringLiteral("EMI PAYMENT")}},
        {"cash", {QStringLiteral("EMI PAYMENT")}},
        {"2024", {QStringLiteral("EMI PAYMENT"), QStringLiteral("PART PAYMENT")}},
        {"2500", {QStringLiteral("PART PAYMENT")}},
        {"null", {}},
        {"", {QStringLiteral("EMI PAYMENT"), QStringLiteral("PART PAYMENT"), QStringLiteral("FULL SETTLEMENT")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Selecting the old text makes the typed keys replace it. The empty case needs Backspace,
        // because typing no characters would leave the previous search in place.
        search->selectAll();
        if (*c.typed)
            QTest::keyClicks(search, QString::fromLatin1(c.typed));
        else
            QTest::keyClick(search, Qt::Key_Backspace);
        // No wait is needed, as the filter works on rows already loaded.
        EXPECT_EQ(titles(page), c.shown);
        EXPECT_EQ(child<QLabel>(page, "load-state-empty")->isVisible(), c.shown.isEmpty());
    }
    EXPECT_EQ(server->requests().size(), sent) << "the search sends nothing";
}

// In picker mode a tap ends the page with a result instead of opening the record.
TEST_F(ServerModuleListPageTest, PickerModeClosesWithTheTappedRow)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    modules.add(QStringLiteral("staff"), json{{"staff_name", "Anbu"}, {"branch", "Main"}});
    modules.add(QStringLiteral("staff"), json{{"staff_name", "Bala"}, {"branch", "Main"}});
    ServerModuleListPage *page = openList("staff", {}, true);
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Select: Staff Management"));
    EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("v9-list-create")), nullptr);
    EXPECT_TRUE(page->findChildren<QPushButton *>(QStringLiteral("v9-list-report")).isEmpty());
    tapRow(page, 1);
    ASSERT_EQ(results.size(), 1);
    ASSERT_TRUE(results.first().has_value());
    // The result carries the whole record as stored, not just its id. Row 1 is the second one
    // seeded, Bala.
    EXPECT_EQ(ServerModuleListPage::rowOf(*results.first()), modules.rows(QStringLiteral("staff")).at(1));
    // The picker has removed itself from the stack, leaving the page beneath it.
    EXPECT_EQ(stack->depth(), 1);
}

// The prepared answer serves the first load alone; its id is the text "7", not a number. The
// refresh then fetches the seeded loan, whose id the page accepts.
TEST_F(ServerModuleListPageTest, RowsCreateAndReportsOpenTheirPagesAndReloadOnReturn)
{
    signInAs(QStringLiteral("CEO"), QStringLiteral("Chennai"));
    modules.add(QStringLiteral("loans"), json{{"loan_name", "Shop loan"}, {"branch", "Chennai"}});
    server->answerOnce("GET", QStringLiteral("api/v1/loans"),
                       FakeAnswer::json(200, json{{"items", json{{{"id", "7"}, {"loan_name", "Odd id"}}}}}));
    ServerModuleListPage *page = openList("loans");
    ASSERT_EQ(titles(page), QStringList{QStringLiteral("Odd id")});
    tapRow(page, 0);
    EXPECT_EQ(stack->top(), page) << "a row without a whole-number id opens nothing";

    click(child<QToolButton>(page, "v9-list-refresh"));
    waitLoaded(page);
    // Counted after the refresh, so the one extra query checked below can come only from returning
    // to the list.
    const qsizetype loads = listQueries("loans").size();
    tapRow(page, 0);
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("v9-record-detail"));
    stack->back();
    waitLoaded(page);
    EXPECT_EQ(listQueries("loans").size(), loads + 1) << "the return from the record reloads";

    const QList<QPushButton *> reports = page->findChildren<QPushButton *>(QStringLiteral("v9-list-report"));
    // Stops the test here if the buttons are missing, since first() needs a non-empty list.
    ASSERT_EQ(reports.size(), 2);
    click(reports.first());
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("v9-report"));
    stack->back();

    click(child<QPushButton>(page, "v9-list-create"));
    EXPECT_NE(stack->top(), page) << "Create opens the form";
}

TEST_F(ServerModuleListPageTest, TheMenuLoanTileOpensTheLoanList)
{
    signInAs(QStringLiteral("CEO"), QStringLiteral("Chennai"));
    modules.add(QStringLiteral("loans"), json{{"loan_name", "Shop loan"}, {"branch", "Chennai"}});
    // The factory returns a plain QWidget, so the test checks the concrete type before using it,
    // then shows the page and waits for its load itself.
    QWidget *opened = ServerPageFactory::loanModuleList(*config, session);
    EXPECT_EQ(opened->objectName(), QStringLiteral("loan-module-list"));
    auto *page = qobject_cast<ServerModuleListPage *>(opened);
    ASSERT_NE(page, nullptr);
    show(page);
    waitLoaded(page);
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Loan Management"));
    EXPECT_EQ(titles(page), QStringList{QStringLiteral("Shop loan")});
    EXPECT_EQ(listQueries("loans").last().queryItemValue(QStringLiteral("branch")), QStringLiteral("Chennai"));
}

// Closes the page while its request is still open, to check that the late end of that request
// touches neither the page nor the stack.
TEST_F(ServerModuleListPageTest, AnAnswerAfterThePageClosedChangesNothing)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    server->answerOnce("GET", QStringLiteral("api/v1/loans"), FakeAnswer::noAnswer());
    // Built by hand because this test needs the page in the middle of a load, whereas the other
    // tests read results as soon as openList returns.
    auto *page = new ServerModuleListPage(*config, session, module("loans"));
    show(page);
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->isLoading());
    EXPECT_TRUE(child<QProgressBar>(page, "v9-list-progress")->isVisible());
    EXPECT_FALSE(child<QPushButton>(page, "v9-list-apply")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(page, "v9-list-branch")->isEnabled());
    page->reload(); // one list request at a time
    // Waits for the first request to arrive, then drains events so that a second one from reload()
    // would have had its chance to be sent. Without both steps a count of 1 could simply mean the
    // check ran too early.
    ASSERT_TRUE(erp::test::eventually([this] { return !listQueries("loans").isEmpty(); }));
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(listQueries("loans").size(), 1);
    // From here on page is a dangling pointer, so the remaining checks use just the server and the
    // stack.
    stack->back(); // deletes the page while its load waits
    // The request times out after the page is gone; a second one would have
    // reached the server by then.
    ASSERT_TRUE(everyRequestEnded(*server));
    EXPECT_EQ(listQueries("loans").size(), 1);
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace erp::test
