/*
 * Exercises the work on after-service reminders: rating a call, asking for a correction,
 * converting to a CRM lead, cancelling and logging notes. The fixture builds one delivered job's
 * lead with four reminders and a clock the tests can move. Each test calls the store, then
 * compares the refusal text or reads the reminder, lead, communication and CRM rows back from the
 * database. Reminders must be handled in due order, so tests that reach a later one first finish
 * or cancel those before it.
 */
#include "database/crm/after_service_store.h"
#include "support/job_card_fixture.h"

namespace erp {
namespace {

using test::failureOf;
using test::JobCardTest;
using test::map;

// Completing and converting must refuse with the same words, so both checks share this text.
const QString kEarlier = QStringLiteral("Complete the earlier After Service Call follow-up first.");

// Delivered on 2026-01-01: reminders due 2026-01-04, 2026-04-01, 2026-07-01
// and 2027-01-01.
class AfterServiceReminderActionsTest : public JobCardTest {
protected:
    // The base set-up runs first because the card and the database come from it. The lead is then
    // made by the store's own code inside a transaction, so the tests start from the rows a real
    // delivery would leave.
    void SetUp() override
    {
        JobCardTest::SetUp();
        const qint64 card = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Delivered"));
        db->transaction([&](Transaction &txn) {
            AfterServiceStore::ensureLeadForDeliveredJob(txn, card, QDateTime(QDate(2026, 1, 1), QTime(11, 0)),
                                                         QStringLiteral("2026-01-01T11:00:00.000"));
        });
        lead =
            db->scalar(QStringLiteral("SELECT id FROM after_service_leads WHERE job_card_id = ?"), {card}).toLongLong();
        // Tests pick reminders by position, so they rely on the store listing them in due order,
        // with index 0 as the 3rd Day call.
        for (const Row &row : store().getAfterServiceReminders(lead))
            reminders << row.value(QStringLiteral("id")).toLongLong();
        // This is after the last due date, 2027-01-01, so no reminder is locked unless a test
        // moves the day back.
        today = QDate(2027, 2, 1);
    }
    // Each call builds a new store whose clock reads `today` at the moment it is asked, so a
    // changed day counts from the next call. The fixed hour makes stored times predictable, such
    // as 2027-02-01T10:00:00.000.
    AfterServiceStore store()
    {
        return AfterServiceStore(*db, [this] { return QDateTime(today, QTime(10, 0)); });
    }
    // Reads the row again on each call, so the result shows what the last store call wrote.
    Row reminder(int index) { return rowOf("after_service_reminders", reminders.at(index)); }
    QString leadStatus() { return rowOf("after_service_leads", lead).value(QStringLiteral("status")).toString(); }
    // Ordering by id puts the oldest entry first, so log[0] is the first thing logged.
    Rows communications()
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM after_service_communications WHERE after_service_lead_id = ? "
                                           "ORDER BY id"),
                            {lead});
    }

    qint64 lead = 0;
    QList<qint64> reminders;
    QDate today;
};

TEST_F(AfterServiceReminderActionsTest, RemindersAreWorkedInOrderOnceDue)
{
    // One day before the first due date, which shows that a reminder opens on its due date and not
    // earlier.
    today = QDate(2026, 1, 3);
    EXPECT_EQ(failureOf([&] { store().completeAfterServiceReminderSatisfied(lead, reminders[0], 5); }),
              QStringLiteral("This follow-up is locked until 2026-01-04."));
    // The second reminder has been due since 2026-04-01, so its date no longer blocks it. The
    // refusal comes only from the first one still being open.
    today = QDate(2026, 4, 2);
    EXPECT_EQ(failureOf([&] { store().completeAfterServiceReminderSatisfied(lead, reminders[1], 5); }), kEarlier);
    EXPECT_EQ(failureOf([&] { store().convertAfterServiceReminderToCrm(lead, reminders[1]); }), kEarlier);
    // A real reminder id is not enough: it must belong to the lead it is passed with.
    EXPECT_EQ(failureOf([&] { store().completeAfterServiceReminderSatisfied(lead + 1, reminders[0], 5); }),
              QStringLiteral("After Service Call follow-up not found."));
    // A refused action must leave no trace, neither a CRM lead nor a log entry.
    EXPECT_EQ(count("crm_leads"), 0);
    EXPECT_TRUE(communications().isEmpty());
}

