/*
 * Checks the bookkeeping behind downloads: which pair of server and local user a database belongs
 * to, how far each stream has been read, when a stream last reached its end, and how many issues
 * are open. pageCommitted() turns a server page into the state row that state() and
 * lastCompleted() read back. Its static form works inside the caller's transaction, so the cursor
 * and the batch it stands for are kept or dropped together.
 */
#include "database/sync/offline_download_store.h"
#include "sync_fixture.h"

#include <QDateTime>
#include <QRegularExpression>

namespace erp {
namespace {

using Json = nlohmann::ordered_json;

class OfflineDownloadStoreTest : public test::SyncFixture {
protected:
    Row boundUsers() const
    {
        return db
            ->rawQuery(QStringLiteral("SELECT download_user, download_local_user FROM offline_sync_meta WHERE id = 1"))
            .first();
    }
};

// Binding the same pair twice is harmless. The refused pairs differ in the server user, the local
// user, or both, and the first pair must still be stored afterwards.
TEST_F(OfflineDownloadStoreTest, BindUserBindsOnceAndRefusesEveryOtherPair)
{
    OfflineDownloadStore store(*db);
    // An unbound database reads as user 0.
    EXPECT_EQ(boundUsers().value(QStringLiteral("download_user")).toLongLong(), 0);
    store.bindUser(41, 7);
    store.bindUser(41, 7);
    EXPECT_EQ(boundUsers().value(QStringLiteral("download_user")).toLongLong(), 41);
    EXPECT_EQ(boundUsers().value(QStringLiteral("download_local_user")).toLongLong(), 7);

    const struct {
        qint64 server;
        qint64 local;
    } others[] = {{42, 7}, {41, 8}, {42, 8}};
    for (const auto &other : others) {
        EXPECT_EQ(failureOf([&] { store.bindUser(other.server, other.local); }),
                  QStringLiteral("Download identity belongs to another ERP/server user; Review required"))
            << other.server << ' ' << other.local;
    }
    EXPECT_EQ(boundUsers().value(QStringLiteral("download_user")).toLongLong(), 41);
    EXPECT_EQ(boundUsers().value(QStringLiteral("download_local_user")).toLongLong(), 7);
}

// With the server half already stored as 41, a call that agrees with it fills in the missing local
// half instead of being refused.
TEST_F(OfflineDownloadStoreTest, BindUserCompletesAHalfBoundFile)
{
    exec(QStringLiteral("UPDATE offline_sync_meta SET download_user = 41 WHERE id = 1"));
    OfflineDownloadStore(*db).bindUser(41, 9);
    EXPECT_EQ(boundUsers().value(QStringLiteral("download_local_user")).toLongLong(), 9);
}

TEST_F(OfflineDownloadStoreTest, StateOfAnUnknownStreamStartsAtZeroWithoutBound)
{
    const Row state = OfflineDownloadStore(*db).state(QStringLiteral("customer"));
    EXPECT_EQ(state.value(QStringLiteral("cursor")).toLongLong(), 0);
    // value() gives a null QVariant for a missing key as well, so this check is what proves that
    // the key is really there.
    EXPECT_TRUE(state.contains(QStringLiteral("upper_id")));
    EXPECT_TRUE(state.value(QStringLiteral("upper_id")).isNull());
}

// The steps run in order on one stream, each starting from the state the previous one left. A
// complete page sets the cursor back to 0, clears the upper bound and stamps the time, whatever
// its next_id says.
TEST_F(OfflineDownloadStoreTest, PagesMoveTheCursorAndACompletePageRestartsTheStream)
{
    OfflineDownloadStore store(*db);
    // Taken before the first page, as the lower limit for the completion stamp.
    const QString before = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    struct Step {
        Json page;
        qint64 cursor;
        QVariant upper;
        bool completed;
    };
    // A whole number written as 240.0 is accepted as 240. The text "true" does not count as
    // complete, so that page moves the cursor to 360. The last page has no "complete" key, is
    // treated as unfinished, and wipes the stamp set by the page before it.
    const Step steps[] = {
        {Json{{"complete", false}, {"next_id", 120}, {"upper_id", 900}}, 120, qint64(900), false},
        {Json{{"complete", false}, {"next_id", 240.0}, {"upper_id", 900}}, 240, qint64(900), false},
        {Json{{"complete", "true"}, {"next_id", 360}, {"upper_id", nullptr}}, 360, QVariant(), false},
        {Json{{"complete", true}, {"next_id", 900}, {"upper_id", 900}}, 0, QVariant(), true},
        {Json{{"next_id", 15}, {"upper_id", 950}}, 15, qint64(950), false},
    };
    for (const Step &step : steps) {
        store.pageCommitted(QStringLiteral("sale"), step.page);
        const Row state = store.state(QStringLiteral("sale"));
        const QString label = QString::fromStdString(step.page.dump());
        EXPECT_EQ(state.value(QStringLiteral("cursor")).toLongLong(), step.cursor) << label.toStdString();
        EXPECT_EQ(state.value(QStringLiteral("upper_id")).isNull(), step.upper.isNull()) << label.toStdString();
        if (!step.upper.isNull()) {
            EXPECT_EQ(state.value(QStringLiteral("upper_id")).toLongLong(), step.upper.toLongLong());
        }
        const QString completed = state.value(QStringLiteral("last_completed")).toString();
        if (step.completed) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}"))
                            .match(completed)
                            .hasMatch())
                << completed.toStdString();
            // Text comparison is enough here, because both stamps start with the same
            // year-to-milliseconds layout, which sorts in time order.
            EXPECT_GE(completed, before);
            EXPECT_EQ(store.lastCompleted(), completed);
        } else {
            EXPECT_EQ(completed, QString()) << label.toStdString();
        }
    }
    // The completion stamp of a stream that has moved on is gone; another
    // stream's older stamp is the newest left.
    exec(QStringLiteral("INSERT INTO offline_download_state (entity, cursor, last_completed) "
                        "VALUES ('customer', 0, '2020-01-01T00:00:00.000')"));
    EXPECT_EQ(store.lastCompleted(), QStringLiteral("2020-01-01T00:00:00.000"));
}

