/*
 * Tests the editor for login details on the job card detail page: how it loads, saves and clears
 * them, and when a reload of the card replaces it. The editor fetches the details when the page
 * opens, so a test prepares the fake server first, opens the card, works the real fields and
 * pattern grid, and then reads the recorded requests. The pattern belongs to the mobile or the
 * device key depending on the card's category. One test also gathers the log, to show that the
 * entered values do not appear in it.
 */
#include "widgets/confirm_dialog.h"
#include "widgets/job_card_credential_input_fields.h"
#include "widgets/pattern_lock_field.h"
#include "widgets/pattern_lock_geometry.h"

#include "server_job_card_detail_fixture.h"
#include "support/find_child.h"
#include "support/modal_dialog_driver.h"

#include <QLoggingCategory>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using Field = JobCardCredentialInputFields::Field;

// Lives outside the test because Qt takes the message handler as a plain function pointer, which
// cannot carry state of its own.
QStringList captured;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Keeps messages of all types, debug output included, since a login value would be out of
    // place in any of them.
    captured.append(message);
}

// The stored details of a card, every key present.
json stored(qint64 jobCardId, const char *mobilePattern = "", const char *devicePattern = "")
{
    // The id comes first and is followed by the eleven keys that a save sends. The load test
    // passes the id of another card here to get an answer that must be refused.
    return {{"job_card_id", jobCardId},
            {"service_category", "CCTV"},
            {"dvr_nvr_user_id", "admin"},
            {"dvr_nvr_password", "dvr-pass"},
            {"video_encryption_password", "video-pass"},
            {"mobile_login_id", "app-user"},
            {"mobile_login_password", "app-pass"},
            {"mobile_pattern", mobilePattern},
            {"computer_login_id", "pc-user"},
            {"computer_login_password", "pc-pass"},
            {"device_password", "4321"},
            {"device_pattern", devicePattern}};
}

// Opens cards of a chosen category and works the editor as a user would. The accessors below look
// the editor up on the page again at every call, because a reload may have replaced it and a kept
// pointer could be stale.
class ServerJobCardCredentialEditorTest : public ServerJobCardDetailFixture {
protected:
    // Opens the detail of a card of this category; answers its id.
    qint64 openCard(const char *category, const std::optional<json> &details = std::nullopt)
    {
        const qint64 id = addCard({{"service_category", category}});
        // Must come before the card is opened, as the editor asks for the details while the page
        // loads.
        if (details)
            jobCards.setCredentials(id, *details);
        open(id);
        EXPECT_NE(editor(), nullptr);
        return id;
    }

    ServerJobCardCredentialEditor *editor() const { return page->credentialEditor(); }
    JobCardCredentialInputFields *fields() const { return editor()->findChild<JobCardCredentialInputFields *>(); }
    QLineEdit *field(Field which) const { return fields()->field(which); }

    QStringList shownTexts() const
    {
        // Reads all eight text values in the order of the enum, including those that the card's
        // category does not use. Values of other categories are loaded and saved too, so they must
        // not get lost.
        QStringList shown;
        for (int i = 0; i < JobCardCredentialInputFields::kFieldCount; ++i)
            shown.append(fields()->text(static_cast<Field>(i)));
        return shown;
    }

    void drawPattern(const QList<int> &points)
    {
        // Clicks the points one after the other on the grid. They add to a pattern already there,
        // so a caller who wants a new one presses pattern-clear first.
        PatternLockField *pattern = fields()->patternField();
        ASSERT_NE(pattern, nullptr);
        // The grid may still be folded away behind its reveal button. isHidden asks for the
        // field's own state, whereas isVisible would also depend on its parents.
        if (pattern->isHidden())
            QTest::mouseClick(fields()->patternRevealButton(), Qt::LeftButton);
        for (int point : points) {
            // Worked out again for each point, after the grid is shown, so the centre fits its
            // current size and its narrow or wide layout.
            const QPointF centre = PatternLockGeometry(pattern->grid()->size(), pattern->isNarrow()).center(point);
            QTest::mouseClick(pattern->grid(), Qt::LeftButton, {}, centre.toPoint());
        }
    }

    void saveLogins()
    {
        // The wait also returns when the editor refuses the pattern itself and sends nothing.
        click(child<QPushButton>(editor(), "job-card-login-save"));
        waitIdle();
    }

