/*
 * Checks that a lapsed company lease takes every permission from the user it belongs to and leaves
 * another local user untouched. The test first records what the admin may do, then stores an old
 * lease for the admin through a second access object. Once the session's own access object loads
 * it, the same permission keys are all refused. Signing in as a clerk shows that the lease is held
 * per user.
 */
#include "services/session/managed_staff_access.h"
#include "support/future_wait.h"
#include "support/root_fixture.h"
#include "support/staff_access_fixture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace erp::test {
namespace {

TEST_F(RootAppTest, ALapsedCompanyLeaseClosesEveryModuleWhileUsersWithoutOneWorkOn)
{
    // This installation's id is the one the server's lease names.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile idFile(QDir(folder).filePath(QStringLiteral("brivane_client_offline_installation.txt")));
    ASSERT_TRUE(idFile.open(QIODevice::WriteOnly));
    idFile.write(StaffAccessRig::kDevice.toLatin1() + "\n");
    idFile.close();

    signInThroughThePage();
    SessionContext &session = app->session();
    ManagedStaffAccess *staff = session.staffAccess();
    ASSERT_NE(staff, nullptr);
    const qint64 admin = session.currentUserId();
    EXPECT_EQ(staff->localUserId(), admin);
    // Copied before the lease arrives, so the same keys can be tried again once it has lapsed.
    const QSet<QString> keys = session.permissions();
    ASSERT_FALSE(keys.isEmpty());
    for (const QString &key : keys)
        EXPECT_TRUE(session.canAccess(key)) << key.toStdString();

    // The lease was issued months before the session's clock: it has lapsed.
    const qint64 clerkId = UserStore(db()).saveAppUser(session.actor(), std::nullopt, QStringLiteral("clerk"),
                                                       QStringLiteral("Clerk Name"), QStringLiteral("Sales"),
                                                       QStringLiteral("All Branches"), QStringLiteral("pass1"), {});
    {
        StaffAccessRig server(session.sharedSecureStore(), folder);
        server.access->load(admin);
        ASSERT_TRUE(waitFor(server.access->accept(server.serverLease(), StaffAccessRig::kDevice, 12, admin)));
    }
    // Up to this load the session still works with what it knew before. The clerk is therefore
    // saved earlier, while the admin's actor still has access.
    staff->load(admin);
    EXPECT_FALSE(staff->allowsUser(admin));
    for (const QString &key : keys)
        EXPECT_FALSE(session.canAccess(key)) << key.toStdString();
    EXPECT_FALSE(session.actor().accessAllowed);

    // Another local user has no cached lease and keeps working.
    session.logout(helper());
    ASSERT_TRUE(session.login(helper(), QStringLiteral("clerk"), QStringLiteral("pass1")));
    staff->load(clerkId);
    EXPECT_TRUE(staff->allowsUser(clerkId));
    // An empty set would let the loop below pass without checking anything.
    ASSERT_FALSE(session.permissions().isEmpty());
    for (const QString &key : session.permissions())
        EXPECT_TRUE(session.canAccess(key)) << key.toStdString();
}

} // namespace
} // namespace erp::test
