/*
 * Drives the phone access page against a fake company server and checks the requests sent, the
 * text shown and whether the list is fetched again. Server answers are set before the step that
 * asks for them, because opening the page already starts a load. Dialog handlers are likewise
 * armed before the click that brings the dialog up, and they answer it from a timer while the test
 * waits. To prove that something was or was not sent, a test notes the request count before a step
 * and compares it afterwards.
 */
#include "data/api/ostrel_http_transport.h"
#include "pages/settings/mobile_access_dialog.h"
#include "pages/settings/mobile_access_page.h"
#include "pages/settings/pairing_qr_dialog.h"
#include "pages/settings/payment_settings_page.h"
#include "support/event_wait.h"
#include "support/find_child.h"

#include "access_page_fixture.h"
#include "pages/server/fake_server_connections.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>

#include <qrencode.h>

#include <algorithm>
#include <cctype>
#include <iterator>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

const QString kDevices = QStringLiteral("api/v1/mobile-access/devices");
const QString kPairing = QStringLiteral("api/v1/mobile-access/pairing");
const QString kAction = QStringLiteral("api/v1/mobile-access/action");
// The page accepts a phone code of 48 characters; the tests build other codes at this length, or
// one character short to have it refused.
const std::string kCode(48, 'a');
// Sixteen hex digits repeated four times, so 64 lower-case characters, the form the page accepts
// as a pairing token.
const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const QString kServerPassword = QStringLiteral("server pass 1");
// Ten characters, so it passes the dialog's minimum of eight.
const QString kMobilePassword = QStringLiteral("phone-pass");

// One row in the shape of the server's device list. Number, user and role are the same for every
// row, so rows differ by code, name and active state.
json device(const std::string &code, bool active, const std::string &name = "Meena R")
{
    return {{"device_id", code}, {"user_id", 21},     {"mobile_number", "+919876543210"},
            {"full_name", name}, {"role", "MANAGER"}, {"active", active}};
}

// The order matters: tests choose an account by its index in the dialog, so index 0 must stay user
// 21, the id the pairing test expects in the request.
json accounts()
{
    return json::array({json{{"id", 21}, {"full_name", "Meena R"}, {"role", "MANAGER"}},
                        json{{"id", 22}, {"full_name", "Arun K"}, {"role", "MD"}}});
}

// Adds to the access page fixture the fake answers for phones and the steps that open the page,
// fill in its dialog and wait for a change to end.
class MobileAccessPageTest : public AccessPageFixture {
protected:
    // The answer stands for every later load until it is set again, so a reload after a change
    // gets the same rows, whatever the change was.
    void serveDevices(const json &devices, const json &accountRows = accounts())
    {
        server->answer(
            "GET", kDevices,
            FakeAnswer::json(200, {{"company_id", kCompany}, {"devices", devices}, {"accounts", accountRows}}));
    }

    // Answers every phone change by echoing it, after `tamper` changed the echo.
    void echoChanges(const std::function<void(json &)> &tamper = {})
    {
        // The echo is built from the request itself, so an untouched echo agrees with whatever was
        // sent. The body is const, and the const operator[] adds no missing key, so the request
        // must carry all four fields.
        server->answerWith("POST", kAction, [tamper](const FakeRequest &request) {
            const json body = request.json();
            json echo = {{"company_id", body["company_id"]},
                         {"device_id", body["device_id"]},
                         {"user_id", body["user_id"]},
                         {"active", body["active"]}};
            // An empty std::function tests as false, so the default argument leaves the echo
            // exact.
            if (tamper)
                tamper(echo);
            // A tampered echo still goes out with status 200, so the page can refuse it only by
            // its content.
            return FakeAnswer::json(200, echo);
        });
    }

    // Waits for the load to end, not for it to succeed: a refused load also ends the busy state,
    // and the caller then checks the error.
    MobileAccessPage *openLoaded()
    {
        auto *page = openPage<MobileAccessPage>();
        EXPECT_TRUE(waitUntil([page] { return !page->isBusy(); }));
        return page;
    }

