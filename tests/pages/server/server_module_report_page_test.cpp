/*
 * Drives the report page against a fake server and compares the exact queries it sends with the
 * cards, messages and buttons it then shows. A test opens a report by its path, changes fields if
 * needed, clicks load or more, and counts the GET requests to that path. Payment histories load as
 * soon as they open, while the other reports tested wait for the load button. Paged answers come
 * from one helper that cuts numbered items by limit and offset, so the card numbers show which
 * page arrived.
 */
#include "pages/server/server_module_form.h"
#include "pages/server/server_module_report_page.h"
#include "support/event_wait.h"

#include "server_module_fixture.h"
#include "support/modal_dialog_driver.h"
#include "widgets/confirm_dialog.h"

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include <vector>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using namespace Qt::Literals::StringLiterals;
using Query = QList<QPair<QString, QString>>;

// Set once when the test program starts. These are the dates the page must fill in by itself when
// a test does not retype them.
const QString kToday = QDate::currentDate().toString(Qt::ISODate);
// The first day of the current month: for 2025-04-17 this is 2025-04-01.
const QString kMonthStart = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).toString(Qt::ISODate);

// Items numbered from `first`, `count` of them.
json items(int first, int count)
{
    // Starts as an array so that a count of 0 gives an empty list and not a JSON null.
    json list = json::array();
    // items(101, 30) gives ids 101 to 130, and item 101 has the amount "1010.00". Since the amount
    // follows from the id, a card's text shows which item it is.
    for (int n = first; n < first + count; ++n)
        list.push_back({{"id", n}, {"amount", QString::number(n * 10).toStdString() + ".00"}});
    return list;
}

class ServerModuleReportPageTest : public ServerModuleFixture {
protected:
    // Opens a report with an optional preset branch. A payment history has finished its first load
    // when this returns; the other reports have sent nothing yet.
    ServerModuleReportPage *openReport(const QString &path, const QString &branch = QString())
    {
        auto *page =
            new ServerModuleReportPage(*config, session, OstrelApiClient(), path, QStringLiteral("Report"), branch);
        stack->push(page, [this](const std::optional<QVariant> &result) { results.append(result); });
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        waitLoaded(page);
        return page;
    }

    static void waitLoaded(ServerModuleReportPage *page)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(erp::test::eventually([page] { return !page->isLoading(); })) << "the load never ended";
    }

    // For buttons that keep the report page on top, as it waits for that page's load afterwards.
    // Buttons that open a form are clicked directly in the tests.
    static void click(QWidget *page, const char *name)
    {
        QTest::mouseClick(child<QPushButton>(page, QString::fromLatin1(name)), Qt::LeftButton);
        waitLoaded(qobject_cast<ServerModuleReportPage *>(page));
    }

    // The queries of the GET requests sent to a path, oldest first.
    QList<Query> queries(const QString &path) const
    {
        QList<Query> sent;
        for (const FakeRequest &request : server->requestsTo(QStringLiteral("api/v1/") + path)) {
            // Left out are requests of other methods, since the opening balances are read and
            // saved under the same path. The values are fully decoded, so "Head Office" compares
            // with a plain space.
            if (request.method == "GET")
                sent.append(request.queryItems().queryItems(QUrl::FullyDecoded));
        }
        return sent;
    }

    static QString message(QWidget *page, const char *name)
    {
        // The message label is named after its field, as in "v9-report-to-message". A hidden label
        // counts as no message, whatever text it still holds.
        auto *label = child<QLabel>(page, QString::fromLatin1(name) + QStringLiteral("-message"));
        return label->isVisibleTo(page) ? label->text() : QString();
    }

    static int shownCards(QWidget *page) { return recordCards(page); }

    // Serves a paged list of `total` items under "items" next to a total.
    void servePaged(const QString &path, int total)
    {
        // The lambda runs later, once for each request, so it keeps its own copy of the total.
        server->answerWith("GET", QStringLiteral("api/v1/") + path, [total](const FakeRequest &request) {
            const QUrlQuery query = request.queryItems();
            // A missing offset reads as empty text, which toInt turns into 0, the start of the
            // list.
            const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
            // A query without a limit gets the whole list, as for the reports that do not page.
            const int limit = query.hasQueryItem(QStringLiteral("limit"))
                                  ? query.queryItemValue(QStringLiteral("limit")).toInt()
                                  : total;
            // With 150 items, limit 100 and offset 100 this is min(100, 50) = 50, and items 101 to
            // 150 are sent. An offset past the end would go negative and is raised to 0.
            const int count = std::max(0, std::min(limit, total - offset));
            return FakeAnswer::json(200, {{"total_paid", "999.00"}, {"items", items(offset + 1, count)}});
        });
    }
};

