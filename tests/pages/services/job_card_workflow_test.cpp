/*
 * Drives the job card page's status changes and technician notes the way a user would, then checks
 * both the stored card and the message on screen. Typical flow: a card is inserted through the
 * fixture, a handler for the expected dialog is registered with onDialog, and updateStatus or a
 * button on the details sheet starts the action. The handler therefore has to be in place before
 * the action that opens its dialog. Results are read back from the database with cardRow and
 * history, so an expectation covers what was saved as well as what was shown.
 */
#include "database/service/service_job_card_store.h"
#include "models/service/service_job_card_notes.h"
#include "pages/services/job_card_page_fixture.h"
#include "pages/services/not_done_reason_dialog.h"
#include "pages/services/service_job_card_completion_dialog.h"
#include "pages/services/service_job_card_status_menu.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "utils/row_value.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace erp {
namespace {

// Adds a product and shorthand for reaching dialog rows on top of the page fixture, which supplies
// the database, the page and the card builders used below.
class JobCardWorkflowTest : public test::JobCardPageTest {
protected:
    void SetUp() override
    {
        // Must come first: open() and addProduct() rely on what the base fixture sets up.
        JobCardPageTest::SetUp();
        open();
        product = addProduct(QStringLiteral("Hard disk"), 5);
    }
    ServiceJobCardWorkflowActions *actions() const { return page->workflowActions(); }
    // Builds a card that is ready to complete: it is in Work in Process and has one part row,
    // required 1 and reserved 1. Without that row updateStatus refuses before showing the
    // completion dialog; with fewer reserved than required the completion itself is refused.
    qint64 workedCard(const QString &number, const QString &notes = {})
    {
        const qint64 id = jobCard(number, QStringLiteral("Work in Process"), QStringLiteral("2026-05-06T09:00:00"),
                                  {{QStringLiteral("notes"), notes}});
        addPartRow(id, product, 1, 1);
        return id;
    }
    static QStringList itemTexts(QDialog *dialog) { return labelTexts(dialog, QStringLiteral("item-text")); }
    // Types into the field without adding the item; a test must still press ADD or Return, or
    // leave the text there on purpose.
    static void typeItem(QDialog *dialog, const QString &text)
    {
        QTest::keyClicks(test::child<QLineEdit>(dialog, "checklist-item-field"), text);
    }
    // Finds the chip by the item's zero-based position, looking the rows up again on each call so
    // that no pointer is kept across a change to the list. The index must exist, because at() does
    // not accept one past the end.
    static QPushButton *chipOf(QDialog *dialog, int index, const char *name)
    {
        return dialog->findChildren<QFrame *>(QStringLiteral("checklist-item"))
            .at(index)
            ->findChild<QPushButton *>(QString::fromUtf8(name));
    }
    // Reads the status history through the store. Tests use last() for the newest entry and size()
    // or isEmpty() to prove how many changes were recorded.
    Rows history(qint64 id) { return ServiceJobCardStore(*db).getServiceJobCardStatusHistory(id); }
    qint64 product = 0;
};

TEST_F(JobCardWorkflowTest, CompletingWithoutWorkOnlySaysSo)
{
    // No part or labour row is added here, which is the condition under test.
    const qint64 id = jobCard(QStringLiteral("JC-1"), QStringLiteral("Work in Process"));
    bool dialogShown = false;
    // Rejects a dialog that should not appear, so that a regression shows up as a failed flag
    // instead of a dialog left waiting for input.
    onDialog<QDialog>([&](QDialog *dialog) {
        dialogShown = true;
        dialog->reject();
    });
    actions()->updateStatus(cardRow(id), QStringLiteral("Completed"));
    settle();
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(snack(), QStringLiteral("Add at least one Parts or Labour entry before completing this Job Card."));
    EXPECT_TRUE(snackIsError());
    EXPECT_EQ(RowValue::text(cardRow(id), QStringLiteral("job_status")), QStringLiteral("Work in Process"));
}

// Starts from notes the form wrote, with one item done, one not done with a reason and one
// unanswered. The completion dialog takes over the texts but not the answers, so the three of them
// need a fresh decision.
TEST_F(JobCardWorkflowTest, TheFormsItemsOpenPendingAndAnUnaddedItemMustBeConfirmed)
{
    const QString notes =
        ServiceJobCardNotes::formNotes(QStringLiteral("Typed"), QString(),
                                       {{QStringLiteral("Check camera 1"), true, {}},
                                        {QStringLiteral("Replace SMPS"), false, QStringLiteral("no stock")},
                                        {QStringLiteral("Test backup"), std::nullopt, {}}});
    const qint64 id = workedCard(QStringLiteral("JC-2"), notes);
    onDialog<ServiceJobCardCompletionDialog>([&](ServiceJobCardCompletionDialog *dialog) {
        EXPECT_EQ(labelTexts(dialog, QStringLiteral("dialog-title")), QStringList({QStringLiteral("COMPLETE JC-2")}));
        EXPECT_EQ(itemTexts(dialog),
                  QStringList({QStringLiteral("1. Check camera 1"), QStringLiteral("2. Replace SMPS"),
                               QStringLiteral("3. Test backup")}));
        // Three markers for three items: the earlier true and false answers count as pending too.
        EXPECT_EQ(dialog->findChildren<QLabel *>(QStringLiteral("pending-marker")).size(), 3);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(chipOf(dialog, i, "done-chip"), Qt::LeftButton);
        // X stays in the field without ADD. Pressing COMPLETE turns it into a fourth, pending item
        // and refuses to finish, so typed text is not silently dropped.
        typeItem(dialog, QStringLiteral("X"));
        press(dialog, QStringLiteral("COMPLETE JOB CARD"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(snack(dialog), QStringLiteral("Please mark \"X\" as Done or Not Done."));
        // Lets the list catch up before the new row is read.
        settle();
        EXPECT_EQ(itemTexts(dialog).last(), QStringLiteral("4. X"));
        press(dialog, QStringLiteral("CANCEL"));
    });
    actions()->updateStatus(cardRow(id), QStringLiteral("Completed"));
    // Cancelling must discard the three answers and the added item, leaving the notes exactly as
    // the form wrote them.
    EXPECT_EQ(cardRow(id).value(QStringLiteral("notes")).toString(), notes);
    EXPECT_EQ(RowValue::text(cardRow(id), QStringLiteral("job_status")), QStringLiteral("Work in Process"));
}

// Walks the whole completion: an empty checklist is refused, A is added and marked done, B is
// added and marked not done with a reason, and a note is typed. The result is appended after the
// notes the card already had.
TEST_F(JobCardWorkflowTest, ACompletionAppendsItsSectionAndRecordsTheNote)
{
    const qint64 id = workedCard(QStringLiteral("JC-3"), QStringLiteral("Earlier notes"));
    onDialog<ServiceJobCardCompletionDialog>([&](ServiceJobCardCompletionDialog *dialog) {
        EXPECT_EQ(labelTexts(dialog, QStringLiteral("empty-checklist")),
                  QStringList({ServiceJobCardCompletionDialog::kNoItems}));
        press(dialog, QStringLiteral("COMPLETE JOB CARD"));
        EXPECT_EQ(snack(dialog),
                  QStringLiteral("Add at least one Service Complaint Checklist item before completion."));
        typeItem(dialog, QStringLiteral("A"));
        press(dialog, QStringLiteral("ADD"));
        typeItem(dialog, QStringLiteral("B"));
        // Return in the field adds the item just as ADD does, giving B index 1 after A at index 0.
        QTest::keyClick(test::child<QLineEdit>(dialog, "checklist-item-field"), Qt::Key_Return);
        settle();
        QTest::mouseClick(chipOf(dialog, 0, "done-chip"), Qt::LeftButton);
        settle();
        // Not Done asks for the reason: first cancelled, then an empty one refused.
        onDialog<NotDoneReasonDialog>([](NotDoneReasonDialog *reason) { press(reason, QStringLiteral("CANCEL")); });
        QTest::mouseClick(chipOf(dialog, 1, "not-done-chip"), Qt::LeftButton);
        settle();
        // A is done, so the one remaining marker belongs to B: cancelling the reason leaves the
        // item pending instead of marking it not done.
        EXPECT_EQ(dialog->findChildren<QLabel *>(QStringLiteral("pending-marker")).size(), 1);
        onDialog<NotDoneReasonDialog>([this](NotDoneReasonDialog *reason) {
            press(reason, QStringLiteral("SAVE REASON"));
            EXPECT_TRUE(reason->isVisible());
            EXPECT_EQ(snack(reason), QStringLiteral("Reason is required."));
            // The surrounding spaces are there to be trimmed: " R " becomes "R" in the dialog and
            // in the saved notes.
            QTest::keyClicks(test::child<QPlainTextEdit>(reason, "reason-field"), QStringLiteral(" R "));
            press(reason, QStringLiteral("SAVE REASON"));
        });
        QTest::mouseClick(chipOf(dialog, 1, "not-done-chip"), Qt::LeftButton);
        settle();
        EXPECT_EQ(labelTexts(dialog, QStringLiteral("item-reason")), QStringList({QStringLiteral("Reason: R")}));
        QTest::keyClicks(test::child<QPlainTextEdit>(dialog, "completion-note-field"), QStringLiteral("N"));
        press(dialog, QStringLiteral("COMPLETE JOB CARD"));
    });
    actions()->updateStatus(cardRow(id), QStringLiteral("Completed"));
    settle();

    const Row after = cardRow(id);
    // The order is fixed: earlier notes, completion note, checklist, with a blank line between
    // sections and the reason indented below its item.
    EXPECT_EQ(RowValue::text(after, QStringLiteral("notes")),
              QStringLiteral("Earlier notes\n\nTECHNICIAN COMPLETION NOTE:\nN\n\nSERVICE COMPLETION CHECKLIST:\n"
                             "- DONE: A\n- NOT DONE: B\n  REASON: R"));
    EXPECT_EQ(RowValue::text(after, QStringLiteral("job_status")), QStringLiteral("Completed"));
    // The history entry carries just the typed note, not the combined text stored on the card.
    EXPECT_EQ(RowValue::text(history(id).last(), QStringLiteral("notes")), QStringLiteral("N"));
    EXPECT_EQ(snack(), QStringLiteral("JC-3 \u2192 Completed successfully."));
    EXPECT_FALSE(snackIsError());
}

// The checklist is valid here, so the refusal comes from the stock check made when saving. The
// dialog has to survive it, leave its saving state and show the error itself, so the user can
// still cancel.
TEST_F(JobCardWorkflowTest, ARefusedCompletionStaysOpenAndChangesNothing)
{
    const qint64 id = jobCard(QStringLiteral("JC-4"), QStringLiteral("Site Visit"), QStringLiteral("2026-05-06"),
                              {{QStringLiteral("notes"), QStringLiteral("Keep me")}});
    // Two required but one reserved, the numbers that return in the error text.
    addPartRow(id, product, 2, 1);
    const Row before = cardRow(id);
    onDialog<ServiceJobCardCompletionDialog>([&](ServiceJobCardCompletionDialog *dialog) {
        typeItem(dialog, QStringLiteral("A"));
        press(dialog, QStringLiteral("ADD"));
        settle();
        QTest::mouseClick(chipOf(dialog, 0, "done-chip"), Qt::LeftButton);
        settle();
        press(dialog, QStringLiteral("COMPLETE JOB CARD"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isSaving());
        EXPECT_EQ(snack(dialog),
                  QStringLiteral("Could not complete Job Card: Bad state: Cannot complete Job Card. Hard "
                                 "disk is not fully reserved from stock. Required: 2, Reserved: 1."));
        EXPECT_TRUE(snackIsError(dialog));
        press(dialog, QStringLiteral("CANCEL"));
    });
    actions()->updateStatus(cardRow(id), QStringLiteral("Completed"));
    // Compares the entire row, so a half-finished save that changed the notes or another column
    // would fail even if the status stayed the same.
    EXPECT_EQ(cardRow(id), before);
    EXPECT_TRUE(history(id).isEmpty());
}

// Delivering an invoiced card first asks about follow-up. NO delivers it and stores 0 for the
// follow-up flag; dismissing the question with Escape abandons the delivery and leaves the card
// Invoiced.
TEST_F(JobCardWorkflowTest, DeliveryAsksAboutTheFollowUp)
{
    // An empty answer stands for Escape, an empty message for no snack bar, and an invalid
    // followUp for a flag that is not checked.
    struct Case {
        const char *number;
        const char *answer;
        const char *message;
        QVariant followUp;
        const char *status;
    };
    const Case cases[] = {
        {"JC-5", "NO", "JC-5 \u2192 Delivery / Done. After Service follow-up not needed.", 0, "Delivered"},
        {"JC-6", "", "", QVariant(), "Invoiced"},
    };
    for (const Case &c : cases) {
        const QString number = QString::fromUtf8(c.number);
        const qint64 id = jobCard(number, QStringLiteral("Invoiced"), QStringLiteral("2026-05-06"),
                                  {{QStringLiteral("invoice_status"), QStringLiteral("Invoiced")},
                                   {QStringLiteral("invoice_number"), QStringLiteral("GST-") + number}});
        // The bill uses the same number as the card's invoice_number, GST-JC-5 in the first case,
        // so the card and its invoice agree.
        addServiceBill(QStringLiteral("GST-") + number, id, 500.0);
        // Removes the bar left by the previous case at once. JC-6 expects no message, and the text
        // from JC-5 would otherwise still be found.
        if (auto *bar = SnackBar::current(page.data()))
            delete bar;
        onDialog<QDialog>([&](QDialog *dialog) {
            EXPECT_EQ(
                labelTexts(dialog, QStringLiteral("dialog-text")).value(0),
                QStringLiteral("For %1, is future follow-up needed?\n\nFOLLOW-UP NEEDED:\n3rd Day \u2192 3 Months "
                               "\u2192 6 Months \u2192 1 Year\n\nFOLLOW-UP NOT NEEDED:\nNo future After Service "
                               "reminders will be created.")
                    .arg(number));
            if (QString::fromUtf8(c.answer).isEmpty())
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                press(dialog, QString::fromUtf8(c.answer));
        });
        actions()->updateStatus(cardRow(id), QStringLiteral("Delivered"));
        const Row after = cardRow(id);
        EXPECT_EQ(RowValue::text(after, QStringLiteral("job_status")), QString::fromUtf8(c.status)) << c.number;
        EXPECT_EQ(snack(), QString::fromUtf8(c.message)) << c.number;
        // JC-6 is never delivered, so it has no answer to compare.
        if (c.followUp.isValid()) {
            EXPECT_EQ(after.value(QStringLiteral("after_service_followup_required")).toInt(), c.followUp.toInt());
        }
    }
}

// Builds the menus directly from plain maps, without stored cards. An invoiced card is offered
// delivery alone, while a waiting card lists Invoiced and Delivery / Done but keeps them disabled.
TEST_F(JobCardWorkflowTest, TheStatusMenuOffersWhatTheCardMayBecome)
{
    const QVariantMap invoiced{{QStringLiteral("job_status"), QStringLiteral("Invoiced")},
                               {QStringLiteral("invoice_status"), QStringLiteral("Invoiced")}};
    ServiceJobCardStatusMenu invoicedMenu(invoiced);
    QStringList entries;
    for (QPushButton *entry : invoicedMenu.findChildren<QPushButton *>(QStringLiteral("status-entry")))
        entries.append(entry->text());
    EXPECT_EQ(entries, QStringList({QStringLiteral("Delivery / Done")}));

    const QVariantMap waiting{{QStringLiteral("job_status"), QStringLiteral("Waiting for Parts")}};
    ServiceJobCardStatusMenu menu(waiting);
    // Needed for the visibility checks below: isVisible() is false for a child whose window has
    // not been shown, so a collapsed entry could not be told from an expanded one.
    menu.show();
    EXPECT_EQ(labelTexts(&menu, QStringLiteral("status-menu-heading")),
              QStringList({QStringLiteral("Status: Waiting for Parts")}));
    EXPECT_FALSE(menu.entry(QStringLiteral("Invoiced"))->isEnabled());
    EXPECT_FALSE(menu.entry(QStringLiteral("Delivery / Done"))->isEnabled());
    EXPECT_TRUE(menu.entry(QStringLiteral("Complete"))->isEnabled());
    // The waiting statuses unfold under their group; the current one is marked.
    EXPECT_FALSE(menu.entry(QStringLiteral("Waiting for Parts"))->isVisible());
    QTest::mouseClick(menu.entry(QStringLiteral("Waiting")), Qt::LeftButton);
    EXPECT_TRUE(menu.entry(QStringLiteral("Waiting for Parts"))->isVisible());
    EXPECT_TRUE(menu.entry(QStringLiteral("Waiting for Parts"))->property("current").toBool());
    QTest::mouseClick(menu.entry(QStringLiteral("Waiting for Warranty")), Qt::LeftButton);
    // The menu reports the picked status through chosen() and changes no card itself; applying it
    // is left to the caller.
    EXPECT_EQ(menu.chosen(), std::optional<QString>(QStringLiteral("Waiting for Warranty")));
}

// Changes the status twice directly and once through the sheet. Choosing the current status again
// is answered with a plain message, not an error.
TEST_F(JobCardWorkflowTest, StatusChangesReportWhatHappened)
{
    const qint64 id = jobCard(QStringLiteral("JC-7"), QStringLiteral("Site Visit"));
    struct Case {
        const char *status;
        const char *message;
    };
    const Case cases[] = {
        {"Waiting for Parts", "JC-7 \u2192 Waiting for Parts"},
        {"Waiting for Parts", "JC-7 is already Waiting for Parts."},
    };
    for (const Case &c : cases) {
        // The card is read again for each case, so the second call sees the status the first one
        // saved.
        actions()->updateStatus(cardRow(id), QString::fromUtf8(c.status));
        EXPECT_EQ(snack(), QString::fromUtf8(c.message));
        EXPECT_FALSE(snackIsError());
    }
    // Two calls but one entry: repeating the current status records nothing.
    EXPECT_EQ(history(id).size(), 1);

    // Through the sheet's chip and the menu.
    ServiceJobCardDetailsSheet *sheet = openSheet(id);
    onDialog<ServiceJobCardStatusMenu>([](ServiceJobCardStatusMenu *menu) {
        QTest::mouseClick(menu->entry(QStringLiteral("Out Source")), Qt::LeftButton);
    });
    QTest::mouseClick(test::child<QPushButton>(sheet, "status-chip"), Qt::LeftButton);
    // Polls the stored status, since the change may land after the click has returned.
    ASSERT_EVENTUALLY_EQ(RowValue::text(cardRow(id), QStringLiteral("job_status")), QStringLiteral("Out Source"),
                         erp::test::kGenerousWaitMs);
    EXPECT_EQ(snack(), QStringLiteral("JC-7 \u2192 Out Source"));
}

// Follows the cancellation dialog from its warning to the password. A wrong password keeps the
// card at Site Visit with no message on the page; the right one cancels it.
TEST_F(JobCardWorkflowTest, CancellationNeedsTheLoginPassword)
{
    struct Case {
        const char *number;
        const char *password;
        const char *status;
        const char *message;
    };
    const Case cases[] = {
        {"JC-8", "wrong", "Site Visit", ""},
        {"JC-9", "admin-pass", "Cancelled", "JC-9 cancelled."},
    };
    for (const Case &c : cases) {
        const qint64 id = jobCard(QString::fromUtf8(c.number), QStringLiteral("Site Visit"));
        // Clears the previous message so that an empty expectation really means nothing was shown.
        if (auto *bar = SnackBar::current(page.data()))
            delete bar;
        ServiceJobCardDetailsSheet *sheet = openSheet(id);
        onDialog<QDialog>([&](QDialog *dialog) {
            EXPECT_EQ(labelTexts(dialog, QStringLiteral("confirmation-text")).value(0),
                      QStringLiteral("Cancel Service Job Card %1? The record will remain in history and cannot be used "
                                     "for further editing or payments.")
                          .arg(QString::fromUtf8(c.number)));
            press(dialog, QStringLiteral("CONTINUE"));
            QTest::keyClicks(test::child<QLineEdit>(dialog, "password-field"), QString::fromUtf8(c.password));
            press(dialog, QStringLiteral("CONFIRM CANCELLATION"));
            // Still visible means the password was refused. BACK and then KEEP leave the dialog
            // without cancelling; after a correct password it is already closed and these buttons
            // must not be pressed.
            if (dialog->isVisible()) {
                press(dialog, QStringLiteral("BACK"));
                press(dialog, QStringLiteral("KEEP"));
            }
        });
        QTest::mouseClick(sheet->button(QStringLiteral("CANCEL SERVICE")), Qt::LeftButton);
        // The card is read once no modal dialog is left, so the outcome is settled.
        ASSERT_EVENTUALLY(QApplication::activeModalWidget() == nullptr, erp::test::kGenerousWaitMs);
        settle();
        EXPECT_EQ(RowValue::text(cardRow(id), QStringLiteral("job_status")), QString::fromUtf8(c.status)) << c.number;
        EXPECT_EQ(snack(), QString::fromUtf8(c.message)) << c.number;
    }
}

// Follows a note from typing to display. It is stored in the history with a "TECHNICIAN NOTE: "
// prefix, under the technician's name, and the reopened sheet shows the body without that prefix.
TEST_F(JobCardWorkflowTest, TechnicianNotesAreStoredTrimmedAndShownWithoutTheirHeading)
{
    const qint64 id = jobCard(QStringLiteral("JC-10"), QStringLiteral("Work in Process"), QStringLiteral("2026-05-06"),
                              {{QStringLiteral("technician"), QStringLiteral("  Arun ")}});
    // Created before the sheet is opened so that it counts the first opening as well. The wait for
    // 2 below means the sheet was opened again after saving.
    QSignalSpy reopened(page.data(), &ServiceJobCardManagementPage::detailsOpened);
    ServiceJobCardDetailsSheet *sheet = openSheet(id);
    onDialog<QDialog>([this](QDialog *dialog) {
        // The card holds "  Arun " and the field offers it trimmed; the same name ends up as
        // changed_by.
        EXPECT_EQ(test::child<QLineEdit>(dialog, "technician-field")->text(), QStringLiteral("Arun"));
        press(dialog, QStringLiteral("SAVE NOTE"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(snack(dialog), QStringLiteral("Enter Technician Note."));
        // Blank lines around the note.
        auto *field = test::child<QPlainTextEdit>(dialog, "note-field");
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("  SMPS checked  "));
        QTest::keyClick(field, Qt::Key_Return);
        press(dialog, QStringLiteral("SAVE NOTE"));
    });
    QTest::mouseClick(sheet->button(QStringLiteral("ADD TECHNICIAN NOTE")), Qt::LeftButton);
    ASSERT_EVENTUALLY_EQ(reopened.count(), 2, erp::test::kGenerousWaitMs);

    const Row note = history(id).last();
    EXPECT_EQ(RowValue::text(note, QStringLiteral("notes")), QStringLiteral("TECHNICIAN NOTE: SMPS checked"));
    EXPECT_EQ(RowValue::text(note, QStringLiteral("changed_by")), QStringLiteral("Arun"));
    // Takes the sheet that was opened after the save; the earlier pointer belongs to the sheet
    // from before the note existed.
    ServiceJobCardDetailsSheet *fresh = page->openSheet();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(labelTexts(fresh, QStringLiteral("note-body")), QStringList({QStringLiteral("SMPS checked")}));
    EXPECT_EQ(labelTexts(fresh, QStringLiteral("note-by")), QStringList({QStringLiteral("Arun")}));
    const QStringList times = labelTexts(fresh, QStringLiteral("note-time"));
    ASSERT_EQ(times.size(), 1);
    // Compares with the shared formatter, so the sheet and the helper cannot drift apart. The
    // pattern that follows pins the shape itself, such as 06-05-2026 09:00, which this comparison
    // alone would not catch.
    EXPECT_EQ(times.first(), ServiceJobCardNotes::technicianNoteTime(note.value(QStringLiteral("changed_at"))));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d$")).match(times.first()).hasMatch());
    EXPECT_EQ(snack(), QStringLiteral("Technician Note saved."));
}

// Both refusals come before any dialog, so no handler is registered. A cancelled card rejects a
// status change as an error, and a card at Site Visit rejects a technician note.
TEST_F(JobCardWorkflowTest, CancelledCardsRefuseChangesAndNotesNeedWorkInProcess)
{
    const qint64 cancelled = jobCard(QStringLiteral("JC-11"), QStringLiteral("Cancelled"));
    actions()->updateStatus(cardRow(cancelled), QStringLiteral("Site Visit"));
    EXPECT_EQ(snack(), QStringLiteral("Cancelled Job Cards cannot be edited."));
    EXPECT_TRUE(snackIsError());
    const qint64 visit = jobCard(QStringLiteral("JC-12"), QStringLiteral("Site Visit"));
    actions()->addTechnicianWorkNote(cardRow(visit));
    EXPECT_EQ(snack(), QStringLiteral("Technician Note can be added only while the Job Card is Work in Process."));
    // The refused note must leave no trace in the history, where notes are stored.
    EXPECT_TRUE(history(visit).isEmpty());
}

} // namespace
} // namespace erp
