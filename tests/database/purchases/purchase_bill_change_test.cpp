/*
 * Exercises what may still happen to a purchase bill after it is saved: editing, cancelling,
 * paying, returning goods and using up a supplier advance. Each test saves a bill through the
 * fixture, changes it through the store classes and then reads the tables back with plain SQL or a
 * balance call. States such as a sold serial, lowered stock or a settled fund are forced with
 * direct UPDATEs, so the stores have to judge the rows as they stand at the time of the call. Most
 * refusals are compared by their full message, so rewording a message in a store breaks the test
 * that expects it.
 */
#include "database/purchases/purchase_bill_cancellation.h"
#include "database/purchases/purchase_bill_edit.h"
#include "database/purchases/supplier_payment_store.h"
#include "database/returns/return_store.h"
#include "support/purchase_fixture.h"
#include "utils/all_branches.h"

using namespace erp;
using namespace erp::test;

namespace {

// The helpers build a new store object for each call, so nothing but the database carries over
// from one step to the next. They don't catch failures; a test that expects one wraps the call in
// failureOf and compares the text it returns.
class PurchaseBillChangeTest : public PurchaseDatabaseTest {
protected:
    int edit(qint64 id, const QVariantMap &header, const Rows &items)
    {
        return PurchaseBillEdit(*db).updatePurchaseBill(id, header, items);
    }
    // The settlement says what becomes of money already paid to the supplier. ADVANCE is the
    // default, and the refund test is the one that passes something else. The return value is the
    // number the tests check: 1 for a bill that was cancelled, 0 for a repeated cancel.
    int cancel(qint64 id, const QString &settlement = QStringLiteral("ADVANCE"))
    {
        return PurchaseBillCancellation(*db).cancelPurchaseBill(id, {}, QStringLiteral("Cash"), {}, settlement);
    }
    // Returns the id of the new payment row, which later steps use to look the row up or delete
    // it. Pass 0 as the bill id to record an advance to the supplier instead of paying a bill.
    qint64 pay(qint64 billId, double amount, const QString &date = QStringLiteral("2027-02-11"))
    {
        SupplierPaymentStore::Payment payment;
        payment.amount = amount;
        payment.branch = QStringLiteral("Head Office");
        payment.financialYear = QStringLiteral("2026-27");
        payment.paymentDate = date;
        payment.paymentMode = QStringLiteral("Cash");
        // For an advance the link is left unset instead of being stored as 0, so the row points at
        // no bill.
        if (billId > 0)
            payment.purchaseBillId = billId;
        payment.supplierId = supplier;
        return SupplierPaymentStore(*db).insertSupplierPayment(payment);
    }
    // The note text is part of the filter because the save and a cancellation may also write
    // history under the same bill id. Ordering by id gives the rows in the order they were
    // written, which lets a test address them by index.
    Rows historyOf(qint64 billId)
    {
        return db->rawQuery(
            QStringLiteral("SELECT product_id, quantity_change FROM stock_history WHERE reference_id = ? "
                           "AND notes = 'Purchase Bill edited; net quantity adjustment only' ORDER BY id"),
            {billId});
    }
    // A column name can't be bound as a parameter, so it is joined into the SQL text. Pass
    // literals from the test code here, as the callers do.
    double billValue(qint64 billId, const QString &column)
    {
        return one(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM purchase_bills WHERE id = ?"), {billId})
            .toDouble();
    }
};

TEST_F(PurchaseBillChangeTest, EditMovesStockByTheNetDifference)
{
    // Both products start with no stock, so whatever stockOf reports later comes from this bill
    // alone.
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    const qint64 b = addProduct(QStringLiteral("B"), 0);
    const qint64 id = save(bill(500), {line(a, 5)});
    edit(id, bill(800), {line(a, 8)});
    EXPECT_EQ(stockOf(a), 8);
    ASSERT_EQ(historyOf(id).size(), 1);
    // The edit doesn't take 5 units out and put 8 back. It writes one row for the difference, 8 -
    // 5 = 3.
    EXPECT_EQ(historyOf(id)[0].value(QStringLiteral("quantity_change")).toLongLong(), 3);

    // Acts as if three of the eight units had left the shop. Cutting the line from 8 to 2 would
    // need 8 - 2 = 6 units back, and with 5 in stock the edit is refused.
    execute(*db, QStringLiteral("UPDATE products SET stock = 5 WHERE id = ?"), {a});
    EXPECT_EQ(failureOf([&] { edit(id, bill(200), {line(a, 2)}); }),
              QStringLiteral("Cannot reduce A by 6; only 5 units remain. Keep the quantity already sold or used in "
                             "Service."))
        << "only the units still in stock may be taken back";
    // With the stock back at 8, going to 5 units takes 3 away. This also proves that the refused
    // edit left the line at 8: had it been stored as 2, this edit would add 3 and the stock would
    // be 11.
    execute(*db, QStringLiteral("UPDATE products SET stock = 8 WHERE id = ?"), {a});
    edit(id, bill(500), {line(a, 5)});
    EXPECT_EQ(stockOf(a), 5);

    edit(id, bill(500), {line(a, 1), line(b, 4)});
    const Rows moves = historyOf(id);
    // The four rows are +3 and -3 from the earlier edits, then -4 for A (5 to 1) and +4 for B (0
    // to 4). The refused edit wrote none.
    ASSERT_EQ(moves.size(), 4);
    EXPECT_EQ(moves[2].value(QStringLiteral("quantity_change")).toLongLong(), -4);
    EXPECT_EQ(moves[3].value(QStringLiteral("product_id")).toLongLong(), b);
    EXPECT_EQ(moves[3].value(QStringLiteral("quantity_change")).toLongLong(), 4);
    EXPECT_EQ(stockOf(a), 1);
    EXPECT_EQ(stockOf(b), 4);
}

TEST_F(PurchaseBillChangeTest, EditKeepsASoldSerialRowAndRefusesDroppingIt)
{
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    const qint64 id = save(bill(200), {line(a, 2, 100, {unit(QStringLiteral("S1")), unit(QStringLiteral("S2"))})});
    // The id is remembered to tell an updated row from one that was deleted and inserted again
    // with the same serial number.
    const qint64 sold = one(QStringLiteral("SELECT id FROM product_serials WHERE serial_number = 'S1'")).toLongLong();
    // Only the status changes and the stock stays at 2, so the refusal below comes from the sold
    // serial and not from a shortage of stock.
    execute(*db, QStringLiteral("UPDATE product_serials SET status = 'SOLD' WHERE id = ?"), {sold});
    EXPECT_EQ(failureOf([&] { edit(id, bill(100), {line(a, 1, 100, {unit(QStringLiteral("S2"))})}); }),
              QStringLiteral("Keep the product, serial/barcode and branch of units already sold or used in Service. "
                             "Other purchase details can be edited."));
    // Allowed because S1 stays on the same product. The price goes from 100 to 150, and the unsold
    // S2 is exchanged for S3 in the same edit.
    edit(id, bill(300), {line(a, 2, 150, {unit(QStringLiteral("S1")), unit(QStringLiteral("S3"))})});
    EXPECT_EQ(one(QStringLiteral("SELECT id FROM product_serials WHERE serial_number = 'S1'")).toLongLong(), sold);
    // An unsold serial dropped from the bill loses its row altogether; it isn't kept with another
    // status.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM product_serials WHERE serial_number = 'S2'")).toLongLong(), 0);
}

TEST_F(PurchaseBillChangeTest, EditRewritesTheInitialPaymentInPlace)
{
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    // The second argument of bill is the amount paid while saving. It creates the payment row that
    // the edits below must keep reusing.
    const qint64 id = save(bill(1000, 1000), {line(a, 1, 1000)});
    const QVariantMap before =
        db->rawQuery(QStringLiteral("SELECT * FROM supplier_payments WHERE purchase_bill_id = ?"), {id}).first();
    // Lowering the paid amount to nothing leaves the row in place with amount 0. Deleting it would
    // lose the receipt number that the next edit has to find again.
    edit(id, bill(1000, 0), {line(a, 1, 1000)});
    EXPECT_DOUBLE_EQ(
        one(QStringLiteral("SELECT amount FROM supplier_payments WHERE purchase_bill_id = ?"), {id}).toDouble(), 0);

    // Paying 700 again under a later bill date must change the amount alone. The receipt number
    // and the payment date stay those of the first save, even though the bill date has moved to
    // March.
    QVariantMap later = bill(1000, 700);
    later.insert(QStringLiteral("purchase_date"), QStringLiteral("2027-03-01"));
    edit(id, later, {line(a, 1, 1000)});
    const Rows after = db->rawQuery(QStringLiteral("SELECT * FROM supplier_payments WHERE purchase_bill_id = ?"), {id});
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].value(QStringLiteral("receipt_number")), before.value(QStringLiteral("receipt_number")));
    EXPECT_EQ(after[0].value(QStringLiteral("payment_date")), before.value(QStringLiteral("payment_date")));
    EXPECT_DOUBLE_EQ(after[0].value(QStringLiteral("amount")).toDouble(), 700);

