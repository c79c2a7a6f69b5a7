/*
 * Cancels sales bills through SalesBillCancellationStore and checks what the database and the
 * announcer hold afterwards. A test seeds bills, receipts, stock lines, serials or lead
 * conversions with the fixture's helpers, cancels, then reads the rows back. Money received on a
 * bill moves to the customer's account and, when a refund is asked for, is balanced there by a
 * negative payment row. The announcer lives in the fixture and gathers customer ids across calls,
 * so its list shows how often and in what order customers were announced. Refused, failed and
 * repeated cancellations are checked by comparing snapshots taken before and after.
 */
#include "database/customers/customer_advance_store.h"
#include "database/sales/sales_bill_cancellation_store.h"
#include "support/customer_money_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

// Adds bill lines, ready-made settlements and a payment query to the customer money fixture, which
// supplies db, announcer and customer.
class SalesBillCancellationTest : public CustomerMoneyTest {
protected:
    // Builds a new store for each call, so nothing carries over between calls except the database
    // and the announcer, which is passed by pointer and keeps collecting ids.
    SalesBillCancellationStore store() { return SalesBillCancellationStore(*db, &announcer); }
    // Product and quantity are QVariants so that a test can store a line with a NULL product or a
    // fractional quantity. The product name is the same for each line, so lines can be told apart
    // only by product and quantity.
    qint64 addLine(qint64 billId, QVariant productId, QVariant quantity)
    {
        return insert(*db, QStringLiteral("bill_items"),
                      map({{"bill_id", billId},
                           {"product_id", productId},
                           {"product_name", QStringLiteral("Item")},
                           {"quantity", quantity}}));
    }
    // Without a reference the refund row is expected to get the text "Refund for" plus the bill
    // number; a given reference takes the place of that text.
    static CancelledPaymentSettlement refund(const QString &mode = QStringLiteral("Cash"),
                                             const QString &reference = QString())
    {
        CancelledPaymentSettlement settlement;
        // Lower case and a trailing space are deliberate: the tests expect a CUSTOMER_REFUND audit
        // entry from this value, so the mode has to be matched regardless of case and outer
        // spaces.
        settlement.settlementMode = QStringLiteral("refund ");
        settlement.refundPaymentMode = mode;
        settlement.refundReference = reference;
        return settlement;
    }
    // A mode that is neither empty nor a refund. The expected outcome is the same as for a default
    // settlement: the money stays with the customer as an advance.
    static CancelledPaymentSettlement cash()
    {
        CancelledPaymentSettlement settlement;
        settlement.settlementMode = QStringLiteral("CASH");
        return settlement;
    }
    Rows paymentsOf(qint64 customerId) const
    {
        // Ordering by id gives insertion order. The tests rely on it when they take the first row
        // as the receipt and the last as the refund.
        return db->rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE customer_id = ? ORDER BY id"),
                            {customerId});
    }
};

