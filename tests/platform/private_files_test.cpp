/*
 * Checks the permission bits of what the program writes: 0700 for folders and 0600 for files. One
 * test takes the database helper through backups, a restore and the exit backup, gathers the paths
 * these produce and checks them together. The other checks folder creation and the umask the
 * program sets for itself. The fixture clears the umask first, so a mode left to chance shows up
 * as too open.
 */
#include "database/database_helper.h"
#include "platform/private_files.h"
#include "support/test_environment.h"
#include "support/test_writes.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace erp::test {
namespace {

// A path that cannot be read gives 0, which fails both expected modes, so a missing file does not
// slip through.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // Drops the file type but keeps the setuid, setgid and sticky bits: 0100600 becomes 0600.
    return info.st_mode & 07777;
}

// Everything the program creates stays private even when the process starts
// with the most open umask.
class PrivateFilesTest : public ::testing::Test {
protected:
    // umask() returns the value it replaces. It holds for the whole process, so TearDown has to
    // put it back for other tests.
    void SetUp() override { m_previous = ::umask(0); }
    void TearDown() override
    {
        DatabaseHelper::instance().closeDatabase();
        ::umask(m_previous);
    }
    mode_t m_previous = 022;
};

TEST_F(PrivateFilesTest, FoldersDatabaseSideFilesBackupsAndManifestsArePrivate)
{
    DatabaseHelper &helper = DatabaseHelper::instance();
    erp::test::insert(helper.database(), QStringLiteral("customers"),
                      {{QStringLiteral("name"), QStringLiteral("Private")},
                       {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
    const QString live = DatabaseHelper::databaseFilePath();
    const QString manual = helper.backupDatabase();
    const QString chosen = helper.setBackupDirectory(testHome() + QStringLiteral("/chosen"));
    // A second backup after the folder change, so the default and the chosen folder are both
    // covered.
    const QString inChosen = helper.backupDatabase();
    const auto restored = helper.restoreDatabase(manual);
    // If the key is absent the path is empty, and the mode check below then fails on it.
    const QString safety = QString::fromStdString(restored.value("safety_backup_path", std::string()));
    erp::test::insert(
        helper.database(), QStringLiteral("customers"),
        {{QStringLiteral("name"), QStringLiteral("Late")}, {QStringLiteral("mobile"), QStringLiteral("9876543211")}});
    const std::optional<QString> exitBackup = helper.autoBackupOnExit(std::nullopt, QString());
    ASSERT_TRUE(exitBackup.has_value());
    // Makes sure the books are open for the checks below: SQLite normally removes the -wal and
    // -shm files when the last connection closes.
    helper.database();

    const QStringList folders = {DatabaseHelper::ostrelApplicationDirectory(), QFileInfo(manual).absolutePath(),
                                 chosen};
    for (const QString &folder : folders)
        EXPECT_EQ(modeOf(folder), mode_t(0700)) << folder.toStdString();

    QStringList files = {live,
                         manual,
                         manual + QStringLiteral(".meta.json"),
                         inChosen,
                         inChosen + QStringLiteral(".meta.json"),
                         safety,
                         *exitBackup,
                         *exitBackup + QStringLiteral(".meta.json")};
    for (const QString &side : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // Checked first so that a missing side file is reported as missing and not as a wrong
        // mode.
        ASSERT_TRUE(QFileInfo::exists(live + side)) << side.toStdString();
        files << live + side;
    }
    // Sweeps in whatever else lies in the folder, hidden files included. Files already named above
    // are simply checked twice.
    for (const QString &name : QDir(DatabaseHelper::ostrelApplicationDirectory()).entryList(QDir::Files | QDir::Hidden))
        files << QDir(DatabaseHelper::ostrelApplicationDirectory()).filePath(name);
    for (const QString &file : files)
        EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
}

TEST_F(PrivateFilesTest, MakeFolderMakesEveryCreatedParentPrivateAndLeavesExistingOnesAlone)
{
    const QString existing = testHome() + QStringLiteral("/mine");
    // Given 0755 below, a mode that differs from 0700, so any change makeFolder made to it would
    // be seen.
    QDir().mkpath(existing);
    ::chmod(QFile::encodeName(existing).constData(), 0755);
    ASSERT_TRUE(PrivateFiles::makeFolder(existing + QStringLiteral("/a/b")));
    EXPECT_EQ(modeOf(existing), mode_t(0755));
    EXPECT_EQ(modeOf(existing + QStringLiteral("/a")), mode_t(0700));
    EXPECT_EQ(modeOf(existing + QStringLiteral("/a/b")), mode_t(0700));

    PrivateFiles::restrictNewFiles();
    // The umask can only be read by setting it, so this reads the value and clears it again. 077
    // turns a requested 0666 into 0600 and 0777 into 0700.
    EXPECT_EQ(::umask(0), mode_t(077));
}

} // namespace
} // namespace erp::test
