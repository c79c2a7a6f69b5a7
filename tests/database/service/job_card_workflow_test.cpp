/*
 * Tests how a service job card moves through its statuses and what each move drags along: history
 * rows, the after-service lead with its reminders, reserved stock, serial units, lead conversions
 * and linked sales bills. The fixture supplies a settable clock, so delivery and reminder dates
 * can be compared with fixed values. Starting states are mostly written straight into the tables,
 * then one store call is made and the affected tables are read back. The refusal tests also check
 * that a rejected change leaves no history behind.
 */
#include "database/crm/after_service_store.h"
#include "database/service/service_job_card_workflow_store.h"
#include "support/job_card_fixture.h"

#include "utils/row_value.h"

namespace erp {
namespace {

using test::JobCardTest;
using test::map;

class JobCardWorkflowTest : public JobCardTest {
protected:
    // Builds a new store for each call. The lambda reads the clock member when it is invoked, so
    // assigning clock in the middle of a test changes the time seen by later calls. The store
    // refers back to this fixture and its announcer, so it must not outlive them.
    ServiceJobCardWorkflowStore store()
    {
        return ServiceJobCardWorkflowStore(
            *db, [this] { return clock; }, &announcer);
    }
    QString statusOf(qint64 cardId) const
    {
        return rowOf("service_job_cards", cardId).value(QStringLiteral("job_status")).toString();
    }