// The bill says 500 was received but has no receipt row. Cancelling must first write a REC-
// receipt for that 500, then detach it from the bill, and only in the refund case add a CREF- row
// of -500, which brings the customer's payments to zero.
TEST_F(SalesBillCancellationTest, MoneyWithoutReceiptsIsNormalisedThenSettled)
{
    struct Case {
        const char *name;
        CancelledPaymentSettlement settlement;
        // The expected payment rows. Their number decides whether a refund row is looked for; the
        // amounts are checked against literals further down.
        QList<double> rows;
        QString settlementType;
    };
    const QList<Case> cases = {
        {"advance", CancelledPaymentSettlement(), {500.0}, QStringLiteral("CUSTOMER_ADVANCE")},
        {"refund", refund(), {500.0, -500.0}, QStringLiteral("CUSTOMER_REFUND")},
        {"any other mode keeps the money", cash(), {500.0}, QStringLiteral("CUSTOMER_ADVANCE")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Payments and audit entries are cleared between cases because the checks below expect
        // only the current case's rows for this one customer.
        execute(*db, QStringLiteral("DELETE FROM customer_payments"));
        execute(*db, QStringLiteral("DELETE FROM payment_settlement_audit"));
        // Bills are not deleted between cases, so counting them gives a new number each time:
        // GST-1, GST-2 and GST-3 if the table starts empty.
        const QString number = QStringLiteral("GST-%1").arg(count("bills") + 1);
        const qint64 bill = addBill(number, customer, 800.0, 500.0);
        EXPECT_EQ(store().getBillCancellationPaymentTotal(bill), 500.0);
        EXPECT_EQ(store().cancelSalesBill(bill, c.settlement), 1);

        const Rows rows = paymentsOf(customer);
        // Stops the test here on a mismatch, because first() and last() must not be called on an
        // empty list.
        ASSERT_EQ(rows.size(), c.rows.size());
        const Row &normalised = rows.first();
        EXPECT_TRUE(normalised.value(QStringLiteral("receipt_number")).toString().startsWith(QLatin1String("REC-")));
        EXPECT_EQ(normalised.value(QStringLiteral("amount")).toDouble(), 500.0);
        // A NULL bill_id is what turns the receipt into on-account credit; the reference and notes
        // keep the link to the cancelled invoice as text.
        EXPECT_TRUE(normalised.value(QStringLiteral("bill_id")).isNull());
        EXPECT_EQ(normalised.value(QStringLiteral("reference_number")).toString(),
                  QStringLiteral("Customer credit from cancelled Invoice ") + number);
        // The notes carry both steps in order: the text from creating the receipt, then the text
        // from moving it on account, joined by a bar.
        EXPECT_EQ(normalised.value(QStringLiteral("notes")).toString(),
                  QStringLiteral("Legacy invoice payment normalized before cancellation settlement. | Moved to "
                                 "customer on-account credit because Invoice %1 was cancelled.")
                      .arg(number));
        if (c.rows.size() == 2) {
            const Row &refundRow = rows.last();
            EXPECT_TRUE(
                refundRow.value(QStringLiteral("receipt_number")).toString().startsWith(QLatin1String("CREF-")));
            EXPECT_EQ(refundRow.value(QStringLiteral("amount")).toDouble(), -500.0);
            EXPECT_EQ(refundRow.value(QStringLiteral("reference_number")).toString(),
                      QStringLiteral("Refund for ") + number);
            EXPECT_EQ(refundRow.value(QStringLiteral("notes")).toString(),
                      QStringLiteral("Customer Refund for cancelled Invoice %1.").arg(number));
        }
        const Rows audit = auditRows();
        ASSERT_EQ(audit.size(), 1);
        EXPECT_EQ(audit.first().value(QStringLiteral("settlement_type")).toString(), c.settlementType);
        // The audit amount is positive in the refund case too, although the refund's payment row
        // is negative.
        EXPECT_EQ(audit.first().value(QStringLiteral("amount")).toDouble(), 500.0);

        const Row cancelled = rowOf("bills", bill);
        EXPECT_EQ(cancelled.value(QStringLiteral("bill_status")).toString(), QStringLiteral("CANCELLED"));
        EXPECT_EQ(cancelled.value(QStringLiteral("payment_status")).toString(), QStringLiteral("CANCELLED"));
        // The bill's own money fields go to zero because the 500 is now recorded in
        // customer_payments; leaving them filled would show the same money in two places.
        EXPECT_EQ(cancelled.value(QStringLiteral("received_amount")).toDouble(), 0.0);
        EXPECT_EQ(cancelled.value(QStringLiteral("advance_paid")).toDouble(), 0.0);
        EXPECT_EQ(cancelled.value(QStringLiteral("balance_amount")).toDouble(), 0.0);
        EXPECT_TRUE(cancelled.value(QStringLiteral("payment_date")).isNull());
    }
    // One announcement per cancellation, three in all, since the announcer is not reset between
    // cases. The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(announcer.ids, (QList<qint64>{customer, customer, customer}));
}

// The total is the larger of the bill's received figure and the sum of its receipts, not the two
// added together. With 300 on the bill and receipts of 250 and 250 it is 500; with 800 on the bill
// and one receipt of 250 it is 800.
TEST_F(SalesBillCancellationTest, TheAmountToSettleIsTheLargestRecord)
{
    struct Case {
        const char *name;
        double received;
        QList<double> receipts;
        double expected;
    };
    const QList<Case> cases = {
        {"nothing received", 0.0, {}, 0.0},
        {"recorded on the bill only", 500.0, {}, 500.0},
        {"receipts beyond the bill's figure", 300.0, {250.0, 250.0}, 500.0},
        {"receipts within it", 800.0, {250.0}, 800.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 bill = addBill(QStringLiteral("GST-%1").arg(count("bills") + 1), customer, 1000.0, c.received);
        for (const double amount : c.receipts)
            addReceipt(bill, customer, amount);
        EXPECT_EQ(store().getBillCancellationPaymentTotal(bill), c.expected);
    }
    // A bill id that does not exist gives zero here, whereas cancelling such a bill throws.
    EXPECT_EQ(store().getBillCancellationPaymentTotal(404), 0.0);
}

// The receipts of 600 and 400 add up to the 1000 on the bill, so no extra receipt is written and
// the refund is the third payment row.
TEST_F(SalesBillCancellationTest, ARefundCarriesItsModeAndReference)
{
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 1000.0, 1000.0);
    // The spaces around the note are there to show that it is trimmed before the cancellation text
    // is appended.
    const qint64 first = addReceipt(bill, customer, 600.0, QStringLiteral("2026-05-03"), QStringLiteral(" first "));
    const qint64 second = addReceipt(bill, customer, 400.0);
    EXPECT_EQ(store().cancelSalesBill(bill, refund(QStringLiteral("Bank Transfer"), QStringLiteral("NEFT-881"))), 1);

    for (const qint64 id : {first, second}) {
        EXPECT_TRUE(value("customer_payments", id, "bill_id").isNull());
        EXPECT_EQ(value("customer_payments", id, "reference_number").toString(),
                  QStringLiteral("Customer credit from cancelled Invoice GST-00001"));
    }
    EXPECT_EQ(value("customer_payments", first, "notes").toString(),
              QStringLiteral("first | Moved to customer on-account credit because Invoice GST-00001 was cancelled."));
    const Rows rows = paymentsOf(customer);
    ASSERT_EQ(rows.size(), 3);
    const Row &refundRow = rows.last();
    EXPECT_EQ(refundRow.value(QStringLiteral("receipt_number")).toString(), QStringLiteral("CREF-00003"));
    // One refund row covers both receipts: 600 + 400 = 1000, entered as a negative amount.
    EXPECT_EQ(refundRow.value(QStringLiteral("amount")).toDouble(), -1000.0);
    EXPECT_EQ(refundRow.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Bank Transfer"));
    EXPECT_EQ(refundRow.value(QStringLiteral("reference_number")).toString(), QStringLiteral("NEFT-881"));

    const Rows audit = auditRows();
    ASSERT_EQ(audit.size(), 1);
    const Row &entry = audit.first();
    EXPECT_EQ(entry.value(QStringLiteral("settlement_type")).toString(), QStringLiteral("CUSTOMER_REFUND"));
    EXPECT_EQ(entry.value(QStringLiteral("amount")).toDouble(), 1000.0);
    EXPECT_EQ(entry.value(QStringLiteral("source_type")).toString(), QStringLiteral("SALES_BILL"));
    EXPECT_EQ(entry.value(QStringLiteral("source_id")).toLongLong(), bill);
    EXPECT_EQ(entry.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Bank Transfer"));
    EXPECT_EQ(entry.value(QStringLiteral("reference_number")).toString(), QStringLiteral("NEFT-881"));
    EXPECT_EQ(entry.value(QStringLiteral("party_name")).toString(), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(entry.value(QStringLiteral("notes")).toString(),
              QStringLiteral("Cancelled Sales Bill payment refunded to Customer."));
}

// Covers whole-unit stock, a merged product, a line without a product and a sold serial in one
// cancellation.
TEST_F(SalesBillCancellationTest, StockAndSerialsGoBack)
{
    const qint64 camera = addProduct(QStringLiteral("Camera"), 10);
    const qint64 survivor = addProduct(QStringLiteral("DVR"), 4, 1500.0);
    const qint64 merged = addProduct(QStringLiteral("DVR (old)"), 0);
    // The bill line names the merged product, but the stock must return to the product it was
    // merged into.
    makeAlias(merged, survivor);
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 5000.0);
    // Each camera line is cut down to whole units on its own: 2.7 gives back 2 and 0.5 gives back
    // nothing. Rounding, or adding the lines up to 3.2 first, would lead to a different stock or
    // history.
    addLine(bill, camera, 2.7);
    addLine(bill, merged, 3);
    addLine(bill, QVariant(), 5);
    addLine(bill, camera, 0.5);
    const qint64 serial = addSerial(camera, QStringLiteral("CAM-1"));
    execute(*db,
            QStringLiteral("UPDATE product_serials SET status = 'SOLD', sale_bill_id = ?, "
                           "sale_bill_number = 'GST-00001', customer_id = ?, customer_name = 'Ravi' WHERE id = ?"),
            {bill, customer, serial});

    EXPECT_EQ(store().cancelSalesBill(bill), 1);
    // 10 + 2 + 0 = 12 for the camera, and 4 + 3 = 7 for the surviving DVR, while the merged
    // product stays at 0.
    EXPECT_EQ(stockOf(camera), 12);
    EXPECT_EQ(stockOf(survivor), 7);
    EXPECT_EQ(stockOf(merged), 0);
    const Rows history =
        db->rawQuery(QStringLiteral("SELECT * FROM stock_history WHERE reference_id = ? ORDER BY id"), {bill});
    // Two entries for four lines: the line without a product and the one cut down to zero write no
    // history. Entry 1 is the DVR because its line comes after the first camera line.
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history.at(1).value(QStringLiteral("product_id")).toLongLong(), survivor);
    EXPECT_EQ(history.at(1).value(QStringLiteral("quantity_change")).toLongLong(), 3);
    EXPECT_EQ(history.at(1).value(QStringLiteral("stock_before")).toLongLong(), 4);
    EXPECT_EQ(history.at(1).value(QStringLiteral("stock_after")).toLongLong(), 7);
    EXPECT_EQ(history.at(1).value(QStringLiteral("unit_cost")).toDouble(), 1500.0);
    // The entry keeps the SALE type; the positive quantity_change is what marks it as goods coming
    // back.
    EXPECT_EQ(history.at(1).value(QStringLiteral("entry_type")).toString(), QStringLiteral("SALE"));
    EXPECT_EQ(history.at(1).value(QStringLiteral("reference_type")).toString(), QStringLiteral("SALES_BILL"));
    EXPECT_EQ(history.at(1).value(QStringLiteral("reference_number")).toString(), QStringLiteral("GST-00001"));
    EXPECT_EQ(history.at(1).value(QStringLiteral("notes")).toString(),
              QStringLiteral("Sales Bill cancelled; stock restored"));

    const Row freed = rowOf("product_serials", serial);
    EXPECT_EQ(freed.value(QStringLiteral("status")).toString(), QStringLiteral("AVAILABLE"));
    EXPECT_TRUE(freed.value(QStringLiteral("sale_bill_id")).isNull());
    // An empty QString equals both a NULL and an empty text read from the row, so this check
    // accepts either.
    EXPECT_EQ(freed.value(QStringLiteral("sale_bill_number")).toString(), QString());
    EXPECT_TRUE(freed.value(QStringLiteral("customer_id")).isNull());
    EXPECT_EQ(freed.value(QStringLiteral("customer_name")).toString(), QString());
    // Nothing was received, so nothing was settled or audited.
    EXPECT_TRUE(auditRows().isEmpty());
    EXPECT_EQ(count("customer_payments"), 0);
}

// Starts from a bill posted through sell() instead of hand-made rows, so stock, serial, payment
// and lead conversion are undone in the form a real sale leaves them.
TEST_F(SalesBillCancellationTest, APostedSaleIsCancelledWhole)
{
    const qint64 camera = addProduct(QStringLiteral("Camera"), 10);
    const qint64 serial = addSerial(camera, QStringLiteral("CAM-1"));
    const qint64 lead = addLead(QStringLiteral("LEAD-1"), QStringLiteral("Open"));
    const CustomerDocumentResult sale =
        sell({productLine(camera, QStringLiteral("Camera"), 2)}, billValues(QStringLiteral("GST"), 236.0, 100.0),
             {{camera, {serial}}}, lead, std::nullopt, stored(customer));
    const qint64 bill = sale.document.value(QStringLiteral("id")).toLongLong();
    // Proves that the sale took 2 from the stock of 10, without which the later return to 10 would
    // show nothing.
    ASSERT_EQ(stockOf(camera), 8);

    EXPECT_EQ(store().cancelSalesBill(bill), 1);
    EXPECT_EQ(stockOf(camera), 10);
    EXPECT_EQ(serialStatus(serial), QStringLiteral("AVAILABLE"));
    // value(0) gives an empty row when there is no conversion, so the checks fail instead of
    // reading out of range.
    const Row conversion = db->rawQuery(QStringLiteral("SELECT * FROM crm_lead_conversion_history")).value(0);
    EXPECT_EQ(conversion.value(QStringLiteral("conversion_status")).toString(), QStringLiteral("CANCELLED"));
    EXPECT_EQ(conversion.value(QStringLiteral("notes")).toString(),
              QStringLiteral("Sales Bill cancelled after password verification."));
    // Nothing is left to settle on the bill, and the 100 received now counts as the customer's
    // advance.
    EXPECT_EQ(store().getBillCancellationPaymentTotal(bill), 0.0);
    EXPECT_EQ(CustomerAdvanceStore(*db).getCustomerAdvanceBalance(customer), 100.0);
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});

    // A second cancellation finds it cancelled and writes nothing.
    const QString before = moneySnapshot();
    // The return value is the number of bills changed. Asking for a refund this time must not pay
    // out the advance created by the first cancellation.
    EXPECT_EQ(store().cancelSalesBill(bill, refund()), 0);
    EXPECT_EQ(moneySnapshot(), before);
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});
}