// next_id is missing, a text, or a fraction, and in the last page upper_id is a text. Each must be
// rejected before anything is stored.
TEST_F(OfflineDownloadStoreTest, ADamagedPageLeavesTheCursorWhereItWas)
{
    OfflineDownloadStore store(*db);
    // Moves the cursor to 50 first, so an untouched cursor can be told from both a reset to 0 and
    // an advance to 60.
    store.pageCommitted(QStringLiteral("product"), Json{{"complete", false}, {"next_id", 50}, {"upper_id", 70}});
    const Json damaged[] = {
        Json{{"complete", false}, {"upper_id", 70}},
        Json{{"complete", false}, {"next_id", "60"}, {"upper_id", 70}},
        Json{{"complete", false}, {"next_id", 60.5}, {"upper_id", 70}},
        Json{{"complete", false}, {"next_id", 60}, {"upper_id", "70"}},
    };
    for (const Json &page : damaged) {
        EXPECT_THROW(store.pageCommitted(QStringLiteral("product"), page), FormatError) << page.dump();
        EXPECT_EQ(store.state(QStringLiteral("product")).value(QStringLiteral("cursor")).toLongLong(), 50);
    }
}

// The exception comes after the cursor was written, so the row count of 0 shows that the write was
// rolled back with the batch. The same call in a transaction that succeeds then leaves the cursor
// at 10.
TEST_F(OfflineDownloadStoreTest, TheCursorJoinsTheCallersTransaction)
{
    OfflineDownloadStore store(*db);
    EXPECT_THROW(db->transaction([&](Transaction &txn) {
        OfflineDownloadStore::pageCommitted(txn, QStringLiteral("job"), Json{{"next_id", 10}, {"upper_id", 20}});
        throw StateError(QStringLiteral("batch failed"));
    }),
                 StateError);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_download_state")), 0);
    db->transaction([&](Transaction &txn) {
        OfflineDownloadStore::pageCommitted(txn, QStringLiteral("job"), Json{{"next_id", 10}, {"upper_id", 20}});
    });
    EXPECT_EQ(store.state(QStringLiteral("job")).value(QStringLiteral("cursor")).toLongLong(), 10);
}

// Both issues carry server id 4 but belong to different entities, so they count as two.
TEST_F(OfflineDownloadStoreTest, IssueCountReadsTheOpenIssues)
{
    OfflineDownloadStore store(*db);
    EXPECT_EQ(store.issueCount(), 0);
    exec(QStringLiteral("INSERT INTO offline_download_issues (entity, server_id, message) VALUES "
                        "('customer', 4, 'Bad state: x'), ('sale', 4, 'Bad state: y')"));
    EXPECT_EQ(store.issueCount(), 2);
}

} // namespace
} // namespace erp
