// A disk without room, and a backup folder that cannot be written: each
// write is refused with one sentence, nothing is half written, and the next
// save after space is freed goes through.
#include "backup_fixture.h"
#include "database/accounts/expense_store.h"
#include "database/boundaries/refusal_check.h"
#include "database/live_file_check.h"
#include "support/event_wait.h"
#include "support/purchase_fixture.h"
#include "support/small_disk.h"
#include "support/test_environment.h"

#include <QDir>
#include <QSignalSpy>

#include <functional>

namespace erp::test {
namespace {

constexpr qint64 kDiskBytes = 32 * 1024 * 1024;

QString fullSentence(const QString &folder)
{
    return QStringLiteral("Exception: The disk holding %1 is full; nothing was saved.").arg(folder);
}

QStringList leftoversIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.partial*")}, QDir::Files | QDir::Hidden);
}

// The program's own file on a small disk of its own (the test's HOME).
class FullDiskWriteTest : public PurchaseDatabaseTest {
protected:
    void SetUp() override
    {
        QString whyNot;
        disk = SmallDisk::mount(testHome(), kDiskBytes, &whyNot);
        ERP_REQUIRE_SMALL_DISK(disk, whyNot);
        PurchaseDatabaseTest::SetUp();
        product = addProduct(QStringLiteral("Camera"), 5);
    }
    void TearDown() override
    {
        PurchaseDatabaseTest::TearDown();
        disk.reset();
    }
    // With the log emptied first, so the write must find new room.
    void fillDisk()
    {
        db->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        disk->fill();
    }
    static QVariantMap expense()
    {
        return map({{"expense_date", QStringLiteral("2026-04-05")},
                    {"branch", QStringLiteral("Head Office")},
                    {"category", QStringLiteral("Rent")},
                    {"description", QStringLiteral("Shop rent")},
                    {"amount", 1500.0}});
    }

    std::unique_ptr<SmallDisk> disk;
    qint64 product = 0;
};

TEST_F(FullDiskWriteTest, SaleExpenseAndPurchaseAreRefusedWithOneSentenceThenSaveOnceThereIsRoom)
{
    const QString folder = QFileInfo(DatabaseHelper::databaseFilePath()).absolutePath();
    int purchases = 0;
    const struct {
        const char *name;
        std::function<void()> save;
    } writers[] = {
        {"sale",
         [&] {
             sell({productLine(product, QStringLiteral("Camera"), 1, 100.0)},
                  billValues(QStringLiteral("BILL"), 100.0, QVariant(), 100.0));
         }},
        {"expense", [&] { ExpenseStore(*db).saveExpense(expense()); }},
        {"purchase",
         [&] {
             ++purchases;
             save(bill(200.0, 0.0, QStringLiteral("Cash"),
                       QStringLiteral("PUR-%1").arg(purchases, 5, 10, QLatin1Char('0'))),
                  {line(product, 2)});
         }},
    };
    for (const auto &writer : writers) {
        SCOPED_TRACE(writer.name);
        fillDisk();
        expectRefusedUnchanged(*db, writer.save, fullSentence(folder));
        disk->free();
        const QString before = tableSnapshot(*db);
        EXPECT_EQ(failureTextOf(writer.save).toStdString(), "<no failure>");
        EXPECT_FALSE(tableSnapshot(*db) == before) << "nothing was saved once there was room";
    }
}

// The disk fills after saves whose pages are still only in the log, and the
// final checkpoint of the exit backup cannot grow the file; once there is
// room, the same running program checks and opens its books.
TEST_F(FullDiskWriteTest, BooksWhosePagesAreStillInTheLogOpenAgainOnceThereIsRoom)
{
    const QString folder = QFileInfo(DatabaseHelper::databaseFilePath()).absolutePath();
    erp::test::execute(*db, QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    for (int i = 0; i < 100; ++i)
        ExpenseStore(*db).saveExpense(expense());
    disk->fill();
    expectRefusedUnchanged(
        *db, [&] { ExpenseStore(*db).saveExpense(expense()); }, fullSentence(folder));
    EXPECT_NE(
        failureTextOf([] { DatabaseHelper::instance().autoBackupOnExit(1, QStringLiteral("owner")); }).toStdString(),
        "<no failure>");
    disk->free();
    // Another part of the running program still reads the books, so no
    // close on the way to the open can move the log into the file.
    const std::unique_ptr<Database> reader =
        Database::open(DatabaseHelper::databaseFilePath(), Database::OpenMode::ReadOnly);
    ASSERT_EQ(reader->scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")).toInt(), 100);

    LiveFileCheck check(DatabaseHelper::instance());
    QSignalSpy finished(&check, &LiveFileCheck::finished);
    check.start();
    ASSERT_TRUE(finished.wait(kGenerousWaitMs));
    EXPECT_EQ(finished.first().at(1).toString().toStdString(), "");
    EXPECT_TRUE(finished.first().at(0).toBool());
    db = &DatabaseHelper::instance().database();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")).toInt(), 100);
}

// The live file where it always is; only the backup folder on the small disk.
class FullBackupDiskTest : public BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        QString whyNot;
        disk = SmallDisk::mount(QDir(testHome()).filePath(QStringLiteral("usb")), kDiskBytes, &whyNot);
        ERP_REQUIRE_SMALL_DISK(disk, whyNot);
        DatabaseHelper::setBackupDirectory(disk->folder());
        addCustomer(QStringLiteral("Closing Day"));
    }
    void TearDown() override
    {
        BackupTest::TearDown();
        disk.reset();
    }

    std::unique_ptr<SmallDisk> disk;
};

TEST_F(FullBackupDiskTest, BothBackupsAreRefusedWithOneSentenceLeaveNoPartialAndRunOnceThereIsRoom)
{
    const struct {
        const char *name;
        std::function<std::optional<QString>()> backup;
    } backups[] = {
        {"manual", [] { return std::optional<QString>(helper().backupDatabase()); }},
        {"on exit", [] { return helper().autoBackupOnExit(1, QStringLiteral("owner")); }},
    };
    for (const auto &backup : backups) {
        SCOPED_TRACE(backup.name);
        const QString folder = backupFolder();
        db();
        addCustomer(QStringLiteral("Another day"));
        disk->fill();
        EXPECT_EQ(failureTextOf([&] { backup.backup(); }).toStdString(), fullSentence(folder).toStdString());
        EXPECT_EQ(leftoversIn(folder).join(QLatin1Char(',')).toStdString(), "");
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files).isEmpty());
        disk->free();
        db();
        const std::optional<QString> path = backup.backup();
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(DatabaseHelper::validateBackupFile(*path)["valid"], true);
        QFile::remove(*path);
        QFile::remove(*path + QStringLiteral(".meta.json"));
        EXPECT_EQ(leftoversIn(folder).join(QLatin1Char(',')).toStdString(), "");
    }
}

TEST_F(FullBackupDiskTest, ExitBackupIntoAReadOnlyFolderNamesTheFolder)
{
    const QString folder = backupFolder();
    disk->setReadOnly(true);
    EXPECT_EQ(failureTextOf([] { helper().autoBackupOnExit(1, QStringLiteral("owner")); }).toStdString(),
              QStringLiteral("Exception: Unable to write to %1: Read-only file system").arg(folder).toStdString());
    disk->setReadOnly(false);
    EXPECT_EQ(leftoversIn(folder).join(QLatin1Char(',')).toStdString(), "");
    EXPECT_TRUE(QFileInfo::exists(livePath()));
}

} // namespace
} // namespace erp::test
