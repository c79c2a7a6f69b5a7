/*
 * Kills a second program in the middle of an upload and checks that the next sync sends the same
 * request again and settles the row once. The test hands its database over to the child, waits
 * until the fake server has seen one request, kills the child and then connects its own
 * controller. The saved request body and its key link the two attempts.
 */
#include "support/child_process.h"
#include "sync_controller_fixture.h"

#include <QCryptographicHash>
#include <QEventLoop>

namespace erp::test {
namespace {

// A second program instance that signs in, connects to the fake server and
// uploads until it is killed.
int uploadUntilKilled()
{
    auto session = makeSession();
    // The exit codes differ so that a failed sign-in (2) can be told from a failed load of the
    // connection mode (3).
    if (!session->login(DatabaseHelper::instance(), QStringLiteral("admin"), qEnvironmentVariable("ERP_TEST_PASSWORD")))
        return 2;
    AutomaticSyncController::Options options;
    options.connectionModePath = qEnvironmentVariable("ERP_TEST_MODE");
    options.supportFolder = qEnvironmentVariable("ERP_TEST_SUPPORT");
    AutomaticSyncController controller(DatabaseHelper::instance(), *session, options);
    if (!controller.loadConnectionMode())
        return 3;
    OstrelServerSession serverSession;
    serverSession.accessToken = QStringLiteral("token-1");
    serverSession.user.id = 7;
    serverSession.capabilities.baseApiVersion = 9;
    serverSession.signedInAt = QDateTime::currentDateTime();
    controller.connectSession(OstrelServerConfig::parse(qEnvironmentVariable("ERP_TEST_SERVER"), true), serverSession);
    // The controller works from this loop, and nothing here ends it; the parent stops the process.
    QEventLoop loop;
    return loop.exec();
}
// The initialiser runs at program start, so the role is registered before a test asks for it by
// name.
const bool kUploaderRole = ChildProcess::addRole("upload-until-killed", uploadUntilKilled);

class UploadKillTest : public SyncControllerFixture {};

TEST_F(UploadKillTest, AnUploadKilledMidRequestIsResentUnderTheSameKeyAndSettlesOnce)
{
    const qint64 customer = addCustomer(QStringLiteral("Asha"));
    DataConnectionMode(modePath).write(true);
    // The server stores the write but the answer never reaches the killed
    // program; a replay of the same key gets the stored answer.
    server->answerOnce("POST", kApply,
                       FakeAnswer::noAnswer().storing(FakeAnswer::json(200, {{"id", 41}, {"version", "v1"}})));
    server->answer("POST", kApply, accepted());
    // One program at a time holds the data: this one lets go until the other is killed.
    helper().closeDatabase();
    {
        // The inner scope destroys the child object before this program opens the database again.
        ChildProcess uploader(QStringLiteral("upload-until-killed"), testHome(),
                              {{"ERP_TEST_PASSWORD", "admin-pass"},
                               {"ERP_TEST_MODE", modePath.toUtf8()},
                               {"ERP_TEST_SUPPORT", folder.toUtf8()},
                               {"ERP_TEST_SERVER", server->address().toUtf8()}});
        ASSERT_TRUE(uploader.started());
        QDeadlineTimer deadline(20000);
        // Events are handled while waiting, for up to 20 seconds; the size check below then
        // reports a child that never sent anything.
        while (server->requestsTo(kApply).isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(server->requestsTo(kApply).size(), 1);
        uploader.kill();
    }
    // Fetched again because the database was closed above, so the earlier pointer must not be
    // used.
    db = &helper().database();
    // The row is still pending but its inflight column is filled: the request was saved before the
    // kill, which makes an exact resend possible.
    EXPECT_EQ(rowStatus(customer), QStringLiteral("pending"));
    EXPECT_FALSE(db->scalar(QStringLiteral("SELECT inflight FROM offline_sync_queue WHERE entity = 'customer' AND "
                                           "local_id = ?"),
                            {customer})
                     .isNull());

    connect();
    const QList<FakeRequest> applies = server->requestsTo(kApply);
    ASSERT_EQ(applies.size(), 2);
    EXPECT_EQ(applies.at(1).body, applies.at(0).body);
    EXPECT_EQ(applies.at(1).header("idempotency-key"), applies.at(0).header("idempotency-key"));
    // The key is "offline-" and the hex SHA-256 of the body, so a body changed by even one byte
    // would go out under another key.
    EXPECT_EQ(applies.at(0).header("idempotency-key"),
              "offline-" + QCryptographicHash::hash(applies.at(0).body, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(rowStatus(customer), QStringLiteral("synced"));
    // 41 is the id in the answer stored for the first request, so the row was settled by the
    // replay.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT server_id FROM offline_sync_queue WHERE entity = 'customer' AND "
                                        "local_id = ?"),
                         {customer})
                  .toLongLong(),
              41);
}

} // namespace
} // namespace erp::test
