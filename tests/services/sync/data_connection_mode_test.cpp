/*
 * Tests how the choice between cloud and local work is stored in a small JSON file, and who may
 * change it. The file tests write good and bad contents and compare what read returns or throws as
 * one string. The access test takes a single session through several sign-in states and asks
 * canConfigure in each.
 */
#include "services/sync/data_connection_mode.h"

#include "services/session/session_context.h"
#include "support/future_wait.h"
#include "support/session_fixture.h"
#include "support/staff_access_fixture.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace erp::test {
namespace {

// This is the toString() form with its "Bad state: " prefix, because readOutcome returns that
// form.
const QString kReview =
    QStringLiteral("Bad state: Connection preference needs review. Sync is stopped; local work remains available.");

// The file is closed when the function returns, so the content is on disk before the mode is read.
// A failed ASSERT leaves only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QString readOutcome(const DataConnectionMode &mode, bool defaultCloud)
{
    try {
        return mode.read(defaultCloud) ? QStringLiteral("cloud") : QStringLiteral("local");
    } catch (const ErpError &error) {
        return error.toString();
    }
}

TEST(DataConnectionModeTest, TheFileLivesInTheApplicationSupportFolder)
{
    const DataConnectionMode mode = DataConnectionMode::forInstallation();
    EXPECT_EQ(QFileInfo(mode.path()).fileName(), QStringLiteral("brivane_client_connection_mode.json"));
    EXPECT_EQ(QFileInfo(mode.path()).absolutePath(),
              QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absoluteFilePath());
}

TEST(DataConnectionModeTest, ReadsOnlyTheTwoExactFormsAndFallsBackWithoutAFile)
{
    const DataConnectionMode mode(
        QDir(testHome()).filePath(QStringLiteral("mode/brivane_client_connection_mode.json")));
    EXPECT_EQ(readOutcome(mode, true), QStringLiteral("cloud"));
    EXPECT_EQ(readOutcome(mode, false), QStringLiteral("local"));

    // Each stored mode is read back with the opposite default, so the result can only have come
    // from the file.
    mode.write(false);
    EXPECT_EQ(readOutcome(mode, true), QStringLiteral("local"));
    QFile written(mode.path());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("{\"format\":1,\"mode\":\"local\"}"));
    written.close();
    mode.write(true);
    EXPECT_EQ(readOutcome(mode, false), QStringLiteral("cloud"));

    // Spacing, key order and 1.0 for 1 are accepted, while a quoted 1 or a capital letter is not.
    // Text that is not JSON at all keeps the parser's own message. Reading with cloud as the
    // default would expose a silent fallback in the refused cases.
    const struct {
        QByteArray content;
        QString outcome;
    } cases[] = {
        {"{\"format\":1,\"mode\":\"cloud\"}", QStringLiteral("cloud")},
        {"{ \"mode\" : \"local\", \"format\" : 1.0 }", QStringLiteral("local")},
        {"{\"format\":2,\"mode\":\"cloud\"}", kReview},
        {"{\"format\":1,\"mode\":\"Cloud\"}", kReview},
        {"[\"format\",1,\"mode\",\"cloud\"]", kReview},
        {"{\"format\":\"1\",\"mode\":\"local\"}", kReview},
        {"{\"format\":1}", kReview},
        {"\"cloud\"", kReview},
        {"cloud", QStringLiteral("FormatException: Unexpected character (at offset 1)")},
    };
    for (const auto &c : cases) {
        writeFile(mode.path(), c.content);
        EXPECT_EQ(readOutcome(mode, true), c.outcome) << c.content.toStdString();
    }
}

class DataConnectionModeAccess : public SessionFixture {};

TEST_F(DataConnectionModeAccess, OnlyADataManagerOutsideDeviceControlMayConfigure)
{
    StaffAccessRig rig;
    session->setStaffAccess(rig.access.get());
    EXPECT_FALSE(DataConnectionMode::canConfigure(*session, *rig.access));

    const qint64 admin = signInAdmin();
    rig.access->load(admin);
    EXPECT_TRUE(DataConnectionMode::canConfigure(*session, *rig.access));

    // After the lease is accepted, the administrator still has data_management but may no longer
    // configure, so that right alone is not enough.
    ASSERT_TRUE(waitFor(rig.access->accept(rig.serverLease(12, "MD", 1, true), StaffAccessRig::kDevice, 12, admin)));
    EXPECT_TRUE(session->canAccess(QStringLiteral("data_management")));
    EXPECT_FALSE(DataConnectionMode::canConfigure(*session, *rig.access));

    const qint64 clerk = createUser(QStringLiteral("clerk"), QStringLiteral("Sales"), QStringLiteral("pass1"),
                                    QStringLiteral("All Branches"), {QStringLiteral("billing")});
    session->logout(helper());
    ASSERT_TRUE(session->login(helper(), QStringLiteral("clerk"), QStringLiteral("pass1")));
    rig.access->load(clerk);
    EXPECT_FALSE(DataConnectionMode::canConfigure(*session, *rig.access));
    // The rig is local to this test and is destroyed before the fixture's session, so the session
    // must let go of the pointer first.
    session->setStaffAccess(nullptr);
}

} // namespace
} // namespace erp::test
