/*
 * Drives the monthly requirement page against a fake server and checks the requests it sends, what
 * it shows and the form it opens for editing. A test signs in and sets the summary answer before
 * openPlanner(), because a page that the role may see loads its first summary without a click. It
 * then types into the page's fields, clicks, waits for the load to end and compares the recorded
 * queries, the cards or the form's fields. The server, the session and the page stack belong to
 * the fixture, so the helpers work on the same ones as the tests.
 */
#include "pages/server/server_module_form.h"
#include "pages/server/server_monthly_requirement_page.h"
#include "support/event_wait.h"

#include "server_module_fixture.h"
#include "support/modal_dialog_driver.h"
#include "widgets/confirm_dialog.h"

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using Query = QList<QPair<QString, QString>>;
using namespace Qt::Literals::StringLiterals;

// The path of the reads only. A plan is written to the shorter path without "/summary", so
// summaryQueries() does not count a save.
const QString kSummaryPath = QStringLiteral("api/v1/monthly-requirements/summary");

class ServerMonthlyRequirementPageTest : public ServerModuleFixture {
protected:
    // The page is given the session when it is built, so a sign-in made after this call comes too
    // late for it. The returned page has finished its first load.
    ServerMonthlyRequirementPage *openPlanner()
    {
        auto *page = new ServerMonthlyRequirementPage(*config, session);
        stack->push(page);
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        waitLoaded(page);
        return page;
    }

    static void waitLoaded(ServerMonthlyRequirementPage *page)
    {
        // Pending events run once before the polling, so that a load which is only queued gets a
        // chance to start. Without this, isLoading() could still be false from before the load and
        // the wait would end too early.
        QCoreApplication::processEvents();
        EXPECT_TRUE(erp::test::eventually([page] { return !page->isLoading(); })) << "the load never ended";
    }

    static void click(ServerMonthlyRequirementPage *page, const char *name)
    {
        // The wait after the click also suits input the page refuses: no load starts then, and the
        // wait ends at once.
        QTest::mouseClick(child<QPushButton>(page, QString::fromLatin1(name)), Qt::LeftButton);
        waitLoaded(page);
    }

    QList<Query> summaryQueries() const
    {
        // The server's record grows through the whole test, so index 0 is the load made by opening
        // the page and index 1 the first one after it. The values are decoded, so "Head Office" is
        // compared with its space. Each query is a list of pairs, which makes the order of the
        // parameters part of the comparison.
        QList<Query> sent;
        for (const FakeRequest &request : server->requestsTo(kSummaryPath))
            sent.append(request.queryItems().queryItems(QUrl::FullyDecoded));
        return sent;
    }

    // The amount cards as "<label>=<amount>", in their order.
    static QStringList cards(QWidget *page)
    {
        // findChildren() follows the object tree, so the order checked is that of the widgets in
        // their parent, not their place on the screen.
        QStringList shown;
        for (const QWidget *card : page->findChildren<QWidget *>(QStringLiteral("planner-amount")))
            shown.append(child<QLabel>(card, "planner-amount-label")->text() + QLatin1Char('=') +
                         child<QLabel>(card, "planner-amount-value")->text());
        return shown;
    }

    // Opens the form with "Edit monthly bills" and answers it.
    ServerModuleForm *openEdit(ServerMonthlyRequirementPage *page)
    {
        QTest::mouseClick(child<QPushButton>(page, "planner-edit"), Qt::LeftButton);
        QCoreApplication::processEvents();
        // The cast gives null when the page on top is not a form, for instance when a disabled
        // button ignored the click. Callers therefore assert on the result before they read
        // fields.
        return qobject_cast<ServerModuleForm *>(stack->top());
    }
};

