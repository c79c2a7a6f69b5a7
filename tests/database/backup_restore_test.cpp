/*
 * Checks making a backup of the live database and restoring one, including the ways both can fail.
 * A backup is copied under a ".partial" name, validated, renamed and given a manifest. A restore
 * validates the chosen file first, takes a safety backup, puts the file in place and upgrades it,
 * and brings the previous data back if that fails. The tests judge the outcome mainly by customer
 * names, file hashes and the files left in the folders. While either operation runs, the database
 * is closed to other callers, and the last tests check that gate.
 */
#include "backup_fixture.h"
#include "platform/durable_files.h"
#include "support/test_writes.h"

#include <QRegularExpression>

using namespace erp;
using erp::test::BackupTest;

namespace {

// The names carry a time down to the millisecond, as in before_restore_2026-04-01_10-15-30-250.db.
// Both patterns are anchored at the end, so a ".partial" file or a ".meta.json" manifest beside a
// backup does not match.
const QRegularExpression kManualName(QStringLiteral(R"(^brivane_erp_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}-\d{3}\.db$)"));
const QRegularExpression
    kSafetyName(QStringLiteral(R"(^before_restore_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}-\d{3}\.db$)"));

// Files beside the live database that only a running restore may leave.
QStringList restoreLeftovers()
{
    // The markers are searched anywhere in the name, because the text after them changes from one
    // restore to the next.
    QStringList left;
    const QFileInfo live(DatabaseHelper::databaseFilePath());
    for (const QString &name : QDir(live.absolutePath()).entryList(QDir::Files | QDir::Hidden)) {
        if (name.contains(QStringLiteral(".restore_pending_")) || name.contains(QStringLiteral(".restore_rollback_")))
            left << name;
    }
    return left;
}

TEST_F(BackupTest, ManualBackupThenRestoreRoundTrips)
{
    addCustomer(QStringLiteral("Before Backup"));
    const QString backup = helper().backupDatabase();

    EXPECT_TRUE(helper().isOpen());
    EXPECT_EQ(QFileInfo(backup).absolutePath(), backupFolder());
    EXPECT_TRUE(kManualName.match(QFileInfo(backup).fileName()).hasMatch()) << backup.toStdString();
    EXPECT_FALSE(QFileInfo::exists(backup + QStringLiteral(".partial")));

    const nlohmann::ordered_json manifest = readJson(backup + QStringLiteral(".meta.json"));
    EXPECT_EQ(keysOf(manifest),
              (QStringList{QStringLiteral("app"), QStringLiteral("edition"), QStringLiteral("backup_format_version"),
                           QStringLiteral("created_at"), QStringLiteral("database_file"), QStringLiteral("valid"),
                           QStringLiteral("schema_version"), QStringLiteral("file_size"), QStringLiteral("customers"),
                           QStringLiteral("products"), QStringLiteral("bills"), QStringLiteral("job_cards"),
                           QStringLiteral("crm_leads"), QStringLiteral("users")}));
    // The manifest holds the bare file name, not the path, and its size is that of the finished
    // backup.
    EXPECT_EQ(manifest["database_file"], QFileInfo(backup).fileName().toStdString());
    EXPECT_EQ(manifest["customers"], 1);
    EXPECT_EQ(manifest["file_size"], QFileInfo(backup).size());

    addCustomer(QStringLiteral("After Backup"));
    // The live data must differ from the backup at this point, or the restore below would prove
    // nothing.
    ASSERT_EQ(customerNames(), (QStringList{QStringLiteral("Before Backup"), QStringLiteral("After Backup")}));

    const nlohmann::ordered_json result = helper().restoreDatabase(backup);
    EXPECT_EQ(keysOf(result),
              (QStringList{QStringLiteral("source_file"), QStringLiteral("source_schema_version"),
                           QStringLiteral("restored_schema_version"), QStringLiteral("safety_backup_path")}));
    EXPECT_EQ(result["source_file"], backup.toStdString());
    // Both versions are the current one, since the backup was just made by this program and needs
    // no upgrade.
    EXPECT_EQ(result["source_schema_version"], DatabaseHelper::kSchemaVersion);
    EXPECT_EQ(result["restored_schema_version"], DatabaseHelper::kSchemaVersion);

    EXPECT_TRUE(helper().isOpen());
    EXPECT_EQ(customerNames(), QStringList{QStringLiteral("Before Backup")});
    EXPECT_TRUE(restoreLeftovers().isEmpty()) << restoreLeftovers().join(QLatin1Char(' ')).toStdString();

    // The safety backup holds the data the restore replaced.
    const QString safety = QString::fromStdString(result["safety_backup_path"].get<std::string>());
    EXPECT_TRUE(kSafetyName.match(QFileInfo(safety).fileName()).hasMatch()) << safety.toStdString();
    EXPECT_TRUE(QFileInfo::exists(safety + QStringLiteral(".meta.json")));
    EXPECT_EQ(DatabaseHelper::validateBackupFile(safety)["customers"], 2);
}

// Each kind of backup syncs its copy before the rename, then its manifest,
// then the folder that holds both names.
TEST_F(BackupTest, EveryBackupIsOnTheDiskWithItsManifestAndItsName)
{
    QStringList synced;
    DurableFiles::watchSyncs([&](const QString &path) { synced << QFileInfo(path).absoluteFilePath(); });
    // The watcher writes into `synced`, so it must be unset on every way out, also when an ASSERT
    // returns early. Declared after the list, this object is destroyed before it.
    struct StopWatching {
        ~StopWatching() { DurableFiles::watchSyncs({}); }
    } stopWatching;
    const struct {
        const char *name;
        std::function<QString()> make;
    } backups[] = {
        {"settings backup", [] { return helper().backupDatabase(); }},
        {"safety copy before a restore",
         [&] {
             const QString source = helper().backupDatabase();
             // The restore needs a backup to read, and making that one syncs files too. They are
             // cleared away so that only the syncs of the restore itself are compared.
             synced.clear();
             return QString::fromStdString(helper().restoreDatabase(source)["safety_backup_path"].get<std::string>());
         }},
        {"exit backup", [] { return helper().autoBackupOnExit(1, QStringLiteral("owner")).value_or(QString()); }},
    };
    for (const auto &backup : backups) {
        SCOPED_TRACE(backup.name);
        addCustomer(QStringLiteral("Synced"));
        synced.clear();
        const QString path = backup.make();
        // The exit backup may return no path, which arrives here as an empty string and stops the
        // test.
        ASSERT_FALSE(path.isEmpty());
        const QStringList expected{path + QStringLiteral(".partial"), path + QStringLiteral(".meta.json"),
                                   QFileInfo(path).absolutePath()};
        // Each path is searched from the place where the one before it was found, which checks the
        // order while allowing other syncs in between.
        qsizetype at = 0;
        for (const QString &one : expected) {
            at = synced.indexOf(one, at);
            EXPECT_GE(at, 0) << one.toStdString() << " in order in " << synced.join(QLatin1Char(',')).toStdString();
            // A path that was not found gives -1, which indexOf() would count from the end of the
            // list. Starting again from 0 keeps the checks for the remaining paths meaningful.
            at = std::max<qsizetype>(at, 0);
        }
    }
}

TEST_F(BackupTest, RestoreOfAnOlderBackupMigratesIt)
{
    addCustomer(QStringLiteral("Current"));
    const QString old = erp::test::testHome() + QStringLiteral("/old_install.db");
    writeVersionFile(old, 40, QStringLiteral("From Version 40"));

    const nlohmann::ordered_json result = helper().restoreDatabase(old);
    // The result reports the version found in the chosen file beside the version after the
    // upgrade, here 40 and the current one. The open database must carry the latter.
    EXPECT_EQ(result["source_schema_version"], 40);
    EXPECT_EQ(result["restored_schema_version"], DatabaseHelper::kSchemaVersion);
    EXPECT_EQ(db().userVersion(), DatabaseHelper::kSchemaVersion);
    EXPECT_EQ(customerNames(), QStringList{QStringLiteral("From Version 40")});
    // The chosen file itself is only read.
    EXPECT_EQ(Database::open(old, Database::OpenMode::ReadOnly)->userVersion(), 40);
}

// `write` creates the file at the path it is given, or does nothing for the missing one; `message`
// is the exact text the refusal must carry.
struct UnusableFile {
    const char *label;
    std::function<void(const QString &)> write;
    QString message;
};

TEST_F(BackupTest, RestoreOfAnUnusableFileLeavesTheLiveDatabaseUntouched)
{
    // The cases fail at successive checks: the file must exist, then be large enough, for which
    // 1023 bytes are too few, and then carry our application id.
    const QList<UnusableFile> cases{
        {"missing", [](const QString &) {}, QStringLiteral("Backup file was not found.")},
        {"too small", [](const QString &path) { writeBytes(path, QByteArray(1023, 'x')); },
         QStringLiteral("Backup file is empty or too small to be a valid ERP database.")},
        {"foreign id", [](const QString &path) { writeForeignDatabase(path); },
         QStringLiteral("This database belongs to a different ERP distribution. DEV, legacy Production, and "
                        "other-edition databases are intentionally blocked to prevent data mixing.")},
    };

    addCustomer(QStringLiteral("Kept"));
    // Taken after the insert, so the comparison below shows a single changed byte in the live
    // file.
    const QByteArray liveBefore = fileHash(livePath());
    int index = 0;
    for (const UnusableFile &unusable : cases) {
        SCOPED_TRACE(unusable.label);
        // A path of its own for each case, so that no case meets a file left by another.
        const QString path = erp::test::testHome() + QStringLiteral("/chosen_%1.db").arg(index++);
        unusable.write(path);
        try {
            helper().restoreDatabase(path);
            ADD_FAILURE() << "restore accepted the file";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), unusable.message);
        }
        EXPECT_TRUE(helper().isOpen());
        EXPECT_EQ(fileHash(livePath()), liveBefore);
        EXPECT_EQ(customerNames(), QStringList{QStringLiteral("Kept")});
    }
    // Nothing was copied: no safety backup and no restore files.
    EXPECT_TRUE(namesIn(backupFolder()).isEmpty()) << namesIn(backupFolder()).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(restoreLeftovers().isEmpty());
}

