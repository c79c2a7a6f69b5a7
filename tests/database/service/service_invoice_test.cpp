/*
 * Runs the conversion of a job card into an invoice as one transaction and checks what is left
 * after success, failure, cancellation and deletion. unit() builds the work as a function of the
 * transaction; saveServiceInvoice runs it and returns the bill number, and the announcer records
 * who was reported. The steps depend on each other: the bill's id is needed by its line and the
 * receipts, its number by the card. Cancelling and deleting then start from a saved invoice and
 * show the different states in which they leave the card.
 */
#include "database/crm/after_service_store.h"
#include "database/customers/customer_payment_store.h"
#include "database/sales/sales_store.h"
#include "database/service/service_invoice_store.h"
#include "database/service/service_job_card_workflow_store.h"
#include "support/job_card_fixture.h"

namespace erp {
namespace {

using test::JobCardTest;
using test::map;

// The service invoice page's save body, composed from the conversion steps:
// readiness, bill number, bill and lines, advance, an extra receipt, and last
// the card marked invoiced.
class ServiceInvoiceTest : public JobCardTest {
protected:
    // The labour row is inserted directly into the table, giving the card the work that the bill
    // line in unit() mirrors. Completed is set last because a first invoice needs it.
    void SetUp() override
    {
        JobCardTest::SetUp();
        const auto created = saveCard(cardValues(QStringLiteral("CCTV"), 400.0));
        card = created.document.value(QStringLiteral("id")).toLongLong();
        number = created.document.value(QStringLiteral("job_card_number")).toString();
        test::insert(*db, QStringLiteral("service_job_card_labour"),
                     map({{"job_card_id", card},
                          {"description", QStringLiteral("Repair")},
                          {"quantity", 1},
                          {"amount", 1000.0},
                          {"total", 1000.0}}));
        ServiceJobCardWorkflowStore(*db).updateServiceJobCardStatus(card, QStringLiteral("Completed"));
    }

    // Returns the work without running it. The amounts and the flag are captured by value because
    // the function is called after unit() has returned; the fixture is captured by pointer and
    // must still exist then.
    ServiceInvoiceStore::UnitOfWork unit(double advance, double extra, bool failAtEnd = false)
    {
        return [=, this](Transaction &txn) {
            // Comes before any write, so an unfit card is refused before a bill number is
            // generated.
            ServiceInvoiceStore::assertServiceJobCardInvoiceReady(txn, card);
            SalesStore sales(*db);
            const QString billNumber = sales.generateBillNumber(QStringLiteral("GST"), txn);
            // The map names no received amount. What the bill shows as received later comes from
            // the advance and the receipt below.
            const qint64 billId = sales.insertBill(map({{"bill_number", billNumber},
                                                        {"bill_type", QStringLiteral("GST")},
                                                        {"customer_id", customer},
                                                        {"customer_name", QStringLiteral("Ravi Kumar")},
                                                        {"bill_date", QStringLiteral("2026-05-10")},
                                                        {"grand_total", 1000.0},
                                                        {"service_job_card_id", card}}),
                                                   txn);
            sales.insertBillItem(map({{"bill_id", billId},
                                      {"product_name", QStringLiteral("Repair")},
                                      {"quantity", 1},
                                      {"rate", 1000.0},
                                      {"total", 1000.0}}),
                                 txn);
            if (advance > 0.01) {
                const double applied =
                    ServiceInvoiceStore::applyServiceJobCardAdvanceToBill(txn, billId, customer, number, advance);
                // Applying less than asked means the advance changed in the meantime. For 400, an
                // applied 350 is below 399.99 and throws, which undoes the bill as well; the cent
                // of slack absorbs rounding in doubles.
                if (applied < advance - 0.01)
                    throw StateError(QStringLiteral("Job Card advance changed. Review the invoice."));
            }
            if (extra > 0.01) {
                CustomerPaymentStore::Payment payment;
                payment.billId = billId;
                payment.customerId = customer;
                payment.branch = QStringLiteral("Head Office");
                payment.paymentDate = QStringLiteral("2026-05-10");
                payment.amount = extra;
                payment.paymentMode = QStringLiteral("Cash");
                CustomerPaymentStore::insertCustomerPayment(txn, payment);
            }
            // Needs the bill number, so it follows the bill. The optional failure after it strikes
            // when every write of the unit has been made, the hardest case for the rollback.
            ServiceInvoiceStore::convertServiceJobCardToInvoice(txn, card, billNumber);
            if (failAtEnd)
                throw StateError(QStringLiteral("Printer queue full."));
            return std::pair<qint64, QString>{billId, billNumber};
        };
    }

