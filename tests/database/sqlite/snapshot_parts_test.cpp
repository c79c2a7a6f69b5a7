#include "database/sqlite/snapshot_parts.h"
#include "database/sqlite/transaction.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <stdexcept>
#include <thread>

namespace erp {
namespace {

class SnapshotPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = test::testHome() + QStringLiteral("/parts.db");
        QFile::remove(path);
        db = Database::open(path);
        db->transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, amount INTEGER)"));
            txn.execute(QStringLiteral("INSERT INTO notes (amount) VALUES (1), (2), (3)"));
        });
    }
    void add(int amount)
    {
        // Another connection's commit, as a sync or another window writes.
        const std::unique_ptr<Database> other = Database::open(path);
        other->transaction([amount](Transaction &txn) {
            txn.execute(QStringLiteral("INSERT INTO notes (amount) VALUES (?)"), {amount});
        });
    }
    static qint64 total(Database &reader)
    {
        return reader.scalar(QStringLiteral("SELECT TOTAL(amount) FROM notes")).toLongLong();
    }

    QString path;
    std::unique_ptr<Database> db;
};

// Each part reads on a connection of its own thread; with no commit
// meanwhile they stand.
TEST_F(SnapshotPartsTest, PartsReadOnConnectionsOfTheirOwn)
{
    const SnapshotParts parts(*db);
    ASSERT_TRUE(parts.available());
    qint64 sums[3] = {};
    std::thread::id threads[3];
    std::vector<SnapshotParts::Part> reads;
    for (int i = 0; i < 3; ++i) {
        reads.push_back([&, i](Database &own) {
            EXPECT_NE(&own, db.get());
            sums[i] = total(own);
            threads[i] = std::this_thread::get_id();
        });
    }
    EXPECT_TRUE(parts.run(reads));
    for (const qint64 sum : sums)
        EXPECT_EQ(sum, 6);
    EXPECT_EQ(threads[0], std::this_thread::get_id()) << "the first part runs on the caller's thread";
    EXPECT_NE(threads[1], threads[2]);
}

// A commit after the parts' point of reference was taken makes them not
// stand; a later read stands again.
TEST_F(SnapshotPartsTest, ACommitMeanwhileMakesThePartsNotStand)
{
    {
        const SnapshotParts parts(*db);
        add(10);
        qint64 seen = 0;
        EXPECT_FALSE(parts.run({[&](Database &own) { seen = total(own); }, [](Database &) {}}));
        EXPECT_EQ(seen, 16) << "the parts read the file as it is now, which is not the caller's point in time";
    }
    const SnapshotParts parts(*db);
    EXPECT_TRUE(parts.run({[](Database &) {}, [](Database &) {}}));
}

// A failing part passes its failure on once the others are done; the
// one-connection read runs every part on the caller's connection.
TEST_F(SnapshotPartsTest, FailuresPassOnAndOneConnectionReadsAll)
{
    const SnapshotParts parts(*db);
    bool otherDone = false;
    EXPECT_THROW(parts.run({[](Database &) { throw std::runtime_error("broken"); },
                            [&otherDone](Database &) { otherDone = true; }}),
                 std::runtime_error);
    EXPECT_TRUE(otherDone);

    qint64 sums[2] = {};
    SnapshotParts::runOn(*db, {[&](Database &own) {
                                   EXPECT_EQ(&own, db.get());
                                   sums[0] = total(own);
                               },
                               [&](Database &own) { sums[1] = total(own) * 2; }});
    EXPECT_EQ(sums[0], 6);
    EXPECT_EQ(sums[1], 12);
}

TEST_F(SnapshotPartsTest, NotAvailableInMemoryOrInsideATransaction)
{
    const std::unique_ptr<Database> memory = Database::open(QStringLiteral(":memory:"));
    EXPECT_FALSE(SnapshotParts(*memory).available());
    db->transaction([this](Transaction &) { EXPECT_FALSE(SnapshotParts(*db).available()); },
                    Database::TransactionMode::Deferred);
}

} // namespace
} // namespace erp
