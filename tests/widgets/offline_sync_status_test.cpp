/*
 * Drives the offline sync strip and its details dialog against a local database and a fake server,
 * and checks the texts, icons and buttons a user would see. The fixture base supplies the session,
 * controller, database and server. The tests put queue and review rows in place with plain SQL,
 * show the strip, run or hold a sync cycle, and read the outcome from the widgets, the tables and
 * the requests the server received.
 */
#include "database/schema/return_schema.h"
#include "database/sync/return_download_store.h"
#include "database/sync/return_sync_store.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "sync_strip_fixture.h"
#include "widgets/offline_sync_status.h"
#include "widgets/sync_details_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {
namespace {

class OfflineSyncStatusTest : public SyncStripFixture {
protected:
    OfflineSyncStatus *showStrip()
    {
        auto *strip = new OfflineSyncStatus(stack, stack, *session);
        show(strip);
        return strip;
    }

    // Writes the state straight into the queue row, so a test gets a review or conflict row
    // without the server having to answer with one. Rows of other entities with the same local id
    // stay untouched.
    void setQueueStatus(qint64 customerId, const QString &status, const QString &message = QString())
    {
        test::execute(*db,
                      QStringLiteral("UPDATE offline_sync_queue SET status = ?, message = ? WHERE entity = 'customer' "
                                     "AND local_id = ?"),
                      {status, message, customerId});
    }

    // Clicks the details button and waits until the dialog says its review rows are loaded, since
    // reading them straight after the click could find none. It can return null after a failed
    // expectation, so callers assert on the pointer before they use it.
    SyncDetailsDialog *openDetails(OfflineSyncStatus *strip)
    {
        QTest::mouseClick(strip->detailsButton(), Qt::LeftButton);
        SyncDetailsDialog *dialog = strip->detailsDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(waitUntil([dialog] { return dialog->reviewsLoaded(); }));
        }
        return dialog;
    }

    // Serves as a measure of how many cycles have started: the tests expect one such request for
    // each cycle.
    qint64 capabilityRequests() const
    {
        return server->requestsTo(QStringLiteral("api/v1/offline-sync/capabilities")).size();
    }
};

// One row of the band table. `cloud` has three states: without a value the stored connection mode
// is left alone, otherwise true or false is written first. Icon, text and buttons are compared
// when the band is shown, so a row with a hidden band can leave them empty.
struct BandCase {
    const char *name;
    bool signedIn;
    std::optional<bool> cloud;
    bool bandShown;
    const char *icon;
    const char *text;
    bool buttons;
};

class OfflineSyncBandTest : public OfflineSyncStatusTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(OfflineSyncBandTest, ShowsTheConnectionModeAndCounts)
{
    const BandCase c = GetParam();
    // This asks whether a value is present, not whether it is true: LocalOnly holds false and
    // still has to write its mode.
    if (c.cloud) {
        DataConnectionMode(modePath).write(*c.cloud);
        ASSERT_TRUE(controller->loadConnectionMode() == *c.cloud);
    }
    if (!c.signedIn)
        session->logout(helper());
    OfflineSyncStatus *strip = showStrip();

