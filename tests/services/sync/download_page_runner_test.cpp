// Download pages applied in batches: the cursor moves with the last batch,
// a cycle that stops being current leaves it, a failure rolls back its batch,
// and a process killed in the middle of a page loses nothing but that batch.
#include "database/sync/download_fixture.h"
#include "services/sync/download_page_runner.h"
#include "services/sync/offline_entity_downloads.h"
#include "support/child_process.h"
#include "support/future_wait.h"

#include <QFile>

#include <unistd.h>

namespace erp::test {
namespace {

// Builds an incomplete page of customers with consecutive server ids. next_id and upper_id stay at
// 700 and 900 whatever the count, so a stored cursor of 700 shows that this page's end was
// reached.
Json customerPage(int count, int firstServerId = 1)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i) {
        const int serverId = firstServerId + i;
        // The mobile number is derived from the server id, 9000000008 for id 8, so each customer
        // can be looked up without knowing its local id.
        Json data{{"id", serverId},
                  {"name", "Customer " + std::to_string(serverId)},
                  {"mobile", std::to_string(9000000000LL + serverId)}};
        items.push_back(Json{{"server_id", serverId},
                             {"version", std::string(64, 'a')},
                             {"proof", std::string(64, 'b')},
                             {"content_hash", std::string(64, 'c')},
                             {"historical", false},
                             {"data", data}});
    }
    return Json{{"entity", "customer"}, {"protocol", 2},  {"items", items},
                {"complete", false},    {"next_id", 700}, {"upper_id", 900}};
}

// Starts the page under the customer entity and returns its future without waiting. Without a
// stillCurrent argument the context carries an empty function.
QFuture<void> runPage(Database &db, const Json &page, DownloadPageRunner::Options options,
                      std::function<bool()> stillCurrent = {})
{
    DownloadContext context;
    context.stillCurrent = std::move(stillCurrent);
    return OfflineEntityDownloads(std::move(options)).applyPage(db, QStringLiteral("customer"), page, context);
}

// With a limit of three, a page of ten items splits into batches of 3, 3, 3 and 1; the expected
// numbers in the tests below follow from this split.
DownloadPageRunner::Options smallBatches(int items)
{
    DownloadPageRunner::Options options;
    options.maxBatchItems = items;
    // Split by count alone: on a busy machine a batch that runs over its
    // time would shorten the next.
    options.batchMilliseconds = 600000;
    return options;
}

// Applies the page from ERP_TEST_PAGE to ERP_TEST_DB in batches of four and
// stops dead after the item ERP_TEST_STOP_AFTER, its batch still open.
int applyUntilKilled()
{
    // This runs in a child process, so the paths and the stopping point arrive through the
    // environment. The data file must exist already and be closed in the parent.
    auto db = Database::open(qEnvironmentVariable("ERP_TEST_DB"));
    QFile pageFile(qEnvironmentVariable("ERP_TEST_PAGE"));
    pageFile.open(QIODevice::ReadOnly);
    const Json page = Json::parse(pageFile.readAll().toStdString());
    // The index counts from zero, so 9 stops after the tenth item, which has server id 10.
    const qsizetype stopAfter = qEnvironmentVariableIntValue("ERP_TEST_STOP_AFTER");
    DownloadPageRunner::Options options = smallBatches(4);
    options.afterItem = [stopAfter](qsizetype index) {
        if (index != stopAfter)
            return;
        // The parent waits for this file to appear. It is created after the item was applied and
        // before the process stops, so a kill that follows it lands inside the open batch.
        QFile ready(qEnvironmentVariable("ERP_TEST_READY"));
        ready.open(QIODevice::WriteOnly);
        ready.close();
        // pause() returns after a signal handler has run, so the loop keeps the hook from
        // returning. Were it to return, the batch could go on and commit.
        for (;;)
            ::pause();
    };
    // A return from this wait means that the child was not killed in the middle of its page, and
    // the role then reports 1.
    waitFor(runPage(*db, page, options), 60000);
    return 1;
}
// The role is registered by initialising this constant. Its name must match the one the kill test
// gives to ChildProcess.
const bool kApplyRole = ChildProcess::addRole("apply-download-until-killed", applyUntilKilled);