// One report with the scope signed in, the branch preset on the page and the query expected, whose
// order counts. `openingButton` tells whether the opening balance button shows after the load.
struct QueryCase {
    const char *name;
    const char *path;
    const char *scope;
    const char *branch;
    Query expected;
    bool openingButton;
};

// Pins the query of each report. A branch is trimmed and left out when blank, which the scope
// allows in any letter case of "All Branches" used here. Balances ask for one day, opening
// balances for none, the others for the month so far, and only movements add a limit and offset.
TEST_F(ServerModuleReportPageTest, EachReportSendsItsOwnQuery)
{
    const QList<QueryCase> cases = {
        {"balances",
         "accounts/summary",
         "Head Office",
         "Head Office",
         {{u"branch"_s, u"Head Office"_s}, {u"as_of"_s, kToday}},
         false},
        {"movements",
         "accounts/movements",
         "All Branches",
         "",
         {{u"start_date"_s, kMonthStart}, {u"end_date"_s, kToday}, {u"limit"_s, u"100"_s}, {u"offset"_s, u"0"_s}},
         false},
        {"opening of a branch",
         "accounts/opening-balances",
         "Head Office",
         " Head Office ",
         {{u"branch"_s, u"Head Office"_s}},
         true},
        {"opening of all branches", "accounts/opening-balances", "all branches", "", {}, true},
        {"loan summary",
         "loans/summary",
         "All Branches",
         "Main",
         {{u"branch"_s, u"Main"_s}, {u"start_date"_s, kMonthStart}, {u"end_date"_s, kToday}},
         false},
        {"loan detail",
         "loans/detail-report",
         "All Branches",
         "",
         {{u"start_date"_s, kMonthStart}, {u"end_date"_s, kToday}},
         false},
        {"e-sevai summary",
         "e-sevai/summary",
         "All Branches",
         "",
         {{u"start_date"_s, kMonthStart}, {u"end_date"_s, kToday}},
         false},
    };
    for (const QueryCase &c : cases) {
        SCOPED_TRACE(c.name);
        signInAs(QStringLiteral("MD"), QString::fromLatin1(c.scope));
        const QString path = QString::fromLatin1(c.path);
        server->answer("GET", QStringLiteral("api/v1/") + path, FakeAnswer::json(200, {{"branch", "Head Office"}}));
        // Two cases use the opening balances path, so counts are compared with this start value
        // and not with fixed numbers.
        const qsizetype before = queries(path).size();
        ServerModuleReportPage *page = openReport(path, QString::fromLatin1(c.branch));
        EXPECT_EQ(queries(path).size(), before) << "only a payment history loads on opening";
        auto *opening = page->findChild<QPushButton *>(QStringLiteral("v9-report-opening"));
        // Before a load the button may be missing or merely hidden; both are accepted.
        EXPECT_TRUE(!opening || !opening->isVisibleTo(page));
        click(page, "v9-report-load");
        ASSERT_EQ(queries(path).size(), before + 1);
        EXPECT_EQ(queries(path).last(), c.expected);
        // The date field must exist exactly when the expected query has a start date, so balances
        // and opening balances must not have one.
        EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("v9-report-from")) != nullptr,
                  c.expected.contains({QStringLiteral("start_date"), kMonthStart}));
        // Looked up again, because the first search may have found nothing before the load.
        opening = page->findChild<QPushButton *>(QStringLiteral("v9-report-opening"));
        EXPECT_EQ(opening && opening->isVisibleTo(page), c.openingButton);
        stack->back();
    }
}

// One set of typed fields. A null `message` marks the case in which the load must go through.
struct FieldCase {
    const char *name;
    const char *scope;
    const char *branch;
    const char *from;
    const char *to;
    const char *field;
    const char *message;
};

