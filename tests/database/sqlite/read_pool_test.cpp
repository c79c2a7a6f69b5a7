#include "database/database_helper.h"
#include "database/sqlite/read_pool.h"
#include "database/sqlite/transaction.h"
#include "support/event_wait.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

namespace erp {
namespace {

// A read that runs until it is stopped: counts far beyond what ends in a test.
const QString kEndlessRead = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                            "WHERE i < 4000000000) SELECT COUNT(*) FROM n");

class ReadPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The live file as the program opens it (write-ahead log and all).
        db = &DatabaseHelper::instance().database();
        db->transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("CREATE TABLE pool_notes (id INTEGER PRIMARY KEY, amount INTEGER)"));
            txn.execute(QStringLiteral("INSERT INTO pool_notes (amount) VALUES (1), (2), (3)"));
        });
        pool = std::make_unique<ReadPool>(db->path());
    }
    void TearDown() override
    {
        pool.reset();
        DatabaseHelper::instance().closeDatabase();
    }
    void add(int amount)
    {
        db->transaction([amount](Transaction &txn) {
            txn.execute(QStringLiteral("INSERT INTO pool_notes (amount) VALUES (?)"), {amount});
        });
    }
    static qint64 total(Database &reader)
    {
        return reader.scalar(QStringLiteral("SELECT TOTAL(amount) FROM pool_notes")).toLongLong();
    }
    // Runs the event loop until `done` holds or 10 s pass.
    template <typename Condition> static bool spinUntil(Condition done)
    {
        QDeadlineTimer deadline(erp::test::kGenerousWaitMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    // Starts an endless read and waits until a pool thread runs it.
    ReadTicket startEndless(QObject *context = nullptr, ReadPool::Done done = {}, const QString &key = {})
    {
        auto started = std::make_shared<std::atomic<bool>>(false);
        ReadTicket ticket = pool->submit(
            [started](Database &connection) -> std::any {
                *started = true;
                return connection.scalar(kEndlessRead);
            },
            context, std::move(done), key);
        EXPECT_TRUE(spinUntil([&] { return started->load(); })) << "the endless read never started";
        return ticket;
    }

    Database *db = nullptr;
    std::unique_ptr<ReadPool> pool;
};

// Two reads run at the same time on two connections of their own, neither
// the writer's; the connections stay the same from read to read.
TEST_F(ReadPoolTest, TwoReadsRunAtOnceOnTheirOwnKeptConnections)
{
    std::atomic<int> arrived{0};
    auto meet = [&](Database &connection) -> std::any {
        ++arrived;
        // Each waits for the other: only two threads at once get past this.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (arrived < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::make_pair(connection.connectionId(), arrived.load() == 2 ? total(connection) : -1);
    };
    const ReadTicket first = pool->submit(meet);
    const ReadTicket second = pool->submit(meet);
    first.wait();
    second.wait();
    const auto a = std::any_cast<std::pair<quint64, qint64>>(first.result());
    const auto b = std::any_cast<std::pair<quint64, qint64>>(second.result());
    EXPECT_EQ(a.second, 6) << "the first read did not meet the second";
    EXPECT_EQ(b.second, 6) << "the second read did not meet the first";
    EXPECT_NE(a.first, b.first);
    EXPECT_NE(a.first, db->connectionId());
    EXPECT_NE(b.first, db->connectionId());
    EXPECT_EQ(pool->connectionsOpen(), 2);

    std::set<quint64> seen;
    for (int i = 0; i < 12; ++i) {
        const ReadTicket read =
            pool->submit([](Database &connection) -> std::any { return connection.connectionId(); });
        read.wait();
        seen.insert(std::any_cast<quint64>(read.result()));
    }
    EXPECT_LE(seen.size(), 2u) << "a read opened a connection of its own";
    EXPECT_TRUE(seen.count(a.first) || seen.count(b.first));
}

// A kept connection still sees what the writer committed after its last read.
TEST_F(ReadPoolTest, AReadAfterACommitSeesIt)
{
    const auto readTotal = [this] {
        const ReadTicket read = pool->submit([](Database &connection) -> std::any { return total(connection); });
        read.wait();
        EXPECT_TRUE(read.error().isEmpty()) << read.error().toStdString();
        return std::any_cast<qint64>(read.result());
    };
    EXPECT_EQ(readTotal(), 6);
    add(10);
    EXPECT_EQ(readTotal(), 16);
    add(100);
    EXPECT_EQ(readTotal(), 116);
}

// The answer comes on the window's thread through its event loop; a failure
// comes with its text and no answer.
TEST_F(ReadPoolTest, AnswersAndFailuresComeOnTheWindowThread)
{
    struct Case {
        const char *name;
        ReadPool::Job job;
        bool fails;
    };
    const Case cases[] = {
        {"answer", [](Database &connection) -> std::any { return total(connection); }, false},
        {"failure",
         [](Database &connection) -> std::any { return connection.scalar(QStringLiteral("SELECT * FROM missing")); },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QObject context;
        bool called = false;
        std::any answer;
        QString error;
        std::thread::id thread;
        pool->submit(c.job, &context, [&](const std::any &result, const QString &failure) {
            called = true;
            answer = result;
            error = failure;
            thread = std::this_thread::get_id();
        });
        ASSERT_TRUE(spinUntil([&] { return called; }));
        EXPECT_EQ(thread, std::this_thread::get_id());
        EXPECT_EQ(error.isEmpty(), !c.fails) << error.toStdString();
        EXPECT_EQ(answer.has_value(), !c.fails);
        if (!c.fails) {
            EXPECT_EQ(std::any_cast<qint64>(answer), 6);
        }
    }
}

// Cancelling stops a running statement and keeps a queued read from running;
// neither answers.
TEST_F(ReadPoolTest, CancelStopsARunningReadAndDropsAQueuedOne)
{
    ReadPool one(db->path(), 1);
    QObject context;
    bool answered = false;
    auto started = std::make_shared<std::atomic<bool>>(false);
    const ReadTicket running = one.submit(
        [started](Database &connection) -> std::any {
            *started = true;
            return connection.scalar(kEndlessRead);
        },
        &context, [&](const std::any &, const QString &) { answered = true; });
    ASSERT_TRUE(spinUntil([&] { return started->load(); }));
    std::atomic<bool> queuedRan{false};
    const ReadTicket queued = one.submit([&](Database &) -> std::any {
        queuedRan = true;
        return {};
    });

    queued.cancel();
    running.cancel();
    running.wait();
    queued.wait();
    EXPECT_TRUE(running.isCancelled());
    EXPECT_FALSE(running.result().has_value());
    EXPECT_FALSE(running.error().isEmpty()) << "the endless statement was not stopped";
    EXPECT_FALSE(queuedRan);

    // The thread is free again and its connection still reads.
    const ReadTicket after = one.submit([](Database &connection) -> std::any { return total(connection); });
    after.wait();
    EXPECT_EQ(std::any_cast<qint64>(after.result()), 6);
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

// A newer read of the same key cancels the older, whether it still runs or
// already ended with its answer on the way; other keys are left alone.
TEST_F(ReadPoolTest, NewestOfAKeyWins)
{
    enum class Older { Running, AnswerPosted };
    struct Case {
        const char *name;
        Older older;
        QString newerKey;
        bool olderAnswers;
    };
    const Case cases[] = {
        {"running, same key", Older::Running, QStringLiteral("customers"), false},
        {"answer posted, same key", Older::AnswerPosted, QStringLiteral("customers"), false},
        {"answer posted, other key", Older::AnswerPosted, QStringLiteral("suppliers"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QObject context;
        int olderAnswers = 0;
        std::any newerAnswer;
        const auto olderDone = [&](const std::any &, const QString &) { ++olderAnswers; };
        ReadTicket older;
        if (c.older == Older::Running) {
            older = startEndless(&context, olderDone, QStringLiteral("customers"));
        } else {
            older = pool->submit([](Database &connection) -> std::any { return total(connection); }, &context,
                                 olderDone, QStringLiteral("customers"));
            older.wait(); // ended; its answer waits in the event queue
        }
        bool newerCalled = false;
        pool->submit([](Database &connection) -> std::any { return total(connection) * 2; }, &context,
                     [&](const std::any &result, const QString &) {
                         newerCalled = true;
                         newerAnswer = result;
                     },
                     c.newerKey);
        ASSERT_TRUE(spinUntil([&] { return newerCalled; }));
        older.wait();
        QCoreApplication::processEvents();
        EXPECT_EQ(olderAnswers, c.olderAnswers ? 1 : 0);
        EXPECT_EQ(std::any_cast<qint64>(newerAnswer), 12);
        older.cancel();
        older.wait();
    }
}

// An answer whose object is gone is dropped, not delivered to freed memory.
TEST_F(ReadPoolTest, AnswerForAGoneObjectIsDropped)
{
    bool called = false;
    ReadTicket read;
    {
        QObject context;
        read = pool->submit([](Database &connection) -> std::any { return total(connection); }, &context,
                            [&](const std::any &, const QString &) { called = true; });
        read.wait();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// Closing while a read runs stops it, answers nothing and lets go of every
// thread and connection; the next read starts the pool again.
TEST_F(ReadPoolTest, CloseWhileBusy)
{
    QObject context;
    bool answered = false;
    const ReadTicket endless = startEndless(&context, [&](const std::any &, const QString &) { answered = true; });
    const ReadTicket queued = pool->submit([](Database &) -> std::any { return 1; });
    const ReadTicket queuedToo = pool->submit([](Database &) -> std::any { return 2; });
    EXPECT_GE(pool->connectionsOpen(), 1);

    pool->close();
    EXPECT_TRUE(endless.isFinished());
    EXPECT_TRUE(queued.isFinished() && queuedToo.isFinished());
    EXPECT_EQ(pool->threadsRunning(), 0);
    EXPECT_EQ(pool->connectionsOpen(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);

    add(4);
    const ReadTicket again = pool->submit([](Database &connection) -> std::any { return total(connection); });
    again.wait();
    EXPECT_EQ(std::any_cast<qint64>(again.result()), 10);
}

// A read that waits for another read of its pool gets its answer even when
// no other thread is free: it runs that read itself.
TEST_F(ReadPoolTest, AReadWaitingForAnotherDoesNotStall)
{
    ReadPool one(db->path(), 1);
    const ReadTicket outer = one.submit([&one](Database &connection) -> std::any {
        const ReadTicket inner = one.submit([](Database &own) -> std::any { return total(own); });
        inner.wait();
        return std::any_cast<qint64>(inner.result()) + total(connection);
    });
    const bool finished = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!outer.isFinished() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return outer.isFinished();
    }();
    ASSERT_TRUE(finished) << "the outer read waits for ever";
    EXPECT_EQ(std::any_cast<qint64>(outer.result()), 12);
}

// A read may hold the last hold on its pool (a page gone while its read
// ran): the pool then ends after it, and the answer still comes.
TEST_F(ReadPoolTest, AReadHoldingTheLastHoldOnItsPoolStillAnswers)
{
    for (const bool ownConnection : {false, true}) {
        SCOPED_TRACE(ownConnection ? "own connection" : "pool connection");
        QObject context;
        std::any answer;
        const auto done = [&](const std::any &result, const QString &) { answer = result; };
        {
            auto held = std::make_shared<ReadPool>(db->path());
            if (ownConnection)
                held->submitOwn([held]() -> std::any { return qint64(5); }, &context, done);
            else
                held->submit([held](Database &connection) -> std::any { return total(connection); }, &context, done);
        }
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); })) << "the answer never came";
        EXPECT_EQ(std::any_cast<qint64>(answer), ownConnection ? 5 : 6);
    }
}

// At most three threads, at least one, whatever is asked for.
TEST_F(ReadPoolTest, ThreadCountIsBounded)
{
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {8, 3}};
    for (const auto &[asked, kept] : cases) {
        SCOPED_TRACE(asked);
        ReadPool bounded(db->path(), asked);
        EXPECT_EQ(bounded.threadCount(), kept);
        for (int i = 0; i < 6; ++i)
            bounded.submit([](Database &) -> std::any { return {}; });
        EXPECT_LE(bounded.threadsRunning(), kept);
    }
}

} // namespace
} // namespace erp