class DownloadPageRunnerTest : public DownloadFixture {
protected:
    // The customer stream's state, or an empty Row while none has been written. The tests take the
    // empty Row as proof that a page did not reach its cursor.
    Row stateRow() const
    {
        const Rows rows =
            db->rawQuery(QStringLiteral("SELECT * FROM offline_download_state WHERE entity = 'customer'"));
        return rows.isEmpty() ? Row() : rows.first();
    }
    // The text by which two separately filled data files are compared. Lines of offline_sync_meta
    // are taken out, so what that table holds cannot make the files differ.
    QString dumpWithoutDevice() const
    {
        QStringList lines =
            dump({QStringLiteral("customers"), QStringLiteral("offline_download_state")}).split(QLatin1Char('\n'));
        lines.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("offline_sync_meta:")); });
        return lines.join(QLatin1Char('\n'));
    }
};

TEST_F(DownloadPageRunnerTest, PageAppliesInBatchesAndMovesTheCursorOnce)
{
    QList<qint64> cursorsSeen;
    DownloadPageRunner::Options options = smallBatches(3);
    // The hook runs after each batch and counts state rows. The fourth call must already see the
    // row, so the cursor is written before the last batch is reported.
    options.batchFinished = [&](qint64) {
        cursorsSeen << number(QStringLiteral("SELECT COUNT(*) FROM offline_download_state"));
    };
    const auto future = runPage(*db, customerPage(10), options);
    ASSERT_TRUE(waitFor(future));
    EXPECT_EQ(count(QStringLiteral("customers")), 10);
    // Four batches; only the last one wrote the cursor.
    EXPECT_EQ(cursorsSeen, (QList<qint64>{0, 0, 0, 1}));
    const Row state = stateRow();
    EXPECT_EQ(state.value(QStringLiteral("cursor")).toLongLong(), 700);
    EXPECT_EQ(state.value(QStringLiteral("upper_id")).toLongLong(), 900);
    // The page was not marked complete, so no completion time is stored. A null QString equals an
    // empty one, so the check accepts either.
    EXPECT_EQ(state.value(QStringLiteral("last_completed")).toString(), QString());
}

TEST_F(DownloadPageRunnerTest, APageHandedOverIsAppliedWhereItLiesWithoutACopy)
{
    // A copy of a page of a thousand sales held the window's thread for
    // several milliseconds before its first batch.
    Json page = customerPage(10);
    // The items' addresses are noted before the page is moved. Moving a JSON value hands over its
    // storage and the items stay where they are, while a copy anywhere on the way would show other
    // addresses.
    QList<const Json *> handed;
    for (const Json &item : page.at("items"))
        handed << &item;
    QList<const Json *> applied;
    // The runner is called directly with an item function that writes nothing to the database. The
    // cursor of 700 checked below therefore comes from the runner itself.
    const auto future = DownloadPageRunner::run(
        *db, QStringLiteral("customer"), std::move(page), DownloadContext(),
        [&](Transaction &, const Json &item) { applied << &item; }, smallBatches(3));
    ASSERT_TRUE(waitFor(future));
    EXPECT_EQ(applied, handed);
    EXPECT_EQ(stateRow().value(QStringLiteral("cursor")).toLongLong(), 700);
}

