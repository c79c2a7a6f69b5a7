/*
 * Checks the backup made when the program closes: when one is written, what it and its manifest
 * contain, and which older ones are removed. Most tests add customers, call autoBackupOnExit and
 * then inspect the backup folder or open the copy read-only. The call closes the live database,
 * and gives back a path only when it wrote a backup. Whether one is needed depends on comparing
 * the live file with what earlier backups recorded, so the tests alter contents, sizes and file
 * dates separately.
 */
#include "backup_fixture.h"
#include "support/test_writes.h"

#include <QRegularExpression>

using namespace erp;
using erp::test::BackupTest;

namespace {

// Matches the full name with date, time and milliseconds, such as
// auto_exit_2026-05-02_18-30-05-123.db. The anchors keep out the .partial and .meta.json names
// built on it.
const QRegularExpression kExitName(QStringLiteral(R"(^auto_exit_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}-\d{3}\.db$)"));

// Lists exit backups without regard to capitals, leaving out manifests and partial files because
// those don't end in .db. The names come sorted, so two results can be compared directly as lists.
QStringList exitBackupsIn(const QString &folder)
{
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        const QString lower = name.toLower();
        if (lower.startsWith(QStringLiteral("auto_exit_")) && lower.endsWith(QStringLiteral(".db")))
            names << name;
    }
    return names;
}

// Takes any reader, so the same query serves the live database and an opened backup copy.
Rows exitAuditRows(const SqlReader &db)
{
    return db.rawQuery(QStringLiteral("SELECT actor_user_id, actor_username, details FROM app_security_audit "
                                      "WHERE action = 'AUTO_BACKUP_ON_EXIT'"));
}

TEST_F(BackupTest, ExitBackupWritesAFastCopyWithItsManifestAndAuditRow)
{
    addCustomer(QStringLiteral("Closing Day"));
    const std::optional<QString> path = helper().autoBackupOnExit(7, QStringLiteral("owner"));
    // Asserted, not just expected, because the path is dereferenced from here on.
    ASSERT_TRUE(path.has_value());
    EXPECT_FALSE(helper().isOpen());
    EXPECT_EQ(QFileInfo(*path).absolutePath(), backupFolder());
    EXPECT_TRUE(kExitName.match(QFileInfo(*path).fileName()).hasMatch()) << path->toStdString();
    // The copy is built under a .partial name, which must be gone once the backup is finished.
    EXPECT_FALSE(QFileInfo::exists(*path + QStringLiteral(".partial")));

    const nlohmann::ordered_json manifest = readJson(*path + QStringLiteral(".meta.json"));
    // Compares the keys as a list, so their order in the manifest counts as well as their names.
    EXPECT_EQ(keysOf(manifest),
              (QStringList{QStringLiteral("app"), QStringLiteral("edition"), QStringLiteral("backup_format_version"),
                           QStringLiteral("created_at"), QStringLiteral("database_file"), QStringLiteral("valid"),
                           QStringLiteral("schema_version"), QStringLiteral("file_size"), QStringLiteral("validation"),
                           QStringLiteral("backup_type"), QStringLiteral("live_file")}));
    EXPECT_EQ(manifest["app"], "BRIVANE ZURI ERP");
    EXPECT_EQ(manifest["edition"], "Ostrel Server");
    EXPECT_EQ(manifest["backup_format_version"], 1);
    EXPECT_EQ(manifest["database_file"], QFileInfo(*path).fileName().toStdString());
    EXPECT_EQ(manifest["valid"], true);
    EXPECT_EQ(manifest["schema_version"], DatabaseHelper::kSchemaVersion);
    EXPECT_EQ(manifest["file_size"], QFileInfo(*path).size());
    EXPECT_EQ(manifest["validation"], "closed_database_copy_size_check");
    EXPECT_EQ(manifest["backup_type"], "AUTO EXIT FAST");
    // The live file as it was copied, by its content and not the clock.
    EXPECT_EQ(keysOf(manifest["live_file"]),
              (QStringList{QStringLiteral("size"), QStringLiteral("modified_ns"), QStringLiteral("change_counter"),
                           QStringLiteral("schema_cookie")}));
    // The recorded size must be that of the live file as it stands after the call, audit row
    // included. A size taken before that row was written could make the next check see a change.
    EXPECT_EQ(manifest["live_file"]["size"], QFileInfo(livePath()).size());

    // The copy is a whole database, audit row included.
    EXPECT_EQ(DatabaseHelper::validateBackupFile(*path)["customers"], 1);
    // The audit row is looked up in the copy, which shows it was written before the file was
    // copied.
    auto copy = Database::open(*path, Database::OpenMode::ReadOnly);
    const Rows audit = exitAuditRows(*copy);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].value(QStringLiteral("actor_user_id")).toLongLong(), 7);
    EXPECT_EQ(audit[0].value(QStringLiteral("actor_username")).toString(), QStringLiteral("owner"));
    EXPECT_EQ(audit[0].value(QStringLiteral("details")).toString(),
              QStringLiteral("Fast automatic backup before ERP close"));
}

