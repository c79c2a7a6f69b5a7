/*
 * Checks that a backup or restore does its work with sync paused and after the running cycle has
 * ended, and that sync is released again afterwards. Two tests first start a cycle whose request
 * hangs: the backup lets it time out, while the restore cancels it. The last passes no controller
 * and expects an immediate result.
 */
#include "services/sync/sync_paused_maintenance.h"

#include "sync_controller_fixture.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace erp::test {
namespace {

class SyncPausedMaintenanceTest : public SyncControllerFixture {};

TEST_F(SyncPausedMaintenanceTest, ABackupWaitsForTheRunningCycleThenResumesSync)
{
    startHangingCycle();
    const QFuture<QString> backup = SyncPausedMaintenance::backup(helper(), controller.get());
    QElapsedTimer held;
    held.start();
    // Runs the event loop for 300 ms, so a backup that did not wait for the cycle would have had
    // time to finish.
    while (held.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(backup.isFinished());
    EXPECT_TRUE(controller->running());
    EXPECT_TRUE(controller->paused());

    // The request times out, the cycle ends, then the copy is made.
    const QString path = resultOf(backup);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(controller->paused());
}

TEST_F(SyncPausedMaintenanceTest, ARestoreCancelsTheNetworkAndRestoresOnceTheCycleHasEnded)
{
    const QString backup = helper().backupDatabase();
    // Written after the copy was made, so the count of 0 at the end shows that the restore
    // replaced the data.
    addCustomer(QStringLiteral("Added after the backup"));
    startHangingCycle();
    const QString status = controller->statusText();

    const QFuture<nlohmann::ordered_json> restored = SyncPausedMaintenance::restore(helper(), controller.get(), backup);
    ASSERT_TRUE(waitFor(restored, 1000)) << "the cancelled cycle should end well before its time-out";
    // This copy shares its state with the first future; waiting on it rethrows an error stored by
    // the restore.
    QFuture<nlohmann::ordered_json> done = restored;
    EXPECT_NO_THROW(done.waitForFinished());
    // The cancelled cycle ended quietly and sync runs again.
    EXPECT_EQ(controller->statusText(), status);
    EXPECT_FALSE(controller->paused());
    EXPECT_EQ(helper()
                  .database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE name = 'Added after the backup'"))
                  .toLongLong(),
              0);
}

TEST_F(SyncPausedMaintenanceTest, WithoutACycleTheBackupRunsAtOnce)
{
    const QFuture<QString> backup = SyncPausedMaintenance::backup(helper(), nullptr);
    ASSERT_TRUE(backup.isFinished());
    EXPECT_TRUE(QFileInfo::exists(QFuture<QString>(backup).result()));
}

} // namespace
} // namespace erp::test
