/*
 * Drives the staff access page through clicks and dialogs against a fake server, checking both
 * what the page shows and which requests reach that server. A typical test connects, sets the
 * answer for the staff list, opens the page and waits for loading to end, then clicks a card
 * button whose confirmation dialog is filled in by a handler registered beforehand. The central
 * rule under test is the pending request: an access change without a definite outcome stays on the
 * page, locks the card buttons and can be repeated only with the same body and key. The fixture's
 * server, session and page stack are shared by the helpers, so answers must be set before the
 * action that asks for them.
 */
#include "pages/settings/access_confirmation.h"
#include "pages/settings/cloud_staff_access_page.h"
#include "pages/settings/user_management_page.h"
#include "support/find_child.h"
#include "support/staff_access_fixture.h"

#include "access_page_fixture.h"

#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

const QString kUsers = QStringLiteral("api/v1/staff-access/users");
const QString kStaffAction = QStringLiteral("api/v1/staff-access/action");
const QString kPassword = QStringLiteral("admin server pass");

// Builds one list entry whose full name is derived from the username, so "meena" is shown as
// "meena Name (meena)". The device count is fixed at 2, which the expected card texts rely on.
json staff(qint64 id, const std::string &username, const std::string &role, int active = 1)
{
    return {{"id", id},     {"username", username},   {"full_name", username + " Name"},
            {"role", role}, {"branch_scope", "Main"}, {"is_active", active},
            {"devices", 2}};
}

class CloudStaffAccessPageTest : public AccessPageFixture {
protected:
    // Sets the answer for later list requests as well as the next one, so one call covers a reload
    // or several pages opened in turn. Calling it again replaces the answer, which is how a test
    // changes the list under an open page.
    void serveStaff(const json &users, const json &company = kCompany)
    {
        server->answer("GET", kUsers, FakeAnswer::json(200, {{"company_id", company}, {"users", users}}));
    }

    // The confirmed answer of the server to the request it received.
    static FakeAnswer confirmedAnswer(const json &body)
    {
        // Echoes the company and user of the request, because the page accepts a change only when
        // the answer matches it. `active` is false for "deactivate" and true for a log out; a
        // deactivation answered with true counts as unconfirmed.
        return FakeAnswer::json(200, {{"company_id", body["company_id"]},
                                      {"user_id", body["user_id"]},
                                      {"active", body["action"] != "deactivate"},
                                      {"access_version", 4}});
    }

    // A load that ends in an error also ends the wait, so tests of refused lists use this too. The
    // wait is an EXPECT because gtest's fatal assertions cannot be used in a function that returns
    // a value.
    CloudStaffAccessPage *openLoaded()
    {
        auto *page = openPage<CloudStaffAccessPage>();
        EXPECT_TRUE(waitUntil([page] { return !page->isLoading(); }));
        return page;
    }

    // Must be called before the click that opens the dialog. The handler runs after this function
    // has returned, so it captures the texts by value.
    void confirmWith(const QString &reason, const QString &password)
    {
        onDialog<AccessConfirmation>([=](AccessConfirmation *dialog) {
            // A null reason leaves the prefilled text in place, while an empty but non-null one
            // would still be typed.
            if (!reason.isNull())
                type(dialog, "access-reason", reason);
            type(dialog, "access-password", password);
            press(dialog, QStringLiteral("Confirm"));
        });
    }

    // Runs `act` and waits until the send it starts has finished.
    bool sendBy(CloudStaffAccessPage *page, const std::function<void()> &act)
    {
        // The spy has to exist before `act` runs, or a send that finishes at once would be missed.
        QSignalSpy finished(page, &CloudStaffAccessPage::sendFinished);
        act();
        // Both conditions matter: the signal shows that this send ended, and the flag that the
        // page is ready for another. The 8000 ms limit leaves room for the 1500 ms client timeout
        // used in the time-out test.
        return waitUntil([&] { return finished.count() == 1 && !page->isSending(); }, 8000);
    }