    // Confirms the next phone dialog with these entries; a null text leaves
    // the field as it is.
    void confirmDialog(const QString &number, int account, const QString &mobilePassword)
    {
        // The lambda runs from a timer after this method has returned, so it captures by value;
        // references to the parameters would dangle by then.
        onDialog<MobileAccessDialog>([=](MobileAccessDialog *dialog) {
            if (!number.isNull())
                type(dialog, "mobile-number", number);
            // A negative index keeps the account the dialog already shows, which is what changes
            // to an existing phone rely on.
            if (account >= 0)
                child<QComboBox>(dialog, "erp-account")->setCurrentIndex(account);
            type(dialog, "server-password", kServerPassword);
            // Pass a null text for a deactivation, since that dialog has no mobile password field
            // to type into.
            if (!mobilePassword.isNull())
                type(dialog, "mobile-password", mobilePassword);
            press(dialog, QStringLiteral("Confirm"));
        });
    }

    // Runs `act` and waits until the change it starts has finished.
    bool changeBy(MobileAccessPage *page, const std::function<void()> &act)
    {
        // The spy exists before the action runs, so a change that finishes at once is counted too.
        QSignalSpy finished(page, &MobileAccessPage::changeFinished);
        act();
        // True means the change ended, not that it succeeded: refused changes also emit the
        // signal, so callers check the shown error. The count must be exactly one, so a second
        // signal seen before the page is idle makes the wait fail.
        return waitUntil([&] { return finished.count() == 1 && !page->isBusy(); }, 8000);
    }

    static QListView *list(MobileAccessPage *page) { return child<QListView>(page, "mobile-devices"); }
    // A hidden label counts as no error, even if it still holds old text. Qt compares null and
    // empty strings as equal, so tests can compare with QString().
    static QString shownError(MobileAccessPage *page)
    {
        auto *label = child<QLabel>(page, "mobile-access-error");
        return label->isVisible() ? label->text() : QString();
    }
};

