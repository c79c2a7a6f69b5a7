/*
 * Drives the lead detail page's follow-up and site visit flows as a user would, against a fake
 * server, and checks the request bodies, messages and reloads that result. A test seeds a lead,
 * opens its page, sets the answer for the next dialog and then clicks the control that opens it;
 * the answer has to be set first because it applies to the next dialog to show. Confirmed writes
 * are expected to reload the lead once the action ends. Refused, cancelled or unconfirmed ones
 * must load nothing and leave the page usable.
 */
#include "models/server/server_value_rules.h"
#include "support/event_wait.h"

#include "server_crm_detail_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

namespace erp::test {
namespace {

// Lead 1 starts with one pending follow-up (71) and one site visit (81), and the tests rely on
// those ids and on there being one of each. The page reads the detail when it loads, so a test
// that needs other data has to call setDetail before openDetail.
class ServerCrmActivityFlowsTest : public ServerCrmDetailFixture {
protected:
    void SetUp() override
    {
        ServerCrmDetailFixture::SetUp();
        // The visit's name and address differ from the lead's on purpose, so a test can tell which
        // of the two filled a field. Its assigned_to is empty and it has no requirement key, which
        // are the two gaps the edit test expects the lead to fill.
        details->setDetail(detailOf(
            1, json::object(),
            {{"followups", json::array({{{"id", 71}, {"follow_up_date", "01-02-2026"}, {"status", "Pending"}}})},
             {"site_visits", json::array({{{"id", 81},
                                           {"customer_name", "Ravi K"},
                                           {"visit_date", "03-02-2026"},
                                           {"visit_time", "10:30"},
                                           {"assigned_to", ""},
                                           {"site_address", "Plot 4"},
                                           {"estimated_value", 1500},
                                           {"status", "Rescheduled"},
                                           {"notes", "gate code 12"}}})}}));
    }