// A refusal is an exception, unlike a repeated cancellation, which returns 0. The message texts
// are checked as well, so the test catches the errors itself.
TEST_F(SalesBillCancellationTest, RefusalsLeaveTheBillAsItWas)
{
    const qint64 service = addBill(QStringLiteral("GST-00001"), customer, 900.0, 900.0);
    execute(*db, QStringLiteral("UPDATE bills SET service_job_card_id = 4 WHERE id = ?"), {service});
    // Taken after the job card id is set, so that this setup step does not count as a difference.
    const QString before = moneySnapshot();
    try {
        store().cancelSalesBill(service);
        ADD_FAILURE() << "a service invoice was cancelled";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("This is a Service Invoice. Use Service Invoice cancellation so the "
                                                  "linked Job Card remains synchronized."));
    }
    try {
        store().cancelSalesBill(404);
        ADD_FAILURE() << "a missing bill was cancelled";
    } catch (const GeneralError &error) {
        EXPECT_EQ(error.toString(), QStringLiteral("Exception: Sales Bill not found."));
    }
    EXPECT_EQ(moneySnapshot(), before);
    EXPECT_TRUE(announcer.ids.isEmpty());
}

// The good camera line comes before the broken one, and the bill also has a receipt, a serial and
// a lead conversion. Whatever has been written before the broken line fails must be rolled back
// with it.
TEST_F(SalesBillCancellationTest, AFailureAtTheLastLineUndoesEverything)
{
    const qint64 camera = addProduct(QStringLiteral("Camera"), 10);
    const qint64 broken = addProduct(QStringLiteral("Old DVR"), 0);
    makeAlias(broken, 9999); // merged into a product that is gone: needs review
    const qint64 lead = addLead(QStringLiteral("LEAD-1"), QStringLiteral("Won"));
    // 700 received against a receipt of 400 leaves 300 without a receipt, so the settlement has
    // work to undo too.
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 1000.0, 700.0);
    addConversion(lead, QStringLiteral("Sales Bill"), QStringLiteral("GST-00001"));
    addReceipt(bill, customer, 400.0);
    const qint64 serial = addSerial(camera, QStringLiteral("CAM-1"), QString(), QStringLiteral("SOLD"));
    execute(*db, QStringLiteral("UPDATE product_serials SET sale_bill_id = ? WHERE id = ?"), {bill, serial});
    addLine(bill, camera, 1);
    addLine(bill, broken, 1);

    const QString before = moneySnapshot();
    EXPECT_EQ(failureOf([&] { store().cancelSalesBill(bill, refund()); }),
              QStringLiteral("Invalid product identity mapping; review required"));
    EXPECT_EQ(moneySnapshot(), before);
    // Announcing is tied to a successful commit: after a rollback no customer may be told of a
    // change.
    EXPECT_TRUE(announcer.ids.isEmpty());
}