// Checks that a bad field blocks the request and shows its message beside that field, and that the
// order of the two dates is not checked.
TEST_F(ServerModuleReportPageTest, FieldChecksStopTheLoadAndFromAfterToIsSentAsTyped)
{
    // Each failing case has one bad field and valid others. An empty branch fails for a "Head
    // Office" user but is fine under "All Branches"; a lone space in the end date counts as blank,
    // not as a malformed date.
    const QList<FieldCase> cases = {
        {"blank branch of a branch user", "Head Office", "", "2025-04-01", "2025-04-30", "v9-report-branch",
         "Branch is required."},
        {"30 February", "All Branches", "", "2025-02-30", "2025-04-30", "v9-report-from",
         "Use a valid YYYY-MM-DD date."},
        {"blank to", "All Branches", "", "2025-04-01", " ", "v9-report-to", "Date is required."},
        {"from after to", "All Branches", "", "2025-05-31", "2025-05-01", nullptr, nullptr},
    };
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.name);
        signInAs(QStringLiteral("ACCOUNT"), QString::fromLatin1(c.scope), {QStringLiteral("accounts")});
        server->answer("GET", QStringLiteral("api/v1/loans/summary"), FakeAnswer::json(200, {{"loans", 2}}));
        const qsizetype before = queries(QStringLiteral("loans/summary")).size();
        ServerModuleReportPage *page = openReport(QStringLiteral("loans/summary"), QString::fromLatin1(c.branch));
        retype(page, "v9-report-from", QString::fromLatin1(c.from));
        retype(page, "v9-report-to", QString::fromLatin1(c.to));
        click(page, "v9-report-load");
        if (c.message) {
            EXPECT_EQ(message(page, c.field), QString::fromLatin1(c.message));
            // A failed check happens before anything is sent: the count stays and the page holds
            // no report.
            EXPECT_EQ(queries(QStringLiteral("loans/summary")).size(), before);
            EXPECT_FALSE(page->report().has_value());
        } else {
            ASSERT_EQ(queries(QStringLiteral("loans/summary")).size(), before + 1);
            // The reversed range goes out unchanged, from 2025-05-31 to 2025-05-01. The blank
            // branch is not sent at all.
            EXPECT_EQ(queries(QStringLiteral("loans/summary")).last(),
                      (Query{{QStringLiteral("start_date"), QStringLiteral("2025-05-31")},
                             {QStringLiteral("end_date"), QStringLiteral("2025-05-01")}}));
            EXPECT_TRUE(page->report().has_value());
        }
        stack->back();
    }
}

// Loads 150 payments in two pages of 100 and 50. The full first page brings the button for more;
// the short second one takes it away.
TEST_F(ServerModuleReportPageTest, APaymentHistoryOfAHundredOffersMoreAndKeepsTheFirstAnswersTotals)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    const QString path = QStringLiteral("e-sevai/bills/5/payments");
    servePaged(path, 150);
    ServerModuleReportPage *page = openReport(path);
    ASSERT_EQ(queries(path).size(), 1) << "a payment history loads on opening";
    EXPECT_EQ(queries(path)[0], (Query{{QStringLiteral("limit"), QStringLiteral("100")},
                                       {QStringLiteral("offset"), QStringLiteral("0")}}));
    // A payment history belongs to one bill, named in its path, and has no branch field.
    EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("v9-report-branch")), nullptr);
    EXPECT_EQ(shownCards(page), 100);
    ASSERT_TRUE(child<QPushButton>(page, "v9-report-more")->isVisibleTo(page));
    click(page, "v9-report-more");
    ASSERT_EQ(queries(path).size(), 2);
    EXPECT_EQ(queries(path)[1], (Query{{QStringLiteral("limit"), QStringLiteral("100")},
                                       {QStringLiteral("offset"), QStringLiteral("100")}}));
    EXPECT_FALSE(child<QPushButton>(page, "v9-report-more")->isVisibleTo(page));
    EXPECT_EQ(shownCards(page), 150);
    // Fatal, because the lines below read the optional's value.
    ASSERT_TRUE(page->report().has_value());
    // The report now holds both pages as one list, in order and without gaps or repeats.
    EXPECT_EQ((*page->report())["items"], items(1, 150));
    EXPECT_EQ((*page->report())["total_paid"], "999.00");
}

