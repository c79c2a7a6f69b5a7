/*
 * Checks what deleting a customer receipt does to the receipt row, to the bill it paid and to the
 * listeners. The tests plant bills and receipts through the fixture's helpers, delete through a
 * store bound to the fixture's database and announcer, then read the bill's money columns back.
 * Rows made by a settlement must be refused with no money row changed. For the others the bill's
 * received amount, balance, status, date and mode have to follow from what is left.
 */
#include "database/customers/customer_payment_store.h"
#include "support/customer_money_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

class ReceiptDeletionTest : public CustomerMoneyTest {
protected:
    // Builds a new store for each call, while the announcer is the fixture's own. The announced
    // customer ids therefore add up over all the calls of one test, which is why the lists checked
    // below can cover several writes.
    CustomerPaymentStore store() { return CustomerPaymentStore(*db, &announcer); }
};

// Settlement rows are told apart by their texts or by a negative amount, so each case leaves out
// something another one has. The refusal must come before any write: the snapshots on both sides
// of the attempt are equal and no customer is announced.
TEST_F(ReceiptDeletionTest, SettlementRowsAreProtected)
{
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 1000.0);
    struct Case {
        const char *name;
        QVariant billId;
        double amount;
        QString notes;
        QString reference;
    };
    // The advance voucher has no bill and no reference, so its notes are all that mark it. The
    // last case has no text at all and an amount of just -0.5, which pins that the sign alone is
    // enough for a refusal.
    const QList<Case> cases = {
        {"advance voucher", QVariant(), 100.0, QStringLiteral("Customer Advance Voucher | Purpose: AMC"), QString()},
        {"applied advance", bill, 100.0, QStringLiteral("Customer Advance applied to Invoice GST-00001."),
         QStringLiteral("Advance adjusted to GST-00001")},
        {"moved on account", QVariant(), 100.0, QStringLiteral("Moved to customer on-account credit."),
         QStringLiteral("Customer credit from cancelled Invoice GST-00002")},
        {"refund", QVariant(), -100.0, QStringLiteral("Customer Refund for cancelled Invoice GST-00002."), QString()},
        {"any negative row", QVariant(), -0.5, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = addReceipt(c.billId, customer, c.amount, QStringLiteral("2026-05-03"), c.notes, c.reference);
        // Taken after the receipt is planted, so the snapshot includes the row that the refused
        // deletion has to leave in place.
        const QString before = moneySnapshot();
        EXPECT_EQ(failureOf([&] { store().deleteCustomerPayment(id); }),
                  QStringLiteral("Settlement-generated Customer Advance/Refund records cannot be deleted. "
                                 "Use the related cancellation/audit history instead."));
        EXPECT_EQ(moneySnapshot(), before);
    }
    // Has to stand before the job card advance below, because that deletion succeeds and announces
    // the customer.
    EXPECT_TRUE(announcer.ids.isEmpty());

    // A job card advance is an ordinary receipt.
    const qint64 jobAdvance =
        addReceipt(QVariant(), customer, 500.0, QStringLiteral("2026-05-03"),
                   QStringLiteral("Service Job Card Advance"), QStringLiteral("Job Card JC-CCTV-001"));
    // The result is the number of receipts deleted. Neither the word Advance in the notes nor the
    // missing bill makes this row a settlement row.
    EXPECT_EQ(store().deleteCustomerPayment(jobAdvance), 1);
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});
}

// The receipt goes in through the store and not through the fixture helper, so the bill is first
// raised by the same class that must lower it again. 300.0 of 800.0 makes it PARTIAL, and taking
// the 300.0 away returns it to 0.0 received and 800.0 due.
TEST_F(ReceiptDeletionTest, DeletingTheOnlyReceiptLeavesTheBillDue)
{
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 800.0);
    CustomerPaymentStore::Payment payment;
    payment.billId = bill;
    payment.branch = QStringLiteral("Head Office");
    payment.customerId = customer;
    payment.paymentDate = QStringLiteral("2026-05-04");
    payment.amount = 300.0;
    payment.paymentMode = QStringLiteral("UPI");
    const qint64 id = store().insertCustomerPayment(payment);
    // Without this the DUE check at the end could pass on a bill the receipt had not reached at
    // all.
    ASSERT_EQ(value("bills", bill, "payment_status").toString(), QStringLiteral("PARTIAL"));

    EXPECT_EQ(store().deleteCustomerPayment(id), 1);
    EXPECT_EQ(real("bills", bill, "received_amount"), 0.0);
    EXPECT_EQ(real("bills", bill, "advance_paid"), 0.0);
    EXPECT_EQ(real("bills", bill, "balance_amount"), 800.0);
    EXPECT_EQ(value("bills", bill, "payment_status").toString(), QStringLiteral("DUE"));
    // With no receipt and no received money left, no date remains to show, so the column goes back
    // to null and does not keep 2026-05-04.
    EXPECT_TRUE(value("bills", bill, "payment_date").isNull());
    // One announcement comes from the insertion and one from the deletion. The outer parentheses
    // keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(announcer.ids, (QList<qint64>{customer, customer}));
}

