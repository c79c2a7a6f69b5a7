// The staged import page driven as a user drives it, against the test's live
// database and the fake company server on loopback.
#include "pages/settings/server_sync_page.h"
#include "pages/settings/server_sync_review_page.h"
#include "support/event_wait.h"

#include "server_sync_fixture.h"

#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

// Seeds local rows, and server rows where a test needs a match, then opens the page and works it
// through its buttons. Seeding comes before open() because the page reads its preview while
// loading, and open() returns once that load has ended. A stage then goes through a confirmation,
// a run and a fresh preview; runStage() covers that path, while tests that cancel or look into a
// running stage arm the answer and click themselves. Results are read back from labels found by
// object name and from the requests and rows the fake server holds.
class ServerSyncPageTest : public ServerSyncPages {
protected:
    // Distinct small n give distinct ten-digit mobiles, so mobile(3) is 9876500003. The base does
    // not fit 32 bits, hence the 64-bit sum.
    static QString mobile(int n) { return QString::number(9876500000LL + n); }

    // A bill with no customer id and no items. That is enough to be counted in the preview, and
    // the test using it never runs a stage that would send it.
    static void bill(const QString &number)
    {
        insert(db(), QStringLiteral("bills"),
               {{QStringLiteral("bill_number"), number},
                {QStringLiteral("customer_name"), QStringLiteral("C")},
                {QStringLiteral("customer_mobile"), QString()},
                {QStringLiteral("bill_date"), QStringLiteral("2026-04-05")},
                {QStringLiteral("bill_type"), QStringLiteral("GST")},
                {QStringLiteral("subtotal"), 1180.0},
                {QStringLiteral("grand_total"), 1180.0},
                {QStringLiteral("balance_amount"), 1180.0},
                {QStringLiteral("financial_year"), QStringLiteral("2026-27")}});
    }

    // A Stage 1 with 4 new and 2 known customers, 25 customers whose mobile
    // two server customers share, 3 new products and 1 known.
    void mixedMasters()
    {
        // Mobiles 0 to 3 have no server counterpart, so these four are the ones to be created. The
        // three loops use index ranges that do not overlap (0-3, 10-11, 100-124); a shared mobile
        // would move a customer into another group and change the expected sums.
        for (int i = 0; i < 4; ++i)
            addCustomer(QStringLiteral("New %1").arg(i), mobile(i));
        for (int i = 10; i < 12; ++i) {
            addCustomer(QStringLiteral("Known %1").arg(i), mobile(i));
            serverCustomer(QStringLiteral("Known %1").arg(i), mobile(i));
        }
        // Two server customers per local mobile leave no single match, so all 25 go to review. The
        // number has to stay above 20, or the result card would have no messages left to fold into
        // its "more" line.
        for (int i = 100; i < 125; ++i) {
            addCustomer(QStringLiteral("Twice %1").arg(i), mobile(i));
            serverCustomer(QStringLiteral("Twice A %1").arg(i), mobile(i));
            serverCustomer(QStringLiteral("Twice B %1").arg(i), mobile(i));
        }
        // These products carry no barcode, so the SKU is what can match them. SKU-0 to SKU-2 are
        // absent on the server, while Dvr exists there under the same SKU and counts as already
        // present.
        for (int i = 0; i < 3; ++i)
            addProduct(QStringLiteral("Cam %1").arg(i), {}, QStringLiteral("SKU-%1").arg(i));
        addProduct(QStringLiteral("Dvr"), {}, QStringLiteral("SKU-DVR"));
        serverProduct(QStringLiteral("Dvr"), {}, QStringLiteral("SKU-DVR"));
    }

    // Confirms the stage's dialog and waits for the run and its preview.
    void runStage(ServerSyncPage *page, const char *button, QString *dialogText = nullptr)
    {
        // The answer must be armed before the click: the confirmation opens inside the click, and
        // nothing after it would run while the dialog waits.
        answerNextConfirmation(true, dialogText);
        click(page, button);
        // A confirmed stage is already syncing when the click returns, so this wait cannot pass
        // before the run has begun. It covers failed runs too; callers check errorText()
        // themselves.
        ASSERT_TRUE(erp::test::eventually([page] { return !page->isSyncing(); }));
    }
};

