/*
 * Tests the server sales list and the invoice page it opens, against a fake server that answers
 * from a store of invoices. A test fills the store, opens the list with openList, which waits for
 * the first load, and may go on to an invoice by clicking its card. Results are read from the list
 * model's roles, the labels on the page and the queries the server received. Loads run through the
 * event loop, so each action that starts one is followed by a wait. Special answers are prepared
 * before the page that will ask for them is opened.
 */
#include "pages/server/server_card_list.h"
#include "pages/server/server_record_list_model.h"
#include "pages/server/server_sale_details_page.h"
#include "pages/server/server_sales_page.h"
#include "support/event_wait.h"

#include "server_pages_fixture.h"
#include "support/fake_server_sales.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

class ServerSalesPagesTest : public ServerPagesFixture {
protected:
    void SetUp() override
    {
        ServerPagesFixture::SetUp();
        // The store is passed by pointer, so invoices that a test adds after this setup are served
        // as well.
        server->serveSales(&sales);
        session = signIn(9, QStringLiteral("MD"), QStringLiteral("Main"));
        // Gives the stack a bottom page, so that going back from the list has somewhere to land
        // and leaves a depth of 1.
        stack->push(new QWidget); // the business hub
    }

    void addInvoices(int count, const std::string &prefix = "INV-")
    {
        // Bill numbers start at 1 but customers and totals count from 0, so INV-1 belongs to
        // Customer 0 with a total of 100.
        for (int i = 0; i < count; ++i)
            sales.add(json{{"bill_number", prefix + std::to_string(i + 1)},
                           {"customer_name", "Customer " + std::to_string(i)},
                           {"bill_date", "01-04-2026"},
                           {"bill_type", "GST"},
                           {"grand_total", 100 + i}});
    }

    ServerSalesPage *openList()
    {
        auto *page = show(new ServerSalesPage(*config, session));
        waitIdle(page);
        return page;
    }

    static void waitIdle(ServerSalesPage *page)
    {
        // Pending events run first, so that a load still waiting in the queue has begun. Otherwise
        // the poll could see an idle page before anything was asked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(erp::test::eventually([page] { return !page->isLoading(); })) << "the load never ended";
    }

