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
        // As the live file: readers and the writer do not wait for each other.
        db->writeOutsideTransaction(
            [](AutoCommitWrites &writes) { writes.rawQuery(QStringLiteral("PRAGMA journal_mode = WAL")); });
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

// The parts run in order on the caller's connection and read one point in
// time: another connection's commit between two parts is seen by neither,
// and by the next run.
TEST_F(SnapshotPartsTest, PartsReadOnePointInTimeOnTheCallersConnection)
{
    const SnapshotParts parts(*db);
    ASSERT_TRUE(parts.available());
    std::vector<qint64> sums;
    std::vector<std::thread::id> threads;
    std::vector<SnapshotParts::Part> reads;
    for (int i = 0; i < 3; ++i) {
        reads.push_back([&, i](Database &own) {
            EXPECT_EQ(&own, db.get());
            sums.push_back(total(own));
            threads.push_back(std::this_thread::get_id());
            if (i == 0)
                add(10);
        });
    }
    EXPECT_TRUE(parts.run(reads));
    EXPECT_EQ(sums, (std::vector<qint64>{6, 6, 6})) << "a later part saw the commit made meanwhile";
    for (const std::thread::id thread : threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    sums.clear();
    EXPECT_TRUE(parts.run({reads.at(1)}));
    EXPECT_EQ(sums, (std::vector<qint64>{16}));
}

// A failing part passes its failure on and ends the read transaction; the
// one-connection read runs every part on the connection it is given.
TEST_F(SnapshotPartsTest, FailuresPassOnAndOneConnectionReadsAll)
{
    const SnapshotParts parts(*db);
    EXPECT_THROW(parts.run({[](Database &) { throw std::runtime_error("broken"); }, [](Database &) {}}),
                 std::runtime_error);
    EXPECT_FALSE(db->inTransaction()) << "the failed parts left their read transaction open";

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
