// The server connection page against the fake company server on loopback.
#include "connection_page_fixture.h"
#include "pages/server/server_data_page.h"
#include "support/button_look.h"
#include "support/drawn_text.h"
#include "support/shop_words.h"
#include "widgets/email_verification_dialog.h"

#include <QCheckBox>

namespace erp::test {
namespace {

// Adds typing, signing in and reading back what the page shows to the shared connection fixture.
// Most tests follow one order: script the fake server's answers, set the sync mode, push the page,
// then sign in.
class ServerConnectionPageTest : public ConnectionPageFixture {
protected:
    static void type(QLineEdit *field, const QString &text)
    {
        // keyClicks() adds to what is already there, so a prefilled or earlier value would
        // otherwise stay in front of the new text.
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Types the address, the user name and the password and signs in.
    void signIn(ServerConnectionPage *page, const QString &address, const QString &password = QStringLiteral("pw"))
    {
        type(child<QLineEdit>(page, "server-address"), address);
        type(child<QLineEdit>(page, "server-user"), QStringLiteral("ravi"));
        type(child<QLineEdit>(page, "server-password"), password);
        QTest::mouseClick(child<QPushButton>(page, "server-sign-in"), Qt::LeftButton);
        // The sign-in runs on after the click, so this waits until it ends, for ten seconds at
        // most. It ends for a refusal as well as a success, which leaves the outcome for each test
        // to check.
        ASSERT_TRUE(waitUntil([page] { return !page->isSigningIn(); }, 10000));
    }

    static QString status(ServerConnectionPage *page) { return child<QLabel>(page, "server-status-message")->text(); }

    static QStringList cardLabels(ServerConnectionPage *page)
    {
        QStringList labels;
        // Only the captions are collected, as the values carry a different object name. They come
        // in the order they were added to the card, so tests can compare whole lists and match a
        // caption with its value by position.
        const auto *card = child<QFrame>(page, "server-status-card");
        for (const QLabel *label : card->findChildren<QLabel *>(QStringLiteral("server-status-label")))
            labels.append(label->text());
        return labels;
    }

    // The entry's key is made from the local user, and a missing entry reads as an empty string.
    // Tests can therefore use isEmpty() to mean that nothing is remembered.
    QString remembered() const { return store->read(RememberedServer::key(user)).value_or(QString()); }
};

TEST_F(ServerConnectionPageTest, TheSignInButtonDrawsItsWholeLabel)
{
    setMode(false);
    auto *page = push<ServerConnectionPage>();
    const auto *button = child<QPushButton>(page, "server-sign-in");
    EXPECT_EQ(drawnText(button), QStringLiteral("Sign in & check capabilities"));
    // The label is set again after every attempt.
    QTest::mouseClick(child<QPushButton>(page, "server-sign-in"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawnText(button), QStringLiteral("Sign in & check capabilities"));
}

TEST_F(ServerConnectionPageTest, InLocalOnlyModeBothButtonsOnlyAskForCloudSync)
{
    setMode(false);
    auto *page = push<ServerConnectionPage>();
    type(child<QLineEdit>(page, "server-address"), server->address());
    QTest::mouseClick(child<QPushButton>(page, "test-connection"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(page, "server-sign-in"), Qt::LeftButton);
    QCoreApplication::processEvents();
    const QString sentence = QStringLiteral("Enable Cloud Sync in Local data & Cloud Sync first.");
    EXPECT_EQ(child<QLabel>(page, "server-test-message")->text(), sentence);
    EXPECT_EQ(status(page), sentence);
    EXPECT_FALSE(page->isTesting());
    EXPECT_FALSE(page->isSigningIn());
    // A request recorded here would mean that a button contacted the server before the mode was
    // checked. The address typed above is a real one, so it can't be the reason for the silence.
    EXPECT_TRUE(server->requests().isEmpty());
}

struct AddressCase {
    const char *name;
    // "server" for the plain fake server's own address.
    const char *address;
    bool allowHttp;
    const char *message;
};

class ServerAddressTest : public ServerConnectionPageTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(ServerAddressTest, TestConnectionTakesOnlyHttpsOrAllowedLocalHttp)
{
    const AddressCase c = GetParam();
    // A second fake server, separate from the fixture's, answers over plain HTTP. Its health reply
    // says that the service and its database are ready, so the address rule alone decides between
    // the cases.
    FakeCompanyServer plain;
    plain.answer(
        "GET", QStringLiteral("health"),
        FakeAnswer::json(
            200, {{"status", "ok"}, {"service", "brivane-ostrel-erp"}, {"api_version", 9}, {"database_ready", true}}));
    setMode(true);
    auto *page = push<ServerConnectionPage>();
    const QString address =
        QLatin1String(c.address) == QLatin1String("server") ? plain.address() : QString::fromLatin1(c.address);
    type(child<QLineEdit>(page, "server-address"), address);
    if (c.allowHttp)
        QTest::mouseClick(child<QCheckBox>(page, "allow-http"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(page, "test-connection"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([page] { return !page->isTesting(); }, 10000));
    EXPECT_EQ(page->testMessage(), QString::fromUtf8(c.message));
    // An accepted address leads to exactly one health request.
    EXPECT_EQ(plain.requests().size(), QLatin1String(c.address) == QLatin1String("server") ? 1 : 0);
}

// Plain HTTP needs both conditions at once. A loopback address without the tick is refused, a
// public address is refused even with the tick, and only the ticked local server gets as far as
// the health check.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ServerAddressTest,
    ::testing::Values(
        AddressCase{"HttpUnticked", "http://127.0.0.1:28000", false,
                    "Use a secure address (https://), or allow an unsecured address for a local connection."},
        AddressCase{"HttpTickedForAPublicAddress", "http://8.8.8.8:28000", true,
                    "Use a secure address (https://), or allow an unsecured address for a local connection."},
        AddressCase{"HttpTickedOnThisComputer", "server", true,
                    "The company server is ready. This computer still saves its ERP data itself."}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ServerConnectionPageTest, CompanyEmailSignInOverHttpGivesTheClientsHttpsSentence)
{
    setMode(true);
    auto *page = push<ServerConnectionPage>();
    QTest::mouseClick(child<QCheckBox>(page, "company-email-switch"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(page, "server-user")->accessibleName(), QStringLiteral("Verified company user email"));
    type(child<QLineEdit>(page, "company-id"), QString::fromLatin1(kCompany));
    // The tick permits local HTTP for an ordinary sign-in, but it doesn't extend to the company
    // email route. The loopback address is therefore still refused, with a sentence of its own.
    QTest::mouseClick(child<QCheckBox>(page, "allow-http"), Qt::LeftButton);
    signIn(page, QStringLiteral("http://127.0.0.1:28000"));
    EXPECT_EQ(status(page), QStringLiteral("Company email sign-in requires a secure server address (https://)."));
    // The password field is emptied after a refusal too, so a password does not stay on the page
    // whichever way the attempt ends.
    EXPECT_TRUE(child<QLineEdit>(page, "server-password")->text().isEmpty());
    EXPECT_FALSE(page->shownSession().has_value());
}

TEST_F(ServerConnectionPageTest, AGoodSignInEnrolsSwitchesToTheDeviceSessionAndConnectsTheEngine)
{
    setMode(true);
    auto *page = push<ServerConnectionPage>();
    // This password is a distinctive word so that the test can look for it later in the stored
    // entry.
    signIn(page, server->address(), QStringLiteral("server-secret"));

    EXPECT_EQ(status(page),
              QStringLiteral("Server sign-in succeeded. This computer keeps working on its own ERP data."));
    EXPECT_TRUE(child<QLineEdit>(page, "server-password")->text().isEmpty());
    ASSERT_TRUE(page->shownSession().has_value());
    // The login's own token is replaced by the one from enrolling the device. The page and the
    // controller must both hold the device token, otherwise the sync engine would go on with a
    // different session from the one shown.
    EXPECT_EQ(page->shownSession()->accessToken, QStringLiteral("device-token"));
    ASSERT_TRUE(controller->session().has_value());
    EXPECT_EQ(controller->session()->accessToken, QStringLiteral("device-token"));
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/device-session/enroll")).size(), 1);
    EXPECT_FALSE(remembered().isEmpty());
    // The remembered entry must be enough to reconnect later without containing the password
    // itself.
    EXPECT_FALSE(remembered().contains(QStringLiteral("server-secret")));
    // The inputs stay fixed until the session is cleared.
    EXPECT_FALSE(child<QLineEdit>(page, "server-address")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(page, "company-email-switch")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(page, "verify-email")->isVisible());
    // Only the first three captions are compared, because the card goes on with further rows for a
    // user with developer access.
    EXPECT_EQ(cardLabels(page).mid(0, 3),
              (QStringList{QStringLiteral("ERP user"), QStringLiteral("Branch"), QStringLiteral("Address")}));
}

TEST_F(ServerConnectionPageTest, AFailedSignInEmptiesThePasswordAndLeavesTheEngineDisconnected)
{
    // This replaces the fake's normal login answer, and it has to be in place before the page
    // sends its request.
    server->answer("POST", QStringLiteral("api/v1/login"), FakeAnswer::detail(401, "Invalid credentials"));
    setMode(true);
    auto *page = push<ServerConnectionPage>();
    signIn(page, server->address(), QStringLiteral("wrong"));
    EXPECT_TRUE(child<QLineEdit>(page, "server-password")->text().isEmpty());
    EXPECT_FALSE(status(page).isEmpty());
    // A failed attempt must leave nothing behind in any of the three places: the page, the
    // controller and the secure store. The address stays editable so that the user can try again.
    EXPECT_FALSE(page->shownSession().has_value());
    EXPECT_FALSE(controller->session().has_value());
    EXPECT_TRUE(remembered().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(page, "server-address")->isEnabled());
}

TEST_F(ServerConnectionPageTest, ReopeningShowsTheRememberedSessionOnlyToTheSameLocalUser)
{
    setMode(true);
    auto *first = push<ServerConnectionPage>();
    signIn(first, server->address());
    stack->back();
    // Leaving the page may only schedule its deletion. Sending the deferred deletes makes sure the
    // first page is gone, so what the second one shows comes from remembered state and not from
    // widgets still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto *again = push<ServerConnectionPage>();
    // Nothing was typed or clicked on this page: the message, the user name and the address all
    // come from the remembered sign-in.
    EXPECT_EQ(status(again), QStringLiteral("Connected automatically using remembered device sign-in."));
    EXPECT_EQ(child<QLineEdit>(again, "server-user")->text(), QStringLiteral("ravi"));
    EXPECT_EQ(child<QLineEdit>(again, "server-address")->text(), server->address());
    stack->back();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Another local user on the same computer must see neither the session nor the address, so
    // what is remembered is bound to the person and not to the device alone.
    signInOther(QStringLiteral("Manager"), {QStringLiteral("dashboard"), QStringLiteral("data_management")});
    auto *other = push<ServerConnectionPage>();
    EXPECT_TRUE(status(other).isEmpty());
    EXPECT_FALSE(other->shownSession().has_value());
    EXPECT_TRUE(child<QLineEdit>(other, "server-address")->text().isEmpty());
}

TEST_F(ServerConnectionPageTest, WithoutDeveloperTheCardHasThreeRowsAndNoServerData)
{
    signInOther(QStringLiteral("Manager"), {QStringLiteral("dashboard"), QStringLiteral("data_management")});
    setMode(true);
    auto *page = push<ServerConnectionPage>();
    signIn(page, server->address());
    EXPECT_EQ(cardLabels(page),
              (QStringList{QStringLiteral("ERP user"), QStringLiteral("Branch"), QStringLiteral("Address")}));
    // The button must not exist at all for this user. A hidden one would still be found by
    // findChildren() and fail the test.
    EXPECT_TRUE(page->findChildren<QPushButton *>(QStringLiteral("open-server-data")).isEmpty());
}

// Before and after signing in, for a developer and for a manager, the page
// speaks of the company server in the shop's words.
TEST_F(ServerConnectionPageTest, ThePageSpeaksTheShopsWordsBeforeAndAfterSignIn)
{
    // The developer pass comes first because signInOther() replaces the signed-in user, and
    // nothing here switches back. Each pass builds a new page, since what the page contains
    // depends on the permissions.
    for (const bool developer : {true, false}) {
        SCOPED_TRACE(developer ? "developer" : "manager");
        if (!developer)
            signInOther(QStringLiteral("Manager"), {QStringLiteral("dashboard"), QStringLiteral("data_management")});
        ASSERT_EQ(session->canAccess(QStringLiteral("developer")), developer);
        setMode(true);
        auto *page = push<ServerConnectionPage>();
        QStringList texts = pageTexts(page);
        EXPECT_EQ(developerJargon(texts), QStringList()) << texts.join(QStringLiteral(" | ")).toStdString();
        // What a connection test answers: refused, ready and unreachable.
        server->answer(
            "GET", QStringLiteral("health"),
            FakeAnswer::json(
                200,
                {{"status", "ok"}, {"service", "brivane-ostrel-erp"}, {"api_version", 9}, {"database_ready", true}}));
        for (const bool allowed : {false, true}) {
            type(child<QLineEdit>(page, "server-address"), server->address());
            // The box is clicked only when its state differs from the wanted one, because a click
            // toggles it. The message is then required to be non-empty, since an empty text would
            // pass the jargon check without proving anything.
            if (child<QCheckBox>(page, "allow-http")->isChecked() != allowed)
                QTest::mouseClick(child<QCheckBox>(page, "allow-http"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(page, "test-connection"), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([page] { return !page->isTesting(); }, 10000));
            ASSERT_FALSE(page->testMessage().isEmpty());
            EXPECT_EQ(developerJargon({page->testMessage()}), QStringList());
        }
        signIn(page, server->address());
        // Without this an empty card would slip through the second jargon check: it contains no
        // words to object to.
        ASSERT_FALSE(cardLabels(page).isEmpty());
        texts = pageTexts(page);
        EXPECT_EQ(developerJargon(texts), QStringList()) << texts.join(QStringLiteral(" | ")).toStdString();
        stack->pop();
    }
}

TEST_F(ServerConnectionPageTest, ADeveloperSeesTheContractAndOpensServerData)
{
    ASSERT_TRUE(session->canAccess(QStringLiteral("developer")));
    setMode(true);
    auto *page = push<ServerConnectionPage>();
    signIn(page, server->address());
    EXPECT_EQ(cardLabels(page),
              (QStringList{QStringLiteral("ERP user"), QStringLiteral("Branch"), QStringLiteral("Address"),
                           QStringLiteral("Server package"), QStringLiteral("Server level"),
                           QStringLiteral("Server record kinds"), QStringLiteral("Create"), QStringLiteral("Update"),
                           QStringLiteral("Job-card scope"), QStringLiteral("Excluded")}));
    QStringList values;
    for (const QLabel *value : page->findChildren<QLabel *>(QStringLiteral("server-status-value")))
        values.append(value->text());
    // Values stand in the same order as the captions above: index 0 belongs to "ERP user", 6 to
    // "Create" and 7 to "Update". value() gives an empty string past the end, so a missing row
    // fails the comparison instead of crashing the test.
    EXPECT_EQ(values.value(0), QStringLiteral("Ravi Kumar, ADMIN"));
    EXPECT_EQ(values.value(6), QStringLiteral("customers, products"));
    EXPECT_EQ(values.value(7), QStringLiteral("None reported"));

    QTest::mouseClick(child<QPushButton>(page, "open-server-data"), Qt::LeftButton);
    // The menu shows the tiles of the session just signed in.
    auto *serverData = qobject_cast<ServerDataPage *>(stack->top());
    ASSERT_NE(serverData, nullptr);
    EXPECT_NE(serverData->findChild<QWidget *>(QStringLiteral("server-data-customers")), nullptr);
}

TEST_F(ServerConnectionPageTest, TheSecondaryButtonsAreOutlinedBesideTheFilledSignIn)
{
    setMode(true);
    auto *connection = push<DataConnectionPage>();
    const ButtonLook open = ButtonLook::of(child<QPushButton>(connection, "open-server-connection"));
    EXPECT_TRUE(open.outlined()) << "openServerConnection: " << open.describe();

    ASSERT_TRUE(session->canAccess(QStringLiteral("developer")));
    auto *page = push<ServerConnectionPage>();
    // Signing in comes first because the card with the server data button belongs to a signed-in
    // developer, and child() needs the button to be there.
    signIn(page, server->address());
    for (const char *name : {"test-connection", "open-server-data", "clear-server-session"}) {
        const ButtonLook look = ButtonLook::of(child<QPushButton>(page, name));
        EXPECT_TRUE(look.outlined()) << name << ": " << look.describe();
    }
    // From here on this local name hides the signIn() helper, so the helper has to be called
    // earlier in the test.
    const ButtonLook signIn = ButtonLook::of(child<QPushButton>(page, "server-sign-in"));
    EXPECT_FALSE(signIn.outlined()) << "the sign-in stays the one filled button: " << signIn.describe();
}

TEST_F(ServerConnectionPageTest, ClearServerSessionRevokesAndForgetsThisDevice)
{
    setMode(true);
    auto *page = push<ServerConnectionPage>();
    signIn(page, server->address());
    ASSERT_FALSE(remembered().isEmpty());
    QTest::mouseClick(child<QPushButton>(page, "clear-server-session"), Qt::LeftButton);
    // Clearing involves a request to the server, so the test waits for the closing message before
    // it looks at the results. One revoke must have been sent, and the store, the controller and
    // the page must all have let go of the session.
    ASSERT_TRUE(waitUntil(
        [page] { return page->statusMessage() == QStringLiteral("Remembered sign-in removed from this device."); }));
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/device-session/revoke")).size(), 1);
    EXPECT_TRUE(remembered().isEmpty());
    EXPECT_FALSE(controller->session().has_value());
    EXPECT_FALSE(page->shownSession().has_value());
    EXPECT_TRUE(child<QLineEdit>(page, "server-address")->isEnabled());
}

TEST_F(ServerConnectionPageTest, ACompanyIdentity404SaysEmailSetupIsNotInstalled)
{
    // Only the identity answer changes, so the sign-in itself still succeeds. The 404 appears
    // later, when the email button asks for the identity, and is shown as a feature that isn't
    // installed and not as a general failure.
    server->answer("GET", QStringLiteral("api/v1/company-identity"), FakeAnswer::detail(404, "Not Found"));
    setMode(true);
    auto *page = push<ServerConnectionPage>();
    signIn(page, server->address());
    QTest::mouseClick(child<QPushButton>(page, "verify-email"), Qt::LeftButton);
    // isSigningIn() stays true during the email step as well, so the same flag tells when that
    // step is over.
    ASSERT_TRUE(waitUntil([page] { return !page->isSigningIn(); }));
    EXPECT_EQ(status(page), QStringLiteral("Company email setup is not installed on this server yet."));
}

TEST_F(ServerConnectionPageTest, AnotherUsersCompanyIdentityIsNotTrusted)
{
    server->answer("GET", QStringLiteral("api/v1/company-identity"),
                   FakeAnswer::json(200, {{"company_id", kCompany}, {"user_id", 8}}));
    setMode(true);
    auto *page = push<ServerConnectionPage>();
    signIn(page, server->address());
    QTest::mouseClick(child<QPushButton>(page, "verify-email"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([page] { return !page->isSigningIn(); }));
    EXPECT_EQ(status(page), QStringLiteral("Company identity could not be confirmed."));
}

TEST_F(ServerConnectionPageTest, AVerifiedEmailIsReportedWithTheCompanyId)
{
    server->answer(
        "POST", QStringLiteral("api/v1/cloud/email/start"),
        FakeAnswer::json(200, {{"challenge_id", "11111111-2222-4333-8444-555555555555"}, {"expires_in", 600}}));
    server->answer("POST", QStringLiteral("api/v1/cloud/email/confirm"),
                   FakeAnswer::json(200, {{"verified", true}, {"company_id", kCompany}, {"user_id", 7}}));
    setMode(true);
    auto *page = push<ServerConnectionPage>();
    signIn(page, server->address());
    // The handler has to be registered before the click, because a modal dialog keeps control
    // inside its own event loop until it closes, and code after the click would run too late to
    // fill it in.
    onNextModalDialog<EmailVerificationDialog>(page, [](EmailVerificationDialog *dialog) {
        QTest::keyClicks(child<QLineEdit>(dialog, "verify-email-address"), QStringLiteral(" Ravi@Example.com "));
        QTest::keyClicks(child<QLineEdit>(dialog, "verify-email-password"), QStringLiteral("pw"));
        // The dialog is submitted twice. The first submit sends the address and the password and
        // asks for a code, and the second one, after the code is typed, confirms it.
        dialog->submit();
        QDeadlineTimer deadline(5000);
        // The reply to the first submit arrives through the event loop, so events are processed in
        // slices of up to 20 ms until the code is sent. After five seconds the loop gives up,
        // which keeps a lost reply from hanging the test; the status check at the end then fails.
        while (!dialog->codeSent() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::keyClicks(child<QLineEdit>(dialog, "verify-email-code"), QStringLiteral("123456"));
        dialog->submit();
    });
    QTest::mouseClick(child<QPushButton>(page, "verify-email"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([page] { return !page->isSigningIn(); }));
    EXPECT_EQ(status(page),
              QStringLiteral("Email verified for this ERP account. Company ID: ") + QString::fromLatin1(kCompany));
}

} // namespace
} // namespace erp::test