    // Presses "Clear" and answers its question with the button so named.
    void clearLogins(bool confirm)
    {
        // Stays empty if no dialog comes up, so the comparison at the end also proves that the
        // question was asked.
        QString asked;
        // Must be set up before the click: the dialog is modal, so the click does not return until
        // it has been answered.
        onNextModalDialog<ConfirmDialog>(page, [&asked, confirm](ConfirmDialog *dialog) {
            asked = dialog->informativeText() + QLatin1Char('|') + dialog->cancelButton()->text() + QLatin1Char('|') +
                    dialog->confirmButton()->text();
            (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        });
        click(child<QPushButton>(editor(), "job-card-login-clear"));
        waitIdle();
        EXPECT_EQ(asked, QStringLiteral("Delete the stored login details of this job card?|Cancel|Delete"));
    }

    // All saves of this card since the test began, refused ones included if they reached the
    // server.
    QList<FakeRequest> puts(qint64 id) const { return requests("PUT", path(id, "/credentials")); }
};

TEST_F(ServerJobCardCredentialEditorTest, NoStoredDetailsLoadAsEmptyFields)
{
    openCard("CCTV");
    // QStringList(8) is a list of eight empty strings, one for each text field.
    EXPECT_EQ(shownTexts(), QStringList(8));
    EXPECT_TRUE(editor()->pattern().isEmpty());
    EXPECT_TRUE(editor()->errorText().isEmpty());
    EXPECT_FALSE(child<QLabel>(editor(), "job-card-login-error")->isVisible());
    EXPECT_FALSE(child<QLabel>(editor(), "job-card-login-loading")->isVisible());
    EXPECT_TRUE(field(Field::DvrUserId)->isVisible());
    EXPECT_EQ(child<QLabel>(editor(), "job-card-login-note")->text(),
              QStringLiteral("Passwords and patterns are kept encrypted on the company server."));
}

TEST_F(ServerJobCardCredentialEditorTest, StoredDetailsLoadWithThePatternOfTheirCategory)
{
    // The category chooses the stored pattern: Mobile reads the device key, CCTV the mobile key,
    // and the other one is ignored, as the last row shows. Numbers are taken whatever stands
    // between them, and 0 and repeated points are dropped: "3-5-7-5-0-9" gives 3, 5, 7, 9, and "6
    // , 5 -> 4 > 1 1" gives 6, 5, 4, 1.
    const struct {
        const char *category;
        const char *mobilePattern;
        const char *devicePattern;
        QList<int> pattern;
    } cases[] = {
        {"CCTV", "3-5-7-5-0-9", "1-2-3-4", {3, 5, 7, 9}},
        {"Mobile", "1-2-3-4", "3-5-7-5-0-9", {3, 5, 7, 9}},
        {"Mobile", "", "6 , 5 -> 4 > 1 1", {6, 5, 4, 1}},
        {"CCTV", "", "1-2-3-4", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + c.mobilePattern + " / " + c.devicePattern);
        const qint64 id = addCard({{"service_category", c.category}});
        jobCards.setCredentials(id, stored(0, c.mobilePattern, c.devicePattern));
        open(id);
        EXPECT_EQ(shownTexts(),
                  texts({"admin", "dvr-pass", "video-pass", "app-user", "app-pass", "pc-user", "pc-pass", "4321"}));
        EXPECT_EQ(editor()->pattern(), c.pattern);
        // The value held by the editor and the points drawn by the widget must agree, as a save
        // sends what the user believes to see.
        EXPECT_EQ(fields()->patternField()->points(), c.pattern);
        EXPECT_TRUE(editor()->errorText().isEmpty());
        stack->back();
    }
}

TEST_F(ServerJobCardCredentialEditorTest, TheSaveSendsAllElevenKeysAsTypedWithThePatternUnderItsCategory)
{
    // In each row one field is changed, and the pattern must land under the key of the category
    // while the other pattern key goes out blank. A card stored with the device pattern 2-5-8-9
    // thus loses it when it is saved as CCTV or Computer & Laptop.
    const struct {
        const char *category;
        Field typed;
        const char *typedKey;
        const char *mobilePattern;
        const char *devicePattern;
    } cases[] = {
        {"CCTV", Field::DvrPassword, "dvr_nvr_password", "2-5-8-9", ""},
        {"Mobile", Field::MobilePin, "device_password", "", "2-5-8-9"},
        {"Computer & Laptop", Field::ComputerPassword, "computer_login_password", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.category);
        // A computer card keeps no pattern even when one was stored.
        const qint64 id = openCard(c.category, stored(0, "", "2-5-8-9"));
        // Blanks can be part of a password, so they must arrive untouched, unlike the texts of the
        // job card form, which are trimmed.
        type(field(c.typed), QStringLiteral(" pw "));
        if (std::string_view(c.category) != "Computer & Laptop") {
            // The Mobile card opens with the stored pattern already drawn, so it is cleared before
            // the same points are clicked again.
            test::child<QPushButton>(fields()->patternField(), "pattern-clear")->click();
            drawPattern({2, 5, 8, 9});
        }
        saveLogins();
        const QList<FakeRequest> sent = puts(id);
        ASSERT_EQ(sent.size(), 1);
        json expected = {{"service_category", c.category},       {"dvr_nvr_user_id", "admin"},
                         {"dvr_nvr_password", "dvr-pass"},       {"video_encryption_password", "video-pass"},
                         {"mobile_login_id", "app-user"},        {"mobile_login_password", "app-pass"},
                         {"mobile_pattern", c.mobilePattern},    {"computer_login_id", "pc-user"},
                         {"computer_login_password", "pc-pass"}, {"device_password", "4321"},
                         {"device_pattern", c.devicePattern}};
        expected[c.typedKey] = " pw ";
        // Compares the raw text of the body, so the order of the keys counts as well as their
        // values.
        EXPECT_EQ(sent.first().body.toStdString(), expected.dump());
        EXPECT_EQ(snack(), std::make_pair(QStringLiteral("Server login details saved encrypted."), true));
        EXPECT_EQ(SnackBar::current(page)->durationMs(), 4000);
        // A save replaces the whole stored record, so leaving a key out of the body would lose its
        // value. That is why unchanged values are sent along.
        EXPECT_EQ(jobCards.credentials(id), expected);
        stack->back();
    }
}

TEST_F(ServerJobCardCredentialEditorTest, APatternOfOneToThreePointsIsRefusedAndAnEmptyOneSavedBlank)
{
    const qint64 id = openCard("CCTV");
    // Three points are one short of the minimum of four. The editor finds this out itself, so no
    // request may go out.
    drawPattern({1, 5, 9});
    saveLogins();
    EXPECT_EQ(editor()->errorText(), QStringLiteral("Pattern must contain at least 4 points."));
    EXPECT_TRUE(child<QLabel>(editor(), "job-card-login-error")->isVisible());
    EXPECT_TRUE(puts(id).isEmpty());
    test::child<QPushButton>(fields()->patternField(), "pattern-clear")->click();
    // No pattern at all is allowed and differs from one that is too short: it is saved as an empty
    // string.
    EXPECT_TRUE(editor()->pattern().isEmpty());
    saveLogins();
    ASSERT_EQ(puts(id).size(), 1);
    EXPECT_EQ(puts(id).first().json()["mobile_pattern"], "");
    // The successful save also takes away the message of the refused one.
    EXPECT_TRUE(editor()->errorText().isEmpty());
}

TEST_F(ServerJobCardCredentialEditorTest, LoadFailuresShowTheirReason)
{
    const qint64 id = addCard();
    // The first answer is well formed but belongs to card id + 1, the second holds a string where
    // an object is expected. Both are refused as a whole, so the fields stay empty and no part of
    // the answer is shown.
    const struct {
        FakeAnswer answer;
        const char *error;
    } cases[] = {
        {FakeAnswer::json(200, json{{"credentials", stored(id + 1)}}),
         "The server returned invalid Job Card credentials."},
        {FakeAnswer::json(200, json{{"credentials", "admin:pass"}}),
         "The server returned invalid Job Card credentials."},
        {FakeAnswer::detail(403, "forbidden"), "This ERP user is not allowed to view server job card credentials."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        // Set before the card is opened, because opening it sends the request that this answer is
        // meant for.
        server->answerOnce("GET", path(id, "/credentials"), c.answer);
        open(id);
        EXPECT_EQ(editor()->errorText(), QString::fromUtf8(c.error));
        EXPECT_EQ(child<QLabel>(editor(), "job-card-login-error")->text(), QString::fromUtf8(c.error));
        // Nothing of another card is shown.
        EXPECT_EQ(shownTexts(), QStringList(8));
        stack->back();
    }
}

TEST_F(ServerJobCardCredentialEditorTest, ARefusedSaveOrClearKeepsTheValues)
{
    const qint64 id = openCard("Mobile");
    // The cases run one after the other on the same editor, so the values typed once must survive
    // all four. Even after an uncertain result the save button stays enabled, unlike in the create
    // form: saving login details again replaces the record and cannot make a second one.
    const struct {
        const char *method;
        FakeAnswer answer;
        const char *error;
    } cases[] = {
        {"PUT", FakeAnswer::detail(403, "no"), "This ERP user is not allowed to save server job card credentials."},
        {"DELETE", FakeAnswer::detail(403, "no"), "This ERP user is not allowed to save server job card credentials."},
        {"PUT", FakeAnswer::detail(503, "busy"),
         "Server job card credentials request failed with HTTP 503. Save outcome is uncertain. Check server records "
         "before resubmitting."},
        {"DELETE", FakeAnswer::noAnswer(),
         "Save result could not be confirmed. Check the tunnel and server records before saving again."},
    };
    type(field(Field::MobilePin), QStringLiteral("7788"));
    drawPattern({1, 2, 3, 6});
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.error);
        server->answerOnce(c.method, path(id, "/credentials"), c.answer);
        if (std::string_view(c.method) == "PUT")
            saveLogins();
        else
            clearLogins(true);
        EXPECT_EQ(editor()->errorText(), QString::fromUtf8(c.error));
        EXPECT_EQ(field(Field::MobilePin)->text(), QStringLiteral("7788"));
        EXPECT_EQ(editor()->pattern(), (QList<int>{1, 2, 3, 6}));
        EXPECT_NE(snack().first, QStringLiteral("Server login details saved encrypted."));
        EXPECT_TRUE(child<QPushButton>(editor(), "job-card-login-save")->isEnabled());
    }
}

