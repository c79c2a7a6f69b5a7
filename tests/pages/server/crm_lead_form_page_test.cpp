/*
 * Drives the CRM lead form through its own widgets against a fake company server, and checks both
 * what the user sees and what request goes out. openForm puts a form on the page stack with a
 * callback that appends the form's result to a shared list; a test then types, picks and presses
 * save, and reads the request body, the snack bar or that list. By default the fake server accepts
 * a save. An answer set with answerOnce replaces that for a single request, so it has to be set
 * before the button is pressed.
 */
#include "pages/server/crm_lead_form_page.h"

#include "server_crm_fixture.h"
#include "support/event_wait.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

class CrmLeadFormPageTest : public ServerCrmFixture {
protected:
    // Opens the form as the list (no lead) or the lead's page (a lead) does.
    CrmLeadFormPage *openForm(const std::optional<json> &lead = std::nullopt)
    {
        auto *form = new CrmLeadFormPage(*config, session, OstrelApiClient(), lead);
        // The optional is stored as it comes, so a form left without a result still adds an entry
        // and can be told apart from one that is still open.
        stack->push(form, [this](const std::optional<QVariant> &result) { results.append(result); });
        stack->show();
        // Child widgets report isVisible() as false until their window is shown, so the visibility
        // checks in the tests depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        return form;
    }

    // Presses the button and waits until the form closes or says why not.
    void pressSave(CrmLeadFormPage *form)
    {
        // The list may already hold results of earlier forms in the same test.
        // TheNextFollowUpIsSentAsTyped saves four forms without clearing it, so its third save
        // starts at 2 and waits for 3.
        const int before = static_cast<int>(results.size());
        // Connected before the click, because a save that ends within the click itself would
        // otherwise go uncounted and the wait would run out.
        QSignalSpy ended(form, &CrmLeadFormPage::saveFinished);
        QTest::mouseClick(child<QPushButton>(form, "lead-save"), Qt::LeftButton);
        // Either sign is enough: the signal, or a new result from a form that closed. The
        // condition reads only the spy and the list, not the form, so it does not depend on the
        // form outliving its own closing.
        EXPECT_TRUE(erp::test::eventually([&] { return ended.count() > 0 || results.size() > before; }))
            << "the save never ended";
    }

    static void type(QWidget *form, const char *name, const QString &text)
    {
        auto *edit = child<QLineEdit>(form, name);
        // With everything selected, the first key typed replaces the old content. An empty text
        // produces no key at all, so Delete removes the selection instead; that is how "0.00"
        // becomes an empty value.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
    }

    // Returns the newest matching body, or a null JSON value when there is none, since last() must
    // not be called on an empty list. The default path is the one creates go to; for an update
    // pass the path of the lead's id.
    json lastBody(const QByteArray &method, const QString &path = FakeServerCrmLeads::path()) const
    {
        const QList<FakeRequest> sent = requests(method, path);
        return sent.isEmpty() ? json() : sent.last().json();
    }

    // One entry for each closed form, in closing order: true after a confirmed save, false after
    // leaving a form locked by an unknown outcome, and no value after plain back navigation.
    QList<std::optional<QVariant>> results;
};

TEST_F(CrmLeadFormPageTest, ANewLeadWithOnlyANameSendsTheDefaultsAndCloses)
{
    CrmLeadFormPage *form = openForm();
    EXPECT_EQ(child<QLabel>(form, "page-title")->text(), QStringLiteral("New Server CRM Lead"));
    EXPECT_EQ(child<QPushButton>(form, "lead-save")->text(), QStringLiteral("Create Lead"));
    EXPECT_EQ(child<QLineEdit>(form, "lead-expected-value")->text(), QStringLiteral("0.00"));
    EXPECT_FALSE(child<QWidget>(form, "lead-lost-reason-field")->isVisible());
    // The surrounding spaces are there to be trimmed: the body below must carry "Ravi Kumar".
    type(form, "lead-name", QStringLiteral("  Ravi Kumar "));
    pressSave(form);

    ASSERT_EQ(requests("POST").size(), 1);
    // Compared as raw bytes, which also fixes the key order, the 0.0 of the untouched value and
    // the null of the empty customer id. Comparing parsed numbers would let 0 pass for 0.0.
    EXPECT_EQ(requests("POST").first().body,
              QByteArrayLiteral(R"({"name":"Ravi Kumar","mobile":"","whatsapp":"","address":"","requirement":"",)"
                                R"("department":"CCTV","lead_source":"Walk-in","lead_source_detail":"",)"
                                R"("expected_value":0.0,"assigned_to":"","priority":"Normal","temperature":"WARM",)"
                                R"("next_follow_up":"","next_action":"","status":"New","lost_reason":"",)"
                                R"("notes":"","customer_id":null})"));
    EXPECT_FALSE(requests("POST").first().hasHeader("Idempotency-Key"));
    // These two checks abort the test on failure, because first() on an empty list or reading an
    // empty optional is undefined behaviour.
    ASSERT_EQ(results.size(), 1);
    ASSERT_TRUE(results.first().has_value());
    EXPECT_EQ(*results.first(), QVariant(true));
    ASSERT_EQ(leads->leads().size(), 1);
    EXPECT_EQ(leads->leads().first()["name"], "Ravi Kumar");
}