TEST_F(BackupTest, RestoreThatFailsAfterWritingPutsThePreviousDataBack)
{
    addCustomer(QStringLiteral("Original"));
    // Valid to the file check (our id, version 1, the three tables) but its
    // tables lack the columns that the upgrade steps build on.
    const QString broken = erp::test::testHome() + QStringLiteral("/broken.db");
    {
        auto file = Database::open(broken);
        erp::test::execute(*file, QStringLiteral("PRAGMA application_id = %1").arg(DatabaseHelper::kApplicationId));
        erp::test::execute(*file, QStringLiteral("CREATE TABLE customers (x TEXT)"));
        erp::test::execute(*file, QStringLiteral("CREATE TABLE products (x TEXT)"));
        erp::test::execute(*file, QStringLiteral("CREATE TABLE bills (x TEXT)"));
        // Version 1 is what makes the restore run the upgrade steps, and those cannot work on
        // tables that have just a column x.
        erp::test::setUserVersion(*file, 1);
    }
    // Confirms that the file passes the check, so the failure below comes from the upgrade and not
    // from an early refusal.
    ASSERT_NO_THROW(DatabaseHelper::validateBackupFile(broken));

    try {
        helper().restoreDatabase(broken);
        FAIL() << "restore of an unmigratable file succeeded";
    } catch (const StateError &error) {
        // Only the start is compared, as the text of the underlying error follows it.
        EXPECT_TRUE(
            error.message().startsWith(QStringLiteral("Restore failed. The original ERP database was kept/restored. ")))
            << error.toString().toStdString();
    }
    // Putting the old file back is not enough: the database must also be open again, at the
    // current version, for the program to go on.
    EXPECT_TRUE(helper().isOpen());
    EXPECT_EQ(db().userVersion(), DatabaseHelper::kSchemaVersion);
    EXPECT_EQ(customerNames(), QStringList{QStringLiteral("Original")});
    EXPECT_TRUE(restoreLeftovers().isEmpty()) << restoreLeftovers().join(QLatin1Char(' ')).toStdString();
    // The safety backup stays.
    const QStringList kept = namesIn(backupFolder());
    // The manifest of the safety backup may lie in the same folder; the anchored pattern counts
    // the database file alone.
    EXPECT_EQ(kept.filter(kSafetyName).size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
}

TEST_F(BackupTest, FailedBackupReportsItsErrorAndKeepsTheLiveData)
{
    addCustomer(QStringLiteral("Live"));
    // A live file that no longer carries our id: its copy fails validation.
    erp::test::execute(db(), QStringLiteral("PRAGMA application_id = 0"));
    const QByteArray liveBefore = fileHash(livePath());

    try {
        helper().backupDatabase();
        FAIL() << "backup of a foreign file succeeded";
    } catch (const StateError &error) {
        // The message of the validation arrives unchanged, with no text put in front as a failed
        // restore has.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("This database belongs to a different ERP")));
    }
    EXPECT_TRUE(helper().isOpen());
    EXPECT_EQ(fileHash(livePath()), liveBefore);
    EXPECT_EQ(customerNames(), QStringList{QStringLiteral("Live")});

    // The rejected copy keeps its partial name and the list does not show it.
    const QStringList names = namesIn(backupFolder());
    // One file means that no manifest was written for the rejected copy either.
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names[0].endsWith(QStringLiteral(".db.partial")));
    EXPECT_TRUE(DatabaseHelper::getBackupFiles().isEmpty());
}

