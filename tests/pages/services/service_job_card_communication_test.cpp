/*
 * Tests what staff can do from a job card about its customer: write a note, read the note history
 * and look through the customer's earlier jobs. The actions run on a real database with a fixed
 * clock, and their two callbacks fill `messages` and `openedCards`, which the tests compare. The
 * dialogs are modal, so a handler is registered before the call that opens one. Where one dialog
 * leads to another, the second handler is registered inside the first, before the click that leads
 * on.
 */
#include "pages/services/service_job_card_communication.h"
#include "pages/services/service_job_card_customer_note_dialog.h"
#include "pages/services/service_job_card_note_history_dialog.h"
#include "pages/services/service_job_card_service_history.h"
#include "support/job_card_fixture.h"
#include "support/modal_dialog_driver.h"
#include "support/test_session.h"
#include "support/utf8_text.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace erp {
namespace {

using test::insert;
using test::JobCardTest;
using test::map;
using test::onNextModalDialog;

using test::s;

// The milliseconds are there to be found again in created_at, and the day is the today from which
// follow-up dates are offered.
const QDateTime kNow(QDate(2026, 5, 10), QTime(10, 15, 30, 123));

// The sheet's communication actions on a real database, the dialogs
// answered as a user answers them.
class CommunicationTest : public JobCardTest {
protected:
    void SetUp() override
    {
        JobCardTest::SetUp();
        session = test::makeSession(nullptr, [] { return kNow; });
        screen = std::make_unique<QWidget>();
        screen->resize(1366, 768);
        screen->show();
        communication = std::make_unique<ServiceJobCardCommunication>(
            *session, *db, screen.get(),
            [this](const QString &text, bool error) { messages.append((error ? s("red: ") : s("green: ")) + text); },
            [this](const QVariantMap &card) { openedCards.append(card.value(s("job_card_number")).toString()); });
    }
    void TearDown() override
    {
        // Taken down in reverse order: the communication object was given the session, the
        // database and the screen, so it goes before any of them, and the base class comes last.
        communication.reset();
        screen.reset();
        session.reset();
        JobCardTest::TearDown();
    }

    qint64 card(const char *number, const char *mobile, const char *category = "CCTV")
    {
        // All cards carry the same customer name, so a service history that matched by name
        // instead of by mobile number would list too many.
        return insert(*db, s("service_job_cards"),
                      map({{"job_card_number", s(number)},
                           {"customer_name", s("Ravi Kumar")},
                           {"mobile_number", s(mobile)},
                           {"service_category", s(category)},
                           {"product_or_project", s("Device")},
                           {"complaint", s("Not working")},
                           {"estimate_date", s("2026-05-02")},
                           {"delivery_date", s("2026-05-09")},
                           {"delivery_time", s("17:00")},
                           {"job_status", s("Work in Process")}}));
    }
    QVariantMap row(qint64 id)
    {
        return db->rawQuery(s("SELECT * FROM service_job_cards WHERE id = ?"), {id}).value(0);
    }
    Rows notes(qint64 id)
    {
        return db->rawQuery(s("SELECT * FROM service_job_card_customer_notes WHERE job_card_id = ? ORDER BY id"), {id});
    }