    static QString lineText(QDialog *dialog, const char *name) { return child<QLineEdit>(dialog, name)->text(); }
    // Replaces a field's text by real key presses, whether it is a single-line or a multi-line
    // edit. The line edit is looked up with plain findChild because finding none is normal here
    // and means the name belongs to a QPlainTextEdit. Clearing first matters, as typed keys are
    // added to the text already there; an empty text just leaves the field empty.
    static void type(QDialog *dialog, const char *name, const QString &text)
    {
        auto *edit = dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
        if (edit) {
            edit->clear();
            QTest::keyClicks(edit, text);
            return;
        }
        auto *lines = child<QPlainTextEdit>(dialog, name);
        lines->clear();
        QTest::keyClicks(lines, text);
    }
    static void press(QDialog *dialog, const char *name)
    {
        QTest::mouseClick(child<QPushButton>(dialog, name), Qt::LeftButton);
    }
    // A hidden label counts as no error, even if it still holds an old message. Comparing with an
    // empty string therefore checks that the user sees nothing, not that the label was cleared.
    static QString shownError(QDialog *dialog, const char *name)
    {
        auto *label = child<QLabel>(dialog, name);
        return label->isVisible() ? label->text() : QString();
    }
    // Covers lead 1 alone and counts from the start of the test, so later checks in the same test
    // include the earlier posts.
    QList<FakeRequest> followupPosts() const
    {
        return requests("POST", FakeServerCrmDetail::leadPath(1, QStringLiteral("followups")));
    }
};

TEST_F(ServerCrmActivityFlowsTest, AWonOrLostLeadTakesNoNewFollowUp)
{
    for (const char *status : {"Won", "Lost"}) {
        SCOPED_TRACE(status);
        // Lead 2 is replaced before each opening, so the second round loads it as Lost and not as
        // the Won lead of the first.
        details->setDetail(detailOf(2, {{"status", status}}));
        ServerCrmLeadDetailPage *page = openDetail(2);
        // No dialog is expected. This answer is there so that one opened by mistake is closed and
        // recorded in dialogSeen, and the test fails on the check below.
        onDialog([](QDialog *dialog) { dialog->reject(); });
        click(button(page, "crm-add-followup"));
        ASSERT_TRUE(drainEvents());
        EXPECT_FALSE(dialogSeen);
        EXPECT_EQ(snackText(page), QStringLiteral("Reopen this lead before adding a new follow-up."));
        EXPECT_TRUE(requests("POST", FakeServerCrmDetail::leadPath(2, QStringLiteral("followups"))).isEmpty());
        // Returns to the page underneath, so the next round opens its own page from the same
        // place.
        stack->back();
    }
}

TEST_F(ServerCrmActivityFlowsTest, AFollowUpStartsTodayNeedsADateAndANoteAndIsSavedTrimmed)
{
    ServerCrmLeadDetailPage *page = openDetail(1);
    const int loads = loadsOf(1);
    const QString today = ServerValueRules::_dateText(QDate::currentDate());
    const struct {
        const char *name;
        // Each row leaves out one required part while the other is valid. Three spaces must count
        // as no note, so the check has to work on the trimmed text.
        QString date, note;
    } refused[] = {{"no note", today, QString()},
                   {"blank note", today, QStringLiteral("   ")},
                   {"no date", QString(), QStringLiteral("Call back")}};
    onDialog([&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add CRM Follow-up"));
        EXPECT_EQ(lineText(dialog, "followup-date"), today);
        // The refused entries all go into one dialog, which must stay open after each press. The
        // valid entry that follows then shows that an earlier refusal does not block a later save.
        for (const auto &c : refused) {
            SCOPED_TRACE(c.name);
            type(dialog, "followup-date", c.date);
            type(dialog, "followup-note", c.note);
            press(dialog, "dialog-confirm");
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(shownError(dialog, "followup-error"), QStringLiteral("Follow-up date and note are required."));
        }
        // The spaces around the date and the note must be gone from the request: " 20-02-2026 " is
        // expected as "20-02-2026".
        type(dialog, "followup-date", QStringLiteral(" 20-02-2026 "));
        type(dialog, "followup-note", QStringLiteral("  Call back about DVR "));
        type(dialog, "followup-next-date", QStringLiteral("25-02-2026"));
        press(dialog, "dialog-confirm");
    });
    // The wait for the reload wraps the wait for the action, so its spy is already listening when
    // the save ends. With the two one after the other, a load that finished early would be missed.
    andReload(page, [&] { andAction(page, [&] { click(button(page, "crm-add-followup")); }); });
    EXPECT_TRUE(dialogSeen);
    ASSERT_EQ(followupPosts().size(), 1);
    EXPECT_EQ(followupPosts().last().json(), json({{"follow_up_date", "20-02-2026"},
                                                   {"note", "Call back about DVR"},
                                                   {"next_follow_up_date", "25-02-2026"},
                                                   {"created_by", ""}}));
    EXPECT_EQ(snackText(page), QStringLiteral("Follow-up saved."));
    EXPECT_EQ(loadsOf(1), loads + 1);
    // The seeded follow-up and the one just saved make 2, so the title shows that the page took
    // its count from the reloaded detail.
    EXPECT_EQ(section(page, "crm-section-followups")->title(), QStringLiteral("Follow-ups (2)"));

    // Cancel sends nothing.
    onDialog([](QDialog *dialog) { press(dialog, "dialog-cancel"); });
    click(button(page, "crm-add-followup"));
    ASSERT_TRUE(drainEvents());
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(page->isBusy());
    // Still 1, from the save above.
    EXPECT_EQ(followupPosts().size(), 1);
}

// Plays each case as a small script of dialog steps, then compares the body sent. The date goes
// out as typed whatever the choice: in "set then keep" the user enters 02-03-2026, goes back to
// keeping the old reminder, and the date is still in the request.
TEST_F(ServerCrmActivityFlowsTest, CompletingSendsTheReminderChoiceWithTheDateTyped)
{
    const struct {
        const char *name;
        QStringList steps; // "note:..", "pick:..", "date:..", "press:<expected error or ok>"
        json body;
    } cases[] = {
        {"clear",
         {QStringLiteral("press:Completion note is required."), QStringLiteral("note:Done, sent quote"),
          QStringLiteral("pick:Clear reminder"), QStringLiteral("press:")},
         {{"completion_note", "Done, sent quote"}, {"reminder_action", "clear"}, {"next_follow_up_date", ""}}},
        {"set needs a date",
         {QStringLiteral("note:Visited"), QStringLiteral("pick:Set new reminder"),
          QStringLiteral("press:Next follow-up date is required."), QStringLiteral("date: 01-03-2026 "),
          QStringLiteral("press:")},
         {{"completion_note", "Visited"}, {"reminder_action", "set"}, {"next_follow_up_date", "01-03-2026"}}},
        {"set then keep",
         {QStringLiteral("note:Visited"), QStringLiteral("pick:Set new reminder"), QStringLiteral("date:02-03-2026"),
          QStringLiteral("pick:Keep existing reminder"), QStringLiteral("press:")},
         {{"completion_note", "Visited"}, {"reminder_action", "keep"}, {"next_follow_up_date", "02-03-2026"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has completed follow-up 71, which removes its button, so each case puts
        // the pending one back before opening the page.
        details->setDetail(detailOf(
            1, json::object(),
            {{"followups", json::array({{{"id", 71}, {"follow_up_date", "01-02-2026"}, {"status", "Pending"}}})}}));
        ServerCrmLeadDetailPage *page = openDetail(1);
        const int loads = loadsOf(1);
        onDialog([&](QDialog *dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Complete Follow-up"));
            auto *dateField = child<QLineEdit>(dialog, "completion-next-date");
            EXPECT_FALSE(dateField->isVisible()) << "only with a new reminder";
            for (const QString &step : c.steps) {
                // Takes everything after the first colon, spaces included. "date: 01-03-2026 "
                // types the padded date, while "press:" gives an empty value, which means the
                // dialog should accept the input.
                const QString value = step.section(QLatin1Char(':'), 1);
                if (step.startsWith(QLatin1String("note:"))) {
                    type(dialog, "completion-note", value);
                } else if (step.startsWith(QLatin1String("date:"))) {
                    // The field is shown only for a new reminder, so a script has to pick "Set new
                    // reminder" before its date step.
                    EXPECT_TRUE(dateField->isVisible());
                    type(dialog, "completion-next-date", value);
                } else if (step.startsWith(QLatin1String("pick:"))) {
                    pick(child<QComboBox>(dialog, "completion-reminder"), value);
                } else {
                    press(dialog, "dialog-confirm");
                    if (!value.isEmpty()) {
                        EXPECT_TRUE(dialog->isVisible());
                        // Joining the two labels checks both at once: the expected message must
                        // show and the other label must stay hidden, or the joined text would not
                        // match.
                        EXPECT_EQ(shownError(dialog, "completion-note-error") +
                                      shownError(dialog, "completion-date-error"),
                                  value);
                    }
                }
            }
        });
        andReload(page, [&] {
            andAction(page, [&] { click(child<QPushButton>(page, "crm-followup-complete")); });
            EXPECT_EQ(snackText(page), QStringLiteral("Follow-up completed."));
        });
        EXPECT_TRUE(dialogSeen);
        const auto sent = requests("PATCH", FakeServerCrmDetail::followupCompletePath(71));
        // Requests from earlier cases stay in the list, so the last one is this case's.
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.last().json(), c.body);
        EXPECT_EQ(loadsOf(1), loads + 1);
        EXPECT_EQ(rows(page, "crm-section-followups").at(0)->iconName(), QStringLiteral("check_circle"));
        // Looked up with findChild because a missing button is the wanted result: a completed
        // follow-up can't be completed again.
        EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("crm-followup-complete")), nullptr);
        stack->back();
    }
}

TEST_F(ServerCrmActivityFlowsTest, ANewVisitStartsFromTheLeadAndRefusesAnUnusableDateOrValue)
{
    ServerCrmLeadDetailPage *page = openDetail(1);
    // Each row names both errors, an empty one meaning that no message may show. The blank date
    // comes after three bad values, so it also proves that the value error goes away once the
    // value is valid.
    const struct {
        const char *name;
        QString date, value, dateError, valueError;
    } refused[] = {
        {"value not a number", QStringLiteral("04-02-2026"), QStringLiteral("abc"), QString(),
         QStringLiteral("Enter an estimated value of 0 or more.")},
        {"negative value", QStringLiteral("04-02-2026"), QStringLiteral("-5"), QString(),
         QStringLiteral("Enter an estimated value of 0 or more.")},
        {"empty value", QStringLiteral("04-02-2026"), QString(), QString(),
         QStringLiteral("Enter an estimated value of 0 or more.")},
        {"blank date", QStringLiteral("  "), QStringLiteral("10"), QStringLiteral("Visit date is required."),
         QString()},
    };
    const QString today = ServerValueRules::_dateText(QDate::currentDate());
    onDialog([&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Site Visit"));
        // A new visit takes its name, assignee, address and value from the lead, where 1250.5 is
        // shown with two decimals as 1250.50. The date starts as today, while time and next
        // follow-up start empty.
        const std::pair<const char *, QString> starts[] = {{"visit-customer-name", QStringLiteral("Ravi Kumar")},
                                                           {"visit-date", today},
                                                           {"visit-time", QString()},
                                                           {"visit-assigned-to", QStringLiteral("Mani")},
                                                           {"visit-estimated-value", QStringLiteral("1250.50")},
                                                           {"visit-next-follow-up", QString()}};
        for (const auto &[name, text] : starts)
            EXPECT_EQ(lineText(dialog, name), text) << name;
        EXPECT_EQ(child<QPlainTextEdit>(dialog, "visit-site-address")->toPlainText(),
                  QStringLiteral("12 Gandhi Road, Madurai"));
        EXPECT_EQ(child<QComboBox>(dialog, "visit-status")->currentText(), QStringLiteral("Scheduled"));
        for (const auto &c : refused) {
            SCOPED_TRACE(c.name);
            type(dialog, "visit-date", c.date);
            type(dialog, "visit-estimated-value", c.value);
            press(dialog, "dialog-confirm");
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(shownError(dialog, "visit-date-error"), c.dateError);
            EXPECT_EQ(shownError(dialog, "visit-estimated-value-error"), c.valueError);
        }
        type(dialog, "visit-date", QStringLiteral("04-02-2026"));
        // The value is trimmed and rounded to two decimals, so " 1250.505 " has to arrive as
        // 1250.51.
        type(dialog, "visit-estimated-value", QStringLiteral(" 1250.505 "));
        pick(child<QComboBox>(dialog, "visit-status"), QStringLiteral("Completed"));
        press(dialog, "dialog-confirm");
    });
    andReload(page, [&] {
        andAction(page, [&] { click(button(page, "crm-add-site-visit")); });
        EXPECT_EQ(snackText(page), QStringLiteral("Site visit saved."));
    });
    const auto sent = requests("POST", FakeServerCrmDetail::leadPath(1, QStringLiteral("site-visits")));
    ASSERT_EQ(sent.size(), 1);
    const json body = sent.last().json();
    // The requirement was not typed in this dialog; it comes from the lead. Fields left blank are
    // sent as empty strings and not left out.
    EXPECT_EQ(body, json({{"customer_name", "Ravi Kumar"},
                          {"visit_date", "04-02-2026"},
                          {"visit_time", ""},
                          {"assigned_to", "Mani"},
                          {"site_address", "12 Gandhi Road, Madurai"},
                          {"requirement", "4 camera CCTV"},
                          {"estimated_value", 1250.51},
                          {"status", "Completed"},
                          {"notes", ""},
                          {"visit_result", ""},
                          {"next_follow_up_date", ""}}));
    EXPECT_TRUE(body["estimated_value"].is_number());
    EXPECT_EQ(section(page, "crm-section-site-visits")->title(), QStringLiteral("Site Visits (2)"));
}

// Confirming without a change shows where each value comes from. The visit's own values win over
// the lead's, so the name stays "Ravi K", but the empty assignee and the absent requirement are
// taken from the lead and become part of the visit on saving.
TEST_F(ServerCrmActivityFlowsTest, AnUnchangedEditSendsAllElevenKeysFromTheVisit)
{
    ServerCrmLeadDetailPage *page = openDetail(1);
    onDialog([&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Site Visit"));
        // A whole amount is shown without decimals, unlike the lead's 1250.50 in a new visit.
        EXPECT_EQ(lineText(dialog, "visit-estimated-value"), QStringLiteral("1500"));
        EXPECT_EQ(lineText(dialog, "visit-assigned-to"), QStringLiteral("Mani")) << "an empty value takes the lead's";
        press(dialog, "dialog-confirm");
    });
    andReload(page, [&] {
        andAction(page, [&] { pickVisitMenu(rows(page, "crm-section-site-visits").at(0), QStringLiteral("Edit")); });
        EXPECT_EQ(snackText(page), QStringLiteral("Site visit updated."));
    });
    const auto sent = requests("PATCH", FakeServerCrmDetail::siteVisitPath(81));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.last().json(), json({{"customer_name", "Ravi K"},
                                        {"visit_date", "03-02-2026"},
                                        {"visit_time", "10:30"},
                                        {"assigned_to", "Mani"},
                                        {"site_address", "Plot 4"},
                                        {"requirement", "4 camera CCTV"},
                                        {"estimated_value", 1500.0},
                                        {"status", "Rescheduled"},
                                        {"notes", "gate code 12"},
                                        {"visit_result", ""},
                                        {"next_follow_up_date", ""}}));
}

TEST_F(ServerCrmActivityFlowsTest, DeletingAsksFirstAndCancelSendsNothing)
{
    ServerCrmLeadDetailPage *page = openDetail(1);
    const QString path = FakeServerCrmDetail::siteVisitPath(81);
    const struct {
        const char *name;
        QString answer;
        // Cancel has to come first, since deleting removes the only visit and with it the menu the
        // other case needs. The count covers the whole test, so it goes from 0 to 1.
        int deletes;
    } cases[] = {{"cancel", QStringLiteral("Cancel"), 0}, {"delete", QStringLiteral("Delete"), 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty if no message box comes, so the text check below also proves that the user
        // was asked.
        QString asked;
        onNextModalDialog<QMessageBox>(stack.get(), [&](QMessageBox *box) {
            asked = box->text() + QStringLiteral(" / ") + box->informativeText();
            for (QAbstractButton *choice : box->buttons()) {
                if (choice->text() == c.answer)
                    QTest::mouseClick(choice, Qt::LeftButton);
            }
        });
        const auto step = [&] { pickVisitMenu(rows(page, "crm-section-site-visits").at(0), QStringLiteral("Delete")); };
        if (c.deletes) {
            andReload(page, [&] {
                andAction(page, step);
                EXPECT_EQ(snackText(page), QStringLiteral("Site visit deleted."));
            });
        } else {
            // A cancelled delete sends no request, so there is no action or reload to wait for;
            // handling the pending events is enough to show that nothing started.
            step();
            ASSERT_TRUE(drainEvents());
            EXPECT_FALSE(page->isBusy());
        }
        EXPECT_EQ(asked, QStringLiteral("Delete site visit? / This removes only this CRM site visit entry."));
        EXPECT_EQ(requests("DELETE", path).size(), c.deletes);
    }
    EXPECT_EQ(section(page, "crm-section-site-visits")->title(), QStringLiteral("Site Visits (0)"));
}

TEST_F(ServerCrmActivityFlowsTest, WhileAFollowUpIsHeldNothingElseStartsAndTheUncertainOutcomeReloadsNothing)
{
    ServerCrmLeadDetailPage *page = openDetail(1);
    const int loads = loadsOf(1);
    // The server takes the post but never answers, which keeps the page busy long enough to look
    // at it and then ends in an unknown result.
    server->answerOnce("POST", FakeServerCrmDetail::leadPath(1, QStringLiteral("followups")), FakeAnswer::noAnswer());
    onDialog([&](QDialog *dialog) {
        type(dialog, "followup-note", QStringLiteral("Call"));
        press(dialog, "dialog-confirm");
    });
    // The spy is used directly because andAction would return only after the request ended, too
    // late to check the page while it is busy.
    QSignalSpy ended(page, &ServerCrmLeadDetailPage::actionFinished);
    click(button(page, "crm-add-followup"));
    ASSERT_TRUE(erp::test::eventually([&] { return !followupPosts().isEmpty(); }));
    EXPECT_TRUE(page->isBusy());
    for (const char *name : {"crm-add-followup", "crm-add-site-visit", "crm-link-quotation", "crm-followup-complete"})
        EXPECT_FALSE(button(page, name)->isEnabled()) << name;
    EXPECT_FALSE(child<QToolButton>(page, "crm-site-visit-menu")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(page, "crm-lead-edit")->isEnabled());
    // Setting a new answer also resets dialogSeen, which the first dialog had set to true. Without
    // that, the check below could not tell whether a second dialog opened.
    onDialog([](QDialog *dialog) { dialog->reject(); });
    page->addFollowup(); // asked directly, it still waits
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(dialogSeen);
    EXPECT_EQ(followupPosts().size(), 1);

    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(snackText(page), QStringLiteral("Save result could not be confirmed. Check the tunnel and server records "
                                              "before saving again. Refresh this lead before trying again."));
    EXPECT_TRUE(button(page, "crm-add-followup")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(page, "crm-lead-edit")->isEnabled());
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(page->isLoading());
    // The follow-up may or may not have been stored, so the page neither loads again nor repeats
    // the post by itself; it tells the user to refresh.
    EXPECT_EQ(loadsOf(1), loads);
    EXPECT_EQ(followupPosts().size(), 1);
}

// A success status is not enough for the page: the answer must also fit the write. An update of
// visit 81 answered with id 80 counts as unconfirmed, and so does a delete answered with deleted
// false. A plain refusal such as the 422 shows the server's own text with no hint to refresh.
TEST_F(ServerCrmActivityFlowsTest, AnAnswerThatDoesNotConfirmTheWriteIsShownAndReloadsNothing)
{
    ServerCrmLeadDetailPage *page = openDetail(1);
    const struct {
        const char *name;
        QByteArray method;
        QString path;
        FakeAnswer answer;
        std::function<void()> start;
        QString message;
    } cases[] = {
        {"follow-up without lead_id", "POST", FakeServerCrmDetail::leadPath(1, QStringLiteral("followups")),
         FakeAnswer::json(201, json{{"id", 99}}), [&] { click(button(page, "crm-add-followup")); },
         QStringLiteral("CRM follow-up save result could not be confirmed. Refresh this lead before trying again.")},
        {"visit update of another id", "PATCH", FakeServerCrmDetail::siteVisitPath(81),
         FakeAnswer::json(200, json{{"id", 80}}),
         [&] { pickVisitMenu(rows(page, "crm-section-site-visits").at(0), QStringLiteral("Edit")); },
         QStringLiteral("CRM site visit update could not be confirmed. Refresh this lead before trying again.")},
        {"refused delete", "DELETE", FakeServerCrmDetail::siteVisitPath(81),
         FakeAnswer::json(200, json{{"deleted", false}}),
         [&] { pickVisitMenu(rows(page, "crm-section-site-visits").at(0), QStringLiteral("Delete")); },
         QStringLiteral("The server did not confirm the site visit delete. Refresh this lead to see what it kept.")},
        {"server refusal", "POST", FakeServerCrmDetail::leadPath(1, QStringLiteral("site-visits")),
         FakeAnswer::detail(422, "Visit date must be DD-MM-YYYY"), [&] { click(button(page, "crm-add-site-visit")); },
         QStringLiteral("Visit date must be DD-MM-YYYY")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int loads = loadsOf(1);
        server->answerOnce(c.method, c.path, c.answer);
        // One answer serves all four flows. The follow-up needs a note or its dialog would refuse
        // to close, the visit dialogs are confirmed as they were filled, and the delete question
        // is a message box answered by its button's text.
        onDialog([](QDialog *dialog) {
            if (auto *note = dialog->findChild<QPlainTextEdit *>(QStringLiteral("followup-note")))
                QTest::keyClicks(note, QStringLiteral("Call"));
            if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                for (QAbstractButton *choice : box->buttons()) {
                    if (choice->text() == QStringLiteral("Delete"))
                        QTest::mouseClick(choice, Qt::LeftButton);
                }
                return;
            }
            press(dialog, "dialog-confirm");
        });
        andAction(page, c.start);
        EXPECT_EQ(snackText(page), c.message);
        ASSERT_TRUE(drainEvents());
        EXPECT_FALSE(page->isLoading());
        EXPECT_EQ(loadsOf(1), loads);
        // No two cases share both method and path, so a count of 1 means that this write was sent
        // once and not repeated.
        EXPECT_EQ(requests(c.method, c.path).size(), 1);
    }
}

TEST_F(ServerCrmActivityFlowsTest, ALoadThatEndsWhileAFlowsDialogIsOpenLeavesTheFlowWorking)
{
    ServerCrmLeadDetailPage *page = openDetail(1);
    // A refresh pressed just before "Complete" answers while the dialog is open.
    json fresh = details->detail(1);
    fresh["lead"]["name"] = "Ravi Kumar (refreshed)";
    // Only the first load after this gets the changed name, about 200 ms late. The next one gets
    // the fake server's usual detail, so the name on the page tells which load it shows.
    server->answerOnce("GET", FakeServerCrmDetail::leadPath(1), FakeAnswer::delayed(200, FakeAnswer::json(200, fresh)));
    QSignalSpy loaded(page, &ServerCrmLeadDetailPage::loadFinished);
    click(child<QToolButton>(page, "crm-lead-refresh"));
    onDialog([&](QDialog *dialog) {
        // Waiting here keeps the dialog open until the refresh has ended, so the page has taken
        // new data before the user confirms. The flow must still complete follow-up 71.
        EXPECT_TRUE(loaded.wait(3000)) << "the refresh ends under the dialog";
        type(dialog, "completion-note", QStringLiteral("Done"));
        press(dialog, "dialog-confirm");
    });
    andAction(page, [&] { click(child<QPushButton>(page, "crm-followup-complete")); });
    EXPECT_TRUE(dialogSeen);
    // andReload would not do here, because its spy would also count the refresh that ends under
    // the dialog. This one starts after the action has ended and so sees just the reload that
    // follows the completion.
    QSignalSpy reloaded(page, &ServerCrmLeadDetailPage::loadFinished);
    EXPECT_TRUE(reloaded.wait(3000)) << "the completion reloads";
    EXPECT_EQ(requests("PATCH", FakeServerCrmDetail::followupCompletePath(71)).size(), 1);
    EXPECT_EQ(snackText(page), QStringLiteral("Follow-up completed."));
    EXPECT_EQ(child<QLabel>(page, "lead-summary-name")->text(), QStringLiteral("Ravi Kumar"))
        << "the reload after the completion shows the server's lead";
}

} // namespace
} // namespace erp::test
