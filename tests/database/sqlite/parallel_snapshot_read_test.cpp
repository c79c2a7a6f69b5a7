#include "database/sqlite/parallel_snapshot_read.h"

#include "database/sqlite/auto_commit_writes.h"
#include "database/sqlite/database.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QMutex>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

namespace erp {
namespace {

// A file in write-ahead mode, as the program keeps its own, with `rows` notes.
std::unique_ptr<Database> openWithNotes(const QString &name, int rows)
{
    std::unique_ptr<Database> db = Database::open(test::testHome() + QLatin1Char('/') + name);
    db->writeOutsideTransaction(
        [](AutoCommitWrites &writes) { writes.scalar(QStringLiteral("PRAGMA journal_mode = WAL")); });
    db->transaction([rows](Transaction &txn) {
        txn.execute(QStringLiteral("DROP TABLE IF EXISTS notes"));
        txn.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, weight INTEGER)"));
        for (int i = 1; i <= rows; ++i)
            txn.execute(QStringLiteral("INSERT INTO notes (weight) VALUES (?)"), {i});
    });
    return db;
}

qint64 countOf(const SqlReader &reader)
{
    return reader.scalar(QStringLiteral("SELECT COUNT(*) FROM notes")).toLongLong();
}

// Each work has a thread and a connection of its own and reads the file as
// it was when they all began, also when a commit lands while they read;
// `meanwhile` runs on the calling thread.
TEST(ParallelSnapshotReadTest, WorksReadOnePointInTimeOnThreadsOfTheirOwn)
{
    const std::unique_ptr<Database> db = openWithNotes(QStringLiteral("parallel_snapshot.db"), 5);
    ASSERT_TRUE(ParallelSnapshotRead::possible(*db));
    constexpr int kWorks = 4;
    std::latch committed(1);
    QMutex mutex;
    std::set<std::thread::id> threads;
    std::vector<qint64> counts(kWorks, -1);
    std::vector<ParallelSnapshotRead::Work> works;
    for (int i = 0; i < kWorks; ++i) {
        works.push_back([&, i](Transaction &txn) {
            committed.wait();
            counts[std::size_t(i)] = countOf(txn);
            const QMutexLocker lock(&mutex);
            threads.insert(std::this_thread::get_id());
        });
    }
    std::thread::id meanwhileThread;
    const bool unchanged = ParallelSnapshotRead::run(*db, works, [&] {
        meanwhileThread = std::this_thread::get_id();
        db->transaction([](Transaction &txn) { txn.execute(QStringLiteral("INSERT INTO notes (weight) VALUES (9)")); });
        committed.count_down();
    });
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(counts, std::vector<qint64>(kWorks, 5));
    EXPECT_EQ(countOf(*db), 6);
    EXPECT_EQ(meanwhileThread, std::this_thread::get_id());
    EXPECT_EQ(threads.size(), std::size_t(kWorks));
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// A failing work or `meanwhile` fails the read once all have ended; the
// other works still ran to their end.
TEST(ParallelSnapshotReadTest, AFailureIsThrownOnceEveryWorkHasEnded)
{
    const std::unique_ptr<Database> db = openWithNotes(QStringLiteral("parallel_failure.db"), 3);
    struct Case {
        const char *what;
        bool workFails;
        bool meanwhileFails;
    };
    const Case cases[] = {{"a work fails", true, false}, {"meanwhile fails", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> ended = 0;
        const std::vector<ParallelSnapshotRead::Work> works = {
            [&](Transaction &txn) {
                countOf(txn);
                ++ended;
                if (c.workFails)
                    throw std::runtime_error("work");
            },
            [&](Transaction &txn) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                countOf(txn);
                ++ended;
            },
        };
        EXPECT_THROW(ParallelSnapshotRead::run(*db, works,
                                               [&] {
                                                   if (c.meanwhileFails)
                                                       throw std::runtime_error("meanwhile");
                                               }),
                     std::runtime_error);
        EXPECT_EQ(ended.load(), 2);
    }
}

// Only a file of its own read outside a transaction is read in parts.
TEST(ParallelSnapshotReadTest, PossibleOnlyForAFileReadOutsideATransaction)
{
    const std::unique_ptr<Database> file = openWithNotes(QStringLiteral("parallel_possible.db"), 1);
    EXPECT_TRUE(ParallelSnapshotRead::possible(*file));
    file->transaction([&](Transaction &) { EXPECT_FALSE(ParallelSnapshotRead::possible(*file)); },
                      Database::TransactionMode::Deferred);
    const std::unique_ptr<Database> memory = Database::open(QStringLiteral(":memory:"));
    EXPECT_FALSE(ParallelSnapshotRead::possible(*memory));
}

} // namespace
} // namespace erp
