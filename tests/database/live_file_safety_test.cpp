// The live file after a crash, in WAL mode, refused, and after an
// interrupted restore.
#include "backup_fixture.h"
#include "support/child_process.h"
#include "support/test_writes.h"

#include <QStringList>

#include <cstdlib>

namespace erp::test {
namespace {

// A second process that changes the books and is then killed: with the
// change committed (WAL frames never checkpointed) or still open (a hot
// rollback journal).
int writeAndWaitForKill()
{
    // The parent passes its wishes through the environment. The transaction stays open unless
    // ERP_TEST_COMMIT is exactly "1", and an unset ERP_TEST_GROW_ROWS reads as 0, so no extra rows
    // are written.
    const QString path = qEnvironmentVariable("ERP_TEST_DB");
    const bool commit = qEnvironmentVariable("ERP_TEST_COMMIT") == QLatin1String("1");
    auto db = Database::open(path);
    // Statement by statement, so the child can be killed with a transaction open.
    db->writeOutsideTransaction([&](AutoCommitWrites &writes) {
        // With automatic checkpoints on, SQLite could copy committed frames into the main file
        // once the log grew long enough, and the state the tests need would be gone.
        writes.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        writes.execute(commit ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
        writes.execute(QStringLiteral("UPDATE customers SET name = 'Changed'"));
        writes.execute(QStringLiteral("INSERT INTO customers (name, mobile) VALUES ('Added', '9000000000')"));
        // Enough rows that the file's new pages exist only in the log.
        for (int i = 0; i < qEnvironmentVariableIntValue("ERP_TEST_GROW_ROWS"); ++i)
            writes.execute(QStringLiteral("INSERT INTO customers (name, mobile) VALUES ('Grown %1 %2', '9000000001')")
                               .arg(i)
                               .arg(QString(400, QLatin1Char('x'))));
        // Without this COMMIT the changes above stay part of an open transaction, which the next
        // connection has to discard after the kill.
        if (commit)
            writes.execute(QStringLiteral("COMMIT"));
    });
    // The file is created after the last statement, so a parent that sees it knows the writes are
    // done and may kill.
    QFile ready(qEnvironmentVariable("ERP_TEST_READY"));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    // Returning would destroy the connection, and a clean close rolls back the open transaction or
    // checkpoints the log. The loop is needed because pause() returns after a handled signal.
    for (;;)
        ::pause();
}
// The initializer registers the role as a side effect. The name must match the one the tests below
// hand to ChildProcess.
const bool kWriterRole = ChildProcess::addRole("write-and-wait-for-kill", writeAndWaitForKill);

class LiveFileSafetyTest : public BackupTest {};

TEST_F(LiveFileSafetyTest, ReopensAfterAWriterWasKilledMidWrite)
{
    // The row 'Kept' is there before the writer runs. A discarded transaction leaves it as it was;
    // a committed one renames it to 'Changed' and adds 'Added'.
    const struct {
        const char *name;
        const char *journalMode;
        bool commit;
        QStringList expected;
    } cases[] = {
        {"uncommitted change, rollback journal", "DELETE", false, {QStringLiteral("Kept")}},
        {"uncommitted change, WAL", "WAL", false, {QStringLiteral("Kept")}},
        {"committed change left in the WAL", "WAL", true, {QStringLiteral("Changed"), QStringLiteral("Added")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The log and its index go together with the main file, since a log left from the case
        // before could be applied to the new database.
        QFile::remove(livePath());
        QFile::remove(livePath() + QStringLiteral("-wal"));
        QFile::remove(livePath() + QStringLiteral("-shm"));
        addCustomer(QStringLiteral("Kept"));
        // SQLite cannot switch into or out of WAL inside a transaction. WAL mode is recorded in
        // the database file, so the child's own connection finds it there.
        db().writeOutsideTransaction([&](AutoCommitWrites &writes) {
            writes.scalar(QStringLiteral("PRAGMA journal_mode = ") + QLatin1String(c.journalMode));
        });
        helper().closeDatabase();

        // The pointer difference is the index of the case (0, 1, 2). A shared name would already
        // exist from the case before and end the wait before the new writer is done.
        const QString ready = testHome() + QStringLiteral("/ready-") + QString::number(&c - cases);
        ChildProcess writer(QStringLiteral("write-and-wait-for-kill"), testHome(),
                            {{"ERP_TEST_DB", livePath().toUtf8()},
                             {"ERP_TEST_COMMIT", c.commit ? "1" : "0"},
                             {"ERP_TEST_READY", ready.toUtf8()}});
        ASSERT_TRUE(waitForFile(ready, 20000));
        writer.kill();
        // Proves that the kill really left a rollback journal behind; without one this case would
        // pass with nothing to recover.
        if (QLatin1String(c.journalMode) == QLatin1String("DELETE")) {
            ASSERT_TRUE(QFileInfo::exists(livePath() + QStringLiteral("-journal")));
        }

        // SQLite recovers when the file is first read after the kill: it rolls a hot journal back,
        // or reads the log up to its last commit.
        EXPECT_EQ(customerNames(), c.expected);
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        helper().closeDatabase();
    }
}

TEST_F(LiveFileSafetyTest, OpensAFileWhoseNewPagesAreStillOnlyInItsLogAndRefusesOneCutShort)
{
    addCustomer(QStringLiteral("Kept"));
    // Pages of one row's text end the file, which neither the writer below
    // nor the check reads: the cut below then takes a page only that row
    // needs, wherever the schema's own pages lie.
    erp::test::execute(db(),
                       QStringLiteral("INSERT INTO app_security_audit (action, details) VALUES ('TEST_FILLER', ?)"),
                       {QString(3 * 4096, QLatin1Char('x'))});
    // Taken before the writer runs, this copy has no log beside it and serves the third case
    // below.
    const QString copy = helper().backupDatabase();
    helper().closeDatabase();
    // The size of the closed main file before the writer touches it. The cut below is measured
    // from here.
    const qint64 before = QFileInfo(livePath()).size();
    const QString ready = testHome() + QStringLiteral("/ready-grown");
    // 300 rows with 400 characters of filler are about 120,000 bytes, so the table must take new
    // pages. With 'Kept' (renamed) and 'Added' this makes the 302 rows counted at the end.
    ChildProcess writer(QStringLiteral("write-and-wait-for-kill"), testHome(),
                        {{"ERP_TEST_DB", livePath().toUtf8()},
                         {"ERP_TEST_COMMIT", "1"},
                         {"ERP_TEST_GROW_ROWS", "300"},
                         {"ERP_TEST_READY", ready.toUtf8()}});
    ASSERT_TRUE(waitForFile(ready, 20000));
    writer.kill();
    qint64 committed = 0;
    qint64 pageSize = 0;
    {
        // As after a checkpoint that found the disk full: the page count is
        // past the main file's end.
        auto reader = Database::open(livePath(), Database::OpenMode::ReadOnly);
        // In WAL mode page_count follows the last commit in the log, not the length of the main
        // file. The reader is read-only because a writable connection that closes last would
        // checkpoint the log and delete it.
        pageSize = reader->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        committed = reader->scalar(QStringLiteral("PRAGMA page_count")).toLongLong() * pageSize;
    }
    // Checks the premise: if the main file already held the committed pages, the first case would
    // prove nothing.
    ASSERT_GT(committed, QFileInfo(livePath()).size());
    // The same file and log without the main file's last page, one the
    // writer left alone, so the log does not hold it either.
    const QString cut = testHome() + QStringLiteral("/cut.db");
    // Main file and log must be copied as a pair. The -shm file can stay behind, as SQLite
    // rebuilds it from the log.
    ASSERT_TRUE(QFile::copy(livePath(), cut));
    ASSERT_TRUE(QFile::copy(livePath() + QStringLiteral("-wal"), cut + QStringLiteral("-wal")));
    ASSERT_TRUE(QFile::resize(cut, before - pageSize));
    // A file without a log that holds a stray half page.
    const qint64 whole = QFileInfo(copy).size();
    {
        // The inner block closes the file, so the added bytes are on disk before the check reads
        // its size.
        QFile grown(copy);
        ASSERT_TRUE(grown.open(QIODevice::Append));
        grown.write(QByteArray(512, '\0'));
    }

    // The first number is the size on disk, the second the size the pages call for. With 4096-byte
    // pages, 100 pages before the writer and 131 committed, the cut file holds 405504 bytes of
    // 536576. A file that is too long gets the same text, with the first number the larger.
    const QString incomplete = QStringLiteral("Bad state: The database file is incomplete: it holds %1 bytes of %2.");
    const struct {
        const char *name;
        QString file;
        QString failure;
    } cases[] = {
        {"pages only in the log", livePath(), QStringLiteral("<no failure>")},
        {"pages missing from file and log", cut, incomplete.arg(before - pageSize).arg(committed)},
        {"half a page past the end", copy, incomplete.arg(whole + 512).arg(whole)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureTextOf([&] { DatabaseHelper::validateCheaply(c.file); }).toStdString(),
                  c.failure.toStdString());
    }
    // The books open with every committed row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 302);
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(LiveFileSafetyTest, LiveFileRunsInWalWithFullSyncAndBackupsStandAlone)
{
    addCustomer(QStringLiteral("Walter"));
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // 2 is FULL: in WAL mode the log is synced at each commit, so a power cut does not lose the
    // latest ones. The setting belongs to the connection, not the file, hence the second look
    // after the restore.
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);

    const QString backup = helper().backupDatabase();
    // Added after the backup, so this customer must be missing both from the copy and from the
    // restored books.
    addCustomer(QStringLiteral("After Backup"));
    EXPECT_FALSE(QFileInfo::exists(backup + QStringLiteral("-wal")));
    {
        auto copy = Database::open(backup, Database::OpenMode::ReadOnly);
        EXPECT_EQ(copy->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        EXPECT_EQ(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 1);
    }

    helper().restoreDatabase(backup);
    EXPECT_EQ(customerNames(), QStringList{QStringLiteral("Walter")});
    // The backup is in delete mode, so WAL has to be switched on again for the restored file.
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
}

TEST_F(LiveFileSafetyTest, RefusedLiveFileIsNamedAndClosingLeavesEveryExitBackupAlone)
{
    const QString folder = backupFolder();
    // Five files dated ten to six days back, each filled with its own letter from 'a' to 'e', so
    // that a deleted, swapped or rewritten one shows in the names or hashes.
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("auto_exit_2026-01-0%1_10-00-00-000.db").arg(i + 1);
        writeBytes(QDir(folder).filePath(name), QByteArray(4096, char('a' + i)));
        setModified(QDir(folder).filePath(name), QDateTime::currentDateTime().addDays(i - 10));
    }
    const QStringList exitBackups = namesIn(folder);
    QList<QByteArray> exitHashes;
    for (const QString &name : exitBackups)
        exitHashes << fileHash(QDir(folder).filePath(name));

    const struct {
        const char *name;
        std::function<void()> make;
        QString message;
    } cases[] = {
        {"empty file", [] { writeBytes(livePath(), QByteArray()); },
         QStringLiteral("Backup file is empty or too small to be a valid ERP database.")},
        {"another program's database", [] { writeForeignDatabase(livePath()); },
         QStringLiteral("This database belongs to a different ERP distribution. DEV, legacy Production, and "
                        "other-edition databases are intentionally blocked to prevent data mixing.")},
        {"a newer schema",
         [] {
             writeVersionFile(livePath(), 30, QStringLiteral("Future"));
             // One above the supported version is the smallest number that must be refused.
             // Closing the connection settles the file before its hash is taken.
             auto newer = Database::open(livePath());
             erp::test::setUserVersion(*newer, DatabaseHelper::kSchemaVersion + 1);
             newer->close();
         },
         QStringLiteral("This backup uses database schema v%1, but this ERP supports up to v%2.")
             .arg(DatabaseHelper::kSchemaVersion + 1)
             .arg(DatabaseHelper::kSchemaVersion)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(livePath());
        c.make();
        // Hashed before the open is tried: a refused file must keep its exact bytes.
        const QByteArray before = fileHash(livePath());
        try {
            db();
            ADD_FAILURE() << "the file was opened";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
        // Closing just closes: no copy, no error, no pruning.
        EXPECT_FALSE(helper().autoBackupOnExit(1, QStringLiteral("owner")).has_value());
        EXPECT_FALSE(helper().isOpen());
        EXPECT_EQ(namesIn(folder), exitBackups);
        QList<QByteArray> hashes;
        for (const QString &name : exitBackups)
            hashes << fileHash(QDir(folder).filePath(name));
        EXPECT_EQ(hashes, exitHashes);
        EXPECT_EQ(fileHash(livePath()), before);
    }
}

TEST_F(LiveFileSafetyTest, OpenRemovesStaleWorkingCopiesKeepsRollbackAndTellsOnce)
{
    addCustomer(QStringLiteral("Present"));
    helper().closeDatabase();
    const QString live = livePath();
    const QString folder = backupFolder();
    const QString stamp = QStringLiteral("2026-03-01_10-00-00-000");
    // These names carry a known prefix and a full time stamp; the -journal file of a pending copy
    // has to go with it.
    const QStringList removed = {live + QStringLiteral(".restore_pending_") + stamp,
                                 live + QStringLiteral(".restore_pending_") + stamp + QStringLiteral("-journal"),
                                 folder + QStringLiteral("/brivane_erp_") + stamp + QStringLiteral(".db.partial"),
                                 folder + QStringLiteral("/before_restore_") + stamp + QStringLiteral(".db.partial"),
                                 folder + QStringLiteral("/auto_exit_") + stamp + QStringLiteral(".db.partial")};
    const QString rollback = live + QStringLiteral(".restore_rollback_") + stamp;
    // Near misses that must survive: the rollback copy, a pending name without a stamp, a partial
    // file with a foreign prefix and a finished backup.
    const QStringList kept = {rollback, live + QStringLiteral(".restore_pending_notes.txt"),
                              folder + QStringLiteral("/my_copy.db.partial"),
                              folder + QStringLiteral("/brivane_erp_") + stamp + QStringLiteral(".db")};
    for (const QString &path : removed + kept)
        writeBytes(path, QByteArray(2048, 'z'));

    QStringList notices;
    helper().setOpenNoticeHandler([&](const QString &text) { notices << text; });
    db();
    for (const QString &path : removed)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString &path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // Must stop the test when it fails, since first() on an empty list is not allowed.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QDir::toNativeSeparators(rollback)));

    // The rollback copy is still there at this second open, yet it must not be announced again.
    helper().closeDatabase();
    db();
    EXPECT_EQ(notices.size(), 1);
    // The handler refers to the local list, so it is taken off before that list goes out of scope.
    helper().setOpenNoticeHandler({});
}

} // namespace
} // namespace erp::test