TEST_F(ServerSyncPageTest, PreviewShowsWhatIsReadyAndWhatComesNext)
{
    // Customers 0 to 99 get a valid mobile of their own and 100 to 119 the too short "12345",
    // which splits the 120 into 100 ready and 20 for review.
    for (int i = 0; i < 120; ++i)
        addCustomer(QStringLiteral("Customer %1").arg(i), i < 100 ? mobile(i) : QStringLiteral("12345"));
    // A barcode alone makes Cam ready. Loose has neither barcode nor SKU and is the one product
    // for review.
    addProduct(QStringLiteral("Cam"), QStringLiteral("8901"), {});
    addProduct(QStringLiteral("Loose"), {}, {});
    for (int i = 1; i <= 3; ++i)
        bill(QStringLiteral("GST-%1").arg(i));
    // Taken from the service over the same database before the page opens, so the cards below are
    // compared with the figures the page should have loaded.
    const LocalServerSyncPreview expected = service().preview();

    ServerSyncPage *page = open<ServerSyncPage>();
    ASSERT_FALSE(page->errorText()) << page->errorText()->toStdString();
    EXPECT_EQ(figure(page, "metric-customers-ready"), QStringLiteral("100"));
    EXPECT_EQ(labelText(child<QWidget>(page, "metric-customers-ready"), "metric-note"),
              QStringLiteral("20 need review"));
    EXPECT_EQ(figure(page, "metric-products-ready"), QStringLiteral("1"));
    EXPECT_EQ(labelText(child<QWidget>(page, "metric-products-ready"), "metric-note"),
              QStringLiteral("1 need barcode/SKU review"));
    const struct {
        const char *card;
        qint64 value;
    } next[] = {{"metric-sales", expected.billCount},
                {"metric-job-cards", expected.serviceJobCardCount},
                {"metric-loans", expected.loanCount},
                {"metric-monthly-plans", expected.monthlyPlanCount}};
    for (const auto &c : next) {
        EXPECT_EQ(figure(page, c.card), QString::number(c.value)) << c.card;
        EXPECT_TRUE(child<QWidget>(page, c.card)->findChildren<QLabel *>(QStringLiteral("metric-note")).isEmpty());
    }
    // Ties the expected values to the three seeded bills; without it the card checks would also
    // pass if service and page both reported zero.
    EXPECT_EQ(expected.billCount, 3);
}

TEST_F(ServerSyncPageTest, StageOneShowsSummedCountsAndTheFirstTwentyMessages)
{
    mixedMasters();
    ServerSyncPage *page = open<ServerSyncPage>();
    QString dialogText;
    runStage(page, "stage1-sync", &dialogText);
    EXPECT_TRUE(dialogText.startsWith(QStringLiteral("Safe mode creates only missing Customers and Products")));
    ASSERT_FALSE(page->errorText()) << page->errorText()->toStdString();

    const QWidget *card = child<QWidget>(page, "stage1-result");
    EXPECT_EQ(labelText(card, "result-title"), QStringLiteral("Last sync result"));
    // The first three lines are sums over both kinds: 4 + 3 created, 2 + 1 existing, 25 + 0 for
    // review. The last two split the same figures by kind.
    EXPECT_EQ(texts(card, QStringLiteral("result-line")),
              (QStringList{QStringLiteral("Created on server: 7"), QStringLiteral("Already on server: 3"),
                           QStringLiteral("Needs review: 25"),
                           QStringLiteral("Customers: 4 created / 2 existing / 25 review"),
                           QStringLiteral("Products: 3 created / 1 existing / 0 review")}));
    // Of the 25 review messages the card lists 20 and counts the other 5. They all come from the
    // customers sharing a mobile, so they start with such a name.
    const QStringList messages = texts(card, QStringLiteral("review-message"));
    EXPECT_EQ(messages.size(), 20);
    for (const QString &message : messages)
        EXPECT_TRUE(message.startsWith(QStringLiteral("Twice "))) << message.toStdString();
    EXPECT_EQ(labelText(card, "review-more"), QStringLiteral("+ 5 more"));
    // The server received only the missing records.
    EXPECT_EQ(creates(QStringLiteral("customers")).size(), 4);
    EXPECT_EQ(creates(QStringLiteral("products")).size(), 3);
    EXPECT_TRUE(page->progressText().isEmpty());
    EXPECT_FALSE(child<QWidget>(page, "stage-progress")->isVisible());
}

