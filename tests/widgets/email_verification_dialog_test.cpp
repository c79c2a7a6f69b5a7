// The e-mail verification dialog against the fake company server over HTTPS.
#include "support/fake_company_server.h"
#include "support/find_child.h"
#include "support/test_certificates.h"
#include "widgets/email_verification_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace erp::test {
namespace {

// Given to the dialog in SetUp; it has to come back as company_id in the start request.
const QString kCompany = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const char *const kChallenge = "11111111-2222-4333-8444-555555555555";

// Each test gets its own server and an open dialog. Both e-mail routes answer with success from
// the start, so a test that wants a failure replaces the answer before it presses the button.
class EmailVerificationDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Done before any request goes out, so that the HTTPS connection to the fake server can be
        // accepted.
        TestCertificates::trustTestAuthority();
        server = std::make_unique<FakeCompanyServer>(FakeCompanyServer::Security::TrustedTls);
        // The 600 seconds come back in the dialog's message as "It expires in 10 minutes."
        server->answer("POST", QStringLiteral("api/v1/cloud/email/start"),
                       FakeAnswer::json(200, {{"challenge_id", kChallenge}, {"expires_in", 600}}));
        server->answer(
            "POST", QStringLiteral("api/v1/cloud/email/confirm"),
            FakeAnswer::json(200, {{"verified", true}, {"company_id", kCompany.toStdString()}, {"user_id", 7}}));
        session.accessToken = QStringLiteral("device-token");
        session.user.id = 7;
        session.capabilities.baseApiVersion = 9;
        // The server must already exist here, as its address goes into the dialog's configuration.
        dialog = std::make_unique<EmailVerificationDialog>(OstrelServerConfig::parse(server->address(), false), session,
                                                           kCompany);
        dialog->show();
    }

    QLineEdit *field(const char *name) const { return child<QLineEdit>(dialog.get(), name); }
    QString message() const { return child<QLabel>(dialog.get(), "verify-email-message")->text(); }

    // Presses the action button and waits for the answer.
    void press()
    {
        // When the dialog is not busy after the click, the loop below does not run at all, so this
        // also serves input that is refused without a request. Otherwise events are handled until
        // the answer is in, for ten seconds at most.
        QTest::mouseClick(child<QPushButton>(dialog.get(), "verify-email-submit"), Qt::LeftButton);
        QDeadlineTimer deadline(10000);
        while (dialog->isBusy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A failed ASSERT leaves only press(); the calling test goes on with its next line.
        ASSERT_FALSE(dialog->isBusy());
    }

    // Fills in and submits the first step without checking the outcome, so callers assert
    // codeSent() themselves.
    void sendCode(const QString &email = QStringLiteral("ravi@example.com"))
    {
        QTest::keyClicks(field("verify-email-address"), email);
        QTest::keyClicks(field("verify-email-password"), QStringLiteral("server-pw"));
        press();
    }

    // Members are destroyed in reverse order: the dialog goes first, while the session and the
    // server still exist.
    std::unique_ptr<FakeCompanyServer> server;
    OstrelServerSession session;
    std::unique_ptr<EmailVerificationDialog> dialog;
};

struct StartCase {
    const char *name;
    const char *email;
    const char *password;
    // The server has no e-mail routes.
    bool missingRoute;
    const char *message;
};

// Adds the case table to the fixture, so SetUp runs anew for each case.
class EmailStartTest : public EmailVerificationDialogTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(EmailStartTest, AFailedRequestStaysOnTheFirstStepWithOneMessage)
{
    const StartCase c = GetParam();
    // Replaces the success answer that SetUp gave for the same route.
    if (c.missingRoute)
        server->answer("POST", QStringLiteral("api/v1/cloud/email/start"), FakeAnswer::detail(404, "Not Found"));
    QTest::keyClicks(field("verify-email-address"), QString::fromLatin1(c.email));
    QTest::keyClicks(field("verify-email-password"), QString::fromLatin1(c.password));
    press();
    EXPECT_EQ(message(), QString::fromUtf8(c.message));
    EXPECT_FALSE(dialog->codeSent());
    EXPECT_TRUE(field("verify-email-password")->isVisible());
    // After a failure the password is emptied while the address stays, so a second try needs only
    // the password typed again.
    EXPECT_TRUE(field("verify-email-password")->text().isEmpty());
    EXPECT_EQ(field("verify-email-address")->text(), QString::fromLatin1(c.email));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(child<QPushButton>(dialog.get(), "verify-email-submit")->text(), QStringLiteral("Send code"));
}