TEST_F(BackupTest, ExitWithNobodySignedInWritesNoAuditRow)
{
    addCustomer(QStringLiteral("Closing Day"));
    // Without a user id the backup is still made; only the audit row is left out.
    const std::optional<QString> path = helper().autoBackupOnExit(std::nullopt, QString());
    ASSERT_TRUE(path.has_value());
    // Looks in the live database, which the exit call had closed and db() opens again.
    EXPECT_TRUE(exitAuditRows(db()).isEmpty());
}

TEST_F(BackupTest, UnchangedDatabaseWritesNoSecondExitBackup)
{
    addCustomer(QStringLiteral("Closing Day"));
    ASSERT_TRUE(helper().autoBackupOnExit(1, QStringLiteral("owner")).has_value());
    const QStringList first = exitBackupsIn(backupFolder());
    ASSERT_EQ(first.size(), 1);

    // The first backup wrote its own audit row to the live file, and that must not count as a
    // change, or each exit would call for another backup.
    EXPECT_FALSE(DatabaseHelper::needsAutoBackupOnExit());
    EXPECT_FALSE(helper().autoBackupOnExit(1, QStringLiteral("owner")).has_value());
    // Even when no backup is needed, the exit call must leave the database closed.
    EXPECT_FALSE(helper().isOpen());
    EXPECT_EQ(exitBackupsIn(backupFolder()), first);

    // A change after the newest exit backup needs a new one.
    addCustomer(QStringLiteral("Late Sale"));
    EXPECT_TRUE(DatabaseHelper::needsAutoBackupOnExit());
    ASSERT_TRUE(helper().autoBackupOnExit(1, QStringLiteral("owner")).has_value());
    EXPECT_EQ(exitBackupsIn(backupFolder()).size(), 2);
}