TEST_F(BackupTest, BackupIntoAFolderThatCannotBeCreatedFails)
{
    addCustomer(QStringLiteral("Live"));
    const QString chosen = DatabaseHelper::setBackupDirectory(erp::test::testHome() + QStringLiteral("/usb"));
    // The configuration still names this folder as active. With a file in its place, the backup
    // can neither use the folder nor create it again.
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    writeBytes(chosen, "a file where the folder was");

    // The failure must reach the caller as an exception and still leave the live database open and
    // readable.
    EXPECT_THROW(helper().backupDatabase(), GeneralError);
    EXPECT_TRUE(helper().isOpen());
    EXPECT_EQ(customerNames(), QStringList{QStringLiteral("Live")});
}

TEST_F(BackupTest, BackupTakesCommittedPagesStillInTheWriteAheadLog)
{
    // The main file alone lacks these rows until a checkpoint runs.
    ASSERT_EQ(db().writeOutsideTransaction([](AutoCommitWrites &writes) {
                      return writes.scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
                  })
                  .toString(),
              QStringLiteral("wal"));
    // Zero turns automatic checkpoints off, so the 50 inserts below stay in the log file.
    erp::test::execute(db(), QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    for (int i = 0; i < 50; ++i)
        addCustomer(QStringLiteral("In WAL %1").arg(i));
    // Without pages in the log the test would pass for a plain copy of the main file too.
    ASSERT_GT(QFileInfo(livePath() + QStringLiteral("-wal")).size(), 0);

    const QString backup = helper().backupDatabase();
    EXPECT_EQ(DatabaseHelper::validateBackupFile(backup)["customers"], 50);
    // Nothing beside the live file was deleted.
    EXPECT_GT(QFileInfo(livePath() + QStringLiteral("-wal")).size(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 50);
}

TEST_F(BackupTest, BackupRefusesToCopyInsideAnOpenTransaction)
{
    // The refusal leaves through transaction() as an exception, which rolls the insert back. That
    // is why neither the customer nor a backup is there afterwards.
    EXPECT_THROW(db().transaction([](Transaction &txn) {
        txn.insert(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Uncommitted")},
                                                 {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
        DatabaseHelper::instance().backupDatabase();
    }),
                 StateError);
    EXPECT_TRUE(customerNames().isEmpty());
    EXPECT_TRUE(DatabaseHelper::getBackupFiles().isEmpty());
}

TEST_F(BackupTest, DatabaseIsRefusedWhileABackupOrRestoreRuns)
{
    addCustomer(QStringLiteral("Live"));
    QStringList refusals;
    int resumed = 0;
    // The first hook runs while the operation holds the gate, so its calls stand for any other
    // caller at that moment. It catches the refusals itself, which lets the backup or restore
    // around it go on.
    helper().setSyncPauseHooks(
        [&] {
            try {
                DatabaseHelper::instance().database();
                // If the database did answer, this text would take the place of the expected
                // message and the comparison below would fail.
                refusals << QStringLiteral("database() answered");
            } catch (const StateError &error) {
                refusals << error.message();
            }
            try {
                // The file does not exist, yet the expected answer is that an operation is already
                // running: the gate is checked before the path.
                DatabaseHelper::instance().restoreDatabase(QStringLiteral("/nowhere.db"));
            } catch (const StateError &error) {
                refusals << error.message();
            }
        },
        [&] { ++resumed; });

    const QString backup = helper().backupDatabase();
    helper().restoreDatabase(backup);

    const QString busy = QStringLiteral("The database is being backed up or restored. Try again shortly.");
    const QString running = QStringLiteral("A database backup or restore is already running.");
    // Two refusals for the backup and two for the restore. The safety backup inside the restore
    // does not call the hooks a second time, so there are four entries and two resumes, not six
    // and three.
    EXPECT_EQ(refusals, (QStringList{busy, running, busy, running}));
    EXPECT_EQ(resumed, 2);
    EXPECT_FALSE(helper().isUnderMaintenance());
    EXPECT_EQ(customerNames(), QStringList{QStringLiteral("Live")});
}

TEST_F(BackupTest, GateIsReleasedAfterAFailedRestore)
{
    addCustomer(QStringLiteral("Live"));
    // The missing file ends the restore with an exception, and the gate must open on that way out
    // as well. If it stayed closed, the insert below would be refused as busy.
    EXPECT_THROW(helper().restoreDatabase(erp::test::testHome() + QStringLiteral("/missing.db")), StateError);
    EXPECT_FALSE(helper().isUnderMaintenance());
    EXPECT_NO_THROW(addCustomer(QStringLiteral("Still Writable")));
}

} // namespace