    // The 31st is a telling start, since adding months to it can land in a month with fewer days.
    QDateTime clock{QDate(2026, 1, 31), QTime(18, 30)};
    test::RecordingAnnouncer announcer;
};

TEST_F(JobCardWorkflowTest, StatusRefusalsNameTheirReason)
{
    const qint64 product = addProduct(QStringLiteral("Hard disk"), 5);
    // Has neither parts nor labour, which is what blocks its completion.
    const qint64 bare = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Work in Process"));
    const qint64 short2 = addCard(QStringLiteral("JC-CCTV002"), QStringLiteral("Work in Process"));
    // Needs 3 units but has 2 reserved. The 5 in stock do not help, because completion looks at
    // the reservation.
    addPartRow(short2, product, 3, 2);
    const qint64 locked = addCard(QStringLiteral("JC-CCTV003"), QStringLiteral("Work in Process"),
                                  QStringLiteral("Invoiced"), QStringLiteral("GST-00001"));
    const qint64 noBill = addCard(QStringLiteral("JC-CCTV004"), QStringLiteral("Completed"));
    // The only service bill of this card is cancelled, and a cancelled bill does not count as an
    // invoice for delivery.
    addServiceBill(QStringLiteral("GST-00002"), noBill, 100.0, QStringLiteral("CANCELLED"));

    struct Case {
        qint64 card;
        const char *status;
        const char *sentence;
    };
    const Case cases[] = {
        {bare, "Completed", "Add at least one Parts or Labour entry before completing this Job Card."},
        {short2, "Completed",
         "Cannot complete Job Card. Hard disk is not fully reserved from stock. Required: 3, Reserved: 2."},
        {locked, "Delivered",
         "This Job Card has an active Service Invoice. Only Delivery / Done is allowed. Cancel the invoice to reopen "
         "normal status changes."},
        {noBill, "Delivered", "Create a Service Invoice before using Invoiced or Delivery / Done status."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(test::failureOf([&] { store().updateServiceJobCardStatus(c.card, QString::fromUtf8(c.status)); }),
                  QString::fromUtf8(c.sentence));
        // Checked for each card after its refusal, so a history row written ahead of the checks
        // would show up here.
        EXPECT_EQ(historyRows(c.card), 0);
    }
    // The status is trimmed first, so two spaces count as empty.
    EXPECT_EQ(test::failureOf([&] { store().updateServiceJobCardStatus(bare, QStringLiteral("  ")); }),
              QStringLiteral("Job Card status cannot be empty."));
}

TEST_F(JobCardWorkflowTest, SameStatusAgainChangesNothing)
{
    const qint64 card = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Work in Process"));
    // After trimming this equals the current status, so the call reports 0 changed rows and logs
    // nothing.
    EXPECT_EQ(store().updateServiceJobCardStatus(card, QStringLiteral(" Work in Process ")), 0);
    EXPECT_EQ(historyRows(card), 0);
    EXPECT_EQ(store().updateServiceJobCardStatus(card, QStringLiteral(" Waiting for Parts "), QStringLiteral(" note ")),
              1);
    // Needs no filter, because the first call left the table empty and this row can only come from
    // the second. Status and note are both stored trimmed.
    const Row history = db->rawQuery(QStringLiteral("SELECT * FROM service_job_card_status_history")).value(0);
    EXPECT_EQ(history.value(QStringLiteral("new_status")).toString(), QStringLiteral("Waiting for Parts"));
    EXPECT_EQ(history.value(QStringLiteral("notes")).toString(), QStringLiteral("note"));
}

TEST_F(JobCardWorkflowTest, DeliveryStartsTheLadderAndReactivatesACancelledLead)
{
    // Delivery needs an active service invoice, so the card is marked as invoiced and a live bill
    // for it is added next.
    const qint64 card = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Completed"), QStringLiteral("Invoiced"),
                                QStringLiteral("GST-00001"));
    addServiceBill(QStringLiteral("GST-00001"), card, 500.0);
    // Six earlier leads, so that this one is the seventh.
    for (int i = 1; i <= 6; ++i) {
        // The number is padded to three digits, so i = 1 gives JC001.
        const qint64 other =
            addCard(QStringLiteral("JC%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Delivered"));
        test::insert(*db, QStringLiteral("after_service_leads"),
                     map({{"job_card_id", other}, {"delivery_date", QStringLiteral("2025-01-01")}}));
    }
    EXPECT_EQ(store().updateServiceJobCardStatus(card, QStringLiteral("Delivered")), 1);
    const Row cardRow = rowOf("service_job_cards", card);
    EXPECT_EQ(cardRow.value(QStringLiteral("actual_delivery_date")).toString(), QStringLiteral("2026-01-31"));
    EXPECT_EQ(cardRow.value(QStringLiteral("after_service_followup_required")).toInt(), 1);
    const Row lead =
        db->rawQuery(QStringLiteral("SELECT * FROM after_service_leads WHERE job_card_id = ?"), {card}).value(0);
    // The six rows above were inserted without an after-service number, so 007 cannot come from
    // raising an earlier one that this test supplied.
    EXPECT_EQ(lead.value(QStringLiteral("after_service_number")).toString(), QStringLiteral("ASC-007"));
    EXPECT_EQ(lead.value(QStringLiteral("invoice_number")).toString(), QStringLiteral("GST-00001"));
    const qint64 leadId = lead.value(QStringLiteral("id")).toLongLong();

    AfterServiceStore afterService(*db);
    QStringList due;
    for (const Row &reminder : afterService.getAfterServiceReminders(leadId))
        due << reminder.value(QStringLiteral("due_date")).toString();
    // Counted from delivery on 31 January 2026: 3 days, then 3, 6 and 12 months. April has no
    // 31st, so the second date falls back to the 30th, while the later ones keep the 31st because
    // each is counted from the delivery and not from the reminder before it.
    EXPECT_EQ(due, (QStringList{QStringLiteral("2026-02-03"), QStringLiteral("2026-04-30"),
                                QStringLiteral("2026-07-31"), QStringLiteral("2027-01-31")}));

    // The lead is cancelled with the invoice; a new delivery revives it.
    test::rawUpdate(*db, QStringLiteral("UPDATE after_service_leads SET status = 'CANCELLED' WHERE id = ?"), {leadId});
    // The card has to leave Delivered first, or the next call would be a repeat of the same status
    // and return 0.
    test::rawUpdate(*db, QStringLiteral("UPDATE service_job_cards SET job_status = 'Completed' WHERE id = ?"), {card});
    clock = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    EXPECT_EQ(store().updateServiceJobCardStatus(card, QStringLiteral("Delivered")), 1);
    const Row revived =
        db->rawQuery(QStringLiteral("SELECT * FROM after_service_leads WHERE job_card_id = ?"), {card}).value(0);
    // The same id and number show that the existing lead row is reused instead of a second one
    // being added.
    EXPECT_EQ(revived.value(QStringLiteral("id")).toLongLong(), leadId);
    EXPECT_EQ(revived.value(QStringLiteral("after_service_number")).toString(), QStringLiteral("ASC-007"));
    EXPECT_EQ(revived.value(QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));
    const Rows reminders = afterService.getAfterServiceReminders(leadId);
    // Still four reminders, so the new dates take the place of the old ones. The first is now 1
    // March plus 3 days.
    ASSERT_EQ(reminders.size(), 4);
    EXPECT_EQ(reminders[0].value(QStringLiteral("due_date")).toString(), QStringLiteral("2026-03-04"));
}

TEST_F(JobCardWorkflowTest, DeliveryWithoutFollowUpRecordsTheDecisionOnly)
{
    const qint64 card = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Invoiced"), QStringLiteral("Invoiced"),
                                QStringLiteral("GST-00001"));
    addServiceBill(QStringLiteral("GST-00001"), card, 500.0);
    // The empty argument is the note, and false declines the follow-up. The card then records 0
    // for the decision and no lead is created. This delivery also starts from Invoiced, where the
    // previous test started from Completed.
    EXPECT_EQ(store().updateServiceJobCardStatus(card, QStringLiteral("Delivered"), {}, false), 1);
    EXPECT_EQ(rowOf("service_job_cards", card).value(QStringLiteral("after_service_followup_required")).toInt(), 0);
    EXPECT_EQ(count("after_service_leads"), 0);
}

TEST_F(JobCardWorkflowTest, CancellingACardReturnsItsReservationsAndSerials)
{
    const qint64 disk = addProduct(QStringLiteral("Hard disk"), 1);
    const qint64 card = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Work in Process"));
    const qint64 other = addCard(QStringLiteral("JC-CCTV002"), QStringLiteral("Work in Process"));
    // Written directly as a reservation of 2, without lowering the stock of 1, so cancelling must
    // bring the stock to 1 + 2 = 3.
    addPartRow(card, disk, 2, 2);
    const qint64 mine = addSerial(disk, QStringLiteral("HD-1"));
    // Begins with the other unit's label and belongs to another card, so it must stay sold when
    // this card is cancelled.
    const qint64 theirs = addSerial(disk, QStringLiteral("HD-1B"));
    test::rawUpdate(*db,
                    QStringLiteral("UPDATE product_serials SET status = 'SOLD', service_job_card_id = ? WHERE id = ?"),
                    {card, mine});
    test::rawUpdate(*db,
                    QStringLiteral("UPDATE product_serials SET status = 'SOLD', service_job_card_id = ? WHERE id = ?"),
                    {other, theirs});
    // The conversion points to the card by its number, and cancelling the card has to mark that
    // entry as cancelled as well.
    addConversion(addLead(QStringLiteral("LEAD-00001"), QStringLiteral("Won")), QStringLiteral("Service Job Card"),
                  QStringLiteral("JC-CCTV001"));

    EXPECT_EQ(store().cancelServiceJobCard(card), 1);
    EXPECT_EQ(statusOf(card), QStringLiteral("Cancelled"));
    EXPECT_EQ(stockOf(disk), 3);
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT reserved_quantity FROM service_job_card_parts WHERE job_card_id = ?"), {card})
            .toLongLong(),
        0);
    EXPECT_EQ(serialStatus(mine), QStringLiteral("AVAILABLE"));
    EXPECT_EQ(serialStatus(theirs), QStringLiteral("SOLD"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT conversion_status FROM crm_lead_conversion_history")).toString(),
              QStringLiteral("CANCELLED"));
    // Again: nothing more comes back.
    EXPECT_EQ(store().cancelServiceJobCard(card), 0);
    EXPECT_EQ(stockOf(disk), 3);
}

TEST_F(JobCardWorkflowTest, CancellingWithALiveSalesBillReturnsStockOnce)
{
    const qint64 disk = addProduct(QStringLiteral("Hard disk"), 10);
    // The sale takes 2 of 10 units, which accounts for the stock of 8 further down.
    const auto sale =
        sell({productLine(disk, QStringLiteral("Hard disk"), 2)}, billValues(QStringLiteral("GST"), 200.0));
    const QString billNumber = sale.document.value(QStringLiteral("bill_number")).toString();
    const qint64 card = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Work in Process"),
                                QStringLiteral("Not Invoiced"), billNumber);
    // The same 2 units now stand on the bill and as a reservation on the card. Returning both
    // would give 12, so the expected 10 shows that they come back only once.
    addPartRow(card, disk, 2, 2);
    EXPECT_EQ(stockOf(disk), 8);
    EXPECT_EQ(store().cancelServiceJobCard(card), 1);
    EXPECT_EQ(stockOf(disk), 10);
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT bill_status FROM bills WHERE bill_number = ?"), {billNumber}).toString(),
        QStringLiteral("CANCELLED"));
}