// Eight exit backups exist once the new one is written, seven old and one new, so keeping five
// means removing three.
TEST_F(BackupTest, ExitBackupKeepsTheNewestFiveAndNoOtherKind)
{
    const QString folder = backupFolder();
    const QDateTime base = QDateTime::currentDateTime().addDays(-10);
    // Seven older exit backups, oldest first, one of them in capitals.
    QStringList older;
    for (int i = 0; i < 7; ++i) {
        // The name in capitals gets the latest date of the seven. It has to count as an exit
        // backup: if it were ignored, only seven would be counted, two would go, and
        // auto_exit_old_2.db would wrongly stay.
        const QString name = i == 6 ? QStringLiteral("AUTO_EXIT_1.DB") : QStringLiteral("auto_exit_old_%1.db").arg(i);
        writeBytes(QDir(folder).filePath(name), QByteArray(2048, 'x'));
        // An empty manifest describes no live file, so none of these old backups can make the new
        // one seem unnecessary.
        writeBytes(QDir(folder).filePath(name + QStringLiteral(".meta.json")), "{}");
        // The dates are set one minute apart, from base for the first file to six minutes later
        // for the last, which makes the pruning order certain.
        setModified(QDir(folder).filePath(name), base.addSecs(i * 60));
        older << name;
    }
    const QStringList others{QStringLiteral("brivane_erp_2026-01-01_00-00-00-000.db"),
                             QStringLiteral("before_restore_2026-01-01_00-00-00-000.db"),
                             QStringLiteral("auto_exit_1.db.partial")};
    for (const QString &name : others) {
        writeBytes(QDir(folder).filePath(name), QByteArray(2048, 'y'));
        // These are dated a day before the oldest exit backup. If pruning counted other kinds of
        // file, they would be the first to go.
        setModified(QDir(folder).filePath(name), base.addDays(-1));
    }

    addCustomer(QStringLiteral("Closing Day"));
    const std::optional<QString> path = helper().autoBackupOnExit(1, QStringLiteral("owner"));
    ASSERT_TRUE(path.has_value());

    const QStringList names = namesIn(folder);
    // The new one and the four newest older ones stay; the three oldest go with their manifests.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(names.contains(older[i])) << older[i].toStdString();
        EXPECT_FALSE(names.contains(older[i] + QStringLiteral(".meta.json")));
    }
    for (int i = 3; i < 7; ++i) {
        EXPECT_TRUE(names.contains(older[i])) << older[i].toStdString();
        // A kept backup must also keep its manifest, just as a removed one loses it.
        EXPECT_TRUE(names.contains(older[i] + QStringLiteral(".meta.json")));
    }
    EXPECT_TRUE(names.contains(QFileInfo(*path).fileName()));
    for (const QString &name : others)
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
}

TEST_F(BackupTest, ExitBackupsKeepEachChangeOnceTheClockIsRightAgainAfterRunningAhead)
{
    const QString folder = backupFolder();
    const QDateTime ahead = QDateTime::currentDateTime().addYears(1);
    // Five sessions while the clock ran a year ahead: the books and each exit
    // backup carry those dates.
    for (int i = 0; i < 5; ++i) {
        addCustomer(QStringLiteral("Ahead %1").arg(i));
        // Closed before the date is set, so that closing can't write to the file afterwards and
        // replace the date.
        helper().closeDatabase();
        setModified(livePath(), ahead.addSecs(i * 60));
        const std::optional<QString> path = helper().autoBackupOnExit(1, QStringLiteral("owner"));
        ASSERT_TRUE(path.has_value()) << i;
        // Only the file dates are moved ahead. The name still comes from the real clock, so
        // sorting by name gives the order in which the backups were made.
        setModified(*path, ahead.addSecs(i * 60));
        setModified(*path + QStringLiteral(".meta.json"), ahead.addSecs(i * 60));
    }
    const QStringList ahead5 = exitBackupsIn(folder);
    // Five is also the number kept, so nothing has been pruned so far and each further backup
    // pushes one out.
    ASSERT_EQ(ahead5.size(), 5);

    // The clock is right again. A change that leaves the file's size alone
    // still needs a backup, and neither new backup is pruned for being older
    // than those dated ahead.
    addCustomer(QStringLiteral("Small change"));
    helper().closeDatabase();
    // By date alone the live file now looks a year older than the newest backup. The change is
    // noticed only if the check goes by content.
    EXPECT_TRUE(DatabaseHelper::needsAutoBackupOnExit());
    const std::optional<QString> small = helper().autoBackupOnExit(1, QStringLiteral("owner"));
    ASSERT_TRUE(small.has_value());
    auto smallCopy = Database::open(*small, Database::OpenMode::ReadOnly);
    // Five customers from the sessions ahead plus the small change. The count proves that the copy
    // holds the newest data and not that of an earlier session.
    EXPECT_EQ(smallCopy->scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 5 + 1);
    smallCopy->close();
    for (int i = 0; i < 200; ++i)
        addCustomer(QStringLiteral("Large change %1").arg(i));
    // The 200 added customers are a much larger change than the single one before. This is the
    // seventh backup in all, so by now the two oldest have gone.
    const std::optional<QString> large = helper().autoBackupOnExit(1, QStringLiteral("owner"));
    ASSERT_TRUE(large.has_value());
    EXPECT_TRUE(QFileInfo::exists(*large));
    EXPECT_TRUE(QFileInfo::exists(*small));
    auto copy = Database::open(*large, Database::OpenMode::ReadOnly);
    EXPECT_EQ(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 5 + 1 + 200);
    copy->close();

    // Five kept: the two new ones and the three made last while ahead.
    QStringList kept{QFileInfo(*small).fileName(), QFileInfo(*large).fileName()};
    // Skips the first two of the five, which made room for the small and the large backup: 2 new +
    // 3 old = 5.
    kept << ahead5.mid(2);
    kept.sort();
    EXPECT_EQ(exitBackupsIn(folder), kept);
    // Nothing changed since the last one.
    EXPECT_FALSE(DatabaseHelper::needsAutoBackupOnExit());
}

