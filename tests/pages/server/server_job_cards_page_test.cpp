/*
 * Drives the server job card list through its widgets against a fake HTTP server, and checks both
 * the rows shown and the requests sent. A test fills jobCards or queues one ready answer with
 * answerOnce, opens the page, acts on its child widgets, and calls waitLoaded before it reads rows
 * or requests. Loads end on the event loop, so an expectation placed before that wait sees the
 * loading state and one placed after it sees the result. Rows are read through the model's roles,
 * and requests from the fake server's record of what reached it.
 */
#include "pages/server/selected_record_tile.h"
#include "pages/server/server_job_card_create_page.h"
#include "pages/server/server_job_card_list_model.h"
#include "pages/server/server_job_cards_page.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_record_picker_page.h"
#include "support/event_wait.h"

#include "server_job_card_fixture.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QProgressBar>
#include <QToolButton>
#include <QWheelEvent>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// The helpers look up each widget again on every call instead of caching it, so a test holds no
// pointer into a page that the stack has since deleted.
class ServerJobCardsPageTest : public ServerJobCardFixture {
protected:
    // Opens the list as the hub does and waits for its first load.
    ServerJobCardsPage *openList()
    {
        // One page has to lie below the list, so that going back from it has somewhere to land.
        stack->push(new QWidget); // the hub
        QWidget *opened = ServerPageFactory::jobCardList(*config, session);
        EXPECT_EQ(opened->objectName(), QStringLiteral("job-card-list"));
        // The factory hands out a plain QWidget, so the object name and this cast together check
        // that it built the right page. EXPECT is used because the ASSERT macros return without a
        // value and do not compile in a function that returns a pointer.
        auto *page = qobject_cast<ServerJobCardsPage *>(opened);
        EXPECT_NE(page, nullptr);
        show(opened);
        waitLoaded(page);
        return page;
    }

    static void waitLoaded(ServerJobCardsPage *page)
    {
        // Events run once before the first look at isLoading(): a load that is still waiting to
        // start on the event loop would read as "not loading" and end the wait too early.
        QCoreApplication::processEvents();
        EXPECT_TRUE(erp::test::eventually([page] { return !page->isLoading(); })) << "the load never ended";
    }

    // Holds the loads in the order they arrived, so last() is the newest. Filtering by method
    // keeps a write to the same path from being counted as a load.
    QList<FakeRequest> listRequests() const
    {
        QList<FakeRequest> gets;
        for (const FakeRequest &request : server->requestsTo(QStringLiteral("api/v1/job-cards"))) {
            if (request.method == "GET")
                gets.append(request);
        }
        return gets;
    }

    static QListView *list(ServerJobCardsPage *page) { return child<QListView>(page, "job-cards-list"); }

    static QStringList titles(ServerJobCardsPage *page)
    {
        QStringList shown;
        const QAbstractItemModel *model = list(page)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            shown.append(model->index(row, 0).data(ServerJobCardListModel::TitleRole).toString());
        return shown;
    }

    // Gives the label whether or not it is shown. A test has to check isVisible() as well, since
    // the text alone does not tell whether the user sees it.
    static QLabel *error(ServerJobCardsPage *page) { return child<QLabel>(page, "job-cards-error"); }

    // Turns the wheel one notch upwards over the list.
    static void pull(ServerJobCardsPage *page)
    {
        // A scroll area takes wheel events on its viewport, so the event is aimed there and its
        // position is in viewport coordinates.
        QWidget *viewport = list(page)->viewport();
        const QPointF at(viewport->width() / 2.0, 10.0);
        // Qt counts wheel turns in eighths of a degree: 120 is the 15 degrees of one usual notch,
        // and a positive y turns away from the user, towards the top of the list. The pixel delta
        // stays empty, which leaves the angle as the only measure.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so a test can check the loading state right after
        // pull().
        QCoreApplication::sendEvent(viewport, &wheel);
    }
};