    std::unique_ptr<SessionContext> session;
    std::unique_ptr<QWidget> screen;
    std::unique_ptr<ServiceJobCardCommunication> communication;
    QStringList messages;
    QStringList openedCards;
};

// The type box is left alone, so Phone is the default. The note is stored trimmed, a missing staff
// name as an empty text and a missing follow-up as null.
TEST_F(CommunicationTest, NoteWithTextAloneIsAPhoneNoteAndTheHistoryFollows)
{
    const qint64 id = card("JC-1", "9876543210");
    QString emptyRefusal;
    QList<QStringList> history;
    onNextModalDialog<ServiceJobCardCustomerNoteDialog>(screen.get(), [&](ServiceJobCardCustomerNoteDialog *dialog) {
        // An empty note keeps the dialog open and stores nothing.
        QTest::keyClicks(dialog->noteField(), s("   "));
        dialog->saveButton()->click();
        // The refusal appears in a snack bar on the dialog itself and not through the callback.
        // The check for null turns a missing bar into a failed comparison instead of a crash.
        emptyRefusal = SnackBar::current(dialog) ? SnackBar::current(dialog)->text() : QString();
        EXPECT_TRUE(dialog->isVisible());
        dialog->noteField()->clear();
        QTest::keyClicks(dialog->noteField(), s("  Customer asked for the status.  "));
        // A successful save goes straight on to the history, so its handler must be in place
        // before the second click on save.
        onNextModalDialog<ServiceJobCardNoteHistoryDialog>(screen.get(), [&](ServiceJobCardNoteHistoryDialog *shown) {
            history = shown->shownNotes();
            shown->closeButton()->click();
        });
        dialog->saveButton()->click();
    });
    communication->addCustomerCommunicationNote(row(id));

    EXPECT_EQ(emptyRefusal, s("Please enter customer note."));
    const Rows stored = notes(id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value(s("note_type")).toString(), s("Phone"));
    EXPECT_EQ(stored[0].value(s("note")).toString(), s("Customer asked for the status."));
    EXPECT_EQ(stored[0].value(s("staff_name")).toString(), QString());
    EXPECT_TRUE(stored[0].value(s("follow_up_date")).isNull());
    EXPECT_EQ(stored[0].value(s("created_at")).toString(), s("2026-05-10T10:15:30.123"));
    // Exactly one message: the refused attempt before it reported nothing here.
    EXPECT_EQ(messages, QStringList{s("green: Customer communication note saved successfully.")});
    // Staff and follow-up were not given, so their lines are left out; the next test, which gives
    // both, expects five lines instead of three.
    const QList<QStringList> expected{
        {s("Phone"), s("Customer asked for the status."), s("Created: 2026-05-10T10:15:30.123")}};
    EXPECT_EQ(history, expected);
}

TEST_F(CommunicationTest, FollowUpIsPickedWithinAYearAndStoredAtMidnight)
{
    const qint64 id = card("JC-2", "9876543210");
    QList<QDate> offered;
    QString shownDate;
    QList<QStringList> history;
    onNextModalDialog<ServiceJobCardCustomerNoteDialog>(screen.get(), [&](ServiceJobCardCustomerNoteDialog *dialog) {
        // Replaces the calendar with a function that records the range it is offered and picks a
        // day. The first day is 10 May 2026, so three days later is 13 May.
        dialog->setDatePicker([&](const QDate &first, const QDate &last, const QDate &initial) {
            offered = {first, last, initial};
            return std::optional<QDate>(first.addDays(3));
        });
        dialog->typeBox()->setCurrentText(s("WhatsApp"));
        QTest::keyClicks(dialog->staffField(), s("  Arun "));
        QTest::keyClicks(dialog->noteField(), s("Will collect on Wednesday"));
        dialog->followUpButton()->click();
        shownDate = dialog->followUpButton()->text();
        // Cancelling the picker keeps the chosen day.
        dialog->setDatePicker([](const QDate &, const QDate &, const QDate &) { return std::optional<QDate>(); });
        // The picker now returns no date. That the earlier choice survives is proved by the stored
        // row, which still holds 13 May.
        dialog->followUpButton()->click();
        onNextModalDialog<ServiceJobCardNoteHistoryDialog>(screen.get(), [&](ServiceJobCardNoteHistoryDialog *shown) {
            history = shown->shownNotes();
            shown->closeButton()->click();
        });
        dialog->saveButton()->click();
    });
    communication->addCustomerCommunicationNote(row(id));

    // First, last and initial day: today, the same day next year, and today again.
    EXPECT_EQ(offered, QList<QDate>({QDate(2026, 5, 10), QDate(2027, 5, 10), QDate(2026, 5, 10)}));
    EXPECT_EQ(shownDate, s("13-05-2026"));
    const Rows stored = notes(id);
    ASSERT_EQ(stored.size(), 1);
    // The button shows the day as 13-05-2026, while the database keeps it in ISO form at midnight.
    EXPECT_EQ(stored[0].value(s("follow_up_date")).toString(), s("2026-05-13T00:00:00.000"));
    EXPECT_EQ(stored[0].value(s("note_type")).toString(), s("WhatsApp"));
    EXPECT_EQ(stored[0].value(s("staff_name")).toString(), s("Arun"));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0],
              QStringList({s("WhatsApp"), s("Will collect on Wednesday"), s("Staff: Arun"),
                           s("Follow-up: 2026-05-13T00:00:00.000"), s("Created: 2026-05-10T10:15:30.123")}));

    // The calendar the field opens by default offers nothing before today
    // or after a year.
    QDate first;
    QDate last;
    // This dialog gets no replacement picker, so the button opens the real calendar. Rejecting it
    // must leave the button at its prompt, with no date taken over.
    onNextModalDialog<ServiceJobCardCustomerNoteDialog>(screen.get(), [&](ServiceJobCardCustomerNoteDialog *dialog) {
        onNextModalDialog<QDialog>(screen.get(), [&](QDialog *picker) {
            auto *calendar = picker->findChild<QCalendarWidget *>();
            ASSERT_NE(calendar, nullptr);
            first = calendar->minimumDate();
            last = calendar->maximumDate();
            picker->reject();
        });
        dialog->followUpButton()->click();
        EXPECT_EQ(dialog->followUpButton()->text(), s("Select date"));
        dialog->cancelButton()->click();
    });
    communication->addCustomerCommunicationNote(row(id));
    EXPECT_EQ(first, QDate(2026, 5, 10));
    EXPECT_EQ(last, QDate(2027, 5, 10));
}

