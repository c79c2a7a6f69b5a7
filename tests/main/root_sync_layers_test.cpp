/*
 * Checks how the staff gate and the sync strip around the root object react as one session changes
 * state. The fixture gives the root object a real AutomaticSyncController through syncFactory and
 * keeps a reference to it. The single test then moves through local-only mode, sign-in, a lapsed
 * lease and a revoked one, each step building on the one before. The lease reaches the session
 * through shared storage: a second access object accepts it, and the session's own object then
 * loads it.
 */
#include "services/session/managed_staff_access.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/data_connection_mode.h"
#include "support/future_wait.h"
#include "support/root_fixture.h"
#include "support/staff_access_fixture.h"
#include "widgets/managed_staff_gate.h"
#include "widgets/offline_sync_status.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QStandardPaths>

namespace erp::test {
namespace {

// The root object's two outer layers on the program's own sync controller
// and staff access service.
class RootSyncLayersTest : public RootAppTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so that the root object is built around a controller the test
        // can also reach.
        syncFactory = [this](SessionContext &session) {
            controller = std::make_shared<AutomaticSyncController>(DatabaseHelper::instance(), session);
            return controller;
        };
        RootAppTest::SetUp();
    }

    void TearDown() override
    {
        RootAppTest::TearDown();
        // Dropped after the base TearDown, so the controller stays alive while the root object is
        // taken down.
        controller.reset();
    }

    // Null when the root widget is not the gate itself, which the test asserts before using it.
    ManagedStaffGate *gate() const { return qobject_cast<ManagedStaffGate *>(app->rootWidget()); }
    OfflineSyncStatus *strip() const { return app->rootWidget()->findChild<OfflineSyncStatus *>(); }

    std::shared_ptr<AutomaticSyncController> controller;
};

TEST_F(RootSyncLayersTest, TheBandFollowsTheSessionAndARevokedLeaseEndsAtTheSignInPage)
{
    ASSERT_NE(gate(), nullptr);
    ASSERT_NE(strip(), nullptr);
    DataConnectionMode::forInstallation().write(false);
    ASSERT_FALSE(controller->loadConnectionMode());
    EXPECT_FALSE(strip()->band()->isVisible());

    signInThroughThePage();
    EXPECT_TRUE(strip()->band()->isVisible());
    EXPECT_EQ(strip()->statusLabel()->text(), QStringLiteral("Local Only · Data saved on this device"));
    EXPECT_FALSE(gate()->overlay()->isVisible());

    // A lease of this installation issued long before today has lapsed.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile idFile(QDir(folder).filePath(QStringLiteral("brivane_client_offline_installation.txt")));
    ASSERT_TRUE(idFile.open(QIODevice::WriteOnly));
    idFile.write(StaffAccessRig::kDevice.toLatin1() + "\n");
    idFile.close();
    SessionContext &session = app->session();
    const qint64 admin = session.currentUserId();
    {
        // The rig shares the session's secure store and folder, so the accepted lease remains
        // after this block ends.
        StaffAccessRig server(session.sharedSecureStore(), folder);
        server.access->load(admin);
        ASSERT_TRUE(waitFor(server.access->accept(server.serverLease(), StaffAccessRig::kDevice, 12, admin)));
    }
    ManagedStaffAccess *staff = session.staffAccess();
    staff->load(admin);
    EXPECT_TRUE(gate()->overlay()->isVisible());
    EXPECT_EQ(gate()->reasonLabel()->text(), staff->reason());
    EXPECT_FALSE(strip()->isEnabled());

    // The revocation completes through a future; settle() then lets the resulting sign-out reach
    // the pages.
    ASSERT_TRUE(waitFor(staff->revoke(admin)));
    settle();
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_EQ(topName(), QStringLiteral("login-page"));
    EXPECT_EQ(app->navigator()->depth(), 1);
    EXPECT_FALSE(gate()->overlay()->isVisible());
    EXPECT_TRUE(strip()->isEnabled());
    EXPECT_FALSE(strip()->band()->isVisible());
}

} // namespace
} // namespace erp::test