// Checks that a second page is added below the first one without moving the list or replacing the
// rows already there.
TEST_F(ServerModuleReportPageTest, LoadMoreAddsCardsUnderThoseShownAndKeepsTheUsersPlace)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    const QString path = QStringLiteral("accounts/movements");
    // Gives a full page of 100 and then a last one of 30.
    servePaged(path, 130);
    ServerModuleReportPage *page = openReport(path);
    click(page, "v9-report-load");
    auto *list = child<QListView>(page, "v9-record-rows");
    // The user reads down to the last card of the first page.
    list->scrollToBottom();
    QCoreApplication::processEvents();
    const int place = list->verticalScrollBar()->value();
    // A position above zero proves that the list can scroll; otherwise an unchanged position would
    // prove nothing.
    ASSERT_GT(place, 0);
    // A persistent index follows its row when others are inserted and becomes invalid when the
    // model is reset. It therefore still gives card 100 below only if the rows were kept.
    const QPersistentModelIndex lastShown(list->model()->index(list->model()->rowCount() - 1, 0));
    EXPECT_EQ(lastShown.data().toString(), u"Id: 100\nAmount: 1000.00"_s);

    click(page, "v9-report-more");
    QCoreApplication::processEvents();
    EXPECT_EQ(list->verticalScrollBar()->value(), place) << "the list stays where the user was";
    EXPECT_EQ(lastShown.data().toString(), u"Id: 100\nAmount: 1000.00"_s);
    const QStringList shown = recordRows(page);
    EXPECT_EQ(shown.first(), u"Total Paid: 999.00"_s) << "the first answer's total stays";
    // The first card of the new page comes directly after the last card of the old one, with no
    // heading between them.
    EXPECT_EQ(shown.at(lastShown.row() + 1), u"Id: 101\nAmount: 1010.00"_s);
    EXPECT_EQ(shown.last(), u"Id: 130\nAmount: 1300.00"_s);
    EXPECT_EQ(shownCards(page), 130);
}

// A hundred items equal a full page in number, but this report sends no limit and gets everything
// at once. The count alone must not bring up the button for more.
TEST_F(ServerModuleReportPageTest, AWholeReportOfAHundredItemsOffersNoMore)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    servePaged(QStringLiteral("loans/summary"), 100);
    ServerModuleReportPage *page = openReport(QStringLiteral("loans/summary"));
    click(page, "v9-report-load");
    EXPECT_EQ(shownCards(page), 100);
    EXPECT_FALSE(page->hasMore());
    EXPECT_FALSE(child<QPushButton>(page, "v9-report-more")->isVisibleTo(page));
}

// Checks that loading more goes on with the query of the first load, even after the user has
// changed the fields, yet still refuses when a field is invalid.
TEST_F(ServerModuleReportPageTest, LoadMoreContinuesTheEarlierQueryAndStillChecksTheFields)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    const QString path = QStringLiteral("accounts/movements");
    // Enough for three pages, so the button for more is still there after the second and can be
    // clicked with a bad date.
    servePaged(path, 250);
    ServerModuleReportPage *page = openReport(path, QStringLiteral("Main"));
    retype(page, "v9-report-from", QStringLiteral("2025-04-01"));
    retype(page, "v9-report-to", QStringLiteral("2025-04-30"));
    click(page, "v9-report-load");
    // These edits are valid but not loaded. Mixing them into the next page would join items of two
    // different queries in one list.
    retype(page, "v9-report-from", QStringLiteral("2025-05-01"));
    retype(page, "v9-report-branch", QStringLiteral("Other"));
    click(page, "v9-report-more");
    ASSERT_EQ(queries(path).size(), 2);
    // Branch and dates are those of the first load; only the offset has moved on by 100.
    EXPECT_EQ(queries(path)[1], (Query{{QStringLiteral("branch"), QStringLiteral("Main")},
                                       {QStringLiteral("start_date"), QStringLiteral("2025-04-01")},
                                       {QStringLiteral("end_date"), QStringLiteral("2025-04-30")},
                                       {QStringLiteral("limit"), QStringLiteral("100")},
                                       {QStringLiteral("offset"), QStringLiteral("100")}}));
    // April has 30 days, so this date is invalid. Although the next page would not use it, the
    // click only shows the message: no third request goes out and the 200 cards stay.
    retype(page, "v9-report-to", QStringLiteral("2025-04-31"));
    click(page, "v9-report-more");
    EXPECT_EQ(message(page, "v9-report-to"), QStringLiteral("Use a valid YYYY-MM-DD date."));
    EXPECT_EQ(queries(path).size(), 2);
    EXPECT_EQ(shownCards(page), 200);
}