// Without a customer there is no account to credit or refund, so the refund request has no effect
// on payments. The bill is still cancelled and its received amount cleared.
TEST_F(SalesBillCancellationTest, AWalkInBillSettlesNothing)
{
    const qint64 bill = addBill(QStringLiteral("BILL-00001"), QVariant(), 700.0, 500.0);
    EXPECT_EQ(store().cancelSalesBill(bill, refund()), 1);
    EXPECT_EQ(count("customer_payments"), 0);
    EXPECT_TRUE(auditRows().isEmpty());
    EXPECT_EQ(real("bills", bill, "received_amount"), 0.0);

    // Its receipts still move on account with their own customer id.
    const qint64 other = addBill(QStringLiteral("BILL-00002"), QVariant(), 700.0, 300.0);
    // A receipt with customer id 0. It is detached from the bill, but no refund, audit entry or
    // announcement follows from it.
    const qint64 receipt = addReceipt(other, 0, 300.0);
    EXPECT_EQ(store().cancelSalesBill(other, refund()), 1);
    EXPECT_TRUE(value("customer_payments", receipt, "bill_id").isNull());
    EXPECT_EQ(count("customer_payments"), 1);
    EXPECT_TRUE(auditRows().isEmpty());
    EXPECT_TRUE(announcer.ids.isEmpty());
}

