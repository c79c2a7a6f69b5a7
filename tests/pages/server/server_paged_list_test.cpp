/*
 * Checks the shared card list against a fake sales route: paging, an empty result, failed reads
 * and a fault while an answer is turned into cards. openList() builds a page around the list,
 * gives it a function that reads from an offset, and starts the first load. The tests then press
 * the button for more or call retry(). Reads end later than the call that starts them, so each
 * test waits for the list to be idle before it looks at the cards, the error line or the last
 * offset.
 */
#include "data/api/ostrel_sales_document_calls.h"
#include "models/server/ostrel_json.h"
#include "pages/server/server_paged_list.h"
#include "support/event_wait.h"

#include "server_pages_fixture.h"
#include "support/fake_server_sales.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <stdexcept>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Handed to the list as its sentence for failures that bring no words fit for the user.
const QString kFallback = QStringLiteral("Server sales could not be shown.");

// The shared paged list over the fake server's sales route, placed as a
// page places it: the busy bar and the error line above the cards.
class ServerPagedListTest : public ServerPagesFixture {
protected:
    void SetUp() override
    {
        ServerPagesFixture::SetUp();
        server->serveSales(&sales);
        session = signIn(9, QStringLiteral("MD"), QStringLiteral("Main"));
    }

    // Bill numbers start at 1 but cards at 0, so the card at index 100 carries INV-101.
    void addInvoices(int count)
    {
        for (int i = 0; i < count; ++i)
            sales.add(json{{"bill_number", "INV-" + std::to_string(i + 1)}, {"customer_name", "Customer"}});
    }

    // `fault`, when set, is thrown while the answer is read into cards.
    ServerPagedList *openList(const QString &emptyText, const char *fault = nullptr)
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *list = new ServerPagedList(QStringLiteral("paged-list"), QStringLiteral("paged-progress"),
                                         QStringLiteral("paged-error"), emptyText, kFallback, page);
        // The list makes the busy bar and the error line, but the page places them. They end up
        // beside the list, which is why the tests look for them from its parent.
        column->addWidget(list->busy());
        column->addWidget(list->error());
        column->addWidget(list, 1);
        // Runs for the first load, for each further page and for a retry; the list chooses the
        // offset. The session is read when the function runs, so it must still be the signed-in
        // one.
        list->setRead([this, fault](int offset) {
            return OstrelSalesDocumentCalls(client)
                .loadSalesPage(*config, offset, QString(), session)
                .then([fault](const OstrelServerDocumentPage &answer) {
                    // Thrown inside the continuation, the exception travels in the future, so the
                    // list meets it as a failed read and not at the call itself.
                    if (fault)
                        throw std::runtime_error(fault);
                    // Whether more is offered follows the server's answer, not a count made here.
                    ServerCardPage cards{{}, answer.hasMore};
                    for (const json &record : answer.items)
                        cards.cards.append({OstrelJson::field(record, "bill_number"),
                                            OstrelJson::field(record, "customer_name"),
                                            OstrelJson::asInt(OstrelJson::at(record, "id"))});
                    return cards;
                });
        });
        // The page is shown before the load because the helpers below ask isVisible(), which is
        // false for any widget in a hidden window.
        show(page);
        list->reload();
        waitIdle(list);
        return list;
    }

    static void waitIdle(const ServerPagedList *list)
    {
        EXPECT_TRUE(erp::test::eventually([list] { return !list->isLoading(); })) << "the read never ended";
    }

    // A missing button and a hidden one both give null, so a test can ask simply whether more is
    // offered.
    static QPushButton *loadMoreOf(const ServerPagedList *list)
    {
        auto *button = list->findChild<QPushButton *>(QStringLiteral("load-more"));
        return button && button->isVisible() ? button : nullptr;
    }

    static QString errorShown(const ServerPagedList *list)
    {
        const auto *line = list->parentWidget()->findChild<QLabel *>(QStringLiteral("paged-error"));
        return line && line->isVisible() ? line->text() : QString();
    }

    // Needs at least one sales request on record, since last() must not be called on an empty
    // list.
    QString lastOffset() const
    {
        return server->requestsTo(QStringLiteral("api/v1/sales"))
            .last()
            .queryItems()
            .queryItemValue(QStringLiteral("offset"));
    }

    FakeServerSales sales;
    OstrelServerSession session;
    OstrelApiClient client;
};