TEST_F(ServerMonthlyRequirementPageTest, AnAllBranchesMdGetsAllBranchesAndEditsOnlyOnceABranchIsTyped)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    server->answer("GET", kSummaryPath, FakeAnswer::json(200, {{"total_need_money", 100}}));
    ServerMonthlyRequirementPage *page = openPlanner();
    EXPECT_TRUE(child<QLineEdit>(page, "planner-branch")->text().isEmpty());
    ASSERT_EQ(summaryQueries().size(), 1);
    // The whole query is compared, so a branch parameter would fail here even with an empty value:
    // for all branches it has to be left out.
    EXPECT_EQ(summaryQueries()[0], (Query{{u"month_key"_s, QDate::currentDate().toString(u"yyyy-MM"_s)}}));
    auto *editButton = child<QPushButton>(page, "planner-edit");
    EXPECT_FALSE(editButton->isEnabled());
    // Blanks count as no branch. The button must stay off until the field holds some real text.
    retype(page, "planner-branch", QStringLiteral("  "));
    EXPECT_FALSE(editButton->isEnabled());
    retype(page, "planner-branch", QStringLiteral("Main"));
    EXPECT_TRUE(editButton->isEnabled());
}

// One sign-in and whether the planner must open for it. Role and permission count together:
// ACCOUNT needs "accounts", MD gets in without it, and STAFF is refused even with it.
struct AccessCase {
    const char *name;
    const char *role;
    QStringList permissions;
    bool allowed;
};

TEST_F(ServerMonthlyRequirementPageTest, OnlyMdAndAccountWithAccountsAccessSeeThePlanner)
{
    const QList<AccessCase> cases = {
        {"account without accounts", "ACCOUNT", {}, false},
        {"account with accounts", "ACCOUNT", {u"accounts"_s}, true},
        {"staff with accounts", "STAFF", {u"accounts"_s}, false},
        {"md", "MD", {}, true},
    };
    for (const AccessCase &c : cases) {
        SCOPED_TRACE(c.name);
        signInAs(QString::fromLatin1(c.role), QStringLiteral("Main"), c.permissions);
        server->answer("GET", kSummaryPath, FakeAnswer::json(200, json::object()));
        // The four cases share one server, so its requests add up. Each case is judged by the
        // difference: the counts before opening are 0, 0, 1 and 1, and only the second and the
        // fourth case add a request.
        const qsizetype before = summaryQueries().size();
        ServerMonthlyRequirementPage *page = openPlanner();
        auto *denied = page->findChild<QLabel *>(QStringLiteral("planner-denied"));
        // Two yes/no facts are compared, so the case fails when the refusal is missing as well as
        // when it is shown to someone who is allowed in.
        EXPECT_EQ(denied != nullptr && denied->text() == QStringLiteral("Access Denied"), !c.allowed);
        EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("planner-month")) != nullptr, c.allowed);
        EXPECT_EQ(summaryQueries().size(), before + (c.allowed ? 1 : 0));
        // Either way the page leaves the top of the stack before the next case opens its own. A
        // refused page has its own back button, which is tested along the way; only the page's
        // address is compared afterwards.
        if (!c.allowed) {
            QTest::mouseClick(child<QPushButton>(page, "planner-back"), Qt::LeftButton);
            EXPECT_NE(stack->top(), page);
        } else {
            stack->back();
        }
    }
}

TEST_F(ServerMonthlyRequirementPageTest, TheMonthIsCheckedAndSentTrimmed)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("Head Office"));
    server->answer("GET", kSummaryPath, FakeAnswer::json(200, json::object()));
    ServerMonthlyRequirementPage *page = openPlanner();
    ASSERT_EQ(summaryQueries().size(), 1);
    // The text has the right shape but there is no month 13, so a check of digits and dash alone
    // would let it through.
    retype(page, "planner-month", QStringLiteral("2025-13"));
    click(page, "planner-load");
    EXPECT_EQ(page->errorText(), QStringLiteral("Use YYYY-MM."));
    EXPECT_EQ(child<QLabel>(page, "v9-error")->text(), QStringLiteral("Use YYYY-MM."));
    retype(page, "planner-month", QString());
    click(page, "planner-load");
    EXPECT_EQ(page->errorText(), QStringLiteral("Month is required."));
    // Neither refused month reached the server: the count is still the one load from opening the
    // page.
    EXPECT_EQ(summaryQueries().size(), 1);
    // The blanks around the month must neither fail the check nor reach the server.
    retype(page, "planner-month", QStringLiteral(" 2025-04 "));
    click(page, "planner-load");
    ASSERT_EQ(summaryQueries().size(), 2);
    // No branch was typed in this test. "Head Office" comes from the sign-in, unlike "All
    // Branches", which sends no branch at all.
    EXPECT_EQ(summaryQueries()[1], (Query{{u"month_key"_s, u"2025-04"_s}, {u"branch"_s, u"Head Office"_s}}));
    // A load that succeeds also clears the message left by the refused month.
    EXPECT_TRUE(page->errorText().isEmpty());
}