    test::RecordingAnnouncer announcer;
    qint64 card = 0;
    QString number;
};

// Also checks the advance from both sides: the 400 is available before the save and 0 afterwards,
// since a receipt tied to a bill is no longer free to use.
TEST_F(ServiceInvoiceTest, SavesTheInvoiceWithAdvanceAndReceipt)
{
    ServiceInvoiceStore store(*db, &announcer);
    EXPECT_DOUBLE_EQ(store.getServiceJobCardAdvanceBalance(customer, number), 400.0);
    // The calls in this fixture pass true when the unit moves money and false when it does not.
    // Here 400 of advance plus 100 extra make 500 of 1000 received.
    const QString billNumber = store.saveServiceInvoice(unit(400.0, 100.0), true, customer);
    EXPECT_EQ(billNumber, QStringLiteral("GST-00001"));
    const Row bill = db->rawQuery(QStringLiteral("SELECT * FROM bills WHERE bill_number = ?"), {billNumber}).value(0);
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("received_amount")).toDouble(), 500.0);
    EXPECT_EQ(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PARTIAL"));
    const Row cardRow = rowOf("service_job_cards", card);
    EXPECT_EQ(cardRow.value(QStringLiteral("job_status")).toString(), QStringLiteral("Invoiced"));
    EXPECT_EQ(cardRow.value(QStringLiteral("invoice_number")).toString(), billNumber);
    EXPECT_DOUBLE_EQ(store.getServiceJobCardAdvanceBalance(customer, number), 0.0);
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});
    // The card now has a live invoice, so the readiness check at the start of the unit refuses a
    // second one.
    EXPECT_EQ(test::failureOf([&] { store.saveServiceInvoice(unit(0.0, 0.0), false, customer); }),
              QStringLiteral("This Job Card already has an active Service Invoice."));
}

TEST_F(ServiceInvoiceTest, FailureInTheLastStepLeavesNothing)
{
    ServiceInvoiceStore store(*db, &announcer);
    // The advance already has a receipt from SetUp, so the count to return to is not zero.
    const qint64 payments = count("customer_payments");
    EXPECT_EQ(test::failureOf([&] { store.saveServiceInvoice(unit(400.0, 100.0, true), true, customer); }),
              QStringLiteral("Printer queue full."));
    EXPECT_EQ(count("bills"), 0);
    EXPECT_EQ(count("bill_items"), 0);
    EXPECT_EQ(count("customer_payments"), payments);
    EXPECT_EQ(rowOf("service_job_cards", card).value(QStringLiteral("job_status")).toString(),
              QStringLiteral("Completed"));
    // A count alone would not show this: had the link to the bill survived the rollback, the
    // advance would no longer be free.
    EXPECT_DOUBLE_EQ(store.getServiceJobCardAdvanceBalance(customer, number), 400.0);
    EXPECT_TRUE(announcer.ids.isEmpty());
}

TEST_F(ServiceInvoiceTest, ReadinessRefusals)
{
    const qint64 waiting = addCard(QStringLiteral("JC-CCTV050"), QStringLiteral("Ready"));
    // Work in Process together with Cancelled is the state cancelServiceInvoice leaves behind.
    // Such a card may be invoiced again without being completed once more; only the first invoice
    // demands completion.
    const qint64 reopened =
        addCard(QStringLiteral("JC-CCTV051"), QStringLiteral("Work in Process"), QStringLiteral("Cancelled"));
    // The older spelling Complete counts the same as Completed.
    const qint64 complete = addCard(QStringLiteral("JC-CCTV052"), QStringLiteral("Complete"));
    const qint64 cancelled = addCard(QStringLiteral("JC-CCTV053"), QStringLiteral("Cancelled"));
    // The check takes a transaction, so each call gets one of its own. failureOf returns the text
    // of the error, or "<no failure>" when nothing was thrown.
    const auto ready = [&](qint64 id) {
        return test::failureOf([&] {
            db->transaction([&](Transaction &txn) { ServiceInvoiceStore::assertServiceJobCardInvoiceReady(txn, id); });
        });
    };
    EXPECT_EQ(ready(waiting), QStringLiteral("Complete the Job Card before creating the first Service Invoice."));
    EXPECT_EQ(ready(reopened), QStringLiteral("<no failure>"));
    EXPECT_EQ(ready(complete), QStringLiteral("<no failure>"));
    EXPECT_EQ(ready(cancelled), QStringLiteral("Cancelled Job Cards cannot be invoiced."));
    EXPECT_EQ(ready(0), QStringLiteral("Invalid Service Job Card."));
}