TEST_F(ServerPagedListTest, TheFirstPageThenTheNextAfterLoadMore)
{
    // With 100 cards to a page, 130 invoices make one full page and a short one of 30, read from
    // the offsets 0 and 100.
    addInvoices(130);
    ServerPagedList *list = openList(QStringLiteral("No server sales found."));
    // Watches the model while the second page is added. In this mode a broken model rule is logged
    // as a warning and does not fail the test.
    QAbstractItemModelTester tester(list->view()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(lastOffset(), QStringLiteral("0"));
    EXPECT_EQ(list->cardCount(), 100);
    EXPECT_EQ(list->cardAt(0).title, QStringLiteral("INV-1"));
    EXPECT_EQ(list->state(), LoadState::State::Content);
    EXPECT_EQ(errorShown(list), QString());
    QPushButton *more = loadMoreOf(list);
    ASSERT_NE(more, nullptr) << "a full page offers more";

    more->setFocus();
    QTest::keyClick(more, Qt::Key_Space);
    // Checked before any waiting: the key press itself must start the read and show the bar, ahead
    // of the answer.
    EXPECT_TRUE(list->isLoading());
    EXPECT_TRUE(list->parentWidget()->findChild<QProgressBar *>(QStringLiteral("paged-progress"))->isVisible());
    waitIdle(list);
    EXPECT_EQ(lastOffset(), QStringLiteral("100"));
    EXPECT_EQ(list->cardCount(), 130);
    EXPECT_EQ(list->cardAt(100).title, QStringLiteral("INV-101"));
    EXPECT_EQ(loadMoreOf(list), nullptr) << "a short page ends the list";
    EXPECT_FALSE(list->parentWidget()->findChild<QProgressBar *>(QStringLiteral("paged-progress"))->isVisible());
}

TEST_F(ServerPagedListTest, NothingFoundShowsTheEmptyLineWhereThereIsOne)
{
    const struct {
        const char *name;
        QString emptyText;
        LoadState::State state;
    } cases[] = {
        {"with an empty line", QStringLiteral("No server sales found."), LoadState::State::Empty},
        {"without one", QString(), LoadState::State::Content},
    };
    // Both cases get the same empty answer. Without an empty line to show, the list stays in the
    // Content state with no cards.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServerPagedList *list = openList(c.emptyText);
        EXPECT_EQ(list->cardCount(), 0);
        EXPECT_EQ(list->state(), c.state);
        EXPECT_EQ(list->emptyText(), c.state == LoadState::State::Empty ? c.emptyText : QString());
        EXPECT_EQ(loadMoreOf(list), nullptr);
        EXPECT_EQ(errorShown(list), QString());
        stack->replaceAll(new QWidget);
    }
}

TEST_F(ServerPagedListTest, AFailedReadShowsTheServersSentenceKeepsTheCardsAndRetryGoesOn)
{
    addInvoices(130);
    // The sentence carries the status only; the answer's body, "down", must not appear in it.
    const QString failed = QStringLiteral("Server sales request failed with HTTP 503.");

    // The first read fails: no cards, and the failure, not the empty line.
    server->answerOnce("GET", QStringLiteral("api/v1/sales"), FakeAnswer::raw(503, "down"));
    // The failing answer serves a single request, so the retry below reaches the real sales route
    // again.
    ServerPagedList *list = openList(QStringLiteral("No server sales found."));
    EXPECT_EQ(errorShown(list), failed);
    EXPECT_EQ(list->cardCount(), 0);
    // A failed read says nothing about whether there are sales, so the state must not turn to
    // Empty.
    EXPECT_EQ(list->state(), LoadState::State::Content);
    list->retry();
    waitIdle(list);
    EXPECT_EQ(lastOffset(), QStringLiteral("0")) << "with no cards the retry starts afresh";
    EXPECT_EQ(list->cardCount(), 100);
    EXPECT_EQ(errorShown(list), QString());

    // The next page fails: the cards stay and so does the way on.
    server->answerOnce("GET", QStringLiteral("api/v1/sales"), FakeAnswer::raw(503, "down"));
    QTest::keyClick(loadMoreOf(list), Qt::Key_Space);
    waitIdle(list);
    EXPECT_EQ(errorShown(list), failed);
    EXPECT_EQ(list->cardCount(), 100);
    ASSERT_NE(loadMoreOf(list), nullptr);
    // The retry repeats the page that failed, from offset 100. The 100 cards already shown stay
    // and 30 join them, so none is read twice.
    list->retry();
    waitIdle(list);
    EXPECT_EQ(lastOffset(), QStringLiteral("100"));
    EXPECT_EQ(list->cardCount(), 130);
    EXPECT_EQ(errorShown(list), QString());
}

TEST_F(ServerPagedListTest, AFaultReadingTheAnswerShowsASentenceNotTheExceptionsText)
{
    addInvoices(3);
    // The wording of a json library's exception, standing for any fault that only a developer
    // could read.
    const char *fault = "[json.exception.type_error.302] type must be number, but is string";
    ServerPagedList *list = openList(QStringLiteral("No server sales found."), fault);
    // The failure before this came from the server and showed its status. This one arises while
    // reading a good answer, so the fallback sentence is shown instead.
    EXPECT_EQ(errorShown(list), kFallback);
    EXPECT_FALSE(errorShown(list).contains(QStringLiteral("json.exception")));
    EXPECT_EQ(list->cardCount(), 0);
    EXPECT_EQ(list->state(), LoadState::State::Content);
}

} // namespace
} // namespace erp::test
