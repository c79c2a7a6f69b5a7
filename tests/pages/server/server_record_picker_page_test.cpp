/*
 * Tests the page on which a form picks a product or customer held by the server. Records are
 * seeded in the fake masters, the picker is pushed over a blank opening page, and each search goes
 * over HTTP to the fake server. openPicker returns only after the first search has ended, and
 * later searches need waitIdle before the list is read. A closing picker leaves one entry in
 * results: the chosen record, or an empty optional when the user went back.
 */
#include "pages/server/server_record_list_model.h"
#include "pages/server/server_record_picker_page.h"
#include "support/event_wait.h"

#include "server_pages_fixture.h"
#include "support/fake_server_masters.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QToolButton>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using Kind = FakeServerMasters::Kind;

// Adds seeded masters, a signed-in session and a record of picker results to the shared server and
// page stack.
class ServerRecordPickerPageTest : public ServerPagesFixture {
protected:
    void SetUp() override
    {
        ServerPagesFixture::SetUp();
        // The server keeps using this member through the pointer. That holds because the base
        // TearDown destroys the server before the fixture's own members go.
        server->serveMasters(&masters);
        session = signIn(9, QStringLiteral("MD"), QStringLiteral("Main"));
        // Gives the picker a page to return to, so a stack depth of 1 later means that the picker
        // has closed.
        stack->push(new QWidget); // the opening form
    }

    // Opens the picker the way a form does and waits for its first search.
    ServerRecordPickerPage *openPicker(OstrelServerMaster::Kind kind)
    {
        auto *picker = new ServerRecordPickerPage(*config, session, kind, OstrelApiClient());
        // The callback separates two endings: no value means the picker closed without a choice,
        // otherwise the record is unpacked from the result.
        stack->push(picker, [this](const std::optional<QVariant> &result) {
            results.append(result ? std::optional<json>(ServerRecordPickerPage::recordOf(*result)) : std::nullopt);
        });
        // The window has to be on screen, since tests check isVisible and click at positions in
        // the list.
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        waitIdle(picker);
        return picker;
    }

    // Waits twice because a freshly opened picker is not loading yet: the first wait can pass
    // before any search has begun. Running the events starts that search, and the second wait sees
    // it through. After a later search the second wait usually passes at once.
    static void waitIdle(ServerRecordPickerPage *picker)
    {
        EXPECT_TRUE(erp::test::eventually([picker] { return !picker->isLoading(); })) << "the search never ended";
        // The first search starts on the event loop after opening.
        QCoreApplication::processEvents();
        EXPECT_TRUE(erp::test::eventually([picker] { return !picker->isLoading(); })) << "the search never ended";
    }

    // Gives title, subtitle and trailing text of one row in that order, read from the model, so
    // rows outside the visible area work too.
    static QStringList row(QListView *list, int at)
    {
        const QModelIndex index = list->model()->index(at, 0);
        return {index.data(ServerRecordListModel::TitleRole).toString(),
                index.data(ServerRecordListModel::SubtitleRole).toString(),
                index.data(ServerRecordListModel::TrailingRole).toString()};
    }

    // Holds the requests to this path since the server started, including the picker's opening
    // search. Tests therefore compare counts or take the last entry.
    QList<FakeRequest> searches(const char *kind) const
    {
        return server->requestsTo(QStringLiteral("api/v1/") + QLatin1String(kind));
    }

    FakeServerMasters masters;
    OstrelServerSession session;
    // One entry for each picker closed through openPicker's callback, empty if nothing was chosen.
    QList<std::optional<json>> results;
};