TEST_F(ServerSyncPageTest, CancellingAStageChangesNothing)
{
    mixedMasters();
    ServerSyncPage *page = open<ServerSyncPage>();
    // A finished stage first, so that there is a result card whose lines a cancelled stage could
    // wrongly clear or replace.
    runStage(page, "stage1-sync");
    const QStringList before = texts(child<QWidget>(page, "stage1-result"), QStringLiteral("result-line"));
    // Read after runStage() has seen the follow-up preview end, so no request of that stage can
    // still raise the count.
    const qsizetype requests = server->requests().size();

    const struct {
        const char *button;
        const char *title;
    } stages[] = {{"stage1-sync", "Sync missing masters?"},
                  {"stage2-sync", "Sync Sales + Service Job Cards?"},
                  {"stage3-sync", "Sync historical Loans?"}};
    for (const auto &stage : stages) {
        QString title;
        answerNextConfirmation(false, nullptr, &title);
        click(page, stage.button);
        // The title is filled by the dialog's handler, so a match also proves that the
        // confirmation did open for this stage.
        EXPECT_EQ(title, QString::fromUtf8(stage.title));
        EXPECT_FALSE(page->isSyncing());
    }
    // Lets queued work run before the final checks; a stage started late through the event loop
    // would otherwise go unnoticed.
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(page->isSyncing());
    EXPECT_EQ(server->requests().size(), requests);
    EXPECT_EQ(texts(child<QWidget>(page, "stage1-result"), QStringLiteral("result-line")), before);
}

TEST_F(ServerSyncPageTest, FailingStagesKeepThePreviewAndDropTheirCard)
{
    ServerSyncPage *page = open<ServerSyncPage>();
    // This run succeeds on an empty database and leaves the Stage 2 card that the failing run must
    // take away.
    runStage(page, "stage2-sync");
    ASSERT_FALSE(page->errorText()) << page->errorText()->toStdString();
    EXPECT_EQ(labelText(child<QWidget>(page, "stage2-result"), "result-title"), QStringLiteral("Stage 2 result"));

    // The server fails the mapping list Stage 2 reads first.
    server->answerOnce("GET", QStringLiteral("api/v1/customers"), FakeAnswer::detail(503, "Server busy"));
    runStage(page, "stage2-sync");
    ASSERT_TRUE(page->errorText());
    EXPECT_TRUE(page->findChildren<QWidget *>(QStringLiteral("stage2-result")).isEmpty());
    EXPECT_TRUE(child<QLabel>(page, "sync-error")->isVisible());
    EXPECT_EQ(child<QLabel>(page, "sync-error")->text(), *page->errorText());
    EXPECT_TRUE(page->preview());
    EXPECT_TRUE(child<QWidget>(page, "metric-customers-ready")->isVisible());
    for (const char *button : {"stage1-sync", "stage2-sync", "stage3-sync", "review-cleanup"})
        EXPECT_TRUE(child<QPushButton>(page, button)->isEnabled()) << button;
}

TEST_F(ServerSyncPageTest, StagesTwoAndThreeNeedVersionNine)
{
    // One below the version Stages 2 and 3 need, and set before open() hands the session to the
    // page.
    session.capabilities.baseApiVersion = 8;
    ServerSyncPage *page = open<ServerSyncPage>();
    const struct {
        const char *button;
        const char *card;
        const char *message;
    } cases[] = {{"stage2-sync", "stage2-result", "Stage 2 needs a newer company server."},
                 {"stage3-sync", "stage3-result", "Stage 3 needs a newer company server."}};
    // Both stages run on one page, so the second pass also checks that the new message replaces
    // the one from Stage 2.
    for (const auto &c : cases) {
        runStage(page, c.button);
        EXPECT_EQ(page->errorText().value_or(QString()), QString::fromUtf8(c.message));
        EXPECT_EQ(child<QLabel>(page, "sync-error")->text(), QString::fromUtf8(c.message));
        EXPECT_TRUE(page->findChildren<QWidget *>(QString::fromUtf8(c.card)).isEmpty());
    }
    EXPECT_TRUE(server->requestsTo(QStringLiteral("api/v1/sync-import/sales")).isEmpty());
}