TEST_F(CrmLeadFormPageTest, AnEditedLeadShowsAndSendsOnlyListedChoices)
{
    // The stored values are deliberately uneven. "Laptop" is not offered and falls back to "CCTV",
    // "hot" is matched to "HOT" regardless of case, and the expected value is text rather than a
    // number.
    const qint64 id = leads->add(json{{"name", "Ravi"},
                                      {"department", "Laptop"},
                                      {"temperature", "hot"},
                                      {"priority", "Urgent"},
                                      {"status", "Quotation Sent"},
                                      {"expected_value", "1250.5"},
                                      {"customer_id", 42},
                                      {"address", "12 Main Road\nMadurai"},
                                      {"lead_source", "Instagram"}});
    CrmLeadFormPage *form = openForm(leads->leads().first());
    EXPECT_EQ(child<QLabel>(form, "page-title")->text(), QStringLiteral("Edit Server CRM Lead"));
    EXPECT_EQ(child<QPushButton>(form, "lead-save")->text(), QStringLiteral("Update Lead"));
    const struct {
        const char *box;
        QString shown;
    } boxes[] = {{"lead-department", QStringLiteral("CCTV")},
                 {"lead-temperature", QStringLiteral("HOT")},
                 {"lead-priority", QStringLiteral("Urgent")},
                 {"lead-status", QStringLiteral("Quotation Sent")}};
    for (const auto &b : boxes)
        EXPECT_EQ(child<QComboBox>(form, b.box)->currentText(), b.shown) << b.box;
    EXPECT_EQ(child<QLineEdit>(form, "lead-expected-value")->text(), QStringLiteral("1250.50"));
    EXPECT_EQ(child<QLineEdit>(form, "lead-customer-id")->text(), QStringLiteral("42"));
    EXPECT_EQ(child<QPlainTextEdit>(form, "lead-address")->toPlainText(), QStringLiteral("12 Main Road\nMadurai"));
    pressSave(form);

    EXPECT_TRUE(requests("POST").isEmpty());
    const json body = lastBody("PATCH", FakeServerCrmLeads::path(id));
    // Nothing was edited, yet the update carries as many fields as a create does: the form sends
    // the whole lead, not just the changes.
    ASSERT_EQ(body.size(), 18u);
    EXPECT_EQ(body["department"], "CCTV");
    EXPECT_EQ(body["temperature"], "HOT");
    EXPECT_EQ(body["priority"], "Urgent");
    // One value in three shapes: stored as the text "1250.5", shown as "1250.50", sent as the
    // number 1250.5.
    EXPECT_EQ(body["expected_value"], 1250.5);
    EXPECT_EQ(body["customer_id"], 42);
    // Unlike the unlisted department, this source goes back to the server unchanged.
    EXPECT_EQ(body["lead_source"], "Instagram");
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(*results.first(), QVariant(true));
}

TEST_F(CrmLeadFormPageTest, TheLostReasonTravelsOnlyWithLostAndIsKeptMeanwhile)
{
    CrmLeadFormPage *form = openForm();
    type(form, "lead-name", QStringLiteral("Ravi"));
    auto *status = child<QComboBox>(form, "lead-status");
    auto *field = child<QWidget>(form, "lead-lost-reason-field");
    pick(status, QStringLiteral("Lost"));
    EXPECT_TRUE(field->isVisible());
    type(form, "lead-lost-reason", QStringLiteral(" Price too high "));
    pick(status, QStringLiteral("Won"));
    EXPECT_FALSE(field->isVisible());
    pick(status, QStringLiteral("Lost"));
    EXPECT_TRUE(field->isVisible());
    // Hiding the field leaves its text alone, including the outer spaces, so a status picked by
    // mistake costs the user nothing.
    EXPECT_EQ(child<QLineEdit>(form, "lead-lost-reason")->text(), QStringLiteral(" Price too high "));
    pick(status, QStringLiteral("Won"));
    pressSave(form);
    EXPECT_EQ(lastBody("POST")["status"], "Won");
    // The hidden edit still holds the reason at this point; the body leaves it empty because the
    // status is Won.
    EXPECT_EQ(lastBody("POST")["lost_reason"], "");
}

