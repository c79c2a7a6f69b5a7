// Damage at rest in a file that opened on its clean-close stamp: the daily
// background check finds it, the user is told where the newest good backup
// is, and closing no longer rotates a damaged copy over the good ones.
#include "database/live_file_stamp.h"
#include "support/root_fixture.h"
#include "support/test_writes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QThread>

namespace erp::test {
namespace {

QStringList exitDatabaseBackups()
{
    return QDir(DatabaseHelper::getBackupDirectory())
        .entryList({QStringLiteral("auto_exit_*.db")}, QDir::Files, QDir::Name);
}

class DataDamageTest : public RootAppTest {
protected:
    void SetUp() override
    {
        DatabaseHelper &helper = DatabaseHelper::instance();
        // Five good exit backups of earlier days.
        for (int day = 0; day < 5; ++day) {
            erp::test::insert(helper.database(), QStringLiteral("customers"),
                              {{QStringLiteral("name"), QStringLiteral("Customer %1").arg(day)},
                               {QStringLiteral("mobile"), QStringLiteral("900000000%1").arg(day)}});
            QThread::msleep(5);
            ASSERT_TRUE(helper.autoBackupOnExit(std::nullopt, QString()));
        }
        goodBackups = exitDatabaseBackups();
        ASSERT_EQ(goodBackups.size(), 5);

        // An index whose entries no longer match its table: nothing the
        // program reads notices, the full check does.
        Database &db = helper.database();
        erp::test::execute(db, QStringLiteral("CREATE TABLE damage_probe (a INTEGER, b INTEGER)"));
        erp::test::execute(db, QStringLiteral("CREATE INDEX damage_probe_a ON damage_probe (a)"));
        erp::test::execute(db, QStringLiteral("INSERT INTO damage_probe VALUES (1, 10), (2, 20), (3, 30)"));
        db.writeOutsideTransaction([](AutoCommitWrites &writes) {
            writes.execute(QStringLiteral("PRAGMA writable_schema = ON"));
            writes.execute(QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE INDEX damage_probe_a ON "
                                          "damage_probe (b)' WHERE name = 'damage_probe_a'"));
            writes.execute(QStringLiteral("PRAGMA writable_schema = OFF"));
        });
        helper.closeDatabase();
        // Closed cleanly, last checked in full two days ago.
        std::optional<LiveFileStamp> stamp = LiveFileStamp::take(DatabaseHelper::databaseFilePath());
        ASSERT_TRUE(stamp);
        stamp->fullCheckPassedAt = QDateTime::currentDateTimeUtc().addDays(-2);
        stamp->write(DatabaseHelper::databaseFilePath());

        RootAppTest::SetUp();
    }

    QLabel *notice() const { return window->findChild<QLabel *>(QStringLiteral("data-damage-notice")); }

    QStringList goodBackups;
};

TEST_F(DataDamageTest, TheBackgroundCheckTellsTheUserAndTheExitKeepsTheGoodCopies)
{
    ASSERT_TRUE(helper().isOpen());
    ASSERT_NE(notice(), nullptr);
    EXPECT_FALSE(notice()->isVisible());
    EXPECT_FALSE(helper().liveFileDamage());

    signInThroughThePage();
    setupCompleted();
    settle();
    ASSERT_EQ(topName(), QStringLiteral("dashboard-stub"));
    QDeadlineTimer deadline(30000);
    while (!notice()->isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    ASSERT_TRUE(notice()->isVisible());
    const QString newestGood =
        QDir::toNativeSeparators(QDir(DatabaseHelper::getBackupDirectory()).filePath(goodBackups.last()));
    EXPECT_TRUE(notice()->text().startsWith(QStringLiteral("Company data check failed: ")))
        << notice()->text().toStdString();
    EXPECT_TRUE(notice()->text().contains(newestGood)) << notice()->text().toStdString();
    EXPECT_TRUE(helper().liveFileDamage());
    // The user keeps working; the notice stays whatever page is shown.
    EXPECT_TRUE(app->session().isSignedIn());
    app->signOut();
    settle();
    EXPECT_TRUE(notice()->isVisible());

    confirmAnswer = true;
    app->onWindowClose();
    EXPECT_TRUE(window->isDestroyed());
    EXPECT_EQ(exitDatabaseBackups(), goodBackups);
    // Nor does the damaged file count as closed cleanly: the next start checks it in full.
    EXPECT_FALSE(QFileInfo::exists(LiveFileStamp::sideFile(DatabaseHelper::databaseFilePath())));
}

// A file whose clean-close stamp does not match (a copied or restored file,
// a start after a crash) opens after the quick check, which does not match
// indexes to tables; the full check then runs after sign-in and finds it.
TEST_F(DataDamageTest, AFileWithoutItsStampOpensAndTheCheckAfterSignInFindsTheDamage)
{
    helper().closeDatabase();
    LiveFileStamp::remove(DatabaseHelper::databaseFilePath());
    app->navigator()->replaceAllNamed(QStringLiteral("/login"));
    settle();

    signInThroughThePage();
    setupCompleted();
    settle();
    ASSERT_EQ(topName(), QStringLiteral("dashboard-stub")) << "the quick check kept the file from opening";
    QDeadlineTimer deadline(30000);
    while (!notice()->isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(notice()->isVisible());
    EXPECT_TRUE(notice()->text().startsWith(QStringLiteral("Company data check failed: ")))
        << notice()->text().toStdString();
    EXPECT_TRUE(helper().liveFileDamage());

    confirmAnswer = true;
    app->onWindowClose();
    EXPECT_TRUE(window->isDestroyed());
    EXPECT_EQ(exitDatabaseBackups(), goodBackups);
}

TEST_F(DataDamageTest, NoCheckWhileTheLastOnePassedWithinADay)
{
    // Checked in full just now: the damage waits for tomorrow's check.
    helper().closeDatabase();
    std::optional<LiveFileStamp> stamp = LiveFileStamp::take(DatabaseHelper::databaseFilePath());
    ASSERT_TRUE(stamp);
    stamp->fullCheckPassedAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    stamp->write(DatabaseHelper::databaseFilePath());
    app->navigator()->replaceAllNamed(QStringLiteral("/login"));
    settle();

    signInThroughThePage();
    setupCompleted();
    settle();
    EXPECT_FALSE(helper().isBackgroundCheckDue());
    QThread::msleep(BrivaneZuriApp::kBackgroundCheckDelayMs + 200);
    settle();
    EXPECT_FALSE(helper().isBackgroundCheckRunning());
    EXPECT_FALSE(notice()->isVisible());
    EXPECT_FALSE(helper().liveFileDamage());
}

} // namespace
} // namespace erp::test