TEST_F(ServerSyncPageTest, ARunningStageLocksEveryActionAndAClosedPageStaysClosed)
{
    for (int i = 0; i < 30; ++i)
        addCustomer(QStringLiteral("New %1").arg(i), mobile(i));
    ServerSyncPage *page = open<ServerSyncPage>();
    // runStage() would wait for the end; here the page has to be examined while its 30 creates are
    // still under way.
    answerNextConfirmation(true);
    click(page, "stage1-sync");
    ASSERT_TRUE(page->isSyncing());
    EXPECT_EQ(child<QPushButton>(page, "stage1-sync")->text(), QStringLiteral("Syncing…"));
    for (const char *button : {"stage1-sync", "stage2-sync", "stage3-sync", "review-cleanup"})
        EXPECT_FALSE(child<QPushButton>(page, button)->isEnabled()) << button;
    EXPECT_FALSE(child<QToolButton>(page, "refresh-preview")->isEnabled());
    EXPECT_EQ(labelText(page, "stage-progress-text"), QStringLiteral("Starting…"));

    // Closed mid-stage: the run still ends in the service, the page is gone.
    const QPointer<ServerSyncPage> watched(page);
    stack->back();
    // Runs pending deleteLater() calls at once, so the QPointer turns null here if the page was
    // released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched);
    // With the page gone its isSyncing() can no longer be asked; the task's own count of runs
    // tells when the work has ended. All 30 customers on the server then show that closing did not
    // cut it short.
    ASSERT_TRUE(erp::test::eventually([] { return ServerSyncTask::running() == 0; }));
    EXPECT_EQ(creates(QStringLiteral("customers")).size(), 30);
    EXPECT_EQ(masters.rows(Kind::customers).size(), 30);
}

TEST_F(ServerSyncPageTest, ProgressLabelFollowsTheRun)
{
    for (int i = 0; i < 150; ++i)
        addCustomer(QStringLiteral("New %1").arg(i), mobile(i));
    ServerSyncPage *page = open<ServerSyncPage>();
    answerNextConfirmation(true);
    click(page, "stage1-sync");
    QStringList shown;
    // Every text the label holds between passes of the event loop, until the
    // run of 150 creates, one request each, ends.
    ASSERT_TRUE(eventually(
        [&] {
            const bool syncing = page->isSyncing();
            const QString now = labelText(page, "stage-progress-text");
            // Stores a text when it differs from the last one stored, so the list holds changes
            // rather than one entry per pass. The text left after the run is kept out by the
            // syncing check.
            if (syncing && (shown.isEmpty() || shown.last() != now))
                shown.append(now);
            return !syncing;
        },
        2 * kGenerousWaitMs));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("Starting…"));
    // The service's own messages replaced the start text while it ran.
    EXPECT_GT(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(labelText(page, "stage-progress-text").isEmpty());
    EXPECT_EQ(creates(QStringLiteral("customers")).size(), 150);
}

TEST_F(ServerSyncPageTest, ReturningFromReviewCleanupReloadsThePreview)
{
    addCustomer(QStringLiteral("Ravi"), mobile(1));
    ServerSyncPage *page = open<ServerSyncPage>();
    EXPECT_EQ(figure(page, "metric-customers-ready"), QStringLiteral("1"));
    click(page, "review-cleanup");
    auto *review = qobject_cast<ServerSyncReviewPage *>(stack->top());
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(erp::test::eventually([review] { return !review->isLoading(); }));
    // Added after the review page has loaded and while it is on top. The ready figure can go from
    // 1 to 2 only if the import page reads its preview again on return.
    addCustomer(QStringLiteral("Anu"), mobile(2));
    stack->back();
    ASSERT_EQ(stack->top(), page);
    ASSERT_TRUE(erp::test::eventually([page] { return !page->isLoading(); }));
    EXPECT_EQ(figure(page, "metric-customers-ready"), QStringLiteral("2"));
}

} // namespace
} // namespace erp::test