TEST_F(AfterServiceReminderActionsTest, RatingsAreClampedAndTheLastReminderCompletesTheLead)
{
    // Ratings are forced into 1 to 5, so 9 is stored as 5 and 0 as 1, while 3 and 4 pass
    // unchanged.
    const qint64 ratings[] = {9, 0, 3, 4};
    const qint64 stored[] = {5, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        // Checked before every completion, the fourth included, so only the last one may close the
        // lead.
        EXPECT_EQ(leadStatus(), QStringLiteral("ACTIVE"));
        store().completeAfterServiceReminderSatisfied(lead, reminders[i], ratings[i]);
        const Row row = reminder(i);
        EXPECT_EQ(row.value(QStringLiteral("status")), QStringLiteral("Completed"));
        EXPECT_EQ(row.value(QStringLiteral("satisfaction_rating")).toLongLong(), stored[i]);
        EXPECT_EQ(row.value(QStringLiteral("completion_note")), QStringLiteral("Satisfied - %1 / 5").arg(stored[i]));
        EXPECT_EQ(row.value(QStringLiteral("completed_at")), QStringLiteral("2027-02-01T10:00:00.000"));
    }
    EXPECT_EQ(leadStatus(), QStringLiteral("COMPLETED"));
    // The lead keeps the latest rating. The stored ratings 5, 1, 3 and 4 would average 3.25, so a
    // 4 here is neither their average nor the first one.
    EXPECT_EQ(rowOf("after_service_leads", lead).value(QStringLiteral("satisfaction_rating")).toLongLong(), 4);
    const Rows log = communications();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0].value(QStringLiteral("communication_type")), QStringLiteral("Satisfaction"));
    EXPECT_EQ(log[0].value(QStringLiteral("notes")), QStringLiteral("Customer satisfaction: 5 / 5"));
    EXPECT_EQ(failureOf([&] { store().completeAfterServiceReminderSatisfied(lead, reminders[3], 5); }),
              QStringLiteral("This After Service Call follow-up is already completed."));
}

TEST_F(AfterServiceReminderActionsTest, ACorrectionIsAskedOnceAndMustBeDoneFirst)
{
    // Details made only of spaces count as empty, since the text is trimmed before it is checked.
    EXPECT_EQ(failureOf([&] { store().saveAfterServiceReminderCorrection(QStringLiteral("  "), lead, reminders[0]); }),
              QStringLiteral("Correction details are required."));
    EXPECT_EQ(failureOf([&] { store().markAfterServiceReminderCorrectionDone(lead, reminders[0]); }),
              QStringLiteral("No pending correction is available to complete."));
    store().saveAfterServiceReminderCorrection(QStringLiteral(" Camera angle "), lead, reminders[0]);
    // The correction has a state of its own. It becomes PENDING while the reminder's status stays
    // Pending, so the reminder is still open and still holds back the later ones.
    EXPECT_EQ(reminder(0).value(QStringLiteral("correction_status")), QStringLiteral("PENDING"));
    EXPECT_EQ(reminder(0).value(QStringLiteral("correction_note")), QStringLiteral("Camera angle"));
    EXPECT_EQ(reminder(0).value(QStringLiteral("status")), QStringLiteral("Pending"));
    // While a correction is pending, a second request, a rating and a conversion are each refused
    // with their own message. Marking it done is the way forward.
    EXPECT_EQ(failureOf([&] { store().saveAfterServiceReminderCorrection(QStringLiteral("x"), lead, reminders[0]); }),
              QStringLiteral("Correction is already pending."));
    EXPECT_EQ(failureOf([&] { store().completeAfterServiceReminderSatisfied(lead, reminders[0], 5); }),
              QStringLiteral("Correction is still pending. Mark CORRECTION DONE first."));
    EXPECT_EQ(failureOf([&] { store().convertAfterServiceReminderToCrm(lead, reminders[0]); }),
              QStringLiteral("Complete the pending correction before adding CRM."));

    store().markAfterServiceReminderCorrectionDone(lead, reminders[0]);
    EXPECT_EQ(reminder(0).value(QStringLiteral("result_type")), QStringLiteral("CORRECTED"));
    // A finished correction cannot be opened again on the same reminder, which leaves rating or
    // converting as the next step.
    EXPECT_EQ(failureOf([&] { store().saveAfterServiceReminderCorrection(QStringLiteral("x"), lead, reminders[0]); }),
              QStringLiteral("Correction is already marked done. Choose Satisfied or Add CRM."));
    store().completeAfterServiceReminderSatisfied(lead, reminders[0], 4);

    const Rows log = communications();
    // One entry each for the request, its completion and the final rating. The refused calls in
    // between add nothing.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].value(QStringLiteral("communication_type")), QStringLiteral("Correction Required"));
    EXPECT_EQ(log[0].value(QStringLiteral("notes")), QStringLiteral("Camera angle"));
    EXPECT_EQ(log[1].value(QStringLiteral("communication_type")), QStringLiteral("Correction Done"));
    EXPECT_EQ(log[1].value(QStringLiteral("next_action")), QStringLiteral("Choose Satisfied or Add CRM"));
}