// With no live file there is nothing to save. The last check makes sure that asking for a backup
// doesn't create an empty database as a side effect.
TEST_F(BackupTest, ExitWithoutALiveFileWritesNothing)
{
    EXPECT_FALSE(QFileInfo::exists(livePath()));
    EXPECT_FALSE(DatabaseHelper::needsAutoBackupOnExit());
    EXPECT_FALSE(helper().autoBackupOnExit(1, QStringLiteral("owner")).has_value());
    EXPECT_TRUE(exitBackupsIn(backupFolder()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(livePath()));
}

TEST_F(BackupTest, ExitBackupOfATooSmallFileFails)
{
    // Opened by this session, then cut short behind its back.
    db();
    // Closed first so the file can be replaced by the short one without an open connection still
    // using it.
    helper().closeDatabase();
    writeBytes(livePath(), QByteArray(1000, '\0'));
    try {
        // The failure is thrown, not returned as an empty result, so a caller can tell it from the
        // case where no backup was needed.
        helper().autoBackupOnExit(1, QStringLiteral("owner"));
        FAIL() << "a 1000-byte file was backed up";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("ERP database is too small to create a safety backup."));
    }
    // A refused backup leaves nothing behind, neither a partial file nor a manifest, and the live
    // file keeps its 1000 bytes.
    EXPECT_TRUE(namesIn(backupFolder()).isEmpty());
    EXPECT_EQ(QFileInfo(livePath()).size(), 1000);
}

TEST_F(BackupTest, ExitBackupTakesCommittedPagesStillInTheWriteAheadLog)
{
    ASSERT_EQ(db().writeOutsideTransaction([](AutoCommitWrites &writes) {
                      return writes.scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
                  })
                  .toString(),
              QStringLiteral("wal"));
    // Turns off automatic checkpoints, so commits stay in the -wal file and aren't moved into the
    // main one while the customers are added.
    erp::test::execute(db(), QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    for (int i = 0; i < 50; ++i)
        addCustomer(QStringLiteral("In WAL %1").arg(i));
    // Confirms the setup: with an empty log the test would pass without showing anything about
    // committed pages held there.
    ASSERT_GT(QFileInfo(livePath() + QStringLiteral("-wal")).size(), 0);

    const std::optional<QString> path = helper().autoBackupOnExit(1, QStringLiteral("owner"));
    ASSERT_TRUE(path.has_value());
    auto copy = Database::open(*path, Database::OpenMode::ReadOnly);
    // Copying just the main file while these rows sat in the log would lose them. All 50 must be
    // there, and so must the audit row written during the exit call.
    EXPECT_EQ(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 50);
    EXPECT_EQ(exitAuditRows(*copy).size(), 1);
}

} // namespace