TEST_F(DownloadPageRunnerTest, BatchesCommitWithoutWaitingForTheDiskWhichThePageWaitsForAtItsEnd)
{
    // Journal and flush as the program runs its live file.
    db->writeOutsideTransaction([](AutoCommitWrites &writes) {
        writes.scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
        writes.execute(QStringLiteral("PRAGMA synchronous = FULL"));
    });
    QList<int> levels;
    DownloadPageRunner::Options options = smallBatches(4);
    // Read from inside the open batch, this is the level its commit will use. SQLite reports 1 for
    // NORMAL and 2 for FULL; under WAL, a commit at NORMAL does not wait for a flush.
    options.afterItem = [&](qsizetype) { levels << db->scalar(QStringLiteral("PRAGMA synchronous")).toInt(); };
    const auto future = runPage(*db, customerPage(10), options);
    ASSERT_TRUE(waitFor(future));
    EXPECT_EQ(count(QStringLiteral("customers")), 10);
    EXPECT_EQ(stateRow().value(QStringLiteral("cursor")).toLongLong(), 700);
    // NORMAL inside every batch; the connection is back at FULL after.
    EXPECT_EQ(levels, QList<int>(10, 1));
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
}

TEST_F(DownloadPageRunnerTest, EmptyCompletePageRestartsTheStream)
{
    Json page = customerPage(0);
    // The page still carries next_id 700 and upper_id 900, but completion outweighs them: the
    // cursor returns to 0, the upper bound becomes null and a completion time is stored.
    page["complete"] = true;
    ASSERT_TRUE(waitFor(runPage(*db, page, {})));
    const Row state = stateRow();
    EXPECT_EQ(state.value(QStringLiteral("cursor")).toLongLong(), 0);
    EXPECT_TRUE(state.value(QStringLiteral("upper_id")).isNull());
    EXPECT_FALSE(state.value(QStringLiteral("last_completed")).toString().isEmpty());
}

TEST_F(DownloadPageRunnerTest, CycleThatStopsBeingCurrentLeavesTheCursor)
{
    // Ten items in threes ask five times: once before each of four batches and once before the
    // cursor. With two positive answers the third question stops the page after 6 customers; with
    // four, all 10 are stored but the cursor is not.
    struct Case {
        const char *label;
        int currentAnswers; // answers "current" this many times, then not
        qint64 applied;
    };
    // Each batch asks once before it starts and the last asks again before the cursor.
    const QList<Case> cases = {
        {"before the first batch", 0, 0},
        {"after two batches", 2, 6},
        {"just before the cursor", 4, 10},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The previous case's file is closed first, and each case gets a new file name, so its
        // customer count starts from nothing.
        db.reset();
        db = openFresh(QStringLiteral("current-%1.db").arg(++round));
        int answers = 0;
        const auto future =
            runPage(*db, customerPage(10), smallBatches(3), [&] { return answers++ < c.currentAnswers; });
        ASSERT_TRUE(waitFor(future));
        // A page that stops this way ends as an ordinary finished future, so a caller cannot tell
        // it from a completed one by cancellation.
        EXPECT_FALSE(future.isCanceled());
        EXPECT_EQ(count(QStringLiteral("customers")), c.applied);
        EXPECT_TRUE(stateRow().isEmpty());
    }
}

TEST_F(DownloadPageRunnerTest, CallLevelFailureRollsBackItsBatchAndARefetchCompletesThePage)
{
    Json page = customerPage(10);
    // Index 7 is the customer with server id 8, the second item of the third batch. Its id becomes
    // text where a number is expected, which fails the whole call and is not recorded as an issue
    // of that item.
    page["items"][7]["server_id"] = "8";
    const auto failed = runPage(*db, page, smallBatches(3));
    ASSERT_TRUE(waitFor(failed));
    // waitForFinished() rethrows the exception stored in the future. It is called on a copy, which
    // shares the same state, because the original is const.
    EXPECT_THROW(QFuture<void>(failed).waitForFinished(), FormatError);
    // Batches 1-3 and 4-6 stay; 7-9 rolled back with the failure.
    EXPECT_EQ(count(QStringLiteral("customers")), 6);
    EXPECT_EQ(count(QStringLiteral("offline_download_issues")), 0);
    EXPECT_TRUE(stateRow().isEmpty());
    EXPECT_EQ(applyingFlag(), 0);

    // The whole page is applied again. The six customers already stored must be recognised, or the
    // count would come to 16.
    const auto refetched = runPage(*db, customerPage(10), smallBatches(3));
    ASSERT_TRUE(waitFor(refetched));
    EXPECT_EQ(count(QStringLiteral("customers")), 10);
    EXPECT_EQ(stateRow().value(QStringLiteral("cursor")).toLongLong(), 700);
    EXPECT_EQ(count(QStringLiteral("offline_download_issues")), 0);
}

