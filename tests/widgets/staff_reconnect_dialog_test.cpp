/*
 * Runs the staff reconnect dialog against a fake HTTPS company server, both by itself and from the
 * gate that covers the page stack once the lease is over. A parameterised test feeds it attempts
 * that must fail and checks what stays in the fields, what is stored and what the servers heard.
 * The gate test follows a successful attempt from the click to the exact list of requests it
 * caused. Both compare against a request count taken beforehand, because the fixture's own traffic
 * goes to the same server.
 */
#include "staff_gate_fixture.h"
#include "support/modal_dialog_driver.h"
#include "widgets/staff_reconnect_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace erp::test {
namespace {

class StaffReconnectDialogTest : public StaffGateFixture {
protected:
    // The base SetUp has to run first: it creates the server that the answers below are registered
    // on.
    void SetUp() override
    {
        StaffGateFixture::SetUp();
        answerSignIn(kCompany);
        server->answer("POST", QStringLiteral("api/v1/device-session/enroll"),
                       FakeAnswer::json(200, {{"remembered", true}, {"user_id", 7}}));
    }

    // Login and company identity always name the same company here, so one call switches both. The
    // failure test calls it again after SetUp and counts on the newer answers replacing the ones
    // for kCompany.
    void answerSignIn(const char *company)
    {
        server->answer("POST", QStringLiteral("api/v1/login"),
                       FakeAnswer::json(200, {{"access_token", "tok-9"},
                                              {"company_id", company},
                                              {"user",
                                               {{"id", 7},
                                                {"username", "ravi"},
                                                {"full_name", "Ravi Kumar"},
                                                {"role", "STAFF"},
                                                {"branch_scope", "All Branches"},
                                                {"permissions", {"sales"}}}}}));
        server->answer("GET", QStringLiteral("api/v1/company-identity"),
                       FakeAnswer::json(200, {{"company_id", company}, {"user_id", 7}}));
    }

    // Types the three fields as the user does and presses "Reconnect".
    static void fillIn(StaffReconnectDialog *dialog, const QString &address, const QString &username,
                       const QString &password)
    {
        // Key clicks add to what a field already holds, so this expects a dialog whose fields are
        // still empty. The click at the end starts the attempt but does not wait for it; callers
        // wait on isBusy() themselves.
        QTest::keyClicks(dialog->addressField(), address);
        QTest::keyClicks(dialog->usernameField(), username);
        QTest::keyClicks(dialog->passwordField(), password);
        QTest::mouseClick(dialog->reconnectButton(), Qt::LeftButton);
    }

    QStringList pathsAsked() const
    {
        QStringList paths;
        for (const FakeRequest &request : server->requests())
            paths << request.path;
        return paths;
    }
};

// One attempt that must fail, with what is typed and which error text is expected.
struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    // "https", "http" (a plain server on this machine) or a typed text.
    const char *address;
    const char *username;
    // The server answers the identity of another company.
    bool otherCompany;
    // Empty: the general failure text.
    const char *error;
};

class StaffReconnectFailureTest : public StaffReconnectDialogTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StaffReconnectFailureTest, AFailedAttemptKeepsAddressAndUserNameAndEmptiesThePassword)
{
    const FailureCase c = GetParam();
    // Started for every case, not just the "http" one, so the check that it heard nothing holds
    // throughout.
    FakeCompanyServer plain;
    QString address = QString::fromLatin1(c.address);
    // The servers' addresses are known only at run time, so the table holds a keyword for each.
    // Other text, such as "company server", is typed as it stands.
    if (address == QLatin1String("https"))
        address = server->address();
    else if (address == QLatin1String("http"))
        address = plain.address();
    if (c.otherCompany)
        answerSignIn("11111111-2222-4333-8444-555555555555");
    // A missing entry reads as an empty string here and in the comparison at the end, so the check
    // works with or without an earlier enrollment.
    const QString enrolledBefore = store->read(RememberedServer::key(user)).value_or(QString());
    const qint64 requestsBefore = server->requests().size();

    StaffReconnectDialog dialog(*session, user, folder);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Reconnect company account"));
    EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);
    fillIn(&dialog, address, QString::fromLatin1(c.username), QStringLiteral("secret-pw"));
    // The attempt finishes through the event loop, which waitUntil keeps running. If the dialog
    // refused the input at once, the first check already succeeds and nothing is waited for.
    EXPECT_TRUE(waitUntil([&dialog] { return !dialog.isBusy(); }, 10000));

    // Looks at the first character: "" starts with its terminator, which is zero, and so selects
    // the general text.
    const QString expected = *c.error ? QString::fromUtf8(c.error) : StaffReconnectDialog::kGeneralFailure;
    EXPECT_EQ(dialog.errorLabel()->text(), expected);
    EXPECT_TRUE(dialog.errorLabel()->isVisible());
    EXPECT_TRUE(dialog.isVisible());
    // Zero is also the result of a dialog that has not finished, so this goes together with the
    // visibility check above.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.addressField()->text(), address);
    EXPECT_EQ(dialog.usernameField()->text(), QString::fromLatin1(c.username));
    EXPECT_TRUE(dialog.passwordField()->text().isEmpty());
    EXPECT_TRUE(dialog.reconnectButton()->isEnabled());
    EXPECT_EQ(dialog.reconnectButton()->text(), QStringLiteral("Reconnect"));
    // Nothing was enrolled, and the plain server heard nothing.
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_EQ(store->read(RememberedServer::key(user)).value_or(QString()), enrolledBefore);
    // Looks for the enroll path rather than for silence, since a case such as AnotherCompany may
    // sign in before it is turned down.
    for (const FakeRequest &request : server->requests().mid(requestsBefore))
        EXPECT_NE(request.path, QStringLiteral("/api/v1/device-session/enroll"));
}

