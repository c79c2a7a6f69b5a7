#include "database/sqlite/database.h"
#include "support/test_environment.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <memory>
#include <vector>

namespace erp {
namespace {

std::unique_ptr<Database> openLikeTheProgram(const QString &path, bool wal = true)
{
    std::unique_ptr<Database> db = Database::open(path);
    db->writeOutsideTransaction([wal](AutoCommitWrites &writes) {
        if (wal)
            writes.scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
        writes.execute(QStringLiteral("PRAGMA synchronous = FULL"));
    });
    db->transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body BLOB, weight INTEGER)"));
    });
    return db;
}

// Every row with its weight, so a torn or partial copy shows.
std::pair<qint64, qint64> countAndWeight(const Database &db)
{
    return {db.scalar(QStringLiteral("SELECT COUNT(*) FROM notes")).toLongLong(),
            db.scalar(QStringLiteral("SELECT COALESCE(SUM(weight), 0) FROM notes")).toLongLong()};
}

void addNotes(Database &db, int rows, int &next)
{
    db.transaction([&](Transaction &txn) {
        for (int i = 0; i < rows; ++i, ++next) {
            txn.rawInsert(QStringLiteral("INSERT INTO notes (body, weight) VALUES (randomblob(6000), ?)"), {next});
        }
    });
}