    EXPECT_EQ(strip->band()->isVisible(), c.bandShown);
    // The strip's child stays visible in every mode, also when the band above is hidden.
    EXPECT_EQ(strip->child()->isVisible(), true);
    if (!c.bandShown)
        return;
    EXPECT_EQ(strip->iconName(), QString::fromLatin1(c.icon));
    EXPECT_EQ(strip->statusLabel()->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(strip->detailsButton()->isVisible(), c.buttons);
    EXPECT_EQ(strip->retryButton()->isVisible(), c.buttons);
    if (c.buttons) {
        EXPECT_EQ(strip->detailsButton()->toolTip(), QStringLiteral("Sync details"));
        EXPECT_EQ(strip->retryButton()->text(), QStringLiteral("Retry"));
        EXPECT_TRUE(strip->retryButton()->isEnabled());
    }
}

// The lambda turns each case name into the suffix of the test name. GoogleTest accepts letters,
// digits and underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Modes, OfflineSyncBandTest,
    ::testing::Values(BandCase{"NobodySignedIn", false, true, false, "", "", false},
                      BandCase{"LocalOnly", true, false, true, "storage", "Local Only · Data saved on this device",
                               false},
                      BandCase{"CloudBeforeTheFirstCycle", true, true, true, "cloud_off",
                               "Offline · Pending 0 · Synced 0 · Needs Review/Conflict 0 · Download Review 0", true}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(OfflineSyncStatusTest, ReviewAndConflictRowsAddUpAndTheBandFollowsTheCycle)
{
    QList<qint64> customers;
    for (int i = 0; i < 5; ++i)
        customers << addCustomer(QStringLiteral("Customer %1").arg(i));
    // Customers 0 to 2 become review rows and 3 and 4 conflict rows, so the band has to show 3 + 2
    // = 5 as one number.
    for (int i = 0; i < 5; ++i)
        setQueueStatus(customers.at(i), i < 3 ? QStringLiteral("review") : QStringLiteral("conflict"));
    OfflineSyncStatus *strip = showStrip();

    connect();
    EXPECT_TRUE(controller->ready());
    const QString text = strip->statusLabel()->text();
    // The pending and synced numbers are left open: the two checks compare the text before and
    // after them.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Online · Pending "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" · Needs Review/Conflict 5 · Download Review 0"))) << text.toStdString();
    EXPECT_EQ(strip->iconName(), QStringLiteral("cloud_done"));
    EXPECT_TRUE(strip->detailsButton()->isVisible());
}

TEST_F(OfflineSyncStatusTest, RetryDuringACycleStartsNoOtherAndOtherwiseReportsTheOutcome)
{
    OfflineSyncStatus *strip = showStrip();
    startHangingCycle();
    EXPECT_EQ(strip->retryButton()->text(), QStringLiteral("Syncing…"));
    // The button stays enabled during a cycle, so that a click can be answered with a message
    // instead of being swallowed.
    EXPECT_TRUE(strip->retryButton()->isEnabled());
    QTest::mouseClick(strip->retryButton(), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("Sync is already running"));
    // The events are drained before counting, so a second cycle started by the click would have
    // had its chance to send a request.
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(capabilityRequests(), 1);

    // Once that cycle has given up, the retry says it is checking, then
    // shows where its own cycle ended.
    server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                   FakeAnswer::json(200, {{"entities", {"customer", "product"}}}));
    settle();
    ASSERT_EQ(strip->retryButton()->text(), QStringLiteral("Retry"));
    // Taken once the first cycle has ended, so the difference below belongs to the retry alone.
    const qint64 before = capabilityRequests();
    QTest::mouseClick(strip->retryButton(), Qt::LeftButton);
    // Has to be read before settle(), because the outcome of the cycle replaces this message.
    EXPECT_EQ(snack(), QStringLiteral("Checking sync connection…"));
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(capabilityRequests(), before + 1);
    EXPECT_EQ(controller->statusText(), QStringLiteral("Automatic sync ready"));
    EXPECT_EQ(snack(), controller->statusText());
}

TEST_F(OfflineSyncStatusTest, DetailsListEveryReviewSourceAndOnlyOutboxRowsCanBeChecked)
{
    const qint64 customer = addCustomer(QStringLiteral("Asha"));
    // The return tables have to exist before the two inserts below can add a row to each.
    db->transaction([](Transaction &txn) {
        ReturnSchema::createSyncMessages(txn);
        ReturnSchema::ensureSync(txn);
    });
    test::execute(*db, QStringLiteral("INSERT INTO return_sync_messages (entity, local_id, message) VALUES "
                                      "('document-return', 12, 'Return quantity exceeds the bill')"));
    test::execute(*db, QStringLiteral("INSERT INTO return_download_issues (kind, server_id, message) VALUES "
                                      "('credit-sale', 40, 'Bad state: The bill is not on this device')"));
    server->answer("POST", kApply, accepted());
    connect();
    ASSERT_EQ(rowStatus(customer), QStringLiteral("synced"));
    // The cycle above has already brought the row to synced. Writing the conflict afterwards keeps
    // that cycle from touching it, and gives the dialog one queue row beside one return message
    // and one download issue.
    setQueueStatus(customer, QStringLiteral("conflict"), QStringLiteral("Customer changed on the server"));
    OfflineSyncStatus *strip = showStrip();

    SyncDetailsDialog *dialog = openDetails(strip);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Automatic sync"));
    const QStringList lines = dialog->reviewLines();
    // The order is part of the check: the download issue comes first, then the queue row, then the
    // return message. The first line carries the server id 40, the other two carry local ids.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Server credit-sale #40: Bad state: The bill is not on this device"),
                                  QStringLiteral("Local customer #%1: Customer changed on the server").arg(customer),
                                  QStringLiteral("Local document-return #12: Return quantity exceeds the bill")}));
    QStringList shown;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        shown << label->text();
    EXPECT_TRUE(shown.contains(controller->statusText()));
    EXPECT_TRUE(shown.contains(QStringLiteral("Download review: %1").arg(controller->downloadIssueCount())));
    EXPECT_TRUE(shown.contains(SyncDetailsDialog::kNote));
    QStringList checks;
    // The button's object name holds the entity and local id of its row. Three rows are listed,
    // yet one button is expected, because the download issue and the return message offer none.
    for (const QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Check resolved"))
            checks << button->objectName();
    }
    EXPECT_EQ(checks, QStringList{QStringLiteral("check-resolved-customer-%1").arg(customer)});

    // Checked resolved: back to pending for reconciliation, the dialog
    // closes and a cycle sends the row again.
    const qint64 appliesBefore = server->requestsTo(kApply).size();
    // The click updates the row before it returns, so the table is read without waiting. The
    // dialog goes away later, which is why that check waits.
    QTest::mouseClick(dialog->findChild<QPushButton *>(checks.first()), Qt::LeftButton);
    const Row row = db->rawQuery(QStringLiteral("SELECT status, reconcile FROM offline_sync_queue WHERE entity = "
                                                "'customer' AND local_id = ?"),
                                 {customer})
                        .value(0);
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(row.value(QStringLiteral("reconcile")).toLongLong(), 1);
    EXPECT_TRUE(waitUntil([strip] { return strip->detailsDialog() == nullptr; }));
    // Checked before settle(), which lets the cycle finish: the click itself must have started it.
    EXPECT_TRUE(controller->running());
    settle();
    EXPECT_EQ(server->requestsTo(kApply).size(), appliesBefore + 1);
    EXPECT_EQ(rowStatus(customer), QStringLiteral("synced"));
}