TEST_F(AfterServiceReminderActionsTest, ConvertingMakesOneCrmLead)
{
    // The existing number sets the next one: after LEAD-00041 the conversion must produce
    // LEAD-00042.
    const qint64 taken = addLead(QStringLiteral("LEAD-00041"), QStringLiteral("New"));
    // The lead gets a number with a different prefix, so the test can show that converting
    // replaces it.
    test::update(*db, QStringLiteral("after_service_leads"),
                 map({{"after_service_number", QStringLiteral("ASL-7")}, {"invoice_number", QStringLiteral("SRV-1")}}),
                 QStringLiteral("id = ?"), {lead});
    const QVariantMap result = store().convertAfterServiceReminderToCrm(lead, reminders[0]);
    EXPECT_TRUE(result.value(QStringLiteral("created_now")).toBool());
    EXPECT_EQ(result.value(QStringLiteral("lead_number")), QStringLiteral("LEAD-00042"));
    // The lead id is padded with zeros to three digits, so id 7 gives ASC-007.
    const QString reference = QStringLiteral("ASC-%1").arg(lead, 3, 10, QLatin1Char('0'));

    const Row crm = rowOf("crm_leads", result.value(QStringLiteral("id")).toLongLong());
    EXPECT_EQ(crm.value(QStringLiteral("name")), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(crm.value(QStringLiteral("requirement")), QStringLiteral("After Service Call - 3rd Day - Call - DVR"));
    EXPECT_EQ(crm.value(QStringLiteral("lead_source_detail")), reference + QStringLiteral(" • 3rd Day - Call"));
    EXPECT_EQ(crm.value(QStringLiteral("notes")),
              QStringLiteral("Converted from ") + reference +
                  QStringLiteral(" • 3rd Day - Call. Original Job Card: JC-CCTV001. Original Service Invoice: SRV-1."));
    EXPECT_EQ(crm.value(QStringLiteral("customer_id")).toLongLong(), customer);
    EXPECT_EQ(reminder(0).value(QStringLiteral("completion_note")), QStringLiteral("Converted to CRM LEAD-00042"));
    const Row after = rowOf("after_service_leads", lead);
    // The ASL-7 set above has been overwritten with the reference built from the lead's id.
    EXPECT_EQ(after.value(QStringLiteral("after_service_number")), reference);
    EXPECT_EQ(after.value(QStringLiteral("converted_crm_lead_id")), crm.value(QStringLiteral("id")));
    EXPECT_EQ(count("crm_lead_status_history"), 1);
    EXPECT_EQ(count("after_service_conversions"), 1);

    // Converting also completes the reminder, so a repeat is refused. The two CRM leads counted
    // next are the seeded one and the new one.
    EXPECT_EQ(failureOf([&] { store().convertAfterServiceReminderToCrm(lead, reminders[0]); }),
              QStringLiteral("This After Service Call follow-up is already completed."));
    EXPECT_EQ(count("crm_leads"), 2);

    // An open reminder that already names a stored lead returns it untouched.
    test::update(*db, QStringLiteral("after_service_reminders"), map({{"crm_lead_id", taken}}),
                 QStringLiteral("id = ?"), {reminders[1]});
    // The first reminder is completed by now, so the order rule lets the second through. As it
    // already names a lead, that lead is returned with created_now false and the reminder stays
    // open.
    const QVariantMap again = store().convertAfterServiceReminderToCrm(lead, reminders[1]);
    EXPECT_FALSE(again.value(QStringLiteral("created_now")).toBool());
    EXPECT_EQ(again.value(QStringLiteral("lead_number")), QStringLiteral("LEAD-00041"));
    EXPECT_EQ(reminder(1).value(QStringLiteral("status")), QStringLiteral("Pending"));
    EXPECT_EQ(count("crm_leads"), 2);
}

TEST_F(AfterServiceReminderActionsTest, CancelledRemindersAndLeadsStayClosed)
{
    // Only the lead is cancelled at this point and its reminders are still pending, so the refusal
    // must come from the lead's own status.
    test::update(*db, QStringLiteral("after_service_leads"), map({{"status", QStringLiteral("CANCELLED")}}),
                 QStringLiteral("id = ?"), {lead});
    EXPECT_EQ(failureOf([&] { store().convertAfterServiceReminderToCrm(lead, reminders[0]); }),
              QStringLiteral("This After Service Call lead was cancelled."));
    test::update(*db, QStringLiteral("after_service_reminders"), map({{"status", QStringLiteral("Cancelled")}}),
                 QStringLiteral("id = ?"), {reminders[0]});
    // Lead and reminder are both cancelled now, and the message about the reminder is the one that
    // is given.
    EXPECT_EQ(failureOf([&] { store().completeAfterServiceReminderSatisfied(lead, reminders[0], 5); }),
              QStringLiteral("This After Service Call follow-up was cancelled."));
    EXPECT_EQ(count("crm_leads"), 0);

    // A free note is logged but never changes a cancelled lead.
    test::update(*db, QStringLiteral("after_service_reminders"), map({{"status", QStringLiteral("Cancelled")}}),
                 QStringLiteral("after_service_lead_id = ?"), {lead});
    // A blank type falls back to Call, the staff name is trimmed, and a reminder id of 0 is stored
    // as null because the note belongs to no reminder.
    store().saveAfterServiceCommunication(lead, 0, QStringLiteral(" "), QStringLiteral(" Anu "), QStringLiteral("Busy"),
                                          QStringLiteral("Call back"), QString());
    EXPECT_EQ(leadStatus(), QStringLiteral("CANCELLED"));
    const Rows log = communications();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].value(QStringLiteral("communication_type")), QStringLiteral("Call"));
    EXPECT_EQ(log[0].value(QStringLiteral("staff_name")), QStringLiteral("Anu"));
    EXPECT_TRUE(log[0].value(QStringLiteral("reminder_id")).isNull());

    // On a live lead with nothing pending the note closes it.
    test::update(*db, QStringLiteral("after_service_leads"), map({{"status", QStringLiteral("ACTIVE")}}),
                 QStringLiteral("id = ?"), {lead});
    // All the reminders were cancelled above, so none is pending and this note completes the lead.
    // The cancelled lead had the same reminders and did not change, so the difference comes from
    // its status alone. The remaining texts may be empty.
    store().saveAfterServiceCommunication(lead, reminders[0], QStringLiteral("WhatsApp"), {}, {}, {}, {});
    EXPECT_EQ(leadStatus(), QStringLiteral("COMPLETED"));
}

} // namespace
} // namespace erp
