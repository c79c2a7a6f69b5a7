#include "database/sqlite/read_pool.h"
#include "database/sqlite/snapshot_parts.h"
#include "database/sqlite/transaction.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <any>
#include <atomic>
#include <chrono>
#include <functional>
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

// Beside a pool: the caller's parts run on its connection and the others
// on the pool's other connection at once, both at one point in time; a
// commit of another connection meanwhile makes the read report it, and a
// failure on either side passes on with both sides stopped and their read
// transactions ended.
TEST_F(SnapshotPartsTest, PartsBesideAPoolReadOnePointInTimeOnTwoConnections)
{
    ReadPool pool(path, 2);
    struct Seen {
        Database *connection = nullptr;
        std::thread::id thread;
        qint64 total = 0;
    };
    // Runs `here` and `beside` from a job of the pool, as a screen's read;
    // false when the read reported a commit meanwhile.
    const auto read = [&](const std::vector<SnapshotParts::Part> &here,
                          const std::vector<SnapshotParts::Part> &beside) {
        const ReadTicket job = pool.submit([&](Database &own) {
            const bool same = SnapshotParts(own).runBeside(pool, here, beside);
            EXPECT_FALSE(own.inTransaction()) << "the caller's side left its read transaction open";
            return std::any(same);
        });
        job.wait();
        if (!job.result().has_value())
            throw std::runtime_error(job.error().toStdString());
        return std::any_cast<bool>(job.result());
    };
    const auto seeing = [](Seen &seen) {
        return [&seen](Database &own) {
            seen = {&own, std::this_thread::get_id(), total(own)};
            // Long enough for the other side to start meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
    };

    Seen here[2];
    Seen beside[2];
    // The caller's side waits (a while at most) for the other to begin, so
    // a slow start of the pool's other thread does not run it here.
    std::atomic<bool> began = false;
    const auto awaited = [&began](Database &) {
        for (int i = 0; i < 500 && !began; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    ASSERT_TRUE(read({awaited, seeing(here[0]), seeing(here[1])},
                     {[&began](Database &) { began = true; }, seeing(beside[0]), seeing(beside[1])}));
    for (const Seen *seen : {&here[0], &here[1], &beside[0], &beside[1]})
        EXPECT_EQ(seen->total, 6);
    EXPECT_EQ(here[0].connection, here[1].connection);
    EXPECT_EQ(beside[0].connection, beside[1].connection);
    EXPECT_NE(here[0].connection, beside[0].connection) << "both sides read on one connection";
    EXPECT_NE(here[0].thread, beside[0].thread);

    // Another connection's commit while the sides read.
    EXPECT_FALSE(read({seeing(here[0]), [&](Database &) { add(10); }}, {seeing(beside[0])}));
    EXPECT_TRUE(read({seeing(here[0])}, {seeing(beside[0])}));
    EXPECT_EQ(here[0].total, 16);
    EXPECT_EQ(beside[0].total, 16);

    // The other side, dropped when the caller's fails, never runs or has
    // ended by then: what its parts use is the caller's.
    std::atomic<bool> besideBegan = false;
    std::atomic<bool> besideEnded = false;
    EXPECT_THROW(read({[](Database &) {
                          std::this_thread::sleep_for(std::chrono::milliseconds(5));
                          throw std::runtime_error("broken");
                      }},
                      {[&](Database &) {
                          besideBegan = true;
                          std::this_thread::sleep_for(std::chrono::milliseconds(30));
                          besideEnded = true;
                      }}),
                 std::runtime_error);
    EXPECT_EQ(besideBegan.load(), besideEnded.load()) << "the caller's side failed before the other side stopped";
    EXPECT_THROW(read({seeing(here[0])}, {[](Database &) { throw std::runtime_error("broken"); }}), std::runtime_error);
    // The pool's connections read on afterwards.
    EXPECT_TRUE(read({seeing(here[0])}, {seeing(beside[0])}));
    EXPECT_EQ(beside[0].total, 16);
}

// With the pool's other thread busy, the other side runs after the caller's,
// on the caller's connection, at the same point in time.
TEST_F(SnapshotPartsTest, PartsBesideABusyPoolRunHereAfterTheCallersOwn)
{
    ReadPool pool(path, 1);
    std::vector<std::pair<Database *, qint64>> seen;
    const auto seeing = [&seen](Database &own) { seen.emplace_back(&own, total(own)); };
    const ReadTicket job = pool.submit([&](Database &own) {
        const bool same = SnapshotParts(own).runBeside(pool, {seeing}, {seeing});
        EXPECT_EQ(seen.size(), 2u);
        for (const auto &[connection, sum] : seen) {
            EXPECT_EQ(connection, &own);
            EXPECT_EQ(sum, 6);
        }
        return std::any(same);
    });
    job.wait();
    ASSERT_TRUE(job.result().has_value()) << qPrintable(job.error());
    EXPECT_TRUE(std::any_cast<bool>(job.result()));
}

TEST_F(SnapshotPartsTest, NotAvailableInMemoryOrInsideATransaction)
{
    const std::unique_ptr<Database> memory = Database::open(QStringLiteral(":memory:"));
    EXPECT_FALSE(SnapshotParts(*memory).available());
    db->transaction([this](Transaction &) { EXPECT_FALSE(SnapshotParts(*db).available()); },
                    Database::TransactionMode::Deferred);
}

// The handle's change stamp, on the same file.
using ChangeStampTest = SnapshotPartsTest;

// A screen reads again only when the stamp moved: every way rows reach the
// file moves it, reading does not.
TEST_F(ChangeStampTest, MovesWithEveryWriteToTheFileAndNotWithReads)
{
    const auto otherConnection = [this](const QString &sql) {
        const std::unique_ptr<Database> other = Database::open(path);
        other->transaction([&sql](Transaction &txn) { txn.execute(sql); });
    };
    struct Case {
        const char *what;
        std::function<void()> step;
        bool moves;
    };
    const Case cases[] = {
        {"a read", [this] { db->scalar(QStringLiteral("SELECT TOTAL(amount) FROM notes")); }, false},
        {"a read on another connection",
         [this] { Database::open(path, Database::OpenMode::ReadOnly)->scalar(QStringLiteral("SELECT 1 FROM notes")); },
         false},
        {"an insert of this connection",
         [this] {
             db->transaction(
                 [](Transaction &txn) { txn.execute(QStringLiteral("INSERT INTO notes (amount) VALUES (3)")); });
         },
         true},
        {"an update of this connection",
         [this] {
             db->transaction(
                 [](Transaction &txn) { txn.execute(QStringLiteral("UPDATE notes SET amount = 9 WHERE id = 1")); });
         },
         true},
        {"an insert of another connection",
         [&] { otherConnection(QStringLiteral("INSERT INTO notes (amount) VALUES (4)")); }, true},
        {"a delete of another connection", [&] { otherConnection(QStringLiteral("DELETE FROM notes WHERE id = 2")); },
         true},
    };
    for (const Case &c : cases) {
        const QVariantList before = db->changeStamp();
        c.step();
        EXPECT_EQ(db->changeStamp() != before, c.moves) << c.what;
    }
}

// The stamp of one connection never equals that of another opened later,
// whose own count of writes starts again: neither has written here.
TEST_F(ChangeStampTest, AnotherConnectionHasAnotherStamp)
{
    db.reset();
    std::unique_ptr<Database> first = Database::open(path);
    const QVariantList stamp = first->changeStamp();
    first.reset();
    const std::unique_ptr<Database> second = Database::open(path);
    EXPECT_NE(second->changeStamp(), stamp);
}

} // namespace
} // namespace erp