// Each case breaks one condition. The seller owns the connection but lacks the user_management
// key; the owner has the key but uses a connection made under the admin's sign-in.
TEST_F(MobileAccessPageTest, WithoutUserManagementOrOnAnotherUsersConnectionTheListIsRefused)
{
    // A phone is ready to be served, so an empty list below comes from the refusal and not from an
    // empty answer.
    serveDevices(json::array({device(kCode, true)}));
    struct Case {
        const char *name;
        const char *username;
        const char *role;
        bool otherUsersConnection;
        QSet<QString> keys;
    };
    const Case cases[] = {
        {"own connection without user_management",
         "seller",
         "Sales",
         false,
         {QStringLiteral("dashboard"), QStringLiteral("settings")}},
        {"another user's connection",
         "owner",
         "MD",
         true,
         {QStringLiteral("dashboard"), QStringLiteral("user_management")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signInAdmin();
        // The place of connect() decides whose connection it is: before signInNew it belongs to
        // the admin, after it to the new user.
        if (c.otherUsersConnection)
            connect();
        signInNew(QString::fromLatin1(c.username), QString::fromLatin1(c.role), c.keys);
        if (!c.otherUsersConnection)
            connect();
        const qsizetype asked = server->requestsTo(kDevices).size();
        MobileAccessPage *page = openLoaded();
        EXPECT_EQ(shownError(page), QStringLiteral("Bad state: Connect to the company server with User Management "
                                                   "access."));
        EXPECT_TRUE(page->devices().isEmpty());
        EXPECT_EQ(list(page)->model()->rowCount(), 0);
        EXPECT_FALSE(child<QPushButton>(page, "create-phone-qr")->isEnabled());
        // An unchanged count shows that the page refused by itself, without asking the server.
        EXPECT_EQ(server->requestsTo(kDevices).size(), asked);
        // The page is taken down before its session and connection end, so the next case starts
        // from a fresh sign-in with no page left open.
        stack->pop();
        QCoreApplication::processEvents();
        session->logout(helper());
        controller->disconnectSession();
    }
}

// The accounts decide whether a phone can be paired, not the devices: the device list is empty in
// each case, yet one account is enough to enable the button.
TEST_F(MobileAccessPageTest, CreatePhoneQrNeedsAtLeastOneAccountRow)
{
    connect();
    struct Case {
        const char *name;
        json accountRows;
        bool enabled;
    };
    const Case cases[] = {{"no accounts", json::array(), false},
                          {"one account", json::array({accounts()[0]}), true},
                          {"two accounts", accounts(), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serveDevices(json::array(), c.accountRows);
        // Opened without openLoaded, which would wait until the busy state checked next is over.
        auto *page = openPage<MobileAccessPage>();
        // Busy from the start: nothing to pair with before the list arrives.
        EXPECT_TRUE(page->isBusy());
        EXPECT_FALSE(child<QPushButton>(page, "create-phone-qr")->isEnabled());
        EXPECT_TRUE(child<QProgressBar>(page, "mobile-access-progress")->isVisible());
        ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
        // Having no accounts is a valid answer: the button stays off, but no error is shown.
        EXPECT_EQ(shownError(page), QString());
        EXPECT_EQ(page->companyId(), QString::fromLatin1(kCompany));
        EXPECT_EQ(child<QPushButton>(page, "create-phone-qr")->isEnabled(), c.enabled);
        EXPECT_FALSE(child<QProgressBar>(page, "mobile-access-progress")->isVisible());
        stack->pop();
        QCoreApplication::processEvents();
    }
}

// Plain HTTP to the local machine is enough to change a phone, but a pairing needs https, so the
// page refuses it before sending anything.
TEST_F(MobileAccessPageTest, PlainLoopbackHttpChangesPhonesButRefusesAPairing)
{
    // Must come before connect(), so that the connection is made to the plain server.
    usePlainServer();
    connect();
    const std::string inactive(48, 'b');
    serveDevices(json::array({device(kCode, true), device(inactive, false, "Arun K")}));
    echoChanges();
    MobileAccessPage *page = openLoaded();
    ASSERT_EQ(list(page)->model()->rowCount(), 2);
    EXPECT_EQ(cardText(list(page), 0),
              QStringLiteral("+919876543210 · Meena R\nMANAGER · Active\n") + QString::fromStdString(kCode));
    // Sections count from zero, so section 1 is the second line of the card, the one with role and
    // state.
    EXPECT_EQ(cardText(list(page), 1).section(QLatin1Char('\n'), 1, 1), QStringLiteral("MANAGER · Inactive"));
    EXPECT_EQ(cardButtons(list(page), 0),
              (QStringList{QStringLiteral("Reset mobile password"), QStringLiteral("Deactivate")}));
    EXPECT_EQ(cardButtons(list(page), 1), QStringList{QStringLiteral("Activate")});

    struct Case {
        int row;
        const char *button;
        bool active;
        std::string code;
    };
    // A password reset is sent as an activation of a phone that is already active. The served list
    // never changes, so row 0 still offers its buttons after the deactivation and row 1 still
    // offers Activate.
    const Case cases[] = {
        {0, "Reset mobile password", true, kCode}, {0, "Deactivate", false, kCode}, {1, "Activate", true, inactive}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        const qsizetype sent = server->requestsTo(kAction).size();
        // The flag also tells whether the dialog has a mobile password field, as both activation
        // and reset ask for one.
        confirmDialog(QString(), -1, c.active ? kMobilePassword : QString());
        ASSERT_TRUE(changeBy(page, [&] { clickCard(list(page), c.row, QString::fromLatin1(c.button)); }));
        ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
        ASSERT_EQ(server->requestsTo(kAction).size(), sent + 1);
        const FakeRequest request = server->requestsTo(kAction).constLast();
        const json body = request.json();
        EXPECT_EQ(body["device_id"], c.code);
        EXPECT_EQ(body["active"], c.active);
        EXPECT_EQ(body.contains("mobile_password"), c.active);
        EXPECT_EQ(shownError(page), QString());
        EXPECT_FALSE(page->holdsDialogResult());
    }

    // Counted after the loop, because each confirmed change has fetched the list again.
    const qsizetype asked = server->requestsTo(kDevices).size();
    confirmDialog(QStringLiteral("9876543210"), 0, kMobilePassword);
    ASSERT_TRUE(
        changeBy(page, [&] { QTest::mouseClick(child<QPushButton>(page, "create-phone-qr"), Qt::LeftButton); }));
    EXPECT_EQ(shownError(page),
              QStringLiteral("Bad state: Use the company's secure address (https://) to create a phone QR."));
    EXPECT_TRUE(server->requestsTo(kPairing).isEmpty());
    EXPECT_EQ(shownDialog<PairingQrDialog>(), nullptr);
    EXPECT_EQ(server->requestsTo(kDevices).size(), asked);
    EXPECT_FALSE(page->holdsDialogResult());
}

// A token must be a text of 64 lower-case hex digits. Each case breaks this in one way, and the
// page then shows an error and opens no QR dialog.
TEST_F(MobileAccessPageTest, AnInvalidPairingTokenShowsNoQrCode)
{
    connect();
    serveDevices(json::array());
    MobileAccessPage *page = openLoaded();
    struct Case {
        const char *name;
        json answer;
    };
    std::string upper = kToken;
    // Digits have no upper case, so only the letters a to f change and the length stays 64.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    const Case cases[] = {{"upper case", {{"token", upper}}},
                          {"63 characters", {{"token", kToken.substr(1)}}},
                          {"missing", {{"expires_in", 300}}},
                          {"a number", {{"token", 12345}}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A one-time answer for each case, so the click in this round gets this token and no later
        // one does.
        server->answerOnce("POST", kPairing, FakeAnswer::json(200, c.answer));
        confirmDialog(QStringLiteral("9876543210"), 1, kMobilePassword);
        ASSERT_TRUE(
            changeBy(page, [&] { QTest::mouseClick(child<QPushButton>(page, "create-phone-qr"), Qt::LeftButton); }));
        EXPECT_EQ(shownError(page), QStringLiteral("Bad state: The server did not return a valid pairing code."));
        EXPECT_EQ(shownDialog<PairingQrDialog>(), nullptr);
        EXPECT_FALSE(page->holdsDialogResult());
    }
    // One request per case in total, so a bad token does not make the page ask again.
    EXPECT_EQ(server->requestsTo(kPairing).size(), qsizetype(std::size(cases)));
}

// Follows one pairing from the typed number through the request body and key to the pixels of the
// QR code.
TEST_F(MobileAccessPageTest, APairingSendsTheCleanNumberAndShowsTheLinkAsItsQrCode)
{
    connect();
    serveDevices(json::array({device(kCode, true)}));
    server->answer("POST", kPairing, FakeAnswer::json(200, {{"token", kToken}}));
    MobileAccessPage *page = openLoaded();
    const qsizetype asked = server->requestsTo(kDevices).size();

    // The outer spaces, the inner space and the hyphen must all go: the request below carries
    // +919876543210.
    confirmDialog(QStringLiteral(" +91 98765-43210 "), 0, kMobilePassword);
    ASSERT_TRUE(
        changeBy(page, [&] { QTest::mouseClick(child<QPushButton>(page, "create-phone-qr"), Qt::LeftButton); }));
    EXPECT_EQ(shownError(page), QString());
    ASSERT_EQ(server->requestsTo(kPairing).size(), 1);
    const FakeRequest request = server->requestsTo(kPairing).constFirst();
    // The JSON type keeps insertion order, so comparing the dumped text pins the order of the keys
    // as well as their values, and an extra field would fail too.
    EXPECT_EQ(request.body.toStdString(), json({{"mobile_number", "+919876543210"},
                                                {"user_id", 21},
                                                {"reauth_password", kServerPassword.toStdString()},
                                                {"mobile_password", kMobilePassword.toStdString()},
                                                {"company_id", kCompany}})
                                              .dump());
    const QString key = QString::fromLatin1(request.header("Idempotency-Key"));
    EXPECT_TRUE(key.startsWith(QStringLiteral("mobile-pairing-")));
    // The prefix \"mobile-pairing-\" is 15 characters long, so mid(15) leaves just the request id.
    EXPECT_TRUE(isRequestId(key.mid(15))) << key.toStdString();
    EXPECT_FALSE(page->holdsDialogResult());
    // The list stays as it was after a pairing.
    EXPECT_EQ(server->requestsTo(kDevices).size(), asked);

    auto *dialog = shownDialog<PairingQrDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Scan this code on the phone"));
    EXPECT_EQ(child<QLabel>(dialog, "pairing-qr-expiry")->text(),
              QStringLiteral("This code expires 5 minutes after creation."));
    // The plus sign is written as %2B because a bare plus in a query is commonly read as a space,
    // which would spoil the number.
    const QByteArray link = (server->address() + QStringLiteral("mobile-pair?token=") + QString::fromStdString(kToken) +
                             QStringLiteral("&mobile=%2B919876543210"))
                                .toUtf8();
    ASSERT_TRUE(link.startsWith("https://127.0.0.1:"));
    // Encodes the same bytes separately, to compare module by module. Version 0 lets the library
    // pick the smallest symbol that fits at level M. The result is allocated by the library, hence
    // QRcode_free as the deleter.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> expected(
        QRcode_encodeData(int(link.size()), reinterpret_cast<const unsigned char *>(link.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    ASSERT_NE(expected, nullptr);
    auto *view = child<QWidget>(dialog, "pairing-qr");
    ASSERT_TRUE(layoutSettled(view));
    // The sampling below works with a side of 300, so any other size has to stop the test here.
    ASSERT_EQ(view->size(), QSize(300, 300));
    const QImage image = view->grab().toImage();
    const int modules = expected->width;
    // The 8 extra modules are the quiet zone, four on each side. Whole pixels per module leave a
    // remainder that is split evenly: with 49 modules, 300 / 57 gives 5 pixels, the code covers
    // 245, and the offset is 27.5.
    const int module = 300 / (modules + 8);
    const double offset = (300.0 - modules * module) / 2.0;
    int mismatches = 0;
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules; ++column) {
            // The lowest bit of each byte says whether the module is dark; the other bits describe
            // its role in the symbol and must be masked off.
            const bool dark = (expected->data[row * modules + column] & 1) != 0;
            // Samples the middle of each module, away from its edges, where rounding could pick a
            // neighbour. With 5 pixels and an offset of 27.5, column 0 is read at x = 30.
            const QPoint centre(int(offset + column * module + module / 2.0),
                                int(offset + row * module + module / 2.0));
            if (image.pixelColor(centre) != (dark ? QColor(Qt::black) : QColor(Qt::white)))
                ++mismatches;
        }
    }
    // Mismatches are counted and checked once, so a wrong code gives one failure and not one per
    // module.
    EXPECT_EQ(mismatches, 0);
    press(dialog, QStringLiteral("Close"));
    EXPECT_TRUE(waitUntil([] { return shownDialog<PairingQrDialog>() == nullptr; }));
}

// A 48-character code in upper case is accepted and lower-cased for the request; a code one
// character short is stopped in the dialog.
TEST_F(MobileAccessPageTest, PhoneCodesAreCheckedAndSentLowerCased)
{
    connect();
    std::string upper(48, 'C');
    // Four characters replace four, so the length stays 48, and digits are mixed with letters to
    // show that lower-casing leaves them alone.
    upper.replace(0, 4, "0A9F");
    const std::string shortCode(47, 'c');
    serveDevices(json::array({device(upper, true), device(shortCode, true)}));
    echoChanges();
    MobileAccessPage *page = openLoaded();

    confirmDialog(QString(), -1, QString());
    ASSERT_TRUE(changeBy(page, [&] { clickCard(list(page), 0, QStringLiteral("Deactivate")); }));
    ASSERT_EQ(server->requestsTo(kAction).size(), 1);
    EXPECT_EQ(server->requestsTo(kAction).constFirst().json()["device_id"], "0a9f" + std::string(44, 'c'));

    bool stayedOpen = false;
    QString dialogError;
    // Captures by reference, so the locals must outlive the callback; the wait below holds the
    // test here until the callback has stored the error and the dialog has gone.
    onDialog<MobileAccessDialog>([&](MobileAccessDialog *dialog) {
        EXPECT_EQ(child<QLineEdit>(dialog, "phone-code")->text(), QString::fromStdString(shortCode));
        EXPECT_TRUE(child<QLineEdit>(dialog, "phone-code")->isReadOnly());
        type(dialog, "server-password", kServerPassword);
        press(dialog, QStringLiteral("Confirm"));
        // Read straight after the click, before Cancel, since afterwards the dialog would be
        // closed either way.
        stayedOpen = dialog->isVisible();
        dialogError = child<QLabel>(dialog, "mobile-access-dialog-error")->text();
        press(dialog, QStringLiteral("Cancel"));
    });
    clickCard(list(page), 1, QStringLiteral("Deactivate"));
    ASSERT_TRUE(waitUntil([&] { return !dialogError.isEmpty() && shownDialog<MobileAccessDialog>() == nullptr; }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dialogError, QStringLiteral("Check the phone code, number, account and administrator password. For "
                                          "activation, set a mobile password of at least 8 characters."));
    // Still the one request from the first phone, so the refused code sent nothing.
    EXPECT_EQ(server->requestsTo(kAction).size(), 1);
    EXPECT_FALSE(page->isBusy());
}

// Seven and eight characters lie on either side of the limit. The same dialog first refuses seven,
// then goes through with eight; a deactivation has no such field at all.
TEST_F(MobileAccessPageTest, TheMobilePasswordNeedsEightCharactersOnlyWhenTheChangeActivates)
{
    connect();
    const std::string inactive(48, 'e');
    serveDevices(json::array({device(kCode, true), device(inactive, false)}));
    echoChanges();
    MobileAccessPage *page = openLoaded();
    struct Case {
        const char *name;
        int row;
        const char *button;
        const char *title;
        bool asksMobilePassword;
    };
    const Case cases[] = {{"activate", 1, "Activate", "Activate phone", true},
                          {"reset", 0, "Reset mobile password", "Reset mobile password", true},
                          {"deactivate", 0, "Deactivate", "Deactivate phone", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype sent = server->requestsTo(kAction).size();
        // Both flags start false and stay so for a deactivation, which is why they can be compared
        // with asksMobilePassword in each case.
        bool refusedSeven = false;
        bool asked = false;
        onDialog<MobileAccessDialog>([&](MobileAccessDialog *dialog) {
            EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(c.title));
            // Uses findChild directly because a missing field is an expected result here, reported
            // as null.
            asked = dialog->findChild<QLineEdit *>(QStringLiteral("mobile-password")) != nullptr;
            type(dialog, "server-password", kServerPassword);
            if (asked) {
                type(dialog, "mobile-password", QStringLiteral("1234567"));
                press(dialog, QStringLiteral("Confirm"));
                // The dialog has to stay open and show its error; the second entry then goes into
                // this same dialog.
                refusedSeven = dialog->isVisible() && child<QLabel>(dialog, "mobile-access-dialog-error")->isVisible();
                type(dialog, "mobile-password", QStringLiteral("12345678"));
            }
            press(dialog, QStringLiteral("Confirm"));
        });
        ASSERT_TRUE(changeBy(page, [&] { clickCard(list(page), c.row, QString::fromLatin1(c.button)); }));
        ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
        EXPECT_EQ(asked, c.asksMobilePassword);
        EXPECT_EQ(refusedSeven, c.asksMobilePassword);
        ASSERT_EQ(server->requestsTo(kAction).size(), sent + 1);
        const json body = server->requestsTo(kAction).constLast().json();
        EXPECT_EQ(body.contains("mobile_password"), c.asksMobilePassword);
        if (c.asksMobilePassword) {
            EXPECT_EQ(body["mobile_password"], "12345678");
        }
        EXPECT_FALSE(page->holdsDialogResult());
    }
}

// Status 200 is not enough to confirm a change: company, phone, user and active state must come
// back as sent, in value and type. Otherwise the page shows an error and leaves the list
// unfetched.
TEST_F(MobileAccessPageTest, AChangeIsSentOnceWithItsKeyAndOnlyAnExactEchoReloadsTheList)
{
    connect();
    serveDevices(json::array({device(kCode, true)}));
    MobileAccessPage *page = openLoaded();
    struct Case {
        const char *name;
        std::function<void(json &)> tamper;
        bool confirmed;
    };
    // The request deactivates, so true is a wrong value and the text \"false\" is a wrong type.
    // The other cases alter or drop one id each.
    const Case cases[] = {
        {"exact echo", {}, true},
        {"another active", [](json &echo) { echo["active"] = true; }, false},
        {"active as text", [](json &echo) { echo["active"] = "false"; }, false},
        {"another company", [](json &echo) { echo["company_id"] = kOtherCompany; }, false},
        {"another phone", [](json &echo) { echo["device_id"] = std::string(48, 'f'); }, false},
        {"another account", [](json &echo) { echo["user_id"] = 22; }, false},
        {"no user", [](json &echo) { echo.erase("user_id"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        echoChanges(c.tamper);
        const qsizetype asked = server->requestsTo(kDevices).size();
        const qsizetype sent = server->requestsTo(kAction).size();
        confirmDialog(QString(), -1, QString());
        ASSERT_TRUE(changeBy(page, [&] { clickCard(list(page), 0, QStringLiteral("Deactivate")); }));
        ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
        // Exactly one more request, so an unconfirmed change is not sent again.
        ASSERT_EQ(server->requestsTo(kAction).size(), sent + 1);
        const FakeRequest request = server->requestsTo(kAction).constLast();
        const json body = request.json();
        const QString requestId = QString::fromStdString(body["request_id"].get<std::string>());
        EXPECT_TRUE(isRequestId(requestId));
        // The id in the body and the one in the header must be the same, so both name the same
        // change.
        EXPECT_EQ(QString::fromLatin1(request.header("Idempotency-Key")), QStringLiteral("mobile-access-") + requestId);
        EXPECT_EQ(request.body.toStdString(), json({{"device_id", kCode},
                                                    {"mobile_number", "+919876543210"},
                                                    {"user_id", 21},
                                                    {"reauth_password", kServerPassword.toStdString()},
                                                    {"company_id", kCompany},
                                                    {"request_id", requestId.toStdString()},
                                                    {"active", false}})
                                                  .dump());
        // Only a confirmed change adds one load of the list.
        EXPECT_EQ(server->requestsTo(kDevices).size(), asked + (c.confirmed ? 1 : 0));
        EXPECT_EQ(shownError(page), c.confirmed ? QString()
                                                : QStringLiteral("Bad state: Phone access change could not be "
                                                                 "confirmed. Refresh the list."));
        EXPECT_FALSE(page->holdsDialogResult());
    }
}

// The page loaded under one server user, and a change made under another must not go out, even
// though the page still shows the phone.
TEST_F(MobileAccessPageTest, AChangeAfterTheSignInChangedIsRefusedUnsent)
{
    connect();
    serveDevices(json::array({device(kCode, true)}));
    echoChanges();
    MobileAccessPage *page = openLoaded();
    // The engine now holds another server user's session.
    OstrelServerSession other = serverSession();
    // Only the user id is altered, so that difference alone must be enough for the refusal. The
    // switch comes after openLoaded, so the list belongs to the earlier user.
    other.user.id = 8;
    controller->connectSession(config(), other);
    confirmDialog(QString(), -1, QString());
    ASSERT_TRUE(changeBy(page, [&] { clickCard(list(page), 0, QStringLiteral("Deactivate")); }));
    EXPECT_EQ(shownError(page), QStringLiteral("Bad state: Company sign-in changed. Refresh the phone list."));
    EXPECT_TRUE(server->requestsTo(kAction).isEmpty());
    EXPECT_FALSE(page->holdsDialogResult());
}

// Three malformed answers and one server refusal each leave the earlier phone and accounts in
// place, with the reason shown.
TEST_F(MobileAccessPageTest, AFailedReloadKeepsTheListAndShowsWhy)
{
    connect();
    serveDevices(json::array({device(kCode, true)}));
    MobileAccessPage *page = openLoaded();
    ASSERT_EQ(list(page)->model()->rowCount(), 1);
    struct Case {
        const char *name;
        FakeAnswer answer;
        QString error;
    };
    // In the first case the nested braces make \"devices\" a JSON object, not an array. The next
    // two carry an empty device list, so the row would vanish if any part of such an answer were
    // taken over.
    const Case cases[] = {
        {"devices not a list",
         FakeAnswer::json(200,
                          {{"company_id", kCompany}, {"devices", {{"device_id", kCode}}}, {"accounts", accounts()}}),
         QStringLiteral("FormatException: Expected a list of objects")},
        {"an account that is not an object",
         FakeAnswer::json(200, {{"company_id", kCompany}, {"devices", json::array()}, {"accounts", {21}}}),
         QStringLiteral("FormatException: Expected a list of objects")},
        {"company id not a text",
         FakeAnswer::json(200, {{"company_id", 7}, {"devices", json::array()}, {"accounts", accounts()}}),
         QStringLiteral("FormatException: Expected company_id text")},
        {"server refusal", FakeAnswer::detail(422, "Mobile access is switched off."),
         QStringLiteral("Mobile access is switched off.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The one-time answer is used before the standing one, which is why the plain refresh
        // after the loop succeeds again.
        server->answerOnce("GET", kDevices, c.answer);
        // A new spy for each round starts at zero, so the wait for a count of one means this
        // refresh.
        QSignalSpy loaded(page, &MobileAccessPage::loadFinished);
        QTest::mouseClick(child<QToolButton>(page, "refresh-mobile-access"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
        EXPECT_EQ(shownError(page), c.error);
        EXPECT_EQ(list(page)->model()->rowCount(), 1);
        EXPECT_EQ(cardText(list(page), 0).section(QLatin1Char('\n'), 0, 0), QStringLiteral("+919876543210 · Meena R"));
        // Still enabled because the accounts of the last good load are kept too.
        EXPECT_TRUE(child<QPushButton>(page, "create-phone-qr")->isEnabled());
    }
    // The next good answer clears the error.
    QSignalSpy loaded(page, &MobileAccessPage::loadFinished);
    QTest::mouseClick(child<QToolButton>(page, "refresh-mobile-access"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(shownError(page), QString());
}

// Closes the page while its request is open, then lets that request end with no page to receive
// it.
TEST_F(MobileAccessPageTest, AnAnswerAfterThePageClosedIsDropped)
{
    // A time-out the test can wait out; the page goes long before it ends.
    OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(2000));
    // Restores the default even when an ASSERT leaves the test early; the static setting would
    // otherwise stay shortened for later tests.
    const auto restoreTimeout = qScopeGuard([] { OstrelHttpTransport::setRequestTimeoutForTesting({}); });
    connect();
    server->answer("GET", kDevices, FakeAnswer::noAnswer());
    auto *page = openPage<MobileAccessPage>();
    // The request has to reach the server first, or closing the page would not leave one open.
    ASSERT_TRUE(waitUntil([this] { return !server->requestsTo(kDevices).isEmpty(); }));
    // A QPointer turns null when its object is destroyed, so it can be checked after the page is
    // gone.
    const QPointer<MobileAccessPage> guard(page);
    stack->back();
    // Deferred deletes are sent explicitly, because processEvents alone does not handle them
    // outside a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard.isNull());
    // The request times out after the page went; nothing is left to update.
    ASSERT_TRUE(everyRequestEnded(*server));
    // The page underneath is on top again and stays there after the late time-out.
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("work-page"));
}

// Return on the current card opens a menu with the card's buttons, and the choice made there leads
// to the usual dialog.
TEST_F(MobileAccessPageTest, ACardsButtonsAreReachableFromTheKeyboard)
{
    connect();
    serveDevices(json::array({device(kCode, true)}));
    echoChanges();
    MobileAccessPage *page = openLoaded();
    QStringList offered;
    // A menu is a top-level widget, so onDialog finds it as well. This handler and the next wait
    // for different types, so both can be armed before the key press.
    onDialog<QMenu>([&](QMenu *menu) {
        for (QAction *action : menu->actions())
            offered.append(action->text());
        // Index 1 is Deactivate, the second entry in the list checked below.
        menu->setActiveAction(menu->actions().value(1));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    confirmDialog(QString(), -1, QString());
    list(page)->setFocus();
    // The key press acts on the current card, so a row has to be current as well as the list
    // having the focus.
    list(page)->setCurrentIndex(list(page)->model()->index(0, 0));
    ASSERT_TRUE(changeBy(page, [&] { QTest::keyClick(list(page), Qt::Key_Return); }));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Reset mobile password"), QStringLiteral("Deactivate")}));
    ASSERT_EQ(server->requestsTo(kAction).size(), 1);
    EXPECT_EQ(server->requestsTo(kAction).constFirst().json()["active"], false);
}

// Enters through the settings hub, to show that the tile opens a page that loads by itself.
TEST_F(MobileAccessPageTest, TheSettingsTileOpensThePage)
{
    connect();
    serveDevices(json::array({device(kCode, true)}));
    auto *hub = new PaymentSettingsPage(*session, *db, stack, [] {});
    stack->push(hub);
    QCoreApplication::processEvents();
    QTest::mouseClick(child<QPushButton>(hub, "settings-tile-mobile-access"), Qt::LeftButton);
    // The cast gives null when the tile opened some other page or none, so the next check stops
    // the test before the pointer is used.
    auto *page = qobject_cast<MobileAccessPage *>(stack->top());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
    EXPECT_EQ(page->devices().size(), 1);
}

} // namespace
} // namespace erp::test