    ServerSaleDetailsPage *openInvoice(ServerSalesPage *page, int row)
    {
        // Clicks the middle of the card as the view has drawn it, so the row must exist and be in
        // sight. If something other than an invoice opens, the result is null, and callers check
        // for that.
        auto *list = child<ServerCardListView>(page, "sales-list");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(row, 0)).center());
        EXPECT_TRUE(erp::test::eventually([this, page] { return stack->top() != page; })) << "the card opened nothing";
        auto *details = qobject_cast<ServerSaleDetailsPage *>(stack->top());
        EXPECT_NE(details, nullptr);
        if (details)
            waitLoaded(details);
        return details;
    }

    static void waitLoaded(ServerSaleDetailsPage *details)
    {
        // An error text ends the wait as well as a loaded invoice, so the failure tests can use it
        // too. The caller has to check which of the two came.
        EXPECT_TRUE(erp::test::eventually([details] { return details->isLoaded() || !details->errorText().isEmpty(); }))
            << "the invoice never came";
    }

    static QStringList card(const ServerSalesPage *page, int row)
    {
        // Reads the two texts from the model, as the cards are rows of a view and not widgets with
        // labels.
        const QModelIndex index = child<ServerCardListView>(page, "sales-list")->model()->index(row, 0);
        return {index.data(ServerRecordListModel::TitleRole).toString(),
                index.data(ServerRecordListModel::SubtitleRole).toString()};
    }

    static QPushButton *loadMoreOf(const QWidget *page)
    {
        // A missing button and a hidden one both count as no offer to load more, so tests compare
        // with null only.
        QPushButton *button = page->findChild<QPushButton *>(QStringLiteral("load-more"));
        return button && button->isVisible() ? button : nullptr;
    }

    // Needs at least one list request to have been made, because last() on an empty list is not
    // allowed.
    QUrlQuery lastListQuery() const { return server->requestsTo(QStringLiteral("api/v1/sales")).last().queryItems(); }

    // The texts of a details page's line or payment rows.
    static QList<QStringList> entries(const QWidget *details, const QString &name)
    {
        QList<QStringList> rows;
        QList<QWidget *> found = details->findChildren<QWidget *>(name);
        // findChildren follows the order of the object tree, not the screen. Sorting by the
        // vertical position gives the order a user sees, provided the rows share one parent.
        std::sort(found.begin(), found.end(), [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
        for (const QWidget *row : found)
            rows.append({child<QLabel>(row, "entry-title")->text(), child<QLabel>(row, "entry-subtitle")->text(),
                         child<QLabel>(row, "entry-amount")->text()});
        return rows;
    }

    FakeServerSales sales;
    OstrelServerSession session;
};

TEST_F(ServerSalesPagesTest, AnEmptyListShowsNoCardsAndNoLoadMore)
{
    ServerSalesPage *page = openList();
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Server Sales"));
    EXPECT_EQ(page->rowCount(), 0);
    EXPECT_EQ(child<ServerCardListView>(page, "sales-list")->model()->rowCount(), 0);
    EXPECT_EQ(loadMoreOf(page), nullptr);
    EXPECT_FALSE(child<QLabel>(page, "sales-error")->isVisible());
    // The list asks for its data in pages of 100, starting at offset 0.
    const QUrlQuery asked = lastListQuery();
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
}

TEST_F(ServerSalesPagesTest, AFullFirstPageAsksForTheNextHundred)
{
    // Exactly one full page is the edge case: the answer does not show whether more follows, so
    // the button is offered, and the next page turns out to be empty.
    addInvoices(100);
    ServerSalesPage *page = openList();
    QAbstractItemModelTester tester(child<ServerCardListView>(page, "sales-list")->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(page->rowCount(), 100);
    EXPECT_EQ(card(page, 0),
              QStringList({QStringLiteral("INV-1  •  Customer 0"), QStringLiteral("01-04-2026  •  GST  •  ₹100.00")}));
    ASSERT_NE(loadMoreOf(page), nullptr);
    QTest::mouseClick(loadMoreOf(page), Qt::LeftButton);
    // Checked before any events run, so the buttons must be switched off by the click itself.
    EXPECT_FALSE(child<QToolButton>(page, "sales-refresh")->isEnabled()) << "one load at a time";
    EXPECT_FALSE(child<QPushButton>(page, "sales-new")->isEnabled());
    waitIdle(page);
    // The offset is the number of rows already shown. The empty answer adds none, and it takes the
    // button away because a page that is not full is the last.
    EXPECT_EQ(lastListQuery().queryItemValue(QStringLiteral("offset")), QStringLiteral("100"));
    EXPECT_EQ(loadMoreOf(page), nullptr);
    EXPECT_EQ(page->rowCount(), 100);
    EXPECT_TRUE(child<QToolButton>(page, "sales-refresh")->isEnabled());
}

TEST_F(ServerSalesPagesTest, CardsReadMissingValuesAsEmptyAndTotalsLeniently)
{
    const struct {
        const char *name;
        json bill;
        QStringList shown;
    } cases[] = {
        {"total as text",
         json{{"bill_number", "GST-7"},
              {"customer_name", "Ravi"},
              {"bill_date", "02-05-2026"},
              {"bill_type", "GST"},
              {"grand_total", "1180"}},
         {QStringLiteral("GST-7  •  Ravi"), QStringLiteral("02-05-2026  •  GST  •  ₹1180.00")}},
        {"nothing but an id", json::object(), {QStringLiteral("  •  "), QStringLiteral("  •    •  ₹0.00")}},
        {"unreadable total",
         json{{"bill_number", "B-1"}, {"grand_total", "12,5"}, {"bill_type", "NON-GST"}},
         {QStringLiteral("B-1  •  "), QStringLiteral("  •  NON-GST  •  ₹0.00")}},
    };
    for (const auto &c : cases)
        sales.add(c.bill);
    ServerSalesPage *page = openList();
    ASSERT_EQ(page->rowCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(card(page, i), cases[i].shown) << cases[i].name;
}

TEST_F(ServerSalesPagesTest, TheSearchHoldsTwoHundredFiftyCharactersAndLoadMoreKeepsTheLastQuery)
{
    // There are 150 matches for the first prefix, enough for a full page and a second one of 50,
    // and 30 invoices that must not get into that result.
    addInvoices(150, "KV-");
    addInvoices(30, "ZZ-");
    ServerSalesPage *page = openList();
    auto *search = child<QLineEdit>(page, "sales-search");
    // Typed key by key, one more than the field holds, so that the limit is met the way a user
    // would meet it.
    QTest::keyClicks(search, QString(251, QLatin1Char('k')));
    EXPECT_EQ(search->text().size(), 250) << "the 251st character cannot be typed";
    EXPECT_EQ(child<QLabel>(page, "sales-search-counter")->text(), QStringLiteral("250/250"));

    search->clear();
    // The spaces test the trimming, and the lower case finds bill numbers written in capitals.
    QTest::keyClicks(search, QStringLiteral("  kv- "));
    QTest::keyClick(search, Qt::Key_Return);
    waitIdle(page);
    EXPECT_EQ(lastListQuery().queryItemValue(QStringLiteral("q")), QStringLiteral("kv-")) << "sent trimmed";
    EXPECT_EQ(page->rowCount(), 100);
    // The field changes without a search being started. Load more must go on with kv-, or the
    // second page would belong to another result; 100 + 50 = 150 rows confirm it.
    search->setText(QStringLiteral("zz"));
    QTest::mouseClick(loadMoreOf(page), Qt::LeftButton);
    waitIdle(page);
    EXPECT_EQ(lastListQuery().queryItemValue(QStringLiteral("q")), QStringLiteral("kv-"));
    EXPECT_EQ(page->rowCount(), 150);

    // Clearing starts a new search at once, so the list is back to the first 100 of all 180
    // invoices.
    QTest::mouseClick(child<QToolButton>(page, "sales-search-clear"), Qt::LeftButton);
    waitIdle(page);
    EXPECT_TRUE(search->text().isEmpty());
    // A parameter that is absent and one that is empty both read as an empty string here.
    EXPECT_EQ(lastListQuery().queryItemValue(QStringLiteral("q")), QString());
    EXPECT_EQ(page->rowCount(), 100);
}

TEST_F(ServerSalesPagesTest, ReturningFromTheEntryPageReloadsFromTheStartWithTheFieldsText)
{
    addInvoices(150);
    ServerSalesPage *page = openList();
    QTest::mouseClick(loadMoreOf(page), Qt::LeftButton);
    waitIdle(page);
    ASSERT_EQ(page->rowCount(), 150);
    // The text is set without pressing Return. Unlike Load more, the reload on return takes what
    // the field holds now.
    child<QLineEdit>(page, "sales-search")->setText(QStringLiteral("INV-14"));
    // Counted before the entry page opens, so that exactly one new request can be tied to the
    // return.
    const qsizetype loads = server->requestsTo(QStringLiteral("api/v1/sales")).size();
    QTest::mouseClick(child<QPushButton>(page, "sales-new"), Qt::LeftButton);
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("sale-entry"));
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/sales")).size(), loads) << "opening it loads nothing";
    EXPECT_TRUE(stack->back());
    waitIdle(page);
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/sales")).size(), loads + 1);
    EXPECT_EQ(lastListQuery().queryItemValue(QStringLiteral("q")), QStringLiteral("INV-14"));
    EXPECT_EQ(lastListQuery().queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
    // INV-14 and INV-140 to INV-149.
    EXPECT_EQ(page->rowCount(), 11);
}

TEST_F(ServerSalesPagesTest, AnInvoiceShowsItsTotalsLinesAndPayments)
{
    // The amounts mix whole numbers, text and decimals, and all of them must show with two
    // decimals.
    const json bill = {{"bill_number", "GST-2026-0042"},
                       {"customer_name", "Ravi Stores"},
                       {"customer_mobile", "9876543210"},
                       {"bill_date", "15-06-2026"},
                       {"branch", "Madurai"},
                       {"grand_total", 1180},
                       {"received_amount", "500"},
                       {"balance_amount", 680.0}};
    // The cable's rate of 180.456 is rounded to 180.46, while its total stays at the 180 the
    // server sent, so totals are not worked out again from quantity and rate. The third entry is
    // not a record and gets no row.
    const json items = json::array(
        {json{{"product_name", "CCTV Camera"}, {"quantity", 2.5}, {"rate", 400}, {"total", "1000"}},
         json{{"product_name", "Cable"}, {"quantity", "1"}, {"rate", 180.456}, {"total", 180}}, "not a line"});
    sales.add(
        bill, items,
        json::array({json{
            {"receipt_number", "REC-9"}, {"payment_date", "15-06-2026"}, {"payment_mode", "UPI"}, {"amount", 500}}}));
    // The only payment is a bare number and not a record, so it must not bring up the Payments
    // heading.
    sales.add(json{{"bill_number", "GST-2026-0043"}, {"grand_total", 50}}, json::array(), json::array({7}));
    // Here the lines are an object and the payments a text, which must count as empty and not as a
    // failed load.
    sales.add(json{{"bill_number", "GST-2026-0044"}}, json{{"not", "a list"}}, "none");

    ServerSalesPage *page = openList();
    ServerSaleDetailsPage *details = openInvoice(page, 0);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(child<QLabel>(details, "page-title")->text(), QStringLiteral("Server Invoice"));
    EXPECT_EQ(child<QLabel>(details, "sale-bill-number")->text(), QStringLiteral("GST-2026-0042"));
    EXPECT_EQ(child<QLabel>(details, "sale-customer")->text(), QStringLiteral("Ravi Stores  •  9876543210"));
    EXPECT_EQ(child<QLabel>(details, "sale-date")->text(), QStringLiteral("15-06-2026  •  Madurai"));
    EXPECT_EQ(child<QLabel>(details, "sale-grand-total")->text(), QStringLiteral("Grand total: ₹1180.00"));
    EXPECT_EQ(child<QLabel>(details, "sale-received")->text(), QStringLiteral("Received: ₹500.00"));
    EXPECT_EQ(child<QLabel>(details, "sale-balance")->text(), QStringLiteral("Balance: ₹680.00"));
    EXPECT_EQ(entries(details, QStringLiteral("sale-item")),
              (QList<QStringList>{
                  {QStringLiteral("CCTV Camera"), QStringLiteral("Qty 2.5 × ₹400.00"), QStringLiteral("₹1000.00")},
                  {QStringLiteral("Cable"), QStringLiteral("Qty 1 × ₹180.46"), QStringLiteral("₹180.00")}}));
    EXPECT_NE(details->findChild<QLabel *>(QStringLiteral("sale-payments-heading")), nullptr);
    EXPECT_EQ(entries(details, QStringLiteral("sale-payment")),
              (QList<QStringList>{
                  {QStringLiteral("REC-9"), QStringLiteral("15-06-2026  •  UPI"), QStringLiteral("₹500.00")}}));
    EXPECT_FALSE(child<QProgressBar>(details, "load-state-loading")->isVisible());
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/sales/1")).size(), 1) << "loaded once";

    // Without payment records there is no Payments heading; lines that are
    // not a list count as none.
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        // The list has to be on top before the next card is clicked.
        stack->back();
        details = openInvoice(page, row);
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(details->isLoaded());
        EXPECT_EQ(details->findChild<QLabel *>(QStringLiteral("sale-payments-heading")), nullptr);
        EXPECT_TRUE(entries(details, QStringLiteral("sale-payment")).isEmpty());
        EXPECT_TRUE(entries(details, QStringLiteral("sale-item")).isEmpty());
        // The heading for the lines stays even without lines, unlike the one for payments.
        EXPECT_NE(details->findChild<QLabel *>(QStringLiteral("sale-items-heading")), nullptr);
    }
}

TEST_F(ServerSalesPagesTest, FailuresShowTheirTextOnTheListAndTheInvoice)
{
    // The same answer is given first to the list and then to the invoice, since most of the texts
    // name what was asked for. An expired session reads the same on both pages.
    const struct {
        const char *name;
        FakeAnswer answer;
        QString listText;
        QString invoiceText;
    } cases[] = {
        {"not allowed", FakeAnswer::detail(403, "no"),
         QStringLiteral("This ERP user is not allowed to view server sales."),
         QStringLiteral("This ERP user is not allowed to view server invoice.")},
        {"session expired", FakeAnswer::detail(401, "no"),
         QStringLiteral("The server session expired or was rejected. Sign in again."),
         QStringLiteral("The server session expired or was rejected. Sign in again.")},
        {"server error", FakeAnswer::raw(503, "down"), QStringLiteral("Server sales request failed with HTTP 503."),
         QStringLiteral("Server invoice request failed with HTTP 503.")},
        {"no bill in the answer", FakeAnswer::json(200, json{{"items", json::array({json{{"id", 0}}})}}),
         QStringLiteral("The server returned an invalid sales list."),
         QStringLiteral("The server returned an invalid invoice.")},
    };
    sales.add(json{{"bill_number", "GST-1"}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Prepared before the page opens, because the list loads without being asked.
        server->answerOnce("GET", QStringLiteral("api/v1/sales"), c.answer);
        ServerSalesPage *page = openList();
        EXPECT_EQ(child<QLabel>(page, "sales-error")->text(), c.listText);
        EXPECT_TRUE(child<QLabel>(page, "sales-error")->isVisible());
        EXPECT_EQ(page->rowCount(), 0);
        // The prepared answer is used up by now, so Refresh gets the real list, and the old error
        // has to disappear with it.
        QTest::mouseClick(child<QToolButton>(page, "sales-refresh"), Qt::LeftButton);
        waitIdle(page);
        EXPECT_FALSE(child<QLabel>(page, "sales-error")->isVisible());
        ASSERT_EQ(page->rowCount(), 1);

        server->answerOnce("GET", QStringLiteral("api/v1/sales/1"), c.answer);
        ServerSaleDetailsPage *details = openInvoice(page, 0);
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(child<QLabel>(details, "load-state-error")->text(), c.invoiceText);
        EXPECT_TRUE(child<QLabel>(details, "load-state-error")->isVisible());
        EXPECT_FALSE(child<QProgressBar>(details, "load-state-loading")->isVisible());
        // Clears away the list and the invoice, so that the next case starts with new pages.
        stack->replaceAll(new QWidget);
    }
}

TEST_F(ServerSalesPagesTest, AnUnreadableOrMissingAnswerEndsTheProgressCircleWithTheClientsText)
{
    sales.add(json{{"bill_number", "GST-1"}});
    ServerSalesPage *page = openList();
    // A broken answer and none at all look the same to the user: both end with one general text
    // that offers a retry.
    const struct {
        const char *name;
        FakeAnswer answer;
    } cases[] = {
        {"not JSON", FakeAnswer::raw(200, "{", "application/json")},
        {"no answer", FakeAnswer::noAnswer()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->answerOnce("GET", QStringLiteral("api/v1/sales/1"), c.answer);
        ServerSaleDetailsPage *details = openInvoice(page, 0);
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(child<QLabel>(details, "load-state-error")->text(),
                  QStringLiteral("Server data could not be loaded. Check the tunnel and retry."));
        EXPECT_TRUE(child<QLabel>(details, "load-state-error")->isVisible());
        EXPECT_FALSE(child<QProgressBar>(details, "load-state-loading")->isVisible());
        EXPECT_FALSE(details->isLoaded());
        // TRY AGAIN asks once more; the server answers this time.
        QTest::mouseClick(child<QPushButton>(details, "load-state-retry"), Qt::LeftButton);
        EXPECT_TRUE(erp::test::eventually([details] { return details->isLoaded(); })) << "the retry never loaded";
        EXPECT_TRUE(child<QWidget>(details, "sale-scroll")->isVisible());
        EXPECT_FALSE(child<QLabel>(details, "load-state-error")->isVisible());
        // Returns to the same list for the next case, as openInvoice waits for the top page to
        // differ from it.
        stack->back();
    }
}

TEST_F(ServerSalesPagesTest, AnUnreadableIdIsRefusedWithoutAskingTheServer)
{
    // Counted after signing in, so that only requests made by this page could change the number.
    const qsizetype before = server->requests().size();
    // The ID 0 is refused by the page itself. No answer is involved, so waitLoaded ends on the
    // error text.
    auto *details = show(new ServerSaleDetailsPage(*config, session, 0, OstrelApiClient()));
    waitLoaded(details);
    EXPECT_EQ(child<QLabel>(details, "load-state-error")->text(), QStringLiteral("Invalid server invoice ID."));
    EXPECT_EQ(server->requests().size(), before);
}

TEST_F(ServerSalesPagesTest, AnAnswerAfterThePagesClosedChangesNothing)
{
    server->answerOnce("GET", QStringLiteral("api/v1/sales"), FakeAnswer::noAnswer());
    server->answerOnce("GET", QStringLiteral("api/v1/sales/3"), FakeAnswer::noAnswer());
    // Pushed directly, because openList would wait for the load to end, and here it must still be
    // running when the page closes.
    auto *list = new ServerSalesPage(*config, session);
    stack->push(list);
    auto *details = new ServerSaleDetailsPage(*config, session, 3, OstrelApiClient());
    stack->push(details);
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->isLoading());
    // Both requests must have arrived before the pages close; otherwise no late answers would be
    // tested.
    ASSERT_TRUE(eventually([this] {
        return !server->requestsTo(QStringLiteral("api/v1/sales")).isEmpty() &&
               !server->requestsTo(QStringLiteral("api/v1/sales/3")).isEmpty();
    }));
    // The first step closes the invoice and the second the list, so neither pointer may be used
    // afterwards.
    stack->back();
    stack->back();
    ASSERT_TRUE(everyRequestEnded(*server)); // both requests time out after their pages are gone
    EXPECT_EQ(stack->depth(), 1);
    // Still a single request: the timeout after closing has not led to another attempt.
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/sales/3")).size(), 1);
}

} // namespace
} // namespace erp::test
