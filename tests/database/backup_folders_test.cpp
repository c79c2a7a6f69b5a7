/*
 * Checks which folder backups go to, which folders are remembered, and what the backup list and
 * the file inspection report about them. The choice is kept in a JSON configuration file with the
 * active folder and the known folders. Several tests write or hash that file directly, since the
 * answers of DatabaseHelper follow its current content. The backup list is gathered from the known
 * folders, so backups stay visible after the active folder has changed.
 */
#include "backup_fixture.h"

using namespace erp;
using erp::test::BackupTest;

namespace {

// Last part of the path of the default folder and of a chosen one alike.
const QString kFolderName = QStringLiteral("BRIVANE ZURI ERP Client Backups");

QString home()
{
    return erp::test::testHome();
}

QString configPath()
{
    return QDir(DatabaseHelper::ostrelApplicationDirectory())
        .filePath(QStringLiteral("brivane_ostrel_server_backup_folder_config.json"));
}

// An entry that is not a string makes get() throw, so a wrongly typed list fails the test.
QStringList texts(const nlohmann::ordered_json &list)
{
    QStringList out;
    for (const auto &item : list)
        out << QString::fromStdString(item.get<std::string>());
    return out;
}

TEST_F(BackupTest, DefaultFolderIsUnderTheUsersDocuments)
{
    const QString expected = home() + QStringLiteral("/Documents/") + kFolderName;
    EXPECT_EQ(DatabaseHelper::getDefaultBackupDirectory(), expected);
    // This check must stand before getBackupDirectory(), which does create the folder.
    EXPECT_FALSE(QFileInfo::exists(expected)); // not created by asking for the default
    EXPECT_EQ(DatabaseHelper::getBackupDirectory(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(DatabaseHelper::getKnownBackupDirectories(), QStringList{expected});
    // Using the default writes no configuration; the file appears once a folder is chosen.
    EXPECT_FALSE(QFileInfo::exists(configPath()));
}

TEST_F(BackupTest, ChosenFolderGetsTheBackupFolderNameOnce)
{
    const QString defaultFolder = DatabaseHelper::getDefaultBackupDirectory();
    const QString nested = home() + QStringLiteral("/drive/") + kFolderName;

    // The path has blanks at both ends and a slash before the last blank. All of that is dropped
    // before the folder name is added, so the result has a single slash between "drive" and the
    // name.
    EXPECT_EQ(DatabaseHelper::setBackupDirectory(QStringLiteral("  ") + home() + QStringLiteral("/drive/ ")), nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_EQ(DatabaseHelper::getBackupDirectory(), nested);
    // Choosing the backup folder itself does not nest another one.
    EXPECT_EQ(DatabaseHelper::setBackupDirectory(nested), nested);
    EXPECT_FALSE(QFileInfo::exists(nested + QLatin1Char('/') + kFolderName));

    const nlohmann::ordered_json config = readJson(configPath());
    EXPECT_EQ(keysOf(config), (QStringList{QStringLiteral("active_folder"), QStringLiteral("known_folders"),
                                           QStringLiteral("updated_at")}));
    EXPECT_EQ(config["active_folder"], nested.toStdString());
    // The default folder is remembered as well, although it was never chosen. The stored list is
    // in plain string order, where capitals precede small letters, so "Documents" comes before
    // "drive".
    QStringList sorted{defaultFolder, nested};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(texts(config["known_folders"]), sorted);
    // No write-test file is left behind.
    EXPECT_TRUE(namesIn(nested).isEmpty()) << namesIn(nested).join(QLatin1Char(' ')).toStdString();
}

TEST_F(BackupTest, ResetToDefaultKeepsTheMovedFolderKnown)
{
    const QString defaultFolder = DatabaseHelper::getDefaultBackupDirectory();
    // The capital Z matters: in plain string order "Zeta" would precede "alpha", while by
    // lower-cased path it comes last. With alpha active the order is alpha, Documents, Zeta; after
    // the reset it is Documents, alpha, Zeta.
    const QString zeta = DatabaseHelper::setBackupDirectory(home() + QStringLiteral("/Zeta"));
    const QString alpha = DatabaseHelper::setBackupDirectory(home() + QStringLiteral("/alpha"));
    EXPECT_EQ(DatabaseHelper::getKnownBackupDirectories(), (QStringList{alpha, defaultFolder, zeta}));

    EXPECT_EQ(DatabaseHelper::resetBackupDirectoryToDefault(), defaultFolder);
    EXPECT_EQ(DatabaseHelper::getBackupDirectory(), defaultFolder);
    // The active folder first, the others by their lower-cased path.
    EXPECT_EQ(DatabaseHelper::getKnownBackupDirectories(), (QStringList{defaultFolder, alpha, zeta}));

    // A known folder that disappeared is not offered, but stays remembered.
    ASSERT_TRUE(QDir(zeta).removeRecursively());
    EXPECT_EQ(DatabaseHelper::getKnownBackupDirectories(), (QStringList{defaultFolder, alpha}));
    EXPECT_TRUE(texts(readJson(configPath())["known_folders"]).contains(zeta));
}

TEST_F(BackupTest, UnusableConfigurationFallsBackToTheDefaultFolder)
{
    const QString defaultFolder = DatabaseHelper::getDefaultBackupDirectory();
    const QString other = home() + QStringLiteral("/other");
    // The folder must exist before the cases run, because a known folder that is missing on disk
    // is left out of the answer.
    QDir().mkpath(other);
    // A known_folders entry that is not a list makes the whole configuration unusable, even its
    // good active_folder. A blank active folder is milder: the default takes its place and the
    // known folders are kept. A missing known_folders is accepted, and the active path is trimmed.
    // In each case the default folder is among the known ones.
    const struct {
        const char *label;
        QByteArray content;
        QString active;
        QStringList known;
    } cases[] = {
        {"not JSON", "{active_folder", defaultFolder, {defaultFolder}},
        {"a list", "[\"x\"]", defaultFolder, {defaultFolder}},
        {"known_folders not a list",
         "{\"active_folder\": \"" + other.toUtf8() + "\", \"known_folders\": \"x\"}",
         defaultFolder,
         {defaultFolder}},
        {"blank active folder",
         "{\"active_folder\": \"   \", \"known_folders\": [\"" + other.toUtf8() + "\"]}",
         defaultFolder,
         {defaultFolder, other}},
        {"no known folders", "{\"active_folder\": \" " + other.toUtf8() + " \"}", other, {other, defaultFolder}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The file is replaced whole, so no case builds on the one before it.
        writeBytes(configPath(), c.content);
        EXPECT_EQ(DatabaseHelper::getBackupDirectory(), c.active);
        EXPECT_EQ(DatabaseHelper::getKnownBackupDirectories(), c.known);
    }
}

TEST_F(BackupTest, RefusedFolderChoicesLeaveTheConfigurationAlone)
{
    // A first choice is needed so that a configuration file exists; without one there would be no
    // content to compare afterwards.
    const QString chosen = DatabaseHelper::setBackupDirectory(home() + QStringLiteral("/first"));
    const QByteArray before = fileHash(configPath());

    try {
        // The path is blank after trimming and is reported as a wrong argument. The folder that
        // cannot be created, further down, is reported as a wrong state, so the two are caught by
        // different types.
        DatabaseHelper::setBackupDirectory(QStringLiteral("   "));
        ADD_FAILURE() << "a blank path was accepted";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Backup folder path cannot be empty."));
    }

    // A file stands where the folder would have to be created.
    writeBytes(home() + QStringLiteral("/blocked"), "not a folder");
    try {
        // The folder to create would be the backup folder name below "blocked". As "blocked" is a
        // file, creating it fails.
        DatabaseHelper::setBackupDirectory(home() + QStringLiteral("/blocked"));
        ADD_FAILURE() << "a folder under a file was accepted";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Could not create the selected backup folder."));
    }

    // The hash covers updated_at too, so even writing the same folders again with a new time would
    // show.
    EXPECT_EQ(fileHash(configPath()), before);
    EXPECT_EQ(DatabaseHelper::getBackupDirectory(), chosen);
}

TEST_F(BackupTest, BackupListShowsDatabaseFilesOfEveryKnownFolderNewestFirst)
{
    const QString first = DatabaseHelper::getBackupDirectory();
    const QString second = DatabaseHelper::setBackupDirectory(home() + QStringLiteral("/second"));
    // A day back, so that the minutes added below still give times in the past.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);

    // The position sets the age: the first file is the oldest and each next one is a minute newer.
    // The extension counts in any case, so "X.DB" is a backup. Names with a partial or restore
    // marker are not, even when they end in ".db".
    const struct {
        QString path;
        bool listed;
    } files[] = {
        {first + QStringLiteral("/brivane_erp_a.db"), true},
        {second + QStringLiteral("/X.DB"), true},
        {second + QStringLiteral("/auto_exit_b.db"), true},
        {first + QStringLiteral("/x.db.partial"), false},
        {first + QStringLiteral("/x.partial.db"), false},
        {second + QStringLiteral("/live.db.restore_pending_2026-01-01_00-00-00-000"), false},
        {second + QStringLiteral("/live.restore_rollback_1.db"), false},
        {second + QStringLiteral("/notes.txt"), false},
    };
    int minute = 0;
    for (const auto &file : files) {
        writeBytes(file.path, "x");
        // Files written in quick succession could share a time, so each gets its own and the
        // expected order is certain.
        setModified(file.path, base.addSecs(60 * minute++));
    }
    // A folder whose name ends in ".db" must not be taken for a backup file.
    QDir().mkpath(first + QStringLiteral("/folder.db"));

    // The times decide across folders: minute 2, then minute 1, both from the second folder, then
    // minute 0 from the first.
    EXPECT_EQ(DatabaseHelper::getBackupFiles(),
              (QStringList{second + QStringLiteral("/auto_exit_b.db"), second + QStringLiteral("/X.DB"),
                           first + QStringLiteral("/brivane_erp_a.db")}));
}

TEST_F(BackupTest, InspectDescribesValidAndUnusableFiles)
{
    addCustomer(QStringLiteral("Listed"));
    const QString backup = helper().backupDatabase();
    const QString active = backupFolder();

    const nlohmann::ordered_json valid = DatabaseHelper::inspectBackupFile(backup);
    EXPECT_EQ(keysOf(valid),
              (QStringList{QStringLiteral("valid"), QStringLiteral("schema_version"),
                           QStringLiteral("backup_format_version"), QStringLiteral("file_size"),
                           QStringLiteral("customers"), QStringLiteral("products"), QStringLiteral("bills"),
                           QStringLiteral("job_cards"), QStringLiteral("crm_leads"), QStringLiteral("users"),
                           QStringLiteral("file_name"), QStringLiteral("file_path"), QStringLiteral("folder_path"),
                           QStringLiteral("is_active_folder"), QStringLiteral("modified_at")}));
    EXPECT_EQ(valid["valid"], true);
    EXPECT_EQ(valid["customers"], 1);
    EXPECT_EQ(valid["file_name"], QFileInfo(backup).fileName().toStdString());
    EXPECT_EQ(valid["file_path"], backup.toStdString());
    EXPECT_EQ(valid["folder_path"], active.toStdString());
    EXPECT_EQ(valid["is_active_folder"], true);
    // Only the length is compared, 23 characters: a date, a "T" and a time with milliseconds.
    EXPECT_EQ(valid["modified_at"].get<std::string>().size(), std::string("2026-04-01T10:15:30.250").size());

    // Once another folder is active, the same file is listed as elsewhere.
    DatabaseHelper::setBackupDirectory(home() + QStringLiteral("/moved"));
    EXPECT_EQ(DatabaseHelper::inspectBackupFile(backup)["is_active_folder"], false);

    const QString small = active + QStringLiteral("/small.db");
    writeBytes(small, QByteArray(100, 'x'));
    // An unusable file is described, not thrown. The record counts and is_active_folder are
    // absent, and `error` holds the full text of the exception, with "Bad state: " in front of the
    // message.
    const nlohmann::ordered_json invalid = DatabaseHelper::inspectBackupFile(small);
    EXPECT_EQ(keysOf(invalid),
              (QStringList{QStringLiteral("valid"), QStringLiteral("file_size"), QStringLiteral("file_name"),
                           QStringLiteral("file_path"), QStringLiteral("folder_path"), QStringLiteral("modified_at"),
                           QStringLiteral("error")}));
    EXPECT_EQ(invalid["valid"], false);
    EXPECT_EQ(invalid["file_size"], 100);
    EXPECT_FALSE(invalid["modified_at"].get<std::string>().empty());
    EXPECT_EQ(invalid["error"], "Bad state: Backup file is empty or too small to be a valid ERP database.");

    // A file deleted after the list was read.
    ASSERT_TRUE(QFile::remove(backup));
    // Even for a vanished file the size and time keys are there, as 0 and an empty string, so a
    // reader of the list needs no special case for them.
    const nlohmann::ordered_json gone = DatabaseHelper::inspectBackupFile(backup);
    EXPECT_EQ(gone["valid"], false);
    EXPECT_EQ(gone["file_size"], 0);
    EXPECT_EQ(gone["modified_at"], "");
    EXPECT_EQ(gone["error"], "Bad state: Backup file was not found.");
}

TEST_F(BackupTest, BackupsFollowTheActiveFolderAndOldOnesStayListed)
{
    addCustomer(QStringLiteral("Moved"));
    const QString before = helper().backupDatabase();
    const QString moved = DatabaseHelper::setBackupDirectory(home() + QStringLiteral("/usb"));
    const QString after = helper().backupDatabase();

    EXPECT_EQ(QFileInfo(after).absolutePath(), moved);
    // Exactly two entries, one from each folder; the ".meta.json" manifests written beside the
    // backups do not count.
    const QStringList listed = DatabaseHelper::getBackupFiles();
    EXPECT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed.contains(before));
    EXPECT_TRUE(listed.contains(after));
}

} // namespace
