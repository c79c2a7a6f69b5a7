/*
 * Checks that the books can be open in one place at a time. The first test starts a second process
 * in the role registered below, which opens the database, leaves a marker file and waits; this
 * process must then be refused and leave the file unchanged. The second test uses DataFolderLock
 * directly, with two lock objects in one process.
 */
#include "database/database_helper.h"
#include "platform/data_folder_lock.h"
#include "support/child_process.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace erp::test {
namespace {

// A running ERP: opens the books through the program and keeps them open.
int openAndHold()
{
    DatabaseHelper::instance().database();
    // Made only after database() has returned, so the file tells the waiting test that the books
    // are open here. Made earlier, the test could get in first.
    QFile ready(qEnvironmentVariable("ERP_TEST_READY"));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    for (;;)
        ::pause();
}
const bool kHolderRole = ChildProcess::addRole("open-and-hold", openAndHold);

QByteArray hashOf(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which no SHA-256 result equals.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class DataFolderLockTest : public ::testing::Test {
protected:
    // The helper is shared by the whole process, so an open database would carry over into the
    // next test.
    void TearDown() override { DatabaseHelper::instance().closeDatabase(); }
};

TEST_F(DataFolderLockTest, SecondProcessWithItsOwnRuntimeFolderDoesNotOpenTheBooks)
{
    DatabaseHelper &helper = DatabaseHelper::instance();
    erp::test::insert(
        helper.database(), QStringLiteral("customers"),
        {{QStringLiteral("name"), QStringLiteral("Owner")}, {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
    // Closed so that the other process can open the books; the row stays behind to be found at the
    // end.
    helper.closeDatabase();
    const QString live = DatabaseHelper::databaseFilePath();

    // With a runtime folder of its own, the holder would not share a lock kept under
    // XDG_RUNTIME_DIR. The refusal has to come from the data folder, which both have in common.
    const QString otherRuntime = testHome() + QStringLiteral("/other-runtime");
    QDir().mkpath(otherRuntime);
    const QString ready = testHome() + QStringLiteral("/holder-ready");
    ChildProcess holder(QStringLiteral("open-and-hold"), testHome(),
                        {{"XDG_RUNTIME_DIR", otherRuntime.toUtf8()}, {"ERP_TEST_READY", ready.toUtf8()}});
    ASSERT_TRUE(waitForFile(ready, 20000));
    // Taken after the holder has opened the file, so the later comparison covers only the refused
    // attempt.
    const QByteArray before = hashOf(live);

    try {
        helper.database();
        FAIL() << "a second process opened the books";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("BRIVANE ZURI ERP is already open with this data in another window "
                                                  "or session. Close it there first."));
    }
    EXPECT_FALSE(helper.isOpen());
    EXPECT_EQ(hashOf(live), before);

    // Once the other process is gone (however it ended) the books open here.
    holder.kill();
    EXPECT_EQ(helper.database().scalar(QStringLiteral("SELECT name FROM customers")).toString(),
              QStringLiteral("Owner"));
}

TEST_F(DataFolderLockTest, OneHolderAtATimeAndReleaseLetsTheNextIn)
{
    const QString folder = testHome();
    DataFolderLock first(folder);
    // Both objects live in one process, so a lock owned per process would wrongly let the second
    // one in.
    DataFolderLock second(folder);
    EXPECT_EQ(first.tryAcquire(), DataFolderLock::State::Acquired);
    EXPECT_EQ(second.tryAcquire(), DataFolderLock::State::Busy);
    EXPECT_FALSE(second.isHeld());
    first.release();
    EXPECT_EQ(second.tryAcquire(), DataFolderLock::State::Acquired);

    // A folder that cannot be locked at all must be told apart from one that is busy, with a
    // reason to show.
    DataFolderLock missing(folder + QStringLiteral("/no/such/folder"));
    EXPECT_EQ(missing.tryAcquire(), DataFolderLock::State::Failed);
    EXPECT_FALSE(missing.errorString().isEmpty());
}

} // namespace
} // namespace erp::test