// The static form works in the caller's transaction and announces nothing, since that transaction
// may still roll back. It returns the affected customer ids so that the caller can announce them
// after committing.
TEST_F(SalesBillCancellationTest, InsideACallersTransactionTheCustomersAreAnswered)
{
    const qint64 other = addCustomer(QStringLiteral("Meena"), QStringLiteral("9876543211"));
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 1000.0, 500.0);
    addReceipt(bill, other, 500.0);
    const SalesBillCancellationStore::Result result = db->transaction([&](Transaction &txn) {
        return SalesBillCancellationStore::cancelSalesBill(txn, bill, CancelledPaymentSettlement());
    });
    EXPECT_EQ(result.changed, 1);
    // Both the bill's customer and the receipt's customer are affected, even when they differ.
    EXPECT_EQ(result.customerIds, (QSet<qint64>{customer, other}));
    EXPECT_TRUE(announcer.ids.isEmpty());

    // The own-transaction form announces each customer once, after commit.
    const qint64 second = addBill(QStringLiteral("GST-00002"), customer, 1000.0, 500.0);
    addReceipt(second, other, 300.0);
    addReceipt(second, customer, 200.0);
    EXPECT_EQ(store().cancelSalesBill(second), 1);
    // The customer appears on the bill and on a receipt but is announced once. The expected value
    // is a list, so the order counts as well.
    EXPECT_EQ(announcer.ids, (QList<qint64>{customer, other}));
}

} // namespace