TEST_F(ReceiptDeletionTest, TheNewestRemainingReceiptDatesTheBill)
{
    // The 600.0 already received stands for the three receipts of 200.0 planted next. Deleting one
    // gives 600.0 - 200.0 = 400.0 received and 800.0 - 400.0 = 400.0 still due.
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 800.0, 600.0);
    execute(*db, QStringLiteral("UPDATE bills SET payment_date = '2026-05-09' WHERE id = ?"), {bill});
    addReceipt(bill, customer, 200.0, QStringLiteral("2026-05-05"));
    const qint64 newer = addReceipt(bill, customer, 200.0, QStringLiteral("2026-05-07"));
    // A mode set on this receipt alone shows that the bill takes its mode from the same row as its
    // date, the newest one remaining, and not from the receipt of 2026-05-05.
    execute(*db, QStringLiteral("UPDATE customer_payments SET payment_mode = 'Card' WHERE id = ?"), {newer});
    const qint64 newest = addReceipt(bill, customer, 200.0, QStringLiteral("2026-05-09"));

    EXPECT_EQ(store().deleteCustomerPayment(newest), 1);
    EXPECT_EQ(real("bills", bill, "received_amount"), 400.0);
    EXPECT_EQ(real("bills", bill, "balance_amount"), 400.0);
    EXPECT_EQ(value("bills", bill, "payment_status").toString(), QStringLiteral("PARTIAL"));
    EXPECT_EQ(value("bills", bill, "payment_date").toString(), QStringLiteral("2026-05-07"));
    EXPECT_EQ(value("bills", bill, "payment_mode").toString(), QStringLiteral("Card"));
}

TEST_F(ReceiptDeletionTest, MoneyRecordedWithoutReceiptsKeepsTheBillsPaymentDate)
{
    // 500 recorded on the bill, 200 of it as a receipt: 300 stays received.
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 800.0, 500.0);
    // No receipt is left after the deletion, but 300.0 stays received. The bill's own date must
    // then survive, unlike the case above where the received amount falls to zero and the date is
    // cleared.
    execute(*db, QStringLiteral("UPDATE bills SET payment_date = '2026-05-02' WHERE id = ?"), {bill});
    const qint64 receipt = addReceipt(bill, customer, 200.0);
    EXPECT_EQ(store().deleteCustomerPayment(receipt), 1);
    EXPECT_EQ(real("bills", bill, "received_amount"), 300.0);
    EXPECT_EQ(real("bills", bill, "balance_amount"), 500.0);
    EXPECT_EQ(value("bills", bill, "payment_status").toString(), QStringLiteral("PARTIAL"));
    EXPECT_EQ(value("bills", bill, "payment_date").toString(), QStringLiteral("2026-05-02"));
}

TEST_F(ReceiptDeletionTest, ACancelledBillStaysCancelled)
{
    // A bill of 800.0 with nothing received would otherwise work out as DUE. The recount after a
    // deletion must not bring a cancelled bill back to life.
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 800.0, 0.0, QStringLiteral("CANCELLED"));
    const qint64 receipt = addReceipt(bill, customer, 200.0);
    EXPECT_EQ(store().deleteCustomerPayment(receipt), 1);
    EXPECT_EQ(value("bills", bill, "payment_status").toString(), QStringLiteral("CANCELLED"));
}

TEST_F(ReceiptDeletionTest, CounterBillsAreRecomputedFromTheirRemainingReceipts)
{
    createCounterTables();
    // Received 60.0 matches the receipts of 40.0 and 20.0 that follow. Deleting the second leaves
    // 40.0 received and 100.0 - 40.0 = 60.0 due.
    const qint64 esavai = addEsavaiBill(customer, 100.0, 60.0);
    // The receipt's bill id holds the value made by the reference helper and not the plain counter
    // bill id, and the deletion has to find its way back from it to the counter table.
    addReceipt(esavaiReference(esavai), customer, 40.0);
    const qint64 last = addReceipt(esavaiReference(esavai), customer, 20.0, QStringLiteral("2026-05-06"));
    EXPECT_EQ(store().deleteCustomerPayment(last), 1);
    EXPECT_EQ(real("esavai_bills", esavai, "received_amount"), 40.0);
    EXPECT_EQ(real("esavai_bills", esavai, "balance_amount"), 60.0);
    EXPECT_EQ(value("esavai_bills", esavai, "payment_status").toString(), QStringLiteral("PARTIAL"));
    EXPECT_EQ(value("esavai_bills", esavai, "payment_mode").toString(), QStringLiteral("UPI"));
    EXPECT_FALSE(value("esavai_bills", esavai, "updated_at").toString().isEmpty());

    // The other counter table, taken from fully paid to nothing received, so the status has to
    // fall all the way to DUE.
    const qint64 sale = addDeveloperSale(customer, 100.0, 100.0);
    const qint64 receipt = addReceipt(developerReference(sale), customer, 100.0);
    EXPECT_EQ(store().deleteCustomerPayment(receipt), 1);
    EXPECT_EQ(real("developer_sales", sale, "received_amount"), 0.0);
    EXPECT_EQ(value("developer_sales", sale, "payment_status").toString(), QStringLiteral("DUE"));
}

TEST_F(ReceiptDeletionTest, AReceiptOfAVanishedDocumentIsStillDeleted)
{
    // Neither receipt has a document behind it: no bill 4242 was added, and createCounterTables is
    // not called in this test. The recount has nothing to update and must not stop the deletion.
    const qint64 orphan = addReceipt(4242, customer, 50.0);
    const qint64 counterOrphan = addReceipt(esavaiReference(7), customer, 50.0);
    EXPECT_EQ(store().deleteCustomerPayment(orphan), 1);
    EXPECT_EQ(store().deleteCustomerPayment(counterOrphan), 1);
    EXPECT_EQ(count("customer_payments"), 0);
}

TEST_F(ReceiptDeletionTest, AnUnknownReceiptDeletesNothingAndAnnouncesNothing)
{
    // An id that matches no row is answered with 0 and not with an error, and without a deleted
    // row there is no customer to announce.
    EXPECT_EQ(store().deleteCustomerPayment(777), 0);
    EXPECT_TRUE(announcer.ids.isEmpty());
}

} // namespace