TEST_F(JobCardWorkflowTest, RefusalByTheBillStepLeavesTheCardUnchanged)
{
    const qint64 disk = addProduct(QStringLiteral("Hard disk"), 4);
    const qint64 card = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Work in Process"),
                                QStringLiteral("Cancelled"), QStringLiteral("GST-00001"));
    // A live service invoice by that number is not the sales bill step's to cancel.
    addServiceBill(QStringLiteral("GST-00001"), card + 100, 300.0);
    addPartRow(card, disk, 1, 1);
    // Only the fact of a failure is checked here, not its wording.
    EXPECT_NE(test::failureOf([&] { store().cancelServiceJobCard(card); }), QStringLiteral("<no failure>"));
    EXPECT_EQ(statusOf(card), QStringLiteral("Work in Process"));
    // Returning the reserved unit would have made this 5, so the refusal must leave stock, status
    // and history as they were.
    EXPECT_EQ(stockOf(disk), 4);
    EXPECT_EQ(historyRows(card), 0);
}

TEST_F(JobCardWorkflowTest, RecordUpdateChecksKeysAndCancelledCards)
{
    const qint64 card = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Cancelled"));
    // The card is already cancelled, yet the unknown key is reported, so the keys are checked
    // first.
    EXPECT_EQ(test::failureOf([&] {
                  store().updateServiceJobCard(card, map({{"nonsense", 1}}));
              }),
              QStringLiteral("Job Card has no field named \"nonsense\"."));
    // This key is a real field and passes that check, which lets the refusal for cancelled cards
    // come through.
    EXPECT_EQ(test::failureOf([&] {
                  store().updateServiceJobCard(card, map({{"technician", QStringLiteral("Anu")}}));
              }),
              QStringLiteral("Cancelled Job Cards cannot be edited."));
}

} // namespace
} // namespace erp