// With 132 products seeded, the list must stop at 100 rows, and the single request must ask for
// just that page.
TEST_F(ServerRecordPickerPageTest, ProductsListTheFirstHundredWithStockAndSalePrice)
{
    masters.add(Kind::products, json{{"name", "CCTV Camera"}, {"stock", 5}, {"sale_price", 250}});
    // Has no stock and a price given as text. The row is expected to show stock 0 and ₹12.50.
    masters.add(Kind::products, json{{"name", "Cable"}, {"sale_price", "12.5"}});
    for (int i = 0; i < 130; ++i)
        masters.add(Kind::products, json{{"name", "Item " + std::to_string(i)}, {"stock", i}, {"sale_price", i}});

    ServerRecordPickerPage *picker = openPicker(OstrelServerMaster::products);
    EXPECT_EQ(child<QLabel>(picker, "page-title")->text(), QStringLiteral("Select server Product"));
    EXPECT_EQ(child<QLabel>(picker, "picker-search-label")->text(), QStringLiteral("Search products"));
    EXPECT_EQ(child<QLineEdit>(picker, "picker-search")->placeholderText(),
              QStringLiteral("Name, SKU, barcode, category or HSN"));
    auto *list = child<QListView>(picker, "picker-list");
    // Checks that the model keeps Qt's rules for indexes and signals, and prints a warning where
    // it does not.
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(list->model()->rowCount(), 100);
    EXPECT_EQ(row(list, 0), QStringList({QStringLiteral("CCTV Camera"), QStringLiteral("Stock 5  •  ₹250.00"),
                                         QStringLiteral("#1")}));
    EXPECT_EQ(row(list, 1),
              QStringList({QStringLiteral("Cable"), QStringLiteral("Stock 0  •  ₹12.50"), QStringLiteral("#2")}));
    ASSERT_EQ(searches("products").size(), 1);
    const QUrlQuery query = searches("products").first().queryItems();
    // The opening search has no text to look for, so it lists from the first record.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q")), QString());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
    EXPECT_FALSE(child<QLabel>(picker, "picker-error")->isVisible());
}

// Covers the whole path of a choice: list, narrowed search, tap, and the record handed to the
// opener.
TEST_F(ServerRecordPickerPageTest, CustomersShowMobileAndCityAndATapReturnsTheRecord)
{
    masters.add(Kind::customers, json{{"name", "Walk-in"}});
    masters.add(Kind::customers,
                json{{"name", "Ravi Stores"}, {"mobile", "9876543210"}, {"city", "Madurai"}, {"gst_percentage", 18.0}});
    ServerRecordPickerPage *picker = openPicker(OstrelServerMaster::customers);
    EXPECT_EQ(child<QLabel>(picker, "page-title")->text(), QStringLiteral("Select server Customer"));
    EXPECT_EQ(child<QLineEdit>(picker, "picker-search")->placeholderText(),
              QStringLiteral("Name, mobile, WhatsApp, city or GST"));
    auto *list = child<QListView>(picker, "picker-list");
    // Without mobile and city only the separator between them is left.
    EXPECT_EQ(row(list, 0), QStringList({QStringLiteral("Walk-in"), QStringLiteral("  •  "), QStringLiteral("#1")}));

    // The user narrows the search and taps the match.
    QTest::keyClicks(child<QLineEdit>(picker, "picker-search"), QStringLiteral("  ravi "));
    // The blanks typed around the word must not reach the server, which should be asked for
    // "ravi".
    QTest::mouseClick(child<QToolButton>(picker, "picker-search-button"), Qt::LeftButton);
    waitIdle(picker);
    // The last request is the narrowed one, as the first came from opening the picker.
    EXPECT_EQ(searches("customers").last().queryItems().queryItemValue(QStringLiteral("q")), QStringLiteral("ravi"));
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(row(list, 0).at(1), QStringLiteral("9876543210  •  Madurai"));
    // An item view takes mouse input on its viewport, and visualRect gives positions in that
    // viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_TRUE(erp::test::eventually([this] { return !results.isEmpty(); }));
    ASSERT_EQ(results.size(), 1);
    ASSERT_TRUE(results.first().has_value());
    // Compares the whole record, including the GST percentage that the row does not show.
    EXPECT_EQ(*results.first(), masters.rows(Kind::customers).at(1)) << "the record comes back as the server sent it";
    EXPECT_EQ(stack->depth(), 1);
}

// Going back still calls the opener, but with an empty result, so a form can tell it from a
// choice.
TEST_F(ServerRecordPickerPageTest, BackReturnsNothing)
{
    openPicker(OstrelServerMaster::customers);
    EXPECT_TRUE(stack->back());
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results.first().has_value());
}