    static QListView *list(CloudStaffAccessPage *page) { return child<QListView>(page, "staff-access-list"); }
    static QString shownError(CloudStaffAccessPage *page)
    {
        // Reports what a user can see: text left in a hidden label counts as no error and gives a
        // null string, which compares equal to an empty one.
        auto *label = child<QLabel>(page, "staff-access-error");
        return label->isVisible() ? label->text() : QString();
    }
    static QPushButton *retry(CloudStaffAccessPage *page) { return child<QPushButton>(page, "retry-access-change"); }
};

// Whatever the reason for refusing a first list, the page must end up with no rows, no company id
// and the exact message. The cases cover malformed answers, a company mismatch and failed
// requests.
TEST_F(CloudStaffAccessPageTest, AListThatCannotBeTrustedIsRefusedWithItsReason)
{
    connect();
    StaffAccessRig rig;
    struct Case {
        const char *name;
        FakeAnswer answer;
        bool otherCompanyLease;
        QString error;
    };
    const QString invalid = QStringLiteral("Bad state: Invalid company staff response.");
    // The braces decide the JSON type here: `{{"id", 1}}` is a single pair with a string key and
    // becomes an object, so `users` is not a list, whereas `{1, 2}` becomes an array of numbers,
    // so its entries are not objects.
    const Case cases[] = {
        {"company id without hyphens",
         FakeAnswer::json(200, {{"company_id", "0f8fad5bd9cb469fa16570867728950e"}, {"users", json::array()}}), false,
         invalid},
        {"no company id", FakeAnswer::json(200, {{"users", json::array()}}), false, invalid},
        {"users not a list", FakeAnswer::json(200, {{"company_id", kCompany}, {"users", {{"id", 1}}}}), false, invalid},
        {"a user that is not an object", FakeAnswer::json(200, {{"company_id", kCompany}, {"users", {1, 2}}}), false,
         invalid},
        {"a lease of another company", FakeAnswer::json(200, {{"company_id", kOtherCompany}, {"users", json::array()}}),
         true, QStringLiteral("Bad state: Company identity changed. Review before managing access.")},
        {"not installed", FakeAnswer::detail(404, "Not Found"), false,
         QStringLiteral("Staff cloud controls are not installed on this server yet. No remote access changes were "
                        "made.")},
        {"another server failure", FakeAnswer::detail(422, "Staff access is switched off."), false,
         QStringLiteral("Staff access is switched off.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The lease ties the session to a company before the page loads. The server then answers
        // with `kOtherCompany`, so a well-formed list is refused for its identity alone.
        if (c.otherCompanyLease) {
            ASSERT_TRUE(waitFor(rig.access->accept(rig.serverLease(7), StaffAccessRig::kDevice, 7, user)));
            session->setStaffAccess(rig.access.get());
        }
        server->answer("GET", kUsers, c.answer);
        CloudStaffAccessPage *page = openLoaded();
        EXPECT_EQ(shownError(page), c.error);
        EXPECT_TRUE(page->staffRows().isEmpty());
        EXPECT_EQ(list(page)->model()->rowCount(), 0);
        EXPECT_TRUE(page->companyId().isEmpty());
        // The session holds a plain pointer into `rig`, which is local to this test. Clearing it
        // also keeps the lease of one case from deciding the next.
        session->setStaffAccess(nullptr);
        stack->pop();
        // Handles events still queued after the pop before the next case opens its own page.
        QCoreApplication::processEvents();
    }
}

// A failed refresh differs from a failed first load: the error appears, but the company id and
// rows already accepted stay as they were.
TEST_F(CloudStaffAccessPageTest, ARefreshThatAnswersForAnotherCompanyKeepsTheShownList)
{
    connect();
    serveStaff(json::array({staff(12, "meena", "STAFF")}));
    CloudStaffAccessPage *page = openLoaded();
    ASSERT_EQ(page->companyId(), QString::fromLatin1(kCompany));
    serveStaff(json::array({staff(40, "stranger", "STAFF")}), kOtherCompany);
    // Created after the first load has finished, so a count of 1 can only come from the refresh.
    QSignalSpy loaded(page, &CloudStaffAccessPage::loadFinished);
    QTest::mouseClick(child<QToolButton>(page, "refresh-staff-access"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(shownError(page), QStringLiteral("Bad state: Company identity changed. Review before managing access."));
    EXPECT_EQ(page->companyId(), QString::fromLatin1(kCompany));
    ASSERT_EQ(list(page)->model()->rowCount(), 1);
    // Compares the first line of the card, which is enough to tell "meena" from the "stranger" of
    // the refused answer.
    EXPECT_EQ(cardText(list(page), 0).section(QLatin1Char('\n'), 0, 0), QStringLiteral("meena Name (meena)"));
}

// `connect()` is left out on purpose of the first half: the page must finish loading with an error
// instead of asking the server. The second half signs in a user who has just the "dashboard"
// permission.
TEST_F(CloudStaffAccessPageTest, WithoutACloudConnectionOrPermissionNothingIsAsked)
{
    serveStaff(json::array({staff(12, "ravi", "STAFF")}));
    CloudStaffAccessPage *page = openLoaded();
    EXPECT_EQ(shownError(page),
              QStringLiteral("Bad state: Connect to your company server with a User Management account first."));
    stack->pop();
    signInNew(QStringLiteral("seller"), QStringLiteral("Sales"), {QStringLiteral("dashboard")});
    page = openPage<CloudStaffAccessPage>();
    EXPECT_EQ(child<QLabel>(page, "staff-access-denied")->text(),
              QStringLiteral("User Management permission is required."));
    // Without the permission the list is not created at all, so the lookup is a plain `findChild`
    // that may return null.
    EXPECT_EQ(page->findChild<QListView *>(QStringLiteral("staff-access-list")), nullptr);
    EXPECT_FALSE(page->isLoading());
    // Covers both pages opened above, since the server was ready to answer from the start.
    EXPECT_TRUE(server->requestsTo(kUsers).isEmpty());
}

// Which buttons a card offers depends on the row's role, id and active state. The texts are
// compared along with the buttons, so a row that moved would be noticed.
TEST_F(CloudStaffAccessPageTest, OnlyOtherNonMdStaffHaveButtonsAndInactiveOnesOnlyLogOut)
{
    connect();
    // "MD" and "md" both lose their buttons, so the role is compared without regard to case. The
    // last entry lacks a full name, branch scope and device count: its title falls back to the
    // username, giving "devi (devi)", and the other two places stay blank.
    serveStaff(json::array({staff(3, "owner", "MD"), staff(4, "partner", "md"), staff(7, "ravi", "ADMIN"),
                            staff(12, "meena", "STAFF"), staff(13, "arun", "MANAGER", 0),
                            json{{"id", 14}, {"username", "devi"}, {"role", "STAFF"}, {"is_active", 1}}}));
    CloudStaffAccessPage *page = openLoaded();
    ASSERT_EQ(list(page)->model()->rowCount(), 6);
    const QStringList both = {QStringLiteral("Deactivate staff"), QStringLiteral("Log out all devices")};
    struct Case {
        int row;
        QStringList buttons;
        QString text;
    };
    const Case cases[] = {
        {0, {}, QStringLiteral("owner Name (owner)\nMD · Main · Active · Devices 2")},
        {1, {}, QStringLiteral("partner Name (partner)\nmd · Main · Active · Devices 2")},
        {2, {}, QStringLiteral("ravi Name (ravi)\nADMIN · Main · Active · Devices 2")},
        {3, both, QStringLiteral("meena Name (meena)\nSTAFF · Main · Active · Devices 2")},
        {4,
         {QStringLiteral("Log out all devices")},
         QStringLiteral("arun Name (arun)\nMANAGER · Main · Inactive · Devices 2")},
        {5, both, QStringLiteral("devi (devi)\nSTAFF ·  · Active · Devices ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(cardButtons(list(page), c.row), c.buttons);
        EXPECT_EQ(cardText(list(page), c.row), c.text);
        // Holds for cards without buttons too; the check is that nothing is locked while no
        // request is pending.
        EXPECT_TRUE(cardButtonsEnabled(list(page), c.row));
    }
    EXPECT_FALSE(retry(page)->isVisible());
}

// Each case breaks one of the two inputs and leaves the other valid, so the shared message is
// reached by either route. The dialog must stay open with its error and nothing may be sent.
TEST_F(CloudStaffAccessPageTest, TheConfirmationNeedsAReasonAndThePassword)
{
    connect();
    serveStaff(json::array({staff(12, "meena", "STAFF")}));
    CloudStaffAccessPage *page = openLoaded();
    struct Case {
        const char *name;
        const char *button;
        QString reason;
        QString password;
        QString title;
    };
    // Three spaces count as no reason. In the second case the null reason keeps the prefilled
    // text, so the empty password alone causes the refusal.
    const Case cases[] = {
        {"blank reason", "Deactivate staff", QStringLiteral("   "), kPassword, QStringLiteral("Deactivate meena?")},
        {"empty password", "Log out all devices", QString(), QString(), QStringLiteral("Log out meena?")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        QString title;
        QString prefilled;
        // Captures by reference to pass the findings out. The wait after the click keeps these
        // locals alive until the handler has filled them.
        onDialog<AccessConfirmation>([&](AccessConfirmation *dialog) {
            title = dialog->windowTitle();
            prefilled = child<QLineEdit>(dialog, "access-reason")->text();
            if (!c.reason.isNull())
                type(dialog, "access-reason", c.reason);
            type(dialog, "access-password", c.password);
            press(dialog, QStringLiteral("Confirm"));
            auto *line = child<QLabel>(dialog, "access-confirmation-error");
            // "closed" stands in when the dialog accepted the input or showed no error. It ends
            // the wait below, so the test then fails on a readable comparison instead of a
            // timeout.
            error = dialog->isVisible() && line->isVisible() ? line->text() : QStringLiteral("closed");
            // The dialog has to be closed here, because the wait also requires that none is shown.
            press(dialog, QStringLiteral("Cancel"));
        });
        clickCard(list(page), 0, QString::fromLatin1(c.button));
        ASSERT_TRUE(waitUntil([&] { return !error.isEmpty() && shownDialog<AccessConfirmation>() == nullptr; }));
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(prefilled, QStringLiteral("Staff access changed by administrator"));
        EXPECT_EQ(error, QStringLiteral("Enter the reason and your server password."));
        EXPECT_FALSE(page->hasPendingRequest());
    }
    EXPECT_TRUE(server->requestsTo(kStaffAction).isEmpty());
}

// Follows one change through its uncertain phase: sent, timed out, locked, then repeated until the
// stored answer confirms it.
TEST_F(CloudStaffAccessPageTest, ATimeOutKeepsTheRequestAndTheRetrySendsItUnchanged)
{
    connect();
    serveStaff(json::array({staff(12, "meena", "STAFF"), staff(13, "arun", "STAFF")}));
    // The server records the change but its answer never arrives; a replay
    // of the same key and body gets the stored answer.
    server->answerWith("POST", kStaffAction, [](const FakeRequest &request) {
        // Keeps an answer built from the request while sending nothing back, so the first attempt
        // times out and the second can be confirmed without another rule.
        return FakeAnswer::noAnswer().storing(confirmedAnswer(request.json()));
    });
    // Only the client's timeout ends the held answer.
    OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(1500));
    CloudStaffAccessPage *page = openLoaded();
    // The spaces around the reason are deliberate: the body checked below holds the trimmed "Left
    // the company".
    confirmWith(QStringLiteral("  Left the company "), kPassword);
    ASSERT_TRUE(sendBy(page, [&] { clickCard(list(page), 0, QStringLiteral("Deactivate staff")); }));
    EXPECT_TRUE(page->hasPendingRequest());
    EXPECT_EQ(shownError(page), QStringLiteral("Save result could not be confirmed. Check the tunnel and server "
                                               "records before saving again."));
    EXPECT_TRUE(retry(page)->isVisible());
    EXPECT_TRUE(retry(page)->isEnabled());
    // The lock covers the other person's card as well as the one being changed, so no second
    // change can start while the first is unresolved.
    for (int row = 0; row < 2; ++row)
        EXPECT_FALSE(cardButtonsEnabled(list(page), row));
    // A click on a disabled card button asks nothing.
    clickCard(list(page), 1, QStringLiteral("Log out all devices"));
    // Lets a dialog that the click might have opened appear before its absence is checked.
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(shownDialog<AccessConfirmation>(), nullptr);

    ASSERT_EQ(server->requestsTo(kStaffAction).size(), 1);
    // Taken as a copy, so it can still be compared after the retry has been recorded.
    const FakeRequest first = server->requestsTo(kStaffAction).constFirst();
    const json body = first.json();
    const std::string requestId = body["request_id"].get<std::string>();
    EXPECT_TRUE(isRequestId(QString::fromStdString(requestId)));
    // The comparison is of the serialized text. `ordered_json` keeps fields in the order written,
    // so the order of the fields is checked along with their values.
    EXPECT_EQ(first.body.toStdString(), json({{"request_id", requestId},
                                              {"company_id", kCompany},
                                              {"user_id", 12},
                                              {"action", "deactivate"},
                                              {"reason", "Left the company"},
                                              {"reauth_password", kPassword.toStdString()}})
                                            .dump());
    // The key is derived from the request id in the body, so repeating the body with its id also
    // repeats the key.
    EXPECT_EQ(first.header("Idempotency-Key"), "staff-access-" + QByteArray::fromStdString(requestId));

    // Remembered so that the reload after the confirmed retry can be counted by itself: exactly
    // one more list request is expected.
    const qsizetype asked = server->requestsTo(kUsers).size();
    ASSERT_TRUE(sendBy(page, [&] { QTest::mouseClick(retry(page), Qt::LeftButton); }));
    ASSERT_EQ(server->requestsTo(kStaffAction).size(), 2);
    const FakeRequest second = server->requestsTo(kStaffAction).constLast();
    // Byte equality matters because the server replays its stored answer for the same key and
    // body; a new request id would make this a second change.
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(second.header("Idempotency-Key"), first.header("Idempotency-Key"));
    EXPECT_FALSE(page->hasPendingRequest());
    EXPECT_EQ(shownError(page), QString());
    EXPECT_FALSE(retry(page)->isVisible());
    EXPECT_EQ(server->requestsTo(kUsers).size(), asked + 1);
    EXPECT_TRUE(cardButtonsEnabled(list(page), 0));
}

// Sorts answers by whether they settle the change. A 422 refusal does, so the request is dropped;
// a 500, or a 200 that does not match the request, leaves the outcome open, so it is kept for a
// retry.
TEST_F(CloudStaffAccessPageTest, ADefiniteRefusalEndsTheRequestAndAnUncertainAnswerKeepsIt)
{
    connect();
    serveStaff(json::array({staff(12, "meena", "STAFF")}));
    const QString unconfirmed = QStringLiteral("Access change could not be confirmed. Retry the same request.");
    struct Case {
        const char *name;
        const char *button;
        FakeAnswer answer;
        bool keeps;
        QString error;
        // The server keeps a 2xx answer for the key and replays it to the
        // retry; a failed answer is not kept, so the retry is answered anew.
        bool retryConfirms;
    };
    // The three 200 answers each miss one condition for a confirmation: the expected `active`
    // value, the same company, or an access version.
    const Case cases[] = {
        {"refused", "Log out all devices", FakeAnswer::detail(422, "Staff account is locked."), false,
         QStringLiteral("Staff account is locked."), false},
        {"deactivation still active", "Deactivate staff",
         FakeAnswer::json(200, {{"company_id", kCompany}, {"user_id", 12}, {"active", true}, {"access_version", 4}}),
         true, unconfirmed, false},
        {"echo of another company", "Log out all devices",
         FakeAnswer::json(200,
                          {{"company_id", kOtherCompany}, {"user_id", 12}, {"active", true}, {"access_version", 4}}),
         true, unconfirmed, false},
        {"no access version", "Log out all devices",
         FakeAnswer::json(200, {{"company_id", kCompany}, {"user_id", 12}, {"active", true}}), true, unconfirmed,
         false},
        {"server failure", "Log out all devices", FakeAnswer::detail(500, "Database busy"), true,
         QStringLiteral("Server staff access request failed with HTTP 500. Save outcome is uncertain. Check server "
                        "records before resubmitting."),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CloudStaffAccessPage *page = openLoaded();
        // Serves the first send only. What the retry receives depends on whether the server stored
        // this answer.
        server->answerOnce("POST", kStaffAction, c.answer);
        confirmWith(QString(), kPassword);
        ASSERT_TRUE(sendBy(page, [&] { clickCard(list(page), 0, QString::fromLatin1(c.button)); }));
        EXPECT_EQ(page->hasPendingRequest(), c.keeps);
        EXPECT_EQ(shownError(page), c.error);
        EXPECT_EQ(retry(page)->isVisible(), c.keeps);
        // The card buttons are locked exactly when a request is kept, the opposite of the retry
        // button's visibility.
        EXPECT_EQ(cardButtonsEnabled(list(page), 0), !c.keeps);
        if (c.keeps) {
            const FakeRequest sent = server->requestsTo(kStaffAction).constLast();
            // After the 500 nothing was stored, so the retry needs a fresh answer. A mismatching
            // 200 needs none: the server replays it, and the request stays pending with the same
            // error.
            if (c.retryConfirms)
                server->answerOnce("POST", kStaffAction, confirmedAnswer(sent.json()));
            ASSERT_TRUE(sendBy(page, [&] { QTest::mouseClick(retry(page), Qt::LeftButton); }));
            const FakeRequest again = server->requestsTo(kStaffAction).constLast();
            EXPECT_EQ(again.header("Idempotency-Key"), sent.header("Idempotency-Key"));
            EXPECT_EQ(again.body, sent.body);
            EXPECT_EQ(page->hasPendingRequest(), !c.retryConfirms);
            EXPECT_EQ(shownError(page), c.retryConfirms ? QString() : c.error);
        }
        // Four of the cases have locked the cards at some point, and some still do here, so the
        // next case starts with a page of its own.
        stack->pop();
        QCoreApplication::processEvents();
    }
}

// A kept request belongs to the sign-in that made it. After a change of user the retry is stopped
// before it reaches the server, but the request is not thrown away.
TEST_F(CloudStaffAccessPageTest, ARetryAfterTheSignInChangedKeepsTheRequest)
{
    connect();
    serveStaff(json::array({staff(12, "meena", "STAFF")}));
    // A standing 503 leaves the outcome uncertain, which makes the request pending.
    server->answer("POST", kStaffAction, FakeAnswer::detail(503, "Maintenance"));
    CloudStaffAccessPage *page = openLoaded();
    confirmWith(QString(), kPassword);
    ASSERT_TRUE(sendBy(page, [&] { clickCard(list(page), 0, QStringLiteral("Log out all devices")); }));
    ASSERT_TRUE(page->hasPendingRequest());
    // Only the user id differs from the first sign-in, which is enough for the page to treat the
    // session as changed.
    OstrelServerSession other = serverSession();
    other.user.id = 8;
    controller->connectSession(config(), other);
    // The page reports the end of the send even though nothing goes out, so the usual wait works
    // here.
    ASSERT_TRUE(sendBy(page, [&] { QTest::mouseClick(retry(page), Qt::LeftButton); }));
    EXPECT_EQ(shownError(page), QStringLiteral("Bad state: Company sign-in changed. Refresh before changing access."));
    EXPECT_TRUE(page->hasPendingRequest());
    // Still the first attempt alone: the retry was refused locally.
    EXPECT_EQ(server->requestsTo(kStaffAction).size(), 1);
}

// Enters through the button on the user management page instead of opening the page directly, so
// the link between the two is covered.
TEST_F(CloudStaffAccessPageTest, TheUserPagesCloudActionOpensThePage)
{
    connect();
    serveStaff(json::array({staff(12, "meena", "STAFF")}));
    auto *users = new UserManagementPage(*session, helper(), stack);
    stack->push(users);
    QCoreApplication::processEvents();
    QTest::mouseClick(child<QToolButton>(users, "cloud-staff-access"), Qt::LeftButton);
    // Gives null when another page is on top, which the assertion catches before the pointer is
    // used.
    auto *page = qobject_cast<CloudStaffAccessPage *>(stack->top());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([page] { return !page->isLoading(); }));
    EXPECT_EQ(page->staffRows().size(), 1);
}

} // namespace
} // namespace erp::test
