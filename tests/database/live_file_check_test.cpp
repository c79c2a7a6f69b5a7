// The check of the live file on a worker thread before the first open, and
// the open that trusts it only while the file is unchanged.
#include "database/database_helper.h"
#include "database/live_file_check.h"
#include "database/sqlite/database.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace erp;

namespace {

class LiveFileCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A live file of this program, closed again.
        DatabaseHelper::instance().database();
        DatabaseHelper::instance().closeDatabase();
    }

    void TearDown() override { DatabaseHelper::instance().closeDatabase(); }

    // Runs a check to its end; answers (valid, error).
    static std::pair<bool, QString> check()
    {
        LiveFileCheck fileCheck(DatabaseHelper::instance());
        QSignalSpy finished(&fileCheck, &LiveFileCheck::finished);
        fileCheck.start();
        EXPECT_TRUE(fileCheck.isRunning());
        EXPECT_TRUE(finished.wait(20000));
        EXPECT_FALSE(fileCheck.isRunning());
        if (finished.isEmpty())
            return {false, QString()};
        return {finished.first().at(0).toBool(), finished.first().at(1).toString()};
    }

    // Marks the live file as another edition's database behind the helper's back.
    static void foreignEdition()
    {
        auto db = Database::open(DatabaseHelper::databaseFilePath());
        db->writeOutsideTransaction(
            [](AutoCommitWrites &writes) { writes.execute(QStringLiteral("PRAGMA application_id = 7")); });
        db->close();
    }

    static QString openFailure()
    {
        try {
            DatabaseHelper::instance().database();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    }
};

TEST_F(LiveFileCheckTest, AValidFileIsCheckedOffTheUiThreadAndThenOpens)
{
    const auto [valid, error] = check();
    EXPECT_TRUE(valid);
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(DatabaseHelper::instance().isOpen());
    EXPECT_EQ(openFailure(), QString());
    EXPECT_TRUE(DatabaseHelper::instance().isOpen());
}

TEST_F(LiveFileCheckTest, ARefusedFileIsReportedAndTheOpenRefusesItToo)
{
    foreignEdition();
    const auto [valid, error] = check();
    EXPECT_FALSE(valid);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Bad state: This database belongs to a different ERP distribution")))
        << error.toStdString();
    EXPECT_EQ(openFailure(), error);
}

TEST_F(LiveFileCheckTest, AFileChangedAfterItsCheckIsCheckedAgainAtOpen)
{
    EXPECT_TRUE(check().first);
    QThread::msleep(20);
    foreignEdition();
    EXPECT_TRUE(openFailure().contains(QStringLiteral("different ERP distribution")));
}

TEST_F(LiveFileCheckTest, NothingToCheckWhenTheFileIsOpenAlready)
{
    DatabaseHelper::instance().database();
    EXPECT_TRUE(check().first);
}

} // namespace