    QVariantMap noBalance = bill(1000, 0);
    edit(id, noBalance, {line(a, 1, 1000)});
    EXPECT_DOUBLE_EQ(billValue(id, QStringLiteral("balance_amount")), 1000) << "a missing balance is derived";

    // Adds a second payment row beside the initial one. An edit rewrites only the initial payment,
    // so it is refused while another one is linked to the bill.
    pay(id, 100);
    EXPECT_EQ(failureOf([&] { edit(id, bill(1000), {line(a, 1, 1000)}); }),
              QStringLiteral("Remove additional Supplier Payments before editing this Purchase Bill."));
}

TEST_F(PurchaseBillChangeTest, EditFromFundToCashReversesTheFundEntry)
{
    const qint64 fund = openFund(1000);
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    const qint64 id = save(fundPaid(500, 500, fund), {line(a, 1, 500)});
    edit(id, bill(500, 500), {line(a, 1, 500)});
    const Rows entries = db->rawQuery(
        QStringLiteral("SELECT entry_status, reversal_reason FROM staff_site_fund_expenses WHERE purchase_bill_id = ?"),
        {id});
    // The fund entry stays as a record and is marked REVERSED with a reason, so the count is still
    // one after the switch to cash.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].value(QStringLiteral("entry_status")).toString(), QStringLiteral("REVERSED"));
    EXPECT_EQ(entries[0].value(QStringLiteral("reversal_reason")).toString(), QStringLiteral("Purchase Bill edited"));
    const QVariantMap receipt =
        db->rawQuery(QStringLiteral("SELECT * FROM supplier_payments WHERE purchase_bill_id = ?"), {id}).first();
    EXPECT_EQ(receipt.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Cash"));
    EXPECT_EQ(receipt.value(QStringLiteral("reference_number")).toString(), QString());
    // The fund started with 1000 and paid 500. Once reversed, the entry no longer counts against
    // it, so the full 1000 is available again.
    EXPECT_DOUBLE_EQ(StaffSiteFundStore::siteFundRemainingBalanceInTxn(*db, fund), 1000);

    // A fund without a status takes no new payment but gives an old one back.
    edit(id, fundPaid(500, 500, fund), {line(a, 1, 500)});
    execute(*db, QStringLiteral("UPDATE staff_site_funds SET fund_status = '' WHERE id = ?"), {fund});
    // An edit that keeps the same fund paying the same 500 still counts as a new payment and needs
    // an OPEN fund. The edit after it, back to cash, only returns money and goes through.
    EXPECT_EQ(failureOf([&] { edit(id, fundPaid(500, 500, fund), {line(a, 1, 500)}); }),
              QStringLiteral("Only an OPEN Site Fund can pay a Purchase Bill."));
    edit(id, bill(500, 500), {line(a, 1, 500)});
    execute(*db, QStringLiteral("UPDATE staff_site_funds SET fund_status = 'OPEN' WHERE id = ?"), {fund});

    // Paid from the fund again, then the fund is settled: the bill is frozen.
    edit(id, fundPaid(500, 500, fund), {line(a, 1, 500)});
    execute(*db, QStringLiteral("UPDATE staff_site_funds SET fund_status = 'SETTLED' WHERE id = ?"), {fund});
    const QString frozen = QStringLiteral("This Purchase Bill used a Site Fund that is already SETTLED. "
                                          "Correct/reopen the Site Fund before changing this Purchase Bill.");
    EXPECT_EQ(failureOf([&] { edit(id, bill(500), {line(a, 1, 500)}); }), frozen);
    EXPECT_EQ(failureOf([&] { cancel(id); }), frozen);
    // A refused cancel must leave the bill as it was, so the status is read again after both
    // attempts.
    EXPECT_EQ(one(QStringLiteral("SELECT bill_status FROM purchase_bills WHERE id = ?"), {id}).toString(),
              QStringLiteral("ACTIVE"));
}

TEST_F(PurchaseBillChangeTest, CancelTakesStockBackOnlyWhileItIsThere)
{
    // Two units are there before the purchase, so the save brings the stock to 12 and a full
    // cancel has to bring it back to 2.
    const qint64 a = addProduct(QStringLiteral("A"), 2);
    const qint64 id = save(bill(1000), {line(a, 10)});
    // With 8 units left the 10 from the bill can't be taken back. The check compares the product's
    // whole stock with the bill quantity, so the two older units count as available too.
    execute(*db, QStringLiteral("UPDATE products SET stock = 8 WHERE id = ?"), {a});
    EXPECT_EQ(failureOf([&] { cancel(id); }),
              QStringLiteral("Purchase Bill cannot be cancelled because stock from A has already been consumed. "
                             "Available: 8, Purchase quantity: 10."));
    execute(*db, QStringLiteral("UPDATE products SET stock = 12 WHERE id = ?"), {a});
    EXPECT_EQ(cancel(id), 1);
    EXPECT_EQ(stockOf(a), 2);
    EXPECT_EQ(one(QStringLiteral("SELECT quantity_change FROM stock_history WHERE reference_id = ? AND notes = "
                                 "'Purchase Bill cancelled; stock reversed'"),
                  {id})
                  .toLongLong(),
              -10);
    // A second cancel reports 0 rows and leaves the stock alone. Reversing the quantity twice
    // would give 2 - 10 = -8.
    EXPECT_EQ(cancel(id), 0);
    EXPECT_EQ(stockOf(a), 2);
}

TEST_F(PurchaseBillChangeTest, CancelIsBlockedByASoldSerial)
{
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    const qint64 id = save(bill(100), {line(a, 1, 100, {unit(QStringLiteral("S1"))})});
    // Sets the link to a sale and leaves the status as the save wrote it, so the link by itself is
    // enough to block the cancel. The UPDATE has no WHERE because this bill's serial is the one
    // the test works with.
    execute(*db, QStringLiteral("UPDATE product_serials SET sale_bill_id = 4"));
    EXPECT_EQ(failureOf([&] { cancel(id); }),
              QStringLiteral("This Purchase Bill contains a serial/barcode that has already been sold or used in "
                             "Service. Cancel is blocked."));
}

TEST_F(PurchaseBillChangeTest, CancelReturnsFundMoneyAndRefundsTheRest)
{
    const qint64 fund = openFund(5000);
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    const qint64 id = save(fundPaid(3000, 1000, fund), {line(a, 1, 3000)});
    // Together with the 1000 from the fund these two payments cover the whole 3000.
    pay(id, 1200);
    pay(id, 800);
    // The fund's 1000 is left out of this total because it goes back to the fund. Only 1200 + 800
    // = 2000 has to be settled with the supplier.
    EXPECT_DOUBLE_EQ(PurchaseBillCancellation(*db).getPurchaseCancellationPaymentTotal(id), 2000);
    // The spaces and lower case are deliberate: the settlement text is accepted after trimming and
    // without regard to case.
    EXPECT_EQ(cancel(id, QStringLiteral(" refund ")), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT entry_status FROM staff_site_fund_expenses WHERE purchase_bill_id = ?"), {id})
                  .toString(),
              QStringLiteral("REVERSED"));
    EXPECT_EQ(
        one(QStringLiteral("SELECT COUNT(*) FROM supplier_payments WHERE payment_mode = 'Site Fund'")).toLongLong(), 0);
    // The refund is one negative row of 2000 that stands against both payments. The audit row
    // checked further down holds the same amount as a positive number.
    const QVariantMap refund = db->rawQuery(QStringLiteral("SELECT * FROM supplier_payments WHERE amount < 0")).first();
    EXPECT_TRUE(refund.value(QStringLiteral("receipt_number")).toString().startsWith(QStringLiteral("SREF-")));
    EXPECT_DOUBLE_EQ(refund.value(QStringLiteral("amount")).toDouble(), -2000);
    EXPECT_EQ(refund.value(QStringLiteral("reference_number")).toString(), QStringLiteral("Refund for PUR-00001"));
    // Refunded money must not also remain as an advance, so the supplier's balance has to come out
    // at 0.
    EXPECT_DOUBLE_EQ(SupplierPaymentStore(*db).getSupplierAdvanceBalance(supplier), 0);
    const QVariantMap audit = db->rawQuery(QStringLiteral("SELECT * FROM payment_settlement_audit")).first();
    EXPECT_EQ(audit.value(QStringLiteral("settlement_type")).toString(), QStringLiteral("SUPPLIER_REFUND"));
    EXPECT_DOUBLE_EQ(audit.value(QStringLiteral("amount")).toDouble(), 2000);
    EXPECT_DOUBLE_EQ(billValue(id, QStringLiteral("paid_amount")), 0);
    EXPECT_EQ(failureOf([&] {
                  SupplierPaymentStore(*db).deleteSupplierPayment(refund.value(QStringLiteral("id")).toLongLong());
              }),
              QStringLiteral("Settlement-generated Supplier Advance/Refund records cannot be deleted. Use the related "
                             "cancellation/audit history instead."));
}

TEST_F(PurchaseBillChangeTest, CancelNormalisesALegacyPaidAmountIntoAnAdvance)
{
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    const qint64 id = save(bill(1000), {line(a, 1, 1000)});
    // Raises the paid amount without adding a payment row for it. The cancel has to create a row
    // for these 500, or the money would vanish together with the bill's paid amount.
    execute(*db, QStringLiteral("UPDATE purchase_bills SET paid_amount = 500 WHERE id = ?"), {id});
    EXPECT_EQ(cancel(id), 1);
    const QVariantMap row = db->rawQuery(QStringLiteral("SELECT * FROM supplier_payments")).first();
    EXPECT_TRUE(row.value(QStringLiteral("receipt_number")).toString().startsWith(QStringLiteral("SPAY-")));
    // A row without a bill is what counts as an advance, which is why the balance below shows the
    // 500.
    EXPECT_TRUE(row.value(QStringLiteral("purchase_bill_id")).isNull());
    EXPECT_DOUBLE_EQ(SupplierPaymentStore(*db).getSupplierAdvanceBalance(supplier), 500);
    EXPECT_EQ(one(QStringLiteral("SELECT settlement_type FROM payment_settlement_audit")).toString(),
              QStringLiteral("SUPPLIER_ADVANCE"));
}

TEST_F(PurchaseBillChangeTest, PaymentsAreCheckedAgainstTheDue)
{
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    const qint64 id = save(bill(1000, 400), {line(a, 1, 1000)});
    // The due is 1000 - 400 = 600. One paisa more is refused, while exactly 600 is accepted and
    // brings the balance to 0.
    EXPECT_EQ(failureOf([&] { pay(id, 600.01); }),
              QStringLiteral("Supplier payment cannot be greater than Purchase Bill due ₹600.00."));
    pay(id, 600);
    EXPECT_DOUBLE_EQ(billValue(id, QStringLiteral("paid_amount")), 1000);
    EXPECT_DOUBLE_EQ(billValue(id, QStringLiteral("balance_amount")), 0);

    QVariantMap legacyHeader = bill(1000);
    legacyHeader.insert(QStringLiteral("purchase_number"), QStringLiteral("PUR-00002"));
    const qint64 legacy = save(legacyHeader, {line(a, 1, 1000)});
    // These 300 have no payment row behind them. Adding 200 must give 500, and deleting that
    // payment must return to 300; a total rebuilt from the rows alone would give 200 and then 0.
    execute(*db, QStringLiteral("UPDATE purchase_bills SET paid_amount = 300 WHERE id = ?"), {legacy});
    const qint64 later = pay(legacy, 200);
    EXPECT_DOUBLE_EQ(billValue(legacy, QStringLiteral("paid_amount")), 500);
    EXPECT_EQ(SupplierPaymentStore(*db).deleteSupplierPayment(later), 1);
    EXPECT_DOUBLE_EQ(billValue(legacy, QStringLiteral("paid_amount")), 300);
    EXPECT_DOUBLE_EQ(billValue(legacy, QStringLiteral("balance_amount")), 700);

    SupplierPaymentStore::Payment everywhere;
    everywhere.amount = 10;
    // This value selects a view over all branches and isn't a place where money can be paid, so a
    // payment can't be stored under it.
    everywhere.branch = QStringLiteral("All Branches");
    EXPECT_EQ(failureOf([&] { SupplierPaymentStore(*db).insertSupplierPayment(everywhere); }),
              QStringLiteral("Select the actual branch for this Supplier Payment."));
}

TEST_F(PurchaseBillChangeTest, AdvanceIsAppliedOldestFirstAndSplitsTheLastRow)
{
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    const qint64 id = save(bill(1000), {line(a, 1, 1000)});
    const qint64 older = pay(0, 300, QStringLiteral("2027-01-01"));
    const qint64 newer = pay(0, 500, QStringLiteral("2027-01-05"));
    EXPECT_DOUBLE_EQ(SupplierPaymentStore(*db).getSupplierAdvanceBalance(supplier), 800);
    // Of the 400 wanted, the older advance gives its full 300 and the newer one gives 100 of its
    // 500.
    EXPECT_DOUBLE_EQ(SupplierPaymentStore(*db).applySupplierAdvanceToPurchase(id, supplier, 400), 400);
    EXPECT_EQ(one(QStringLiteral("SELECT purchase_bill_id FROM supplier_payments WHERE id = ?"), {older}).toLongLong(),
              id);
    EXPECT_DOUBLE_EQ(one(QStringLiteral("SELECT amount FROM supplier_payments WHERE id = ?"), {newer}).toDouble(), 400);
    // The 100 taken from the newer advance becomes a row of its own, linked to the bill. The
    // amounts still add up: 300 + 400 + 100 equals the 800 paid in.
    const QVariantMap split =
        db->rawQuery(QStringLiteral("SELECT * FROM supplier_payments WHERE receipt_number LIKE 'SADJ-%'")).first();
    EXPECT_DOUBLE_EQ(split.value(QStringLiteral("amount")).toDouble(), 100);
    EXPECT_EQ(split.value(QStringLiteral("purchase_bill_id")).toLongLong(), id);
    EXPECT_DOUBLE_EQ(SupplierPaymentStore(*db).getSupplierAdvanceBalance(supplier), 400);
    EXPECT_DOUBLE_EQ(billValue(id, QStringLiteral("paid_amount")), 400);
    // One audit row covers the whole 400, although two payment rows took part in it.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM payment_settlement_audit WHERE amount = 400")).toLongLong(), 1);

    const QString settlementRow = QStringLiteral("Settlement-generated Supplier Advance/Refund records cannot be "
                                                 "deleted. Use the related cancellation/audit history instead.");
    EXPECT_EQ(failureOf([&] {
                  SupplierPaymentStore(*db).deleteSupplierPayment(split.value(QStringLiteral("id")).toLongLong());
              }),
              settlementRow);
}

TEST_F(PurchaseBillChangeTest, PostedReturnLowersTheDueAndFreezesTheBill)
{
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    const qint64 id = save(bill(1000, 400), {line(a, 10, 100)});
    ReturnPostRequest request;
    request.actor.userId = 1;
    request.actor.branchScope = AllBranches::kName;
    request.authorize = [] {};
    request.date = QDateTime::fromString(QStringLiteral("2027-02-12T10:00:00"), Qt::ISODate);
    request.kind = ReturnKind::purchase;
    // A return line names the purchase_items row and not the product, so its id is looked up
    // first. One of the ten units goes back, worth 100.
    request.lines = {ReturnLineRequest{
        one(QStringLiteral("SELECT id FROM purchase_items WHERE purchase_bill_id = ?"), {id}).toLongLong(), 1, {}}};
    request.paymentMode = QStringLiteral("Cash");
    request.reason = QStringLiteral("Damaged");
    request.requestKey = QStringLiteral("purchase-return-key-0000000001");
    request.sourceId = id;
    ReturnStore::post(*db, request);

    // The due is now 1000 - 400 paid - 100 returned = 500, so 500.01 is one paisa too much.
    EXPECT_EQ(failureOf([&] { pay(id, 500.01); }),
              QStringLiteral("Supplier payment cannot be greater than Purchase Bill due ₹500.00."));
    // These two checks only ask that the call fails and leave the wording open. The edit repeats
    // the saved header and line, so the return itself is enough to block it.
    EXPECT_NE(failureOf([&] { edit(id, bill(1000, 400), {line(a, 10, 100)}); }), QStringLiteral("<no failure>"));
    EXPECT_NE(failureOf([&] { cancel(id); }), QStringLiteral("<no failure>"));
    // Paying is still possible after a return: 400 + 500 + 100 returned covers the 1000.
    pay(id, 500);
    EXPECT_DOUBLE_EQ(billValue(id, QStringLiteral("balance_amount")), 0);
}

TEST_F(PurchaseBillChangeTest, SupplierPaymentListFiltersByBranchAndYear)
{
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    const qint64 id = save(bill(1000), {line(a, 1, 1000)});
    // The dates run against the order of insertion on purpose. The expected 50, 200, 100 is last
    // inserted first; sorting by newest date would give 100, 200, 50.
    pay(0, 100, QStringLiteral("2027-01-05"));
    pay(id, 200, QStringLiteral("2027-01-01"));
    SupplierPaymentStore::Payment elsewhere;
    elsewhere.amount = 50;
    elsewhere.branch = QStringLiteral("Branch B");
    elsewhere.financialYear = QStringLiteral("2025-26");
    elsewhere.paymentDate = QStringLiteral("2026-01-01");
    elsewhere.supplierId = supplier;
    SupplierPaymentStore(*db).insertSupplierPayment(elsewhere);

    // An empty branch or year means no restriction on it. Advances and bill payments come back in
    // the same list.
    const auto amounts = [&](const QString &branch, const QString &year) {
        QList<double> values;
        for (const QVariantMap &row : SupplierPaymentStore(*db).getSupplierPayments(supplier, branch, year))
            values.append(row.value(QStringLiteral("amount")).toDouble());
        return values;
    };
    EXPECT_EQ(amounts({}, {}), (QList<double>{50, 200, 100}));
    EXPECT_EQ(amounts(QStringLiteral("Head Office"), {}), (QList<double>{200, 100}));
    EXPECT_EQ(amounts({}, QStringLiteral("2025-26")), (QList<double>{50}));
}

} // namespace