TEST_F(ServerJobCardCredentialEditorTest, ClearAsksFirstAndEmptiesTheFieldsOnlyAfterTheServerAgrees)
{
    const qint64 id = openCard("CCTV", stored(0, "1-2-3-6"));
    // Answering with Cancel must leave the server and the fields as they were.
    clearLogins(false);
    EXPECT_TRUE(requests("DELETE", path(id, "/credentials")).isEmpty());
    EXPECT_EQ(field(Field::DvrPassword)->text(), QStringLiteral("dvr-pass"));
    EXPECT_EQ(editor()->pattern(), (QList<int>{1, 2, 3, 6}));

    clearLogins(true);
    // The count covers the whole test. The cancelled attempt added nothing, so this is the first
    // delete.
    EXPECT_EQ(requests("DELETE", path(id, "/credentials")).size(), 1);
    EXPECT_TRUE(jobCards.credentials(id).is_null());
    EXPECT_EQ(shownTexts(), QStringList(8));
    EXPECT_TRUE(editor()->pattern().isEmpty());
    EXPECT_TRUE(fields()->patternField()->points().isEmpty());
    // Emptied fields keep no undo step back to the secret.
    field(Field::DvrPassword)->undo();
    // A password must not come back through undo after it was deleted, so clearing a field has to
    // drop its history too.
    EXPECT_EQ(field(Field::DvrPassword)->text(), QString());

    // Nothing stored ("deleted" false): the answer of 200 still empties
    // what was typed.
    type(field(Field::DvrUserId), QStringLiteral("typed"));
    clearLogins(true);
    EXPECT_EQ(requests("DELETE", path(id, "/credentials")).size(), 2);
    EXPECT_EQ(shownTexts(), QStringList(8));
    EXPECT_TRUE(editor()->errorText().isEmpty());
}

