// The full check of the live file before its open is skipped only for a file
// exactly as this program left it at a clean close; anything else that may
// have happened to the file runs it again.
#include "backup_fixture.h"
#include "database/live_file_stamp.h"
#include "support/child_process.h"
#include "support/sql_activity_recorder.h"
#include "support/test_writes.h"

#include <QThread>

#include <filesystem>

#include <unistd.h>

namespace erp::test {
namespace {

void touch(const QString &path)
{
    QFile ready(path);
    ready.open(QIODevice::WriteOnly);
    ready.close();
}

// The program at work: it opens the books, changes them and is killed.
int openWorkAndWaitForKill()
{
    Database &db = DatabaseHelper::instance().database();
    db.writeOutsideTransaction(
        [](AutoCommitWrites &writes) { writes.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0")); });
    erp::test::insert(db, QStringLiteral("customers"),
                      {{QStringLiteral("name"), QStringLiteral("Killed Session")},
                       {QStringLiteral("mobile"), QStringLiteral("9000000001")}});
    touch(qEnvironmentVariable("ERP_TEST_READY"));
    for (;;)
        ::pause();
}
const bool kSessionRole = ChildProcess::addRole("open-work-and-wait-for-kill", openWorkAndWaitForKill);

// Another program writes the closed file and is killed before any checkpoint:
// its committed change sits in a log beside an untouched main file.
int writeBesideAndWaitForKill()
{
    auto db = Database::open(qEnvironmentVariable("ERP_TEST_DB"));
    db->writeOutsideTransaction([](AutoCommitWrites &writes) {
        writes.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        writes.execute(QStringLiteral("INSERT INTO customers (name, mobile) VALUES ('From Outside', '9000000002')"));
    });
    touch(qEnvironmentVariable("ERP_TEST_READY"));
    for (;;)
        ::pause();
}
const bool kOutsideRole = ChildProcess::addRole("write-beside-and-wait-for-kill", writeBesideAndWaitForKill);

class LiveFileStampTest : public BackupTest {
public:
    void SetUp() override
    {
        BackupTest::SetUp();
        addCustomer(QStringLiteral("Kept"));
        helper().closeDatabase();
    }

    // The check a start runs ahead of the open, then the open; how many
    // full checks of the live file they ran.
    int startAndCountPageChecks()
    {
        SqlActivityRecorder recorder;
        try {
            helper().checkLiveFileBeforeOpen();
            db();
        } catch (const std::exception &) {
            // A refused file was still checked.
        }
        // Before the open only the quick check reads every page; the full
        // one follows on the read pool after sign-in.
        return recorder.count(livePath(), "quick_check") + recorder.count(livePath(), "integrity_check");
    }

    void runChild(const QString &role, const QMap<QByteArray, QByteArray> &environment)
    {
        const QString ready = testHome() + QStringLiteral("/ready-") + role;
        QMap<QByteArray, QByteArray> variables = environment;
        variables.insert("ERP_TEST_READY", ready.toUtf8());
        ChildProcess child(role, testHome(), variables);
        ASSERT_TRUE(waitForFile(ready, 30000));
        child.kill();
    }

    static qint64 modifiedNs(const QString &path)
    {
        return std::filesystem::last_write_time(QFileInfo(path).filesystemFilePath()).time_since_epoch().count();
    }

    static void setModifiedNs(const QString &path, qint64 ns)
    {
        std::filesystem::last_write_time(
            QFileInfo(path).filesystemFilePath(),
            std::filesystem::file_time_type(std::filesystem::file_time_type::duration(ns)));
    }
};

TEST_F(LiveFileStampTest, ACleanCloseLetsTheNextStartSkipTheFullCheck)
{
    ASSERT_TRUE(QFileInfo::exists(LiveFileStamp::sideFile(livePath())));
    EXPECT_EQ(startAndCountPageChecks(), 0);
    EXPECT_EQ(customerNames(), QStringList{QStringLiteral("Kept")});
    // Used once: from here on a crash would leave no stamp behind.
    EXPECT_FALSE(QFileInfo::exists(LiveFileStamp::sideFile(livePath())));

    // Closed cleanly again after work, the next start skips it again.
    addCustomer(QStringLiteral("Second"));
    helper().closeDatabase();
    EXPECT_EQ(startAndCountPageChecks(), 0);
    EXPECT_EQ(customerNames(), (QStringList{QStringLiteral("Kept"), QStringLiteral("Second")}));
}

TEST_F(LiveFileStampTest, AnythingThatMayHaveChangedTheFileRunsTheFullCheck)
{
    const struct {
        const char *name;
        std::function<void(LiveFileStampTest &)> change;
    } cases[] = {
        {"killed mid-session",
         [](LiveFileStampTest &test) { test.runChild(QStringLiteral("open-work-and-wait-for-kill"), {}); }},
        {"a log left beside the closed file",
         [](LiveFileStampTest &test) {
             test.runChild(QStringLiteral("write-beside-and-wait-for-kill"), {{"ERP_TEST_DB", livePath().toUtf8()}});
             ASSERT_GT(QFileInfo(livePath() + QStringLiteral("-wal")).size(), 0);
         }},
        {"one byte changed, with the old time",
         [](LiveFileStampTest &) {
             const qint64 time = modifiedNs(livePath());
             // A byte of a customer's row, so that the schema still reads
             // and the open gets as far as checking pages.
             qint64 offset = 0;
             {
                 auto reader = Database::open(livePath());
                 const qint64 pageSize = reader->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
                 const qint64 root =
                     reader->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'customers'"))
                         .toLongLong();
                 ASSERT_GT(root, 1);
                 offset = root * pageSize - 10;
             }
             const qint64 timeAfterRead = modifiedNs(livePath());
             ASSERT_EQ(timeAfterRead, time);
             QFile file(livePath());
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(offset);
             const char byte = file.read(1).at(0);
             file.seek(offset);
             file.write(QByteArray(1, char(byte ^ 0x5a)));
             file.close();
             setModifiedNs(livePath(), time);
         }},
        {"another copy of the books put in place, with the old time",
         [](LiveFileStampTest &) {
             const QString elsewhere = testHome() + QStringLiteral("/elsewhere.db");
             ASSERT_TRUE(QFile::copy(livePath(), elsewhere));
             {
                 auto other = Database::open(elsewhere);
                 erp::test::execute(*other, QStringLiteral("UPDATE customers SET name = 'Other Books'"));
             }
             const qint64 time = modifiedNs(livePath());
             ASSERT_TRUE(QFile::remove(livePath()));
             ASSERT_TRUE(QFile::rename(elsewhere, livePath()));
             setModifiedNs(livePath(), time);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db();
        helper().closeDatabase();
        ASSERT_TRUE(QFileInfo::exists(LiveFileStamp::sideFile(livePath())));
        c.change(*this);
        EXPECT_GE(startAndCountPageChecks(), 1);
        helper().closeDatabase();
    }
}

TEST_F(LiveFileStampTest, ARestoredFileIsCheckedInFullWhenItOpens)
{
    db();
    const QString backup = helper().backupDatabase();
    addCustomer(QStringLiteral("After Backup"));
    helper().closeDatabase();
    EXPECT_EQ(startAndCountPageChecks(), 0);

    SqlActivityRecorder recorder;
    helper().restoreDatabase(backup);
    // The restored file is checked in full before it is used; whether the
    // reopen reuses the open's own check depends on timing.
    EXPECT_GE(recorder.connectionsRunning(livePath(), "integrity_check"), 1);
    EXPECT_EQ(customerNames(), QStringList{QStringLiteral("Kept")});

    // Closed cleanly afterwards, the restored books start quickly again.
    helper().closeDatabase();
    EXPECT_EQ(startAndCountPageChecks(), 0);
}

TEST_F(LiveFileStampTest, AStampOfOtherContentDoesNotFit)
{
    db();
    helper().closeDatabase();
    std::optional<LiveFileStamp> stamp = LiveFileStamp::take(livePath());
    ASSERT_TRUE(stamp);
    // Each field on its own tells the files apart.
    const std::function<void(LiveFileStamp &)> changes[] = {
        [](LiveFileStamp &other) { other.size += 4096; },
        [](LiveFileStamp &other) { other.modifiedNs += 1; },
        [](LiveFileStamp &other) { other.changeCounter += 1; },
        [](LiveFileStamp &other) { other.schemaCookie += 1; },
        [](LiveFileStamp &other) { other.identity.inode += 1; },
        [](LiveFileStamp &other) { other.identity.changedNs += 1; },
    };
    for (const auto &change : changes) {
        LiveFileStamp other = *stamp;
        change(other);
        other.write(livePath());
        EXPECT_GE(startAndCountPageChecks(), 1);
        helper().closeDatabase();
        LiveFileStamp::take(livePath());
    }
    stamp->write(livePath());
    EXPECT_EQ(startAndCountPageChecks(), 0);
}

} // namespace
} // namespace erp::test