TEST_F(CrmLeadFormPageTest, RefusedInputSendsNothingAndSaysWhy)
{
    const QString lost = QStringLiteral("Lost reason is required for a Lost lead.");
    const QString value = QStringLiteral("Enter a valid expected value.");
    const QString customer = QStringLiteral("Server Customer ID must be a positive number.");
    // Each row spoils one input and keeps the rest valid, except the first. There the value "abc"
    // is wrong too, and the empty snack text shows that a missing name stops the save before the
    // value is reported.
    const struct {
        const char *name;
        QString leadName;
        QString status;
        QString reason;
        QString expected;
        QString customerId;
        QString snack;
        bool nameError;
    } cases[] = {
        {"no name", QStringLiteral("   "), QStringLiteral("New"), QString(), QStringLiteral("abc"), QString(),
         QString(), true},
        {"lost without reason", QStringLiteral("Ravi"), QStringLiteral("Lost"), QStringLiteral("  "),
         QStringLiteral("0.00"), QString(), lost, false},
        {"negative value", QStringLiteral("Ravi"), QStringLiteral("New"), QString(), QStringLiteral("-1"), QString(),
         value, false},
        {"letters for a value", QStringLiteral("Ravi"), QStringLiteral("New"), QString(), QStringLiteral("abc"),
         QString(), value, false},
        {"empty value", QStringLiteral("Ravi"), QStringLiteral("New"), QString(), QString(), QString(), value, false},
        {"customer 0", QStringLiteral("Ravi"), QStringLiteral("New"), QString(), QStringLiteral("5"),
         QStringLiteral("0"), customer, false},
        {"customer -3", QStringLiteral("Ravi"), QStringLiteral("New"), QString(), QStringLiteral("5"),
         QStringLiteral("-3"), customer, false},
        {"customer 12a", QStringLiteral("Ravi"), QStringLiteral("New"), QString(), QStringLiteral("5"),
         QStringLiteral("12a"), customer, false},
    };
    // All rows share this one form, so each row has to set the fields again that the previous row
    // spoiled.
    CrmLeadFormPage *form = openForm();
    auto *nameError = child<QLabel>(form, "lead-name-error");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A message left from the previous row would satisfy the next check by itself, as three
        // rows in succession expect the same text about the value.
        if (SnackBar *bar = SnackBar::current(form))
            delete bar;
        type(form, "lead-name", c.leadName);
        pick(child<QComboBox>(form, "lead-status"), c.status);
        // The reason field is shown only for Lost. Its two spaces must count as no reason.
        if (c.status == QStringLiteral("Lost"))
            type(form, "lead-lost-reason", c.reason);
        type(form, "lead-expected-value", c.expected);
        type(form, "lead-customer-id", c.customerId);
        pressSave(form);
        EXPECT_EQ(snackText(form), c.snack);
        if (!c.snack.isEmpty()) {
            EXPECT_EQ(SnackBar::current(form)->durationMs(), 4000);
        }
        // Only the first row expects the error, so the later rows also prove that it disappears
        // once a name is given.
        EXPECT_EQ(nameError->isVisible(), c.nameError);
        if (c.nameError) {
            EXPECT_EQ(nameError->text(), QStringLiteral("Name is required."));
            const QWidget *name = child<QLineEdit>(form, "lead-name");
            // A label that has just appeared gets its place only when the layout has run, so its
            // position means nothing before that. Both positions are mapped to the form to make
            // them comparable.
            ASSERT_TRUE(layoutSettled(nameError));
            EXPECT_GT(nameError->mapTo(form, QPoint()).y(), name->mapTo(form, QPoint()).y()) << "under the field";
        }
        EXPECT_TRUE(child<QPushButton>(form, "lead-save")->isEnabled());
        // Nothing resets the requests between rows, so this covers the whole loop so far.
        EXPECT_TRUE(requests("POST").isEmpty());
        EXPECT_TRUE(results.isEmpty());
        EXPECT_EQ(stack->top(), form);
    }
}

