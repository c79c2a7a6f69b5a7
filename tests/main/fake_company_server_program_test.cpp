/*
 * Runs the fake company server as a child process and drives it as a client would. The server
 * writes its address into its data folder; the test polls for that file, signs in with four
 * username and password pairs through OstrelSignIn, then reads the request log from the same
 * folder and ends the process. No sign-in can start before the address is complete, and the log is
 * read only after the last one.
 */
#include "config/ostrel_server_config.h"
#include "data/api/ostrel_http_transport.h"
#include "data/api/ostrel_sign_in.h"
#include "support/api_failure.h"
#include "support/child_process.h"
#include "support/event_wait.h"
#include "support/future_wait.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

#ifdef ERP_FAKE_COMPANY_SERVER_PATH

QString fileText(const QString &path)
{
    // A file that cannot be opened reads as an empty string, so polling for the address just tries
    // again.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The program a person signs in to by hand: its people sign in through the
// program's own sign-in chain, anyone else is refused, the log names each
// request but never a password, and SIGTERM ends it cleanly.
TEST(FakeCompanyServerProgramTest, SignsInItsPeopleRefusesOthersAndEndsOnSigterm)
{
    const QString data = QDir(testHome()).filePath(QStringLiteral("company server"));
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(ERP_FAKE_COMPANY_SERVER_PATH),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data});
    ASSERT_TRUE(server.waitForStarted(10000)) << server.errorString().toStdString();
    const QString addressFile = QDir(data).filePath(QStringLiteral("address"));
    ASSERT_TRUE(waitForFile(addressFile, 20000));
    // The file can exist before its text is complete, so the closing newline is awaited as the end
    // mark and trimmed off afterwards.
    ASSERT_TRUE(erp::test::eventually([&] { return fileText(addressFile).endsWith(QLatin1Char('\n')); }));
    const QString address = fileText(addressFile).trimmed();
    EXPECT_TRUE(address.startsWith(QStringLiteral("http://127.0.0.1:"))) << address.toStdString();
    const OstrelServerConfig config = OstrelServerConfig::parse(address, true);

    // An empty refusal means the sign-in must succeed. The two refused pairs use a known name with
    // another person's password and an unknown name with a valid one; both expect the same
    // message.
    const struct {
        const char *username;
        const char *password;
        QString fullName;
        QString refusal;
    } cases[] = {
        {"owner", "owner-pass", QStringLiteral("Murugan S"), QString()},
        {"kavya", "kavya-pass", QStringLiteral("Kavya R"), QString()},
        {"owner", "kavya-pass", QString(), QStringLiteral("Invalid ERP username or password.")},
        {"stranger", "owner-pass", QString(), QStringLiteral("Invalid ERP username or password.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.username) + " / " + c.password);
        const QFuture<OstrelServerSession> signIn = OstrelSignIn::signInAndLoadCapabilities(
            config, QString::fromLatin1(c.username), QString::fromLatin1(c.password));
        if (c.refusal.isEmpty()) {
            const OstrelServerSession session = resultOf(signIn);
            EXPECT_EQ(session.user.fullName, c.fullName);
            EXPECT_EQ(session.capabilities.baseApiVersion, 9);
        } else {
            EXPECT_EQ(failureOf(signIn).message, c.refusal);
        }
    }
    const QString log = fileText(QDir(data).filePath(QStringLiteral("requests.log")));
    // Expects four lines, one for each case, so refused sign-ins are logged too.
    EXPECT_EQ(log.count(QStringLiteral(" POST /api/v1/login\n")), int(std::size(cases))) << log.toStdString();
    // The passwords in the table all contain "pass", so one search covers them.
    EXPECT_FALSE(log.contains(QStringLiteral("pass"))) << log.toStdString();

    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000));
    // QProcess reports CrashExit for a process killed by a signal.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
}

#endif

} // namespace
} // namespace erp::test
