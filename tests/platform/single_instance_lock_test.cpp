/*
 * Lets two lock objects, in this process or in two, compete for one file path, and checks who gets
 * it, how long the other waits and when it is free again. A lock object is opened first and then
 * acquired, at once through tryAcquire() or within a limit in milliseconds through acquire(). A
 * child process plays the other program where the holder has to die or end by itself. The last two
 * tests check which folders count as private and that the lock file and the server socket share
 * such a folder.
 */
#include "child_lock_holder.h"

#include "platform/single_instance_lock.h"
#include "platform/single_instance_names.h"
#include "support/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace erp {
namespace {

using State = SingleInstanceLock::State;

class SingleInstanceLockTest : public ::testing::Test {
protected:
    QString lockPath() const { return test::testHome() + QStringLiteral("/erp.lock"); }
};

TEST_F(SingleInstanceLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    // Both objects live in one process, so the lock has to tell them apart; a POSIX record lock,
    // which belongs to the whole process, would let both succeed.
    SingleInstanceLock first(lockPath());
    SingleInstanceLock second(lockPath());
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(second.open());

    EXPECT_EQ(first.tryAcquire(), State::Acquired);
    EXPECT_EQ(second.tryAcquire(), State::Busy);
    EXPECT_FALSE(second.isHeld());

    first.release();
    EXPECT_EQ(second.tryAcquire(), State::Acquired);
    // release() gives up the lock but leaves the object open, so it can try again without a second
    // open().
    EXPECT_EQ(first.tryAcquire(), State::Busy);
}

TEST_F(SingleInstanceLockTest, EndOfTheHolderObjectLetsGoUnlessHeldUntilExit)
{
    SingleInstanceLock probe(lockPath());
    // Opening takes no lock: the holder below still acquires while the probe is open.
    ASSERT_TRUE(probe.open());
    {
        SingleInstanceLock holder(lockPath());
        ASSERT_TRUE(holder.open());
        ASSERT_EQ(holder.tryAcquire(), State::Acquired);
    }
    ASSERT_EQ(probe.tryAcquire(), State::Acquired);
    // Without this the next holder would get Busy from the probe.
    probe.release();

    {
        SingleInstanceLock holder(lockPath());
        ASSERT_TRUE(holder.open());
        ASSERT_EQ(holder.tryAcquire(), State::Acquired);
        holder.holdUntilExit();
    }
    // Still held by this process, although the object is gone.
    EXPECT_EQ(probe.tryAcquire(), State::Busy);
}

TEST_F(SingleInstanceLockTest, HolderThatDiesReleasesTheLock)
{
    test::ChildLockHolder child(lockPath());
    ASSERT_TRUE(child.holds());

    SingleInstanceLock mine(lockPath());
    ASSERT_TRUE(mine.open());
    EXPECT_EQ(mine.tryAcquire(), State::Busy);

    // The next line tries once without waiting, so the child must be gone when kill() returns.
    child.kill();
    EXPECT_EQ(mine.tryAcquire(), State::Acquired);
}

TEST_F(SingleInstanceLockTest, WaitEndsAsSoonAsTheHolderEnds)
{
    test::ChildLockHolder child(lockPath(), 300);
    ASSERT_TRUE(child.holds());

    SingleInstanceLock mine(lockPath());
    ASSERT_TRUE(mine.open());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(mine.acquire(3000), State::Acquired);
    // The child's 300 ms began before this clock, hence a lower bound of 200; staying under 2500
    // shows that the wait did not run its full 3000.
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_LT(clock.elapsed(), 2500);
}

TEST_F(SingleInstanceLockTest, WaitGivesUpAfterItsTimeOut)
{
    test::ChildLockHolder child(lockPath());
    ASSERT_TRUE(child.holds());

    SingleInstanceLock mine(lockPath());
    ASSERT_TRUE(mine.open());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(mine.acquire(250), State::Busy);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_FALSE(mine.isHeld());
}

TEST_F(SingleInstanceLockTest, LinkPlantedAtTheLockPathIsNotFollowed)
{
    // The target is never created, so the link dangles. An open that followed it and created the
    // file would bring victim.txt into being, which the last check would notice.
    const QString target = test::testHome() + QStringLiteral("/victim.txt");
    ASSERT_TRUE(QFile::link(target, lockPath()));

    SingleInstanceLock lock(lockPath());
    EXPECT_FALSE(lock.open());
    EXPECT_FALSE(lock.errorString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(SingleInstanceLockTest, LockInAMissingFolderOrWithoutAKeyCannotBeOpened)
{
    SingleInstanceLock missingFolder(test::testHome() + QStringLiteral("/no/such/folder/erp.lock"));
    EXPECT_FALSE(missingFolder.open());
    // Failed, not Busy: a caller can tell a lock that cannot be used from one that somebody else
    // holds.
    EXPECT_EQ(missingFolder.tryAcquire(), State::Failed);

    SingleInstanceLock noKey{QString()};
    EXPECT_FALSE(noKey.open());
    EXPECT_EQ(noKey.acquire(0), State::Failed);
}

// A browser or script the ERP starts may outlive it; it must not carry the
// lock along and block the next start.
TEST_F(SingleInstanceLockTest, ProgramsStartedByTheHolderDoNotInheritTheLock)
{
    if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
        GTEST_SKIP() << "needs /proc";
    SingleInstanceLock lock(lockPath());
    ASSERT_TRUE(lock.open());
    ASSERT_EQ(lock.tryAcquire(), State::Acquired);

    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(sleeper.processId());
    // The entries are links that may point to pipes, sockets or devices, which QDir lists only
    // with the System flag.
    const QStringList descriptors = QDir(fdFolder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    // With an empty list the loop below would pass without checking anything.
    EXPECT_FALSE(descriptors.isEmpty());
    for (const QString &descriptor : descriptors)
        EXPECT_NE(QFileInfo(fdFolder + QLatin1Char('/') + descriptor).symLinkTarget(), lockPath());
    sleeper.kill();
    sleeper.waitForFinished();
}

TEST(SingleInstanceNamesTest, OnlyAFolderOfOursClosedToOthersCountsAsPrivate)
{
    const QString home = test::testHome();
    const auto makeFolder = [&home](const QString &name, int mode) {
        const QString path = home + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(path));
        // The mode is set explicitly because the bits mkpath() leaves depend on the umask.
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
        return path;
    };
    const QString privateFolder = makeFolder(QStringLiteral("private"), 0700);
    EXPECT_TRUE(SingleInstanceNames::isPrivateFolder(privateFolder));
    // 0755 opens the folder to group and others, 0770 to the group; one bit beyond the owner's
    // 0700 is enough to refuse it.
    EXPECT_FALSE(SingleInstanceNames::isPrivateFolder(makeFolder(QStringLiteral("readable"), 0755)));
    EXPECT_FALSE(SingleInstanceNames::isPrivateFolder(makeFolder(QStringLiteral("shared"), 0770)));

    const QString link = home + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(privateFolder, link));
    // The link leads to the folder accepted above, so it is refused for being a link.
    EXPECT_FALSE(SingleInstanceNames::isPrivateFolder(link));

    QFile file(home + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(SingleInstanceNames::isPrivateFolder(file.fileName()));
    EXPECT_FALSE(SingleInstanceNames::isPrivateFolder(QString()));
}

TEST(SingleInstanceNamesTest, LockAndServerLiveInAPrivateFolder)
{
    const QString folder = SingleInstanceNames::privateFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(SingleInstanceNames::isPrivateFolder(folder));
    EXPECT_EQ(QFileInfo(SingleInstanceNames::lockKey()).absolutePath(), folder);
    EXPECT_EQ(QFileInfo(SingleInstanceNames::serverName()).absolutePath(), folder);
}

} // namespace
} // namespace erp