// Runs four failing searches on one picker. Each must show its own message and leave the row from
// the opening search in place, and a good search afterwards must hide the message.
TEST_F(ServerRecordPickerPageTest, ARefusedSearchKeepsTheRowsAndShowsTheMessage)
{
    masters.add(Kind::products, json{{"name", "CCTV Camera"}, {"stock", 5}, {"sale_price", 250}});
    ServerRecordPickerPage *picker = openPicker(OstrelServerMaster::products);
    auto *list = child<QListView>(picker, "picker-list");
    auto *search = child<QLineEdit>(picker, "picker-search");
    auto *error = child<QLabel>(picker, "picker-error");
    const struct {
        const char *name;
        QString text;
        // Empty for the case that the picker refuses by itself.
        std::optional<FakeAnswer> answer;
        QString message;
        // Zero means the refusal happens before anything is sent.
        int requestsSent;
    } cases[] = {
        {"251 characters after trimming", QStringLiteral("  ") + QString(251, QLatin1Char('a')) + QStringLiteral(" "),
         std::nullopt, QStringLiteral("Invalid server search or page request."), 0},
        {"not allowed", QStringLiteral("cam"), FakeAnswer::detail(403, "forbidden"),
         QStringLiteral("This ERP user is not allowed to view server products."), 1},
        {"not a list", QStringLiteral("cam"), FakeAnswer::json(200, json{{"items", json{{"id", 1}}}}),
         QStringLiteral("The server returned an invalid list."), 1},
        {"session expired", QStringLiteral("cam"), FakeAnswer::detail(401, "expired"),
         QStringLiteral("The server session expired or was rejected. Sign in again."), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An answer is queued only where a request will use it. One left over would be given to
        // the next case's search instead.
        if (c.answer)
            server->answerOnce("GET", QStringLiteral("api/v1/products"), *c.answer);
        // Taken anew for each case, since the log keeps the requests of the earlier ones.
        const qsizetype before = searches("products").size();
        search->setText(c.text);
        QTest::keyClick(search, Qt::Key_Return);
        waitIdle(picker);
        EXPECT_EQ(error->text(), c.message);
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(searches("products").size() - before, c.requestsSent);
        // This stops the test if the row is gone, because the next line reads it.
        ASSERT_EQ(list->model()->rowCount(), 1);
        EXPECT_EQ(row(list, 0).at(0), QStringLiteral("CCTV Camera"));
    }
    // A search that works clears the message.
    search->setText(QStringLiteral("cctv"));
    QTest::keyClick(search, Qt::Key_Return);
    waitIdle(picker);
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(list->model()->rowCount(), 1);
}

// While a search is running, the progress bar shows, the button is disabled and a second Enter is
// ignored.
TEST_F(ServerRecordPickerPageTest, EnterTwiceSendsOneSearch)
{
    masters.add(Kind::products, json{{"name", "CCTV Camera"}});
    ServerRecordPickerPage *picker = openPicker(OstrelServerMaster::products);
    const qsizetype before = searches("products").size();
    auto *search = child<QLineEdit>(picker, "picker-search");
    search->setText(QStringLiteral("cctv"));
    QTest::keyClick(search, Qt::Key_Return);
    // The search begins during the key press itself, so the loading state can be checked before
    // any answer is handled.
    EXPECT_TRUE(picker->isLoading());
    EXPECT_TRUE(child<QProgressBar>(picker, "picker-progress")->isVisible());
    EXPECT_FALSE(child<QToolButton>(picker, "picker-search-button")->isEnabled());
    // Disabling the button does not cover the Enter key, so the picker must also ignore this
    // press.
    QTest::keyClick(search, Qt::Key_Return);
    waitIdle(picker);
    EXPECT_EQ(searches("products").size() - before, 1);
    EXPECT_FALSE(child<QProgressBar>(picker, "picker-progress")->isVisible());
    EXPECT_TRUE(child<QToolButton>(picker, "picker-search-button")->isEnabled());
}

// Closes the picker with a request still open. The late end of that request must neither touch the
// deleted page nor change the stack.
TEST_F(ServerRecordPickerPageTest, AnAnswerAfterThePageClosedChangesNothing)
{
    // Keeps the search waiting until it times out, which leaves time to close the page first.
    server->answerOnce("GET", QStringLiteral("api/v1/products"), FakeAnswer::noAnswer());
    // openPicker will not do here, because it waits until the search has ended.
    auto *picker = new ServerRecordPickerPage(*config, session, OstrelServerMaster::products, OstrelApiClient());
    stack->push(picker);
    // Lets the queued first search start.
    QCoreApplication::processEvents();
    EXPECT_TRUE(picker->isLoading());
    // The request must have reached the server before the page closes, or there would be no late
    // ending to test.
    ASSERT_TRUE(eventually([this] { return !searches("products").isEmpty(); }));
    stack->back(); // deletes the picker while its search waits
    // The request times out after the page is gone.
    ASSERT_TRUE(everyRequestEnded(*server));
    // Only the opening page is left, even after the request has ended.
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace erp::test