TEST_F(ServiceInvoiceTest, CancellingOnADeliveredCardWithdrawsTheFollowUp)
{
    ServiceInvoiceStore store(*db, &announcer);
    const QString billNumber = store.saveServiceInvoice(unit(400.0, 0.0), true, customer);
    const qint64 billId =
        db->scalar(QStringLiteral("SELECT id FROM bills WHERE bill_number = ?"), {billNumber}).toLongLong();
    // Delivery is what creates the follow-up lead and its four reminders, so it has to happen
    // before there is anything to withdraw.
    ServiceJobCardWorkflowStore(*db).updateServiceJobCardStatus(card, QStringLiteral("Delivered"));
    const qint64 leadId =
        db->scalar(QStringLiteral("SELECT id FROM after_service_leads WHERE job_card_id = ?"), {card}).toLongLong();
    // One reminder is already done. Cancelling must leave it Completed and withdraw the three
    // still open.
    test::rawUpdate(*db,
                    QStringLiteral("UPDATE after_service_reminders SET status = 'Completed' WHERE sequence_no = 1"));
    // The save has already announced this customer; clearing makes the later check speak for the
    // cancellation alone.
    announcer.ids.clear();

    EXPECT_EQ(store.cancelServiceInvoice(billId, CancelledPaymentSettlement{}), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT status FROM after_service_leads WHERE id = ?"), {leadId}).toString(),
              QStringLiteral("CANCELLED"));
    const Rows reminders = AfterServiceStore(*db).getAfterServiceReminders(leadId);
    QStringList statuses;
    for (const Row &reminder : reminders)
        statuses << reminder.value(QStringLiteral("status")).toString();
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Completed"), QStringLiteral("Cancelled"),
                                     QStringLiteral("Cancelled"), QStringLiteral("Cancelled")}));
    const Row cardRow = rowOf("service_job_cards", card);
    EXPECT_EQ(cardRow.value(QStringLiteral("job_status")).toString(), QStringLiteral("Work in Process"));
    EXPECT_EQ(cardRow.value(QStringLiteral("invoice_status")).toString(), QStringLiteral("Cancelled"));
    // The advance is held as customer credit again.
    EXPECT_DOUBLE_EQ(
        db->scalar(QStringLiteral("SELECT SUM(amount) FROM customer_payments WHERE bill_id IS NULL")).toDouble(),
        400.0);
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});
    const qint64 history = historyRows(card);
    // A second cancellation finds nothing to do: it returns 0 and adds no history entry.
    EXPECT_EQ(store.cancelServiceInvoice(billId, CancelledPaymentSettlement{}), 0);
    EXPECT_EQ(historyRows(card), history);
}

TEST_F(ServiceInvoiceTest, DeletionOnlyWithoutPayments)
{
    ServiceInvoiceStore store(*db, &announcer);
    const QString paid = store.saveServiceInvoice(unit(400.0, 0.0), true, customer);
    const qint64 paidId = db->scalar(QStringLiteral("SELECT id FROM bills WHERE bill_number = ?"), {paid}).toLongLong();
    EXPECT_EQ(test::failureOf([&] { store.deleteServiceInvoice(paidId); }),
              QStringLiteral("This invoice has payments. Remove or reassign the payments before deleting it."));
    // Cancelling releases the card, which lets the next save create a second invoice, this time
    // without money and therefore deletable.
    store.cancelServiceInvoice(paidId, CancelledPaymentSettlement{});
    const QString bare = store.saveServiceInvoice(unit(0.0, 0.0), false, customer);
    const qint64 bareId = db->scalar(QStringLiteral("SELECT id FROM bills WHERE bill_number = ?"), {bare}).toLongLong();
    EXPECT_EQ(store.deleteServiceInvoice(bareId), 1);
    // Deletion returns the card to Completed and Not Invoiced, as if it had yet to be billed,
    // whereas cancellation reopens it as Work in Process with a Cancelled invoice.
    const Row cardRow = rowOf("service_job_cards", card);
    EXPECT_EQ(cardRow.value(QStringLiteral("job_status")).toString(), QStringLiteral("Completed"));
    EXPECT_EQ(cardRow.value(QStringLiteral("invoice_status")).toString(), QStringLiteral("Not Invoiced"));
    EXPECT_EQ(store.deleteServiceInvoice(bareId), 0);
}

} // namespace
} // namespace erp