// Commits leave the log to the background copy, which brings every
// committed row into the file itself: a copy of the file alone, without its
// log, holds them all. Closing takes the rest and removes the log.
TEST(WriteAheadLogTest, CommittedRowsReachTheFileAndCloseLeavesNoLog)
{
    const QString path = test::testHome() + QStringLiteral("/live.db");
    std::unique_ptr<Database> db = openLikeTheProgram(path);
    ASSERT_TRUE(db->checkpointInBackground(16));
    EXPECT_TRUE(db->checkpointInBackground(16)) << "a second call keeps the running copy";

    int next = 1;
    for (int commit = 0; commit < 120; ++commit)
        addNotes(*db, 1, next);
    // One commit larger than the threshold: the copy asked for after it
    // covers every commit before it.
    addNotes(*db, 12, next);
    const std::pair<qint64, qint64> written = countAndWeight(*db);
    ASSERT_EQ(written.first, next - 1);

    QElapsedTimer waited;
    waited.start();
    std::optional<detail::WalCheckpointer::Progress> progress = db->backgroundCheckpoints();
    while (progress && progress->finished < progress->requested && waited.elapsed() < 20000) {
        QThread::msleep(5);
        progress = db->backgroundCheckpoints();
    }
    ASSERT_TRUE(progress);
    EXPECT_GT(progress->requested, 1u) << "the log passed the threshold many times";
    ASSERT_EQ(progress->finished, progress->requested) << "the background copy did not finish";

    const QString fileOnly = test::testHome() + QStringLiteral("/file-only.db");
    ASSERT_TRUE(QFile::copy(path, fileOnly));
    {
        const std::unique_ptr<Database> copy = Database::open(fileOnly);
        EXPECT_EQ(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(countAndWeight(*copy), written);
    }

    addNotes(*db, 3, next);
    db->close();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    const std::unique_ptr<Database> reopened = Database::open(path);
    EXPECT_EQ(countAndWeight(*reopened), std::make_pair(qint64(next - 1), qint64(next - 1) * qint64(next) / 2));
}

// A reader in the middle of a read keeps the pages it needs in the log; the
// copies after it ends bring in the rest, and the reader saw one state.
TEST(WriteAheadLogTest, AReaderKeepsItsViewWhileTheCopyRuns)
{
    const QString path = test::testHome() + QStringLiteral("/live.db");
    std::unique_ptr<Database> db = openLikeTheProgram(path);
    ASSERT_TRUE(db->checkpointInBackground(8));
    int next = 1;
    addNotes(*db, 5, next);

    const std::unique_ptr<Database> reader = Database::open(path);
    reader->transaction(
        [&](Transaction &txn) {
            const qint64 before = txn.scalar(QStringLiteral("SELECT COUNT(*) FROM notes")).toLongLong();
            for (int commit = 0; commit < 40; ++commit)
                addNotes(*db, 1, next);
            EXPECT_EQ(txn.scalar(QStringLiteral("SELECT COUNT(*) FROM notes")).toLongLong(), before);
        },
        Database::TransactionMode::Deferred);
    EXPECT_EQ(countAndWeight(*reader).first, next - 1);
    addNotes(*db, 4, next);
    db->close();
    EXPECT_EQ(countAndWeight(*reader), std::make_pair(qint64(next - 1), qint64(next - 1) * qint64(next) / 2));
}

// A commit whose sync is left to the caller: it skips the sync only in WAL
// mode, where a torn log cannot damage the file, and every later commit of
// the connection waits for the disk again, whether the body succeeded or
// threw. logSync() then makes the rows durable; a body that threw left none.
TEST(WriteAheadLogTest, CommitSyncedLaterLeavesTheConnectionFullySynced)
{
    struct Case {
        const char *name;
        bool wal;
        bool bodyThrows;
        int levelInside;
    };
    const Case cases[] = {
        {"wal, committed", true, false, 1},
        {"wal, body threw", true, true, 1},
        {"rollback journal, committed", false, false, 2},
        {"rollback journal, body threw", false, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            test::testHome() + QStringLiteral("/later-") + QString::number(&c - cases) + QStringLiteral(".db");
        std::unique_ptr<Database> db = openLikeTheProgram(path, c.wal);
        int levelInside = -1;
        const auto body = [&](Transaction &txn) {
            levelInside = txn.scalar(QStringLiteral("PRAGMA synchronous")).toInt();
            txn.rawInsert(QStringLiteral("INSERT INTO notes (body, weight) VALUES (x'00', 7)"));
            if (c.bodyThrows)
                throw StateError(QStringLiteral("stop"));
        };
        if (c.bodyThrows)
            EXPECT_THROW(db->transactionSyncedLater(body), StateError);
        else
            db->transactionSyncedLater(body);
        EXPECT_EQ(levelInside, c.levelInside);
        EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        EXPECT_NO_THROW(db->logSync()());
        const qint64 expected = c.bodyThrows ? 0 : 1;
        EXPECT_EQ(countAndWeight(*db), std::make_pair(expected, 7 * expected));
        const std::function<void()> syncAfterClose = db->logSync();
        db->close();
        EXPECT_NO_THROW(syncAfterClose()) << "closing synced everything and removed the log";
        EXPECT_EQ(countAndWeight(*Database::open(path)), std::make_pair(expected, 7 * expected));
    }
}

// Only a file in write-ahead-log mode gets the background copy.
TEST(WriteAheadLogTest, RollbackJournalFileKeepsItsOwnCommits)
{
    const std::unique_ptr<Database> db = Database::open(test::testHome() + QStringLiteral("/journal.db"));
    EXPECT_FALSE(db->checkpointInBackground());
    EXPECT_FALSE(db->backgroundCheckpoints());
}

// A statement or savepoint inside a transaction that changes megabytes of
// pages keeps their former content to roll back to, which outgrows any
// small in-memory part of it: each one still commits, or rolls back to
// exactly the rows before it.
TEST(WriteAheadLogTest, LargeChangesInsideATransactionCommitOrRollBackWhole)
{
    const struct {
        const char *name;
        // Run inside one transaction, after a first statement.
        std::vector<const char *> statements;
        // The tag every row has after the commit.
        const char *prefix;
    } cases[] = {
        {"a statement after another", {"UPDATE tags SET tag = 'b' || id"}, "b"},
        {"a savepoint released", {"SAVEPOINT item", "UPDATE tags SET tag = 'c' || id", "RELEASE item"}, "c"},
        {"a savepoint rolled back",
         {"SAVEPOINT item", "UPDATE tags SET tag = 'd' || id", "ROLLBACK TO item", "RELEASE item"},
         "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            test::testHome() + QStringLiteral("/large-") + QString::number(qHash(c.name)) + QStringLiteral(".db");
        std::unique_ptr<Database> db = openLikeTheProgram(path);
        // A few megabytes of rows and of their unique index.
        db->transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("CREATE TABLE tags (id INTEGER PRIMARY KEY, tag TEXT UNIQUE)"));
            txn.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                       "20000) INSERT INTO tags (tag) SELECT hex(randomblob(40)) FROM n"));
            txn.execute(QStringLiteral("UPDATE tags SET tag = 'a' || id"));
        });
        ASSERT_NO_THROW(db->transaction([&](Transaction &txn) {
            txn.execute(QStringLiteral("UPDATE tags SET tag = tag WHERE id = 1"));
            for (const char *statement : c.statements)
                txn.execute(QString::fromLatin1(statement));
        }));
        EXPECT_EQ(
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM tags WHERE tag = ? || id"), {QString::fromLatin1(c.prefix)})
                .toLongLong(),
            20000);
        EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
}

} // namespace
} // namespace erp