TEST_F(ServerMonthlyRequirementPageTest, TheCardsShowEveryAmountWithTwoDecimals)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    // Numbers and numeric texts must come out alike, so 12.5 and "12.5" both show as 12.50. A text
    // that is no number, a null and a key that is absent, such as the rent, all show as 0.00
    // instead of an error. -250.456 keeps its sign and is rounded to -250.46.
    server->answer("GET", kSummaryPath,
                   FakeAnswer::json(200, {{"total_need_money", 12.5},
                                          {"having_money", "12.5"},
                                          {"required_money", "abc"},
                                          {"surplus_money", nullptr},
                                          {"payroll", "15000"},
                                          {"loan_emi", -250.456}}));
    ServerMonthlyRequirementPage *page = openPlanner();
    EXPECT_EQ(cards(page),
              (QStringList{u"Total Need Money=Rs 12.50"_s, u"Having Money=Rs 12.50"_s, u"Required Money=Rs 0.00"_s,
                           u"Surplus Money=Rs 0.00"_s, u"Payroll=Rs 15000.00"_s, u"Rent=Rs 0.00"_s,
                           u"EB Bill=Rs 0.00"_s, u"Mobile Bill=Rs 0.00"_s, u"Internet Bill=Rs 0.00"_s,
                           u"Loan EMI=Rs -250.46"_s, u"Cash Balance=Rs 0.00"_s, u"Bank / Digital Balance=Rs 0.00"_s}));
    // The answer has no "plans" key, so the section is not built at all, not merely left empty.
    EXPECT_EQ(page->findChild<QToolButton *>(QStringLiteral("planner-plans-toggle")), nullptr);
}

// The edit form is filled from a loaded plan only when both the branch and the month agree with
// what is typed on the page. Otherwise it starts a new plan with zero amounts.
TEST_F(ServerMonthlyRequirementPageTest, APlanMatchesItsBranchInAnyCaseAndOnlyForTheMonthItWasLoadedFor)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    // The branch ends in a blank on purpose: it must still match the typed "head office", so both
    // the blank and the capitals have to be ignored.
    const json plan = {{"branch", "Head Office "},    {"month_key", "2025-04"},      {"rent_amount", "9000.00"},
                       {"eb_bill_amount", "1200.50"}, {"mobile_bill_amount", "300"}, {"internet_bill_amount", "800"},
                       {"notes", "April bills"}};
    // Of the three entries the first is no object and must be skipped. The second has only a
    // branch and is still listed, so two subtitles are expected below.
    server->answer("GET", kSummaryPath,
                   FakeAnswer::json(200, {{"plans", json::array({"not a plan", {{"branch", "Main"}}, plan})}}));
    ServerMonthlyRequirementPage *page = openPlanner();
    retype(page, "planner-month", QStringLiteral("2025-04"));
    retype(page, "planner-branch", QStringLiteral("head office"));
    click(page, "planner-load");

    auto *toggle = child<QToolButton>(page, "planner-plans-toggle");
    EXPECT_EQ(toggle->text(), QStringLiteral("Saved branch plans"));
    // isVisibleTo() asks whether the section would show with its page, so it tells the section's
    // own state apart from that of the window.
    EXPECT_FALSE(child<QWidget>(page, "planner-plans")->isVisibleTo(page)) << "the section starts collapsed";
    QCoreApplication::processEvents(); // lets the new section take its size
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(child<QWidget>(page, "planner-plans")->isVisibleTo(page));
    QStringList subtitles;
    for (const QLabel *line : page->findChildren<QLabel *>(QStringLiteral("planner-plan-subtitle")))
        subtitles.append(line->text());
    // A missing amount stays blank in a plan's line, where the cards would show 0.00, and amounts
    // are shown as the server wrote them: "300" gets no decimals.
    EXPECT_EQ(subtitles, (QStringList{u"Rent:  • EB:  • Mobile:  • Internet: "_s,
                                      u"Rent: 9000.00 • EB: 1200.50 • Mobile: 300 • Internet: 800"_s}));

    ServerModuleForm *form = openEdit(page);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->fieldText(u"month_key"_s), u"2025-04"_s);
    // The form takes the plan's own branch text, trailing blank included, not the spelling typed
    // on the page.
    EXPECT_EQ(form->fieldText(u"branch"_s), u"Head Office "_s);
    EXPECT_EQ(form->fieldText(u"rent_amount"_s), u"9000.00"_s);
    EXPECT_EQ(form->fieldText(u"eb_bill_amount"_s), u"1200.50"_s);
    EXPECT_EQ(form->fieldText(u"notes"_s), u"April bills"_s);
    stack->back();

    // May typed over the April summary: a fresh May plan for the branch.
    retype(page, "planner-month", QStringLiteral("2025-05"));
    // "Load" was not clicked after the month changed, so the April plans are still held. Only the
    // comparison of months keeps the April amounts out of the May form.
    form = openEdit(page);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->fieldText(u"month_key"_s), u"2025-05"_s);
    EXPECT_EQ(form->fieldText(u"branch"_s), u"head office"_s);
    for (const char *key : {"rent_amount", "eb_bill_amount", "mobile_bill_amount", "internet_bill_amount"})
        EXPECT_EQ(form->fieldText(QString::fromLatin1(key)), u"0"_s) << key;
    EXPECT_TRUE(form->fieldText(u"notes"_s).isEmpty());
}