TEST_F(CommunicationTest, HistoryListsNewestFirstAndAddNoteReopensTheDialog)
{
    const qint64 id = card("JC-3", "9876543210");
    // Both notes have the same created_at, so time alone cannot order them. The one inserted later
    // must come first, and the note of the following day ahead of both.
    for (const char *text : {"older", "newer"})
        insert(*db, s("service_job_card_customer_notes"),
               map({{"job_card_id", id}, {"note", s(text)}, {"created_at", s("2026-05-01T09:00:00.000")}}));
    insert(*db, s("service_job_card_customer_notes"),
           map({{"job_card_id", id}, {"note", s("latest")}, {"created_at", s("2026-05-02T09:00:00.000")}}));
    QStringList order;
    bool noteDialogOpened = false;
    onNextModalDialog<ServiceJobCardNoteHistoryDialog>(screen.get(), [&](ServiceJobCardNoteHistoryDialog *shown) {
        for (const QStringList &lines : shown->shownNotes())
            order.append(lines.value(1));
        // Registered before the click on add note, because that click leads to the note dialog
        // while the history's handler is still running.
        onNextModalDialog<ServiceJobCardCustomerNoteDialog>(screen.get(),
                                                            [&](ServiceJobCardCustomerNoteDialog *dialog) {
                                                                noteDialogOpened = true;
                                                                dialog->cancelButton()->click();
                                                            });
        shown->addNoteButton()->click();
    });
    communication->showCustomerCommunicationHistory(row(id));
    EXPECT_EQ(order, QStringList({s("latest"), s("newer"), s("older")}));
    EXPECT_TRUE(noteDialogOpened);
    // Cancelling the note is not reported, neither as a success nor as an error.
    EXPECT_TRUE(messages.isEmpty());

    // A card without notes says so.
    QString empty;
    onNextModalDialog<ServiceJobCardNoteHistoryDialog>(screen.get(), [&](ServiceJobCardNoteHistoryDialog *shown) {
        auto *label = shown->findChild<QLabel *>(s("note-history-empty"));
        empty = label ? label->text() : QString();
        shown->closeButton()->click();
    });
    communication->showCustomerCommunicationHistory(row(card("JC-4", "")));
    EXPECT_EQ(empty, s("No customer communication notes yet."));
}