TEST_F(DownloadPageRunnerTest, KilledWhileApplyingLeavesWholeItemsAndTheNextRunMatchesAnUninterruptedOne)
{
    const Json page = customerPage(14);
    const QString path = testHome() + QStringLiteral("/killed.db");
    db.reset();
    // Opening creates the data file and the reset closes it again, so the child works on a
    // prepared file that the parent does not hold open.
    db = openFresh(QStringLiteral("killed.db"));
    db.reset();
    const QString pagePath = testHome() + QStringLiteral("/page.json");
    QFile pageFile(pagePath);
    ASSERT_TRUE(pageFile.open(QIODevice::WriteOnly));
    pageFile.write(QByteArray::fromStdString(page.dump()));
    pageFile.close();
    const QString ready = testHome() + QStringLiteral("/killed-ready");
    {
        // Index 9 lies in the third batch of four, indexes 8 to 11. The kill therefore comes with
        // two batches committed and two items applied in an open one.
        ChildProcess child(QStringLiteral("apply-download-until-killed"), testHome(),
                           {{"ERP_TEST_DB", path.toUtf8()},
                            {"ERP_TEST_PAGE", pagePath.toUtf8()},
                            {"ERP_TEST_STOP_AFTER", "9"},
                            {"ERP_TEST_READY", ready.toUtf8()}});
        ASSERT_TRUE(waitForFile(ready, 30000));
        child.kill();
    }
    db = Database::open(path);
    // Items 0-7 (two batches of four) were committed; 8 and 9 were in the open batch.
    for (int serverId = 1; serverId <= 14; ++serverId) {
        SCOPED_TRACE(serverId);
        // Each item consists of a customer, a synced queue row and a map row, written in one
        // transaction. The three counts must agree for every server id, or the kill has split an
        // item.
        const qint64 customers = number(QStringLiteral("SELECT COUNT(*) FROM customers WHERE mobile = ?"),
                                        {QString::number(9000000000LL + serverId)});
        const qint64 queued = number(
            QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE entity = 'customer' AND server_id = ? AND "
                           "status = 'synced'"),
            {serverId});
        const qint64 mapped = number(
            QStringLiteral("SELECT COUNT(*) FROM offline_download_map WHERE entity = 'customer' AND server_id = ?"),
            {serverId});
        EXPECT_EQ(customers, serverId <= 8 ? 1 : 0);
        EXPECT_EQ(queued, customers);
        EXPECT_EQ(mapped, customers);
    }
    EXPECT_TRUE(stateRow().isEmpty());
    EXPECT_EQ(applyingFlag(), 0);

    ASSERT_TRUE(waitFor(runPage(*db, page, smallBatches(4))));
    // The dump is taken before the local edit below, which would otherwise show up as a difference
    // from the uninterrupted run.
    const QString resumed = dumpWithoutDevice();
    // The triggers still record local edits after the kill.
    const qint64 edited = mappedLocal(QStringLiteral("customer"), 1);
    exec(QStringLiteral("UPDATE customers SET city = 'Edited' WHERE id = ?"), {edited});
    EXPECT_EQ(queueRow(QStringLiteral("customer"), edited).value(QStringLiteral("status")).toString(),
              QStringLiteral("pending"));
    db.reset();
    db = openFresh(QStringLiteral("uninterrupted.db"));
    ASSERT_TRUE(waitFor(runPage(*db, page, smallBatches(4))));
    EXPECT_EQ(dumpWithoutDevice(), resumed);
    EXPECT_EQ(count(QStringLiteral("customers")), 14);
}

} // namespace
} // namespace erp::test