// Opens the opening balance form three times: left with back, saved with a matching answer, and
// saved with an answer for another branch. Only the second may load the report again.
TEST_F(ServerModuleReportPageTest, TheOpeningBalanceFormReloadsTheReportOnlyWhenSavedAndChecksTheBranchEcho)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    const QString path = QStringLiteral("accounts/opening-balances");
    server->answer(
        "GET", QStringLiteral("api/v1/") + path,
        FakeAnswer::json(200, {{"branch", "Main"}, {"cash_opening", "100.00"}, {"digital_opening", "50.00"}}));
    // Sends the saved body back, so the branch in the answer matches the one that was sent.
    server->answerWith("PUT", QStringLiteral("api/v1/") + path,
                       [](const FakeRequest &request) { return FakeAnswer::json(200, request.json()); });
    ServerModuleReportPage *page = openReport(path, QStringLiteral("Main"));
    click(page, "v9-report-load");
    ASSERT_EQ(queries(path).size(), 1);

    QTest::mouseClick(child<QPushButton>(page, "v9-report-opening"), Qt::LeftButton);
    auto *form = qobject_cast<ServerModuleForm *>(stack->top());
    ASSERT_NE(form, nullptr);
    // The form starts from the figures of the loaded report.
    EXPECT_EQ(form->fieldText(QStringLiteral("cash_opening")), QStringLiteral("100.00"));
    stack->back();
    QCoreApplication::processEvents();
    EXPECT_EQ(queries(path).size(), 1) << "back leaves the report";

    // Types a new cash amount, confirms and waits for the save to end. The opening balance form
    // must already be on top of the stack.
    const auto save = [this](const QString &cash) {
        auto *opened = qobject_cast<ServerModuleForm *>(stack->top());
        auto *edit = child<QLineEdit>(opened, "v9-field-cash_opening");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, cash);
        // Set up before the click, because the confirmation opens during the save and has to be
        // answered there.
        onNextModalDialog<ConfirmDialog>(stack.get(), [](ConfirmDialog *dialog) { dialog->confirmButton()->click(); });
        // A successful save closes the form, which may destroy it while the wait still runs. The
        // guarded pointer lets the wait end in both cases: form gone, or form still open and no
        // longer busy.
        QPointer<ServerModuleForm> alive(opened);
        QTest::mouseClick(child<QPushButton>(opened, "v9-form-save"), Qt::LeftButton);
        EXPECT_TRUE(erp::test::eventually([alive] { return !alive || !alive->isBusy(); }));
        QCoreApplication::processEvents();
    };
    QTest::mouseClick(child<QPushButton>(page, "v9-report-opening"), Qt::LeftButton);
    save(QStringLiteral("120.50"));
    ASSERT_EQ(stack->top(), page);
    waitLoaded(page);
    EXPECT_EQ(queries(path).size(), 2) << "a confirmed save loads the report again";
    const QList<FakeRequest> puts = server->requestsTo(QStringLiteral("api/v1/") + path);
    // The list holds every request to the path in order: the first load's GET at 0, this PUT at 1
    // and the reload's GET at 2.
    EXPECT_EQ(puts[1].method, "PUT");
    // The untouched digital opening is sent along with the changed cash amount.
    EXPECT_EQ(puts[1].json(), (json{{"branch", "Main"}, {"cash_opening", "120.50"}, {"digital_opening", "50.00"}}));

    // Answers the next save with status 200 but for "Other" instead of "Main".
    server->answerOnce("PUT", QStringLiteral("api/v1/") + path,
                       FakeAnswer::json(200, {{"branch", "Other"}, {"cash_opening", "1.00"}}));
    QTest::mouseClick(child<QPushButton>(page, "v9-report-opening"), Qt::LeftButton);
    save(QStringLiteral("130"));
    // The form stays open on the mismatch and offers to retry the same request, as nothing shows
    // that the balance of "Main" was saved.
    auto *uncertain = qobject_cast<ServerModuleForm *>(stack->top());
    ASSERT_NE(uncertain, nullptr);
    EXPECT_TRUE(uncertain->isUncertain());
    EXPECT_NE(
        uncertain->errorText().indexOf(QStringLiteral("Save result could not be confirmed. Retry the same request.")),
        -1)
        << uncertain->errorText().toStdString();
    // Still two reads: an unconfirmed save does not reload the report.
    EXPECT_EQ(queries(path).size(), 2);
}

} // namespace
} // namespace erp::test