// The last argument names each test after its case; gtest wants these names unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Attempts, EmailStartTest,
                         ::testing::Values(StartCase{"EmptyPassword", "ravi@example.com", "", false,
                                                     "Enter your email and current ERP server password."},
                                           StartCase{"NoAtSign", "ravi.example.com", "pw", false,
                                                     "Enter your email and current ERP server password."},
                                           StartCase{"NoEmailRoutes", "ravi@example.com", "pw", true,
                                                     "Email verification is not installed on this server yet."}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(EmailVerificationDialogTest, AFiveDigitCodeIsRefusedAndTheCodeStepStays)
{
    sendCode();
    ASSERT_TRUE(dialog->codeSent());
    EXPECT_EQ(message(), QStringLiteral("Code sent. Check your email. It expires in 10 minutes."));
    EXPECT_FALSE(field("verify-email-address")->isEnabled());
    EXPECT_FALSE(field("verify-email-password")->isVisible());
    EXPECT_EQ(child<QPushButton>(dialog.get(), "verify-email-submit")->text(), QStringLiteral("Verify email"));

    // One digit short of the six that the dialog asks for.
    QTest::keyClicks(field("verify-email-code"), QStringLiteral("12345"));
    press();
    EXPECT_EQ(message(), QStringLiteral("Use a secure server address (https://) and enter the six-digit email code."));
    EXPECT_TRUE(dialog->codeSent());
    EXPECT_EQ(field("verify-email-code")->text(), QStringLiteral("12345"));
    // The refusal comes from the dialog itself: no confirm request has reached the server.
    EXPECT_TRUE(server->requestsTo(QStringLiteral("api/v1/cloud/email/confirm")).isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(EmailVerificationDialogTest, ASuccessfulVerificationReturnsTheAddressTrimmedAndLowerCased)
{
    // The outer blanks and the capitals must be gone both from the request and from
    // verifiedEmail().
    sendCode(QStringLiteral(" Ravi@Example.com "));
    ASSERT_TRUE(dialog->codeSent());
    // On an empty list value(0) gives a default FakeRequest, where an index would run out of
    // range.
    const FakeRequest start = server->requestsTo(QStringLiteral("api/v1/cloud/email/start")).value(0);
    EXPECT_EQ(start.json().value("email", std::string()), "ravi@example.com");
    EXPECT_EQ(start.json().value("company_id", std::string()), kCompany.toStdString());
    QTest::keyClicks(field("verify-email-code"), QStringLiteral("123456"));
    press();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->verifiedEmail(), std::optional<QString>(QStringLiteral("ravi@example.com")));
    const FakeRequest confirm = server->requestsTo(QStringLiteral("api/v1/cloud/email/confirm")).value(0);
    // The id from the start answer has to be carried over into the confirm request.
    EXPECT_EQ(confirm.json().value("challenge_id", std::string()), kChallenge);
    EXPECT_EQ(confirm.json().value("code", std::string()), "123456");
}

TEST_F(EmailVerificationDialogTest, CloseWhileARequestRunsIsRefused)
{
    // With no answer the request stays open and the dialog busy. That is why press() is not used
    // below: it would wait out its deadline and fail.
    server->answer("POST", QStringLiteral("api/v1/cloud/email/start"), FakeAnswer::noAnswer());
    QTest::keyClicks(field("verify-email-address"), QStringLiteral("ravi@example.com"));
    QTest::keyClicks(field("verify-email-password"), QStringLiteral("pw"));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "verify-email-submit"), Qt::LeftButton);
    ASSERT_TRUE(dialog->isBusy());
    EXPECT_FALSE(child<QPushButton>(dialog.get(), "verify-email-close")->isEnabled());
    EXPECT_EQ(child<QPushButton>(dialog.get(), "verify-email-submit")->text(), QStringLiteral("Please wait…"));
    // Escape rejects a QDialog by default, so this would close the dialog if it did not hold out
    // while busy.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
}

} // namespace
} // namespace erp::test