TEST_F(OfflineSyncStatusTest, DetailsListTheFirstTwoHundredReviewRows)
{
    // Cloud mode is needed to open the dialog, because the band hides the details button in
    // local-only mode.
    DataConnectionMode(modePath).write(true);
    ASSERT_TRUE(controller->loadConnectionMode());
    // Rows already queued would take up places in the limited list and shift its first and last
    // lines.
    test::execute(*db, QStringLiteral("DELETE FROM offline_sync_queue"));
    // Inserting from 230 down to 1 sets insertion order against id order. Lines running from #1 to
    // #200 therefore prove that the list is sorted by local id before it is cut, leaving out the
    // 30 highest.
    for (int id = 230; id >= 1; --id) {
        test::execute(*db,
                      QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, status, message) "
                                     "VALUES ('zz-test', ?, 'review', 'Copied database')"),
                      {id});
    }
    OfflineSyncStatus *strip = showStrip();
    SyncDetailsDialog *dialog = openDetails(strip);
    ASSERT_NE(dialog, nullptr);
    const QStringList lines = dialog->reviewLines();
    ASSERT_EQ(lines.size(), 200);
    EXPECT_EQ(lines.first(), QStringLiteral("Local zz-test #1: Copied database"));
    EXPECT_EQ(lines.last(), QStringLiteral("Local zz-test #200: Copied database"));
    QTest::mouseClick(test::child<QPushButton>(dialog, "sync-details-close"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([strip] { return strip->detailsDialog() == nullptr; }));
}

} // namespace
} // namespace erp::test