TEST_F(ServerMonthlyRequirementPageTest, ThePlanIsWrittenWithPutAndAmountsAsTextsThenTheSummaryReloads)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("Main"));
    server->answer("GET", kSummaryPath, FakeAnswer::json(200, json::object()));
    // The answer gives back the sent plan with an id added, as the confirmed record the form needs
    // before it closes.
    server->answerWith("PUT", QStringLiteral("api/v1/monthly-requirements"), [](const FakeRequest &request) {
        json saved = request.json();
        saved["id"] = 41;
        return FakeAnswer::json(200, saved);
    });
    ServerMonthlyRequirementPage *page = openPlanner();
    retype(page, "planner-month", QStringLiteral("2025-06"));
    ServerModuleForm *form = openEdit(page);
    ASSERT_NE(form, nullptr);
    for (const auto &[key, text] : {std::pair{"rent_amount", "9000"}, std::pair{"eb_bill_amount", "1200.5"}}) {
        auto *edit = child<QLineEdit>(form, u"v9-field-"_s + QLatin1String(key));
        edit->setFocus();
        // The amounts start as "0". Selecting the old text makes the typed keys replace it;
        // otherwise the zero would stay in the amount.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    // The reply to the dialog is arranged before the click on save, because a modal dialog can
    // hold that click until it is closed.
    onNextModalDialog<ConfirmDialog>(stack.get(), [](ConfirmDialog *dialog) { dialog->confirmButton()->click(); });
    QTest::mouseClick(child<QPushButton>(form, "v9-form-save"), Qt::LeftButton);
    ASSERT_TRUE(erp::test::eventually([this, page] { return stack->top() == page; })) << "the form never closed";
    // The form has closed by now, but the reload it sets off may still be running. The queries are
    // counted only after it ends.
    waitLoaded(page);

    const QList<FakeRequest> writes = server->requestsTo(QStringLiteral("api/v1/monthly-requirements"));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].method, "PUT");
    EXPECT_FALSE(writes[0].header("Idempotency-Key").isEmpty());
    // Amounts travel as texts, so "1200.5" arrives exactly as typed and untouched ones go as "0".
    // The empty notes are left out of the body. The json type used here keeps the order of its
    // keys, and so the order counts in the comparison too.
    EXPECT_EQ(writes[0].json(), (json{{"month_key", "2025-06"},
                                      {"branch", "Main"},
                                      {"rent_amount", "9000"},
                                      {"eb_bill_amount", "1200.5"},
                                      {"mobile_bill_amount", "0"},
                                      {"internet_bill_amount", "0"}}));
    ASSERT_EQ(summaryQueries().size(), 2) << "a confirmed save loads the summary again";
    EXPECT_EQ(summaryQueries()[1], (Query{{u"month_key"_s, u"2025-06"_s}, {u"branch"_s, u"Main"_s}}));
}

} // namespace
} // namespace erp::test