TEST_F(CrmLeadFormPageTest, TheNextFollowUpIsSentAsTyped)
{
    // The form trims these and does nothing else: " 2026/05/01 " goes out as "2026/05/01", and
    // even 31 February and plain words are passed on.
    const QString typed[] = {QStringLiteral("01-05-2026"), QStringLiteral(" 2026/05/01 "), QStringLiteral("next week"),
                             QStringLiteral("31-02-2026")};
    for (const QString &text : typed) {
        SCOPED_TRACE(text.toStdString());
        CrmLeadFormPage *form = openForm();
        type(form, "lead-name", QStringLiteral("Ravi"));
        type(form, "lead-next-follow-up", text);
        pressSave(form);
        EXPECT_EQ(QString::fromStdString(lastBody("POST")["next_follow_up"].get<std::string>()), text.trimmed());
        EXPECT_NE(stack->top(), form) << "no message stops it";
    }
}

TEST_F(CrmLeadFormPageTest, ACreateWhoseOutcomeIsUnknownLocksTheForm)
{
    // In each row the server may have stored the lead although the form cannot tell: no answer, a
    // 201 without an id, a 201 with cut-off JSON, or a 502. Saving again could create the lead
    // twice.
    const struct {
        const char *name;
        FakeAnswer answer;
        QString message;
    } cases[] = {
        {"timed out", FakeAnswer::noAnswer(),
         QStringLiteral(
             "Save result could not be confirmed. Check the tunnel and server records before saving again.")},
        {"answered without an id", FakeAnswer::json(201, json{{"name", "Ravi"}}),
         QStringLiteral("CRM lead save result could not be confirmed. Refresh before saving again.")},
        {"answer that is no JSON", FakeAnswer::raw(201, "{\"id\": 9", "application/json"),
         QStringLiteral(
             "Save result could not be confirmed. Check the tunnel and server records before saving again.")},
        {"server fault", FakeAnswer::detail(502, "bad gateway"),
         QStringLiteral("Server CRM lead request failed with HTTP 502. Save outcome is uncertain. Check server records "
                        "before resubmitting.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        // Requests add up over the rows, so the check further down uses the difference from this
        // count.
        const qsizetype before = requests("POST").size();
        server->answerOnce("POST", FakeServerCrmLeads::path(), c.answer);
        CrmLeadFormPage *form = openForm();
        type(form, "lead-name", QStringLiteral("Ravi"));
        pressSave(form);
        EXPECT_EQ(snackText(form), c.message);
        EXPECT_TRUE(form->isLocked());
        auto *save = child<QPushButton>(form, "lead-save");
        EXPECT_FALSE(save->isEnabled());
        for (const char *name : {"lead-name", "lead-mobile", "lead-expected-value", "lead-customer-id"})
            EXPECT_FALSE(child<QLineEdit>(form, name)->isEnabled()) << name;
        for (const char *name : {"lead-department", "lead-priority", "lead-temperature", "lead-status"})
            EXPECT_FALSE(child<QComboBox>(form, name)->isEnabled()) << name;
        EXPECT_FALSE(child<QPlainTextEdit>(form, "lead-notes")->isEnabled());
        // A disabled button swallows the click, so save() is also called directly to show that the
        // lock itself holds, not just the button.
        QTest::mouseClick(save, Qt::LeftButton);
        form->save();
        // Lets queued events run first, so that a second create started by either attempt would
        // have shown up.
        ASSERT_TRUE(drainEvents());
        EXPECT_FALSE(form->isSaving()) << "no second create";
        EXPECT_EQ(requests("POST").size() - before, 1) << "no second create";

        auto *back = child<QPushButton>(form, "lead-check-records");
        ASSERT_TRUE(back->isVisible());
        EXPECT_EQ(back->text(), QStringLiteral("Back — check server records"));
        QTest::mouseClick(back, Qt::LeftButton);
        ASSERT_EQ(results.size(), 1);
        ASSERT_TRUE(results.first().has_value()) << "the opener hears of it and reloads";
        // The value is false because no save was confirmed, but it is present, unlike after plain
        // back navigation.
        EXPECT_EQ(*results.first(), QVariant(false));
    }
}

TEST_F(CrmLeadFormPageTest, AFailedSaveThatCannotHaveCreatedALeadOrAnUpdateLeavesTheFormEditable)
{
    const qint64 id = leads->add(json{{"name", "Ravi"}});
    // The 422 is a clear refusal, so no lead was created. The other rows update a known id, and
    // repeating an update cannot add a second lead, so these forms stay open for another try even
    // when the outcome is uncertain.
    const struct {
        const char *name;
        bool editing;
        FakeAnswer answer;
        QString message;
    } cases[] = {
        {"refused create", false, FakeAnswer::detail(422, "Mobile is not valid"),
         QStringLiteral("Mobile is not valid")},
        {"update timed out", true, FakeAnswer::noAnswer(),
         QStringLiteral(
             "Save result could not be confirmed. Check the tunnel and server records before saving again.")},
        {"update echoes another id", true, FakeAnswer::json(200, json{{"id", id + 1}}),
         QStringLiteral("CRM lead update could not be confirmed. Refresh before saving again.")},
        {"update server fault", true, FakeAnswer::detail(500, "boom"),
         QStringLiteral("Server CRM lead request failed with HTTP 500. Save outcome is uncertain. Check server records "
                        "before resubmitting.")},
        {"update not allowed", true, FakeAnswer::detail(403, "no"),
         QStringLiteral("This ERP user is not allowed to save server CRM lead.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        const QByteArray method = c.editing ? QByteArrayLiteral("PATCH") : QByteArrayLiteral("POST");
        const QString path = c.editing ? FakeServerCrmLeads::path(id) : FakeServerCrmLeads::path();
        server->answerOnce(method, path, c.answer);
        CrmLeadFormPage *form = openForm(c.editing ? std::optional<json>(leads->leads().first()) : std::nullopt);
        type(form, "lead-name", QStringLiteral("Ravi Kumar"));
        type(form, "lead-mobile", QStringLiteral("9876543210"));
        // Counted before the first press, so the failed save and its repeat together must make 2.
        const qsizetype before = requests(method, path).size();
        pressSave(form);
        EXPECT_EQ(snackText(form), c.message);
        EXPECT_FALSE(form->isLocked());
        EXPECT_TRUE(results.isEmpty());
        EXPECT_EQ(stack->top(), form);
        EXPECT_TRUE(child<QPushButton>(form, "lead-save")->isEnabled());
        EXPECT_TRUE(child<QComboBox>(form, "lead-status")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(form, "lead-mobile")->text(), QStringLiteral("9876543210"));
        EXPECT_FALSE(child<QPushButton>(form, "lead-check-records")->isVisible());

        // Pressed again, the same lead goes again and this time lands.
        pressSave(form);
        // The prepared answer was used up by the first press, so the second one got the server's
        // normal answer.
        EXPECT_EQ(requests(method, path).size() - before, 2);
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(*results.first(), QVariant(true));
    }
}

TEST_F(CrmLeadFormPageTest, WhileASaveRunsItsButtonAndDropDownsWait)
{
    // Without an answer the create stays pending, which gives the test time to look at the form in
    // the middle of a save.
    server->answerOnce("POST", FakeServerCrmLeads::path(), FakeAnswer::noAnswer());
    CrmLeadFormPage *form = openForm();
    type(form, "lead-name", QStringLiteral("Ravi"));
    // Clicked directly, because pressSave would return only after the save had ended.
    QTest::mouseClick(child<QPushButton>(form, "lead-save"), Qt::LeftButton);
    ASSERT_TRUE(form->isSaving());
    EXPECT_FALSE(child<QPushButton>(form, "lead-save")->isEnabled());
    for (const char *name : {"lead-department", "lead-priority", "lead-temperature", "lead-status"})
        EXPECT_FALSE(child<QComboBox>(form, name)->isEnabled()) << name;
    QTest::mouseClick(child<QPushButton>(form, "lead-save"), Qt::LeftButton);
    // The request has to arrive before the form is left. everyRequestEnded sees only connections
    // that exist, so it could otherwise report the end before the create had even connected.
    ASSERT_TRUE(eventually([this] { return !requests("POST").isEmpty(); }));
    // Leaving the form while the create waits: its late answer (the time-out)
    // changes nothing.
    EXPECT_TRUE(stack->back());
    // Waits until the abandoned create has run out, so a late result would already be in the list
    // when it is counted.
    ASSERT_TRUE(everyRequestEnded(*server));
    EXPECT_EQ(requests("POST").size(), 1);
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results.first().has_value());
}

} // namespace
} // namespace erp::test