TEST_F(ServerJobCardsPageTest, FiltersAreSentAsChosenWithTheFirstPageOfTwoHundred)
{
    jobCards.add(json{{"job_card_number", "JC-1"},
                      {"customer_name", "Ravi"},
                      {"job_status", "Delivered"},
                      {"service_category", "CCTV"}});
    jobCards.add(json{{"job_card_number", "JC-2"},
                      {"customer_name", "Mala"},
                      {"job_status", "Waiting"},
                      {"service_category", "Computer & Laptop"}});
    ServerJobCardsPage *page = openList();
    ASSERT_EQ(listRequests().size(), 1);
    const QUrlQuery first = listRequests().first().queryItems();
    // queryItemValue() returns an empty string both for an empty value and for an absent key, so
    // only hasQueryItem() proves that the key was sent.
    for (const char *key : {"search", "status", "category"}) {
        EXPECT_TRUE(first.hasQueryItem(QString::fromLatin1(key))) << key << " is always sent";
        EXPECT_EQ(first.queryItemValue(QString::fromLatin1(key)), QString()) << key;
    }
    // The fake server lists the newest card first: JC-2 was added last and comes out on top.
    EXPECT_EQ(titles(page), QStringList({QStringLiteral("JC-2 • Mala"), QStringLiteral("JC-1 • Ravi")}));

    auto *status = child<QComboBox>(page, "job-cards-status");
    auto *category = child<QComboBox>(page, "job-cards-category");
    // The steps below pick entries by their text and do not touch all of them; the counts catch an
    // entry that was added or lost.
    EXPECT_EQ(status->count(), 5);
    EXPECT_EQ(category->count(), 4);
    // Each step changes one box and keeps what the steps before it chose. The third picks CCTV
    // while Waiting is still set: JC-1 is CCTV but Delivered, JC-2 is Waiting but of another
    // category, so nothing is listed. The entry is the text on screen, status and category are the
    // values sent: "Delivery / Done" goes out as "Delivered" and "All" as an empty value.
    const struct {
        QComboBox *box;
        QString entry;
        QString status;
        QString category;
        QStringList listed;
    } steps[] = {
        {status,
         QStringLiteral("Delivery / Done"),
         QStringLiteral("Delivered"),
         QString(),
         {QStringLiteral("JC-1 • Ravi")}},
        {status, QStringLiteral("Waiting"), QStringLiteral("Waiting"), QString(), {QStringLiteral("JC-2 • Mala")}},
        {category, QStringLiteral("CCTV"), QStringLiteral("Waiting"), QStringLiteral("CCTV"), {}},
        {status, QStringLiteral("All"), QString(), QStringLiteral("CCTV"), {QStringLiteral("JC-1 • Ravi")}},
        {category,
         QStringLiteral("Computer & Laptop"),
         QString(),
         QStringLiteral("Computer & Laptop"),
         {QStringLiteral("JC-2 • Mala")}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.entry.toStdString());
        // The server's record grows through the whole loop, so each step counts from where it
        // started.
        const qsizetype before = listRequests().size();
        choose(step.box, step.entry);
        waitLoaded(page);
        ASSERT_EQ(listRequests().size(), before + 1) << "a change of a filter loads once";
        const QUrlQuery query = listRequests().last().queryItems();
        // The ampersand in "Computer & Laptop" has to travel percent-encoded, or it would split
        // the query into two items. Full decoding turns it back into the text that was chosen.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded), step.status);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded), step.category);
        EXPECT_TRUE(query.hasQueryItem(QStringLiteral("status")));
        EXPECT_TRUE(query.hasQueryItem(QStringLiteral("category")));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("200"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
        EXPECT_EQ(titles(page), step.listed);
    }
}

TEST_F(ServerJobCardsPageTest, AServerWithTwoHundredFiftyCardsListsTheFirstTwoHundred)
{
    for (int i = 1; i <= 250; ++i)
        jobCards.add(json{{"job_card_number", "JC-" + std::to_string(i)}, {"customer_name", "C"}});
    ServerJobCardsPage *page = openList();
    // The tester checks the model's own consistency, now and on its later signals. In Warning mode
    // a breach is logged and does not fail the test by itself.
    QAbstractItemModelTester tester(list(page)->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    const QStringList shown = titles(page);
    // Newest first, 200 rows run from JC-250 down to JC-51, since 250 - 199 = 51. JC-50 and older
    // stay unlisted. ASSERT guards first() and last(), which need a list that is not empty.
    ASSERT_EQ(shown.size(), 200);
    EXPECT_EQ(shown.first(), QStringLiteral("JC-250 • C")) << "in the server's order";
    EXPECT_EQ(shown.last(), QStringLiteral("JC-51 • C"));
}

TEST_F(ServerJobCardsPageTest, RowsShowNumberOrIdCustomerCategoryStatusProductAndLock)
{
    // An absent or empty number falls back to the id with a hash sign, as in "#17" and "#19". The
    // separator stays when its parts are absent, hence the bare " • " subtitles. The lock needs
    // the JSON boolean true: the number 1 and the text "true" do not set it. An id sent as the
    // text "20" does not cost the card its row.
    const struct {
        json card;
        QString title;
        QString subtitle;
        QString product;
        bool locked;
    } cases[] = {
        {json{{"id", 17}, {"customer_name", "Ravi"}, {"has_credentials", true}}, QStringLiteral("#17 • Ravi"),
         QStringLiteral(" • "), QString(), true},
        {json{{"id", 18},
              {"job_card_number", "JC-18"},
              {"service_category", "CCTV"},
              {"job_status", "Waiting"},
              {"product_or_project", "DVR"},
              {"has_credentials", false}},
         QStringLiteral("JC-18 • "), QStringLiteral("CCTV • Waiting"), QStringLiteral("DVR"), false},
        {json{{"id", 19}, {"job_card_number", ""}, {"customer_name", "Mala"}, {"has_credentials", 1}},
         QStringLiteral("#19 • Mala"), QStringLiteral(" • "), QString(), false},
        {json{{"id", "20"}, {"job_card_number", "JC-20"}, {"customer_name", "Anu"}, {"has_credentials", "true"}},
         QStringLiteral("JC-20 • Anu"), QStringLiteral(" • "), QString(), false},
        {json{{"id", 21}, {"job_card_number", "JC-21"}, {"customer_name", "Sita"}}, QStringLiteral("JC-21 • Sita"),
         QStringLiteral(" • "), QString(), false},
    };
    json items = json::array();
    for (const auto &c : cases)
        items.push_back(c.card);
    // Queued as a ready answer instead of going through jobCards, so the items arrive in the order
    // of the table and row n belongs to case n.
    server->answerOnce("GET", QStringLiteral("api/v1/job-cards"), FakeAnswer::json(200, json{{"items", items}}));
    ServerJobCardsPage *page = openList();
    const QAbstractItemModel *model = list(page)->model();
    // ASSERT stops here on a wrong count, because the loop uses the row as an index into cases and
    // one row too many would read past its end.
    ASSERT_EQ(model->rowCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < model->rowCount(); ++row) {
        const auto &c = cases[row];
        SCOPED_TRACE(c.card.dump());
        const QModelIndex index = model->index(row, 0);
        EXPECT_EQ(index.data(ServerJobCardListModel::TitleRole).toString(), c.title);
        EXPECT_EQ(index.data(ServerJobCardListModel::SubtitleRole).toString(), c.subtitle);
        EXPECT_EQ(index.data(ServerJobCardListModel::ProductRole).toString(), c.product);
        EXPECT_EQ(index.data(ServerJobCardListModel::LockedRole).toBool(), c.locked);
    }
}

TEST_F(ServerJobCardsPageTest, FailedLoadsKeepTheEarlierRowsUnderTheirMessage)
{
    jobCards.add(json{{"job_card_number", "JC-1"}, {"customer_name", "Ravi"}});
    ServerJobCardsPage *page = openList();
    auto *search = child<QLineEdit>(page, "job-cards-search");
    // The first case types 2 + 251 + 2 characters, which trim to 251, one above the limit of 250,
    // so the page refuses it without a request. The last one answers 200 with an item whose id is
    // 0: the whole list is rejected with a message instead of being shown as empty.
    const struct {
        const char *name;
        QString text;
        std::optional<FakeAnswer> answer;
        QString message;
        int requestsSent;
    } cases[] = {
        {"251 characters after trimming", QStringLiteral("  ") + QString(251, QLatin1Char('a')) + QStringLiteral("  "),
         std::nullopt, QStringLiteral("Invalid server Job Card page request."), 0},
        {"not allowed", QStringLiteral("ravi"), FakeAnswer::detail(403, "forbidden"),
         QStringLiteral("This ERP user is not allowed to view server job cards."), 1},
        {"session expired", QStringLiteral("ravi"), FakeAnswer::detail(401, "expired"),
         QStringLiteral("The server session expired or was rejected. Sign in again."), 1},
        {"server fault", QStringLiteral("ravi"), FakeAnswer::detail(500, "boom"),
         QStringLiteral("Server job cards request failed with HTTP 500."), 1},
        {"not a list", QStringLiteral("ravi"), FakeAnswer::json(200, json{{"items", json::array({json{{"id", 0}}})}}),
         QStringLiteral("The server returned an invalid Job Card list."), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An answer is queued only where a request will follow. One left over from a case that
        // sends nothing would be taken by the next case's load.
        if (c.answer)
            server->answerOnce("GET", QStringLiteral("api/v1/job-cards"), *c.answer);
        const qsizetype before = listRequests().size();
        search->setText(c.text);
        QTest::keyClick(search, Qt::Key_Return);
        waitLoaded(page);
        EXPECT_EQ(listRequests().size() - before, c.requestsSent);
        EXPECT_EQ(error(page)->text(), c.message);
        EXPECT_TRUE(error(page)->isVisible());
        // The row from the first load survives each failure, whether the search was refused before
        // sending or by the server.
        EXPECT_EQ(titles(page), QStringList({QStringLiteral("JC-1 • Ravi")}));
    }
    // 250 characters between blanks are within the limit; a good load clears the message.
    search->setText(QStringLiteral("   ") + QString(250, QLatin1Char('b')) + QStringLiteral(" "));
    QTest::mouseClick(child<QToolButton>(page, "job-cards-search-button"), Qt::LeftButton);
    waitLoaded(page);
    // The 3 + 250 + 1 typed characters reach the server as the trimmed 250.
    EXPECT_EQ(listRequests().last().queryItems().queryItemValue(QStringLiteral("search")),
              QString(250, QLatin1Char('b')));
    EXPECT_FALSE(error(page)->isVisible());
    // A good answer without matches does replace the rows, unlike the failed loads above.
    EXPECT_TRUE(titles(page).isEmpty());
}

TEST_F(ServerJobCardsPageTest, ReloadsFromRefreshAndPullingAlsoWhenEmptyOneAtATime)
{
    ServerJobCardsPage *page = openList();
    EXPECT_TRUE(titles(page).isEmpty());
    jobCards.add(json{{"job_card_number", "JC-1"}, {"customer_name", "Ravi"}});
    const qsizetype before = listRequests().size();
    pull(page);
    // These checks have to come before the event loop runs again, as the load could end there and
    // enable the controls.
    EXPECT_TRUE(page->isLoading());
    EXPECT_TRUE(child<QProgressBar>(page, "job-cards-progress")->isVisible());
    for (const char *name : {"job-cards-refresh", "job-cards-search-button"})
        EXPECT_FALSE(child<QToolButton>(page, name)->isEnabled()) << name;
    EXPECT_FALSE(child<QComboBox>(page, "job-cards-status")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(page, "job-cards-category")->isEnabled());
    page->load(); // ignored while the first runs
    waitLoaded(page);
    // One request for two calls: the second load() was dropped, not kept for later.
    EXPECT_EQ(listRequests().size(), before + 1);
    EXPECT_EQ(titles(page), QStringList({QStringLiteral("JC-1 • Ravi")})) << "pulling an empty list reloads it";

    jobCards.add(json{{"job_card_number", "JC-2"}, {"customer_name", "Mala"}});
    QTest::mouseClick(child<QToolButton>(page, "job-cards-refresh"), Qt::LeftButton);
    waitLoaded(page);
    EXPECT_EQ(titles(page), QStringList({QStringLiteral("JC-2 • Mala"), QStringLiteral("JC-1 • Ravi")}));
    EXPECT_FALSE(child<QProgressBar>(page, "job-cards-progress")->isVisible());
}

TEST_F(ServerJobCardsPageTest, ARowOpensTheDetailAndComingBackReloads)
{
    jobCards.add(json{{"id", 33}, {"job_card_number", "JC-33"}, {"customer_name", "Ravi"}});
    ServerJobCardsPage *page = openList();
    QListView *rows = list(page);
    // visualRect() gives the row in viewport coordinates, which is what a click sent to the
    // viewport needs.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rows->visualRect(rows->model()->index(0, 0)).center());
    ASSERT_TRUE(
        erp::test::eventually([this] { return stack->top()->objectName() == QLatin1String("job-card-detail"); }));
    // Counted while the detail is on top, so the one request more below can only come from going
    // back.
    const qsizetype before = listRequests().size();
    stack->back();
    waitLoaded(page);
    EXPECT_EQ(stack->top(), page);
    EXPECT_EQ(listRequests().size(), before + 1);
}

TEST_F(ServerJobCardsPageTest, ANewCardIsListedWhenTheEntryGivesWayToPartsAndLabour)
{
    // The only customer on the server, so row 0 of the picker has to be this one.
    customer("Ravi Stores");
    ServerJobCardsPage *page = openList();
    click(child<QPushButton>(page, "job-cards-new"));
    auto *entry = qobject_cast<ServerJobCardCreatePage *>(stack->top());
    ASSERT_NE(entry, nullptr);

    // The customer comes from the server picker.
    QTest::mouseClick(child<SelectedRecordTile>(entry, "selected-record-tile"), Qt::LeftButton);
    auto *picker = qobject_cast<ServerRecordPickerPage *>(stack->top());
    ASSERT_NE(picker, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(erp::test::eventually([picker] { return !picker->isLoading(); }));
    auto *customers = child<QListView>(picker, "picker-list");
    ASSERT_EQ(customers->model()->rowCount(), 1);
    QTest::mouseClick(customers->viewport(), Qt::LeftButton, Qt::NoModifier,
                      customers->visualRect(customers->model()->index(0, 0)).center());
    ASSERT_TRUE(erp::test::eventually([this, entry] { return stack->top() == entry; }));
    type(child<QLineEdit>(entry, "job-card-product"), QStringLiteral("DVR 8 channel"));
    click(child<QPushButton>(entry, "job-card-save"));
    // The condition is polled while pages change, so top() is checked for null before its name is
    // read.
    ASSERT_TRUE(erp::test::eventually(
        [this] { return stack->top() && stack->top()->objectName() == QLatin1String("job-card-entries"); }));
    // The list lies covered by the entries page here and still has to load the new card.
    waitLoaded(page);
    EXPECT_EQ(titles(page), QStringList({QStringLiteral("JC-1 • Ravi Stores")})) << "listed before coming back";

    stack->back();
    EXPECT_EQ(stack->top(), page);
    // Read without waiting for a load: the rows must be there the moment the page is on top. That
    // the list is on top at all shows that the entry form did not stay on the stack under the
    // entries page.
    EXPECT_EQ(titles(page), QStringList({QStringLiteral("JC-1 • Ravi Stores")}));
}

TEST_F(ServerJobCardsPageTest, AnAnswerAfterThePageClosedChangesNothing)
{
    server->answerOnce("GET", QStringLiteral("api/v1/job-cards"), FakeAnswer::noAnswer());
    stack->push(new QWidget);
    // Built by hand, because openList() waits for the load to end and this one must still be open
    // when the page goes.
    auto *page = new ServerJobCardsPage(*config, session);
    show(page);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->isLoading());
    // The request has to reach the server first. If the page were deleted before anything was
    // sent, no late answer could arrive and the test would prove nothing.
    ASSERT_TRUE(eventually([this] { return !server->requestsTo(QStringLiteral("api/v1/job-cards")).isEmpty(); }));
    stack->back(); // deletes the page while its load waits
    // The request times out after the page is gone.
    ASSERT_TRUE(everyRequestEnded(*server));
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace erp::test