INSTANTIATE_TEST_SUITE_P(Attempts, StaffReconnectFailureTest,
                         ::testing::Values(FailureCase{"PlainHttpAddress", "http", "ravi", false, ""},
                                           FailureCase{"EmptyUserName", "https", "", false,
                                                       "Enter the ERP username and password."},
                                           FailureCase{"AnotherCompany", "https", "ravi", true, ""},
                                           FailureCase{"NotAnAddress", "company server", "ravi", false, ""}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(StaffReconnectDialogTest, AGoodReconnectFromTheGateRestoresAccessAndClosesWithTrue)
{
    // The lease must exist before the clock is moved, because moveToEndOfLease reads its end. With
    // -1000 ms left, the clock lands one second past that end, so the gate comes up already
    // covered.
    connectWithLease();
    moveToEndOfLease(std::chrono::milliseconds(-1000));
    // Stays empty if the gate never calls back, which tells that apart from an answer of false.
    std::optional<bool> answered;
    ManagedStaffGate *gate = showGate([this, &answered](QWidget *context, qint64 localUser) {
        answered = StaffReconnectDialog::showStaffReconnect(context, *session, localUser, folder);
        return *answered;
    });
    ASSERT_TRUE(gate->overlay()->isVisible());
    const qint64 requestsBefore = server->requests().size();

    QString busyText;
    QString failure;
    bool fieldsLocked = false;
    // Registered before the click on the gate, because that click returns only after the modal
    // dialog has closed. Everything done inside the dialog therefore happens in this callback, and
    // its findings are checked afterwards.
    onNextModalDialog<StaffReconnectDialog>(gate, [&](StaffReconnectDialog *dialog) {
        fillIn(dialog, server->address(), QStringLiteral(" ravi "), QStringLiteral("secret-pw"));
        // Noted before the wait below, while the attempt is still running; afterwards the busy
        // state is gone.
        busyText = dialog->reconnectButton()->text();
        fieldsLocked = !dialog->addressField()->isEnabled() && !dialog->cancelButton()->isEnabled();
        // Escape does nothing while the attempt runs.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        // A failed attempt leaves the dialog open: note why and cancel it.
        waitUntil([dialog] { return !dialog->isBusy(); }, 10000);
        // Without the cancel, a failed attempt would keep the modal call open and the test would
        // hang instead of reporting the error text.
        if (dialog->isVisible()) {
            failure = dialog->errorLabel()->text();
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        }
    });
    QTest::mouseClick(gate->reconnectButton(), Qt::LeftButton);

    ASSERT_TRUE(answered.has_value());
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(busyText, QStringLiteral("Checking…"));
    EXPECT_TRUE(fieldsLocked);
    EXPECT_TRUE(staff->allowsUser(user));
    // Access has to be back as soon as the dialog returns, while the overlay gets time to
    // disappear through the event loop.
    EXPECT_TRUE(waitUntil([gate] { return !gate->overlay()->isVisible(); }));
    EXPECT_TRUE(stack->isEnabled());
    QStringList steps;
    for (const FakeRequest &request : server->requests().mid(requestsBefore))
        steps << request.path;
    // The whole list is compared, so an extra, missing or reordered request fails. Enrolling comes
    // only after the company identity was checked, and the new lease is fetched last, after the
    // refresh. The capabilities are asked twice, once on each side of the enrollment.
    EXPECT_EQ(
        steps,
        (QStringList{QStringLiteral("/api/v1/login"), QStringLiteral("/api/v1/backend-capabilities"),
                     QStringLiteral("/api/v1/company-identity"), QStringLiteral("/api/v1/device-session/enroll"),
                     QStringLiteral("/api/v1/device-session/refresh"), QStringLiteral("/api/v1/backend-capabilities"),
                     QStringLiteral("/api/v1/device-session/lease")}));
    const FakeRequest login = server->requestsTo(QStringLiteral("api/v1/login")).last();
    // The name was typed as " ravi " with spaces around it, so this shows that they are removed
    // before sending.
    EXPECT_EQ(login.json().value("username", std::string()), "ravi");
    // The password went to the server only; it is kept nowhere here.
    for (const QString &value : store->entries())
        EXPECT_FALSE(value.contains(QStringLiteral("secret-pw")));
}

TEST_F(StaffReconnectDialogTest, CancelClosesWithFalse)
{
    // The handler must be in place first, since the call below blocks until the dialog is closed.
    onNextModalDialog<StaffReconnectDialog>(
        stack, [](StaffReconnectDialog *dialog) { QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); });
    EXPECT_FALSE(StaffReconnectDialog::showStaffReconnect(stack, *session, user, folder));
}

} // namespace
} // namespace erp::test