TEST_F(CommunicationTest, CardIdIsReadLenientlyOrRefused)
{
    struct Case {
        QVariant id;
        std::optional<qint64> expected;
        const char *message;
    };
    // A missing id and a null one get the same message. A number is cut to its whole part, so 7.9
    // gives 7, whereas the text 12.5 is refused; spaces around a whole number are ignored.
    const QList<Case> cases{{QVariant(), std::nullopt, "red: Job Card ID is missing."},
                            {QVariant(QMetaType::fromType<qint64>()), std::nullopt, "red: Job Card ID is missing."},
                            {s("abc"), std::nullopt, "red: Invalid Job Card ID."},
                            {s("12.5"), std::nullopt, "red: Invalid Job Card ID."},
                            {7.9, 7, ""},
                            {s(" 12 "), 12, ""},
                            {42, 42, ""}};
    for (const Case &c : cases) {
        messages.clear();
        QVariantMap jobCard;
        // A null of type qint64 still counts as valid, so that case puts the key into the card
        // with an empty value, while the first case leaves the key out.
        if (c.id.isValid())
            jobCard.insert(s("id"), c.id);
        EXPECT_EQ(communication->jobCardId(jobCard), c.expected) << c.id.toString().toStdString();
        // An empty expected text means that no message at all may appear.
        EXPECT_EQ(messages, *c.message ? QStringList{s(c.message)} : QStringList());
    }
}

TEST_F(CommunicationTest, ServiceHistoryIsTheExactMobileNumberAndOpensTheChosenCard)
{
    // Numbers are compared as they are written: the spaced one of JC-11 and the one with a country
    // code of JC-12 do not match 9876543210. That leaves JC-10 and JC-13, hence a total of 2.
    card("JC-10", "9876543210", "Mobile");
    card("JC-11", "98765 43210");
    card("JC-12", "+919876543210");
    const qint64 latest = card("JC-13", "9876543210", "App & Web Development");
    card("JC-14", "");

    QStringList header;
    QList<QStringList> rows;
    onNextModalDialog<ServiceJobCardServiceHistory>(screen.get(), [&](ServiceJobCardServiceHistory *sheet) {
        header = sheet->headerLines();
        rows = sheet->shownRows();
        // Rows run from the newest card down, so row 1 is JC-10, and pressing it must pass that
        // card to the callback.
        sheet->rowButton(1)->click();
    });
    communication->showCustomerServiceHistory(row(latest));
    EXPECT_EQ(header, QStringList({s("CUSTOMER SERVICE HISTORY"), s("Ravi Kumar"), s("9876543210"),
                                   s("Total Service Jobs: 2")}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringList({s("JC-13"), s("App & Web Development \u2022 Work in Process\nDevice\n"
                                                  "Complaint: Not working")}));
    // The Mobile card has a third entry for login and password details; the App & Web Development
    // card above has none.
    EXPECT_EQ(rows[1], QStringList({s("JC-10"), s("Mobile \u2022 Work in Process\nDevice\nComplaint: Not working"),
                                    s("Login / Password Details")}));
    EXPECT_EQ(openedCards, QStringList{s("JC-10")});

    // No mobile number: no history, whatever other cards lack one too.
    QString empty;
    onNextModalDialog<ServiceJobCardServiceHistory>(screen.get(), [&](ServiceJobCardServiceHistory *sheet) {
        header = sheet->headerLines();
        auto *label = sheet->findChild<QLabel *>(s("service-history-empty"));
        empty = label ? label->text() : QString();
        sheet->reject();
    });
    QVariantMap noMobile = row(latest);
    // Only this copy of the row loses its number; the database keeps it. JC-14 is stored with an
    // empty number, and matching empty with empty would wrongly list it.
    noMobile.insert(s("mobile_number"), QString());
    communication->showCustomerServiceHistory(noMobile);
    EXPECT_EQ(header.value(3), s("Total Service Jobs: 0"));
    EXPECT_EQ(empty, s("No service history found."));
    // Still the single card from the first part: closing the empty sheet opens nothing.
    EXPECT_EQ(openedCards, QStringList{s("JC-10")});
}

} // namespace
} // namespace erp