TEST_F(ServerJobCardCredentialEditorTest, LoginValuesNeverReachTheLog)
{
    // The last entry is the pattern in the form in which it is sent: the points 1, 5, 9, 6 joined
    // by hyphens. It has to match the points drawn below.
    const QStringList secrets{QStringLiteral("dvr#77-secret"), QStringLiteral("VIDEO-secret-9"),
                              QStringLiteral("app-pass-secret"), QStringLiteral("1-5-9-6")};
    const qint64 id = openCard("CCTV");
    captured.clear();
    // Turns on debug output for all categories. With a category switched off, a message holding a
    // password would not be produced and the test could not notice it.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    // The handler is global to the process, so the previous one is kept and put back later. No
    // ASSERT may stand in this test between the two calls: it would return early and leave the
    // capture on for the tests that follow.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    type(field(Field::DvrPassword), secrets.at(0));
    type(field(Field::VideoPassword), secrets.at(1));
    type(field(Field::CctvMobileLoginPassword), secrets.at(2));
    drawPattern({1, 5, 9, 6});
    saveLogins();
    // The second save is refused, so the path that builds an error message is covered as well as
    // the successful one. The clear after it adds the delete.
    server->answerOnce("PUT", path(id, "/credentials"), FakeAnswer::detail(422, "Value rejected"));
    saveLogins();
    // Copied now, because the clear that follows is a new request and may change the message.
    const QString failure = editor()->errorText();
    clearLogins(true);

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // The values did travel: the server got them.
    ASSERT_EQ(puts(id).size(), 2);
    EXPECT_EQ(puts(id).first().json()["dvr_nvr_password"], secrets.at(0).toStdString());
    EXPECT_EQ(puts(id).first().json()["mobile_pattern"], secrets.at(3).toStdString());
    EXPECT_EQ(failure, QStringLiteral("Value rejected"));
    // Joined into one text, so a single search per value covers all messages.
    const QString log = captured.join(QLatin1Char('\n'));
    for (const QString &secret : secrets) {
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(failure.contains(secret));
        EXPECT_FALSE(snack().first.contains(secret));
    }
}

TEST_F(ServerJobCardCredentialEditorTest, AReloadKeepsTheEditorUnlessTheCategoryChanged)
{
    // The first half reloads with the category unchanged. The editor must stay the same object,
    // keep what was typed and not was saved, and send no second request for the details.
    const qint64 id = openCard("CCTV");
    ServerJobCardCredentialEditor *first = editor();
    type(field(Field::DvrUserId), QStringLiteral("typed-not-saved"));
    refresh();
    waitIdle();
    EXPECT_EQ(editor(), first);
    EXPECT_EQ(field(Field::DvrUserId)->text(), QStringLiteral("typed-not-saved"));
    EXPECT_EQ(requests("GET", path(id, "/credentials")).size(), 1);

    // Turns null once the old editor is deleted, which a plain pointer could not tell.
    const QPointer<ServerJobCardCredentialEditor> old(first);
    jobCards.setCredentials(id, stored(0, "", "1-2-3-4"));
    // Changes the category in this one answer. The lambda alters a copy, so the card kept by the
    // fake server stays as it was.
    server->answerOnce("GET", path(id), FakeAnswer::json(200, json{{"job_card", [&] {
                                                                        json card = jobCards.card(id);
                                                                        card["service_category"] = "Mobile";
                                                                        return card;
                                                                    }()}}));
    refresh();
    waitIdle();
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(editor(), nullptr);
    // The identity is made of the card id and the category, so card 7 would give "7-Mobile". The
    // new category gives a new identity, and with it a new editor that loads the details again.
    EXPECT_EQ(editor()->identity(), QStringLiteral("%1-Mobile").arg(id));
    EXPECT_EQ(requests("GET", path(id, "/credentials")).size(), 2);
    EXPECT_EQ(label("job-card-login-heading"), QStringLiteral("Mobile Lock"));
    // The text typed into the old editor is gone, and the stored value is shown in its place.
    EXPECT_EQ(field(Field::DvrUserId)->text(), QStringLiteral("admin"));
    EXPECT_EQ(editor()->pattern(), (QList<int>{1, 2, 3, 4}));
    // The old editor must be removed from the page and not just hidden behind the new one.
    EXPECT_EQ(page->findChildren<ServerJobCardCredentialEditor *>().size(), 1);
}

} // namespace
} // namespace erp::test
