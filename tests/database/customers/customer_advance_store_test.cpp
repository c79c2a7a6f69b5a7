/*
 * Checks how money a customer paid on account becomes advance, how that advance is moved onto a
 * bill, and how an advance voucher is recorded. Receipts without a bill are the source; applying
 * them attaches rows to the bill, updates the bill's own figures, writes an audit row and
 * announces the customer. The cases then pin down the limits of an application, its effect on the
 * customer's due, and the refusals, which must leave the stored money untouched. Every test works
 * on the fixture's database, customer and announcer, so rows written earlier in a test count in
 * its later figures.
 */
#include "database/customers/customer_advance_store.h"
#include "database/customers/customer_due_tally.h"
#include "support/customer_money_fixture.h"
#include "utils/money.h"

using namespace erp;
using namespace erp::test;

namespace {

// Each call of store() builds a new store over the same database and announcer, so whatever one
// call leaves for the next has to be in the database. The voucher helper gives a valid voucher for
// the fixture's customer, and a test then changes only the fields it is about.
class CustomerAdvanceTest : public CustomerMoneyTest {
protected:
    CustomerAdvanceStore store() { return CustomerAdvanceStore(*db, &announcer); }
    CustomerAdvanceStore::Voucher voucher(double amount)
    {
        CustomerAdvanceStore::Voucher v;
        // The padding is deliberate: the voucher test expects the result to hold the branch
        // without the outer spaces.
        v.branch = QStringLiteral(" Head Office ");
        v.customerId = customer;
        v.amount = amount;
        // With no financial year set, a date in February 2027 has to give 2026-27, because the
        // Indian financial year runs from April to March.
        v.paymentDate = QStringLiteral("2027-02-10");
        return v;
    }
};

// The advance is 300 and then 500, and the bill takes 400. The older row goes over whole, which
// leaves 100 to find, and the newer row is split into 100 for the bill and 400 still on account.
TEST_F(CustomerAdvanceTest, AdvanceIsApplied_OldestFirst_SplittingTheLastRowUsed)
{
    // The last argument ends up as the row's note, not its payment mode; the expected note further
    // down starts with it.
    const qint64 first = addReceipt(QVariant(), customer, 300.0, QStringLiteral("2026-05-01"), QStringLiteral("cash"));
    const qint64 second = addReceipt(QVariant(), customer, 500.0, QStringLiteral("2026-05-03"));
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 400.0);

    EXPECT_EQ(store().applyCustomerAdvanceToBill(bill, customer, 400.0), 400.0);

    // A row used up whole is not copied. The same row gets the bill's id, keeps its amount of 300,
    // and has the application text added after its old note, so what was written there before
    // survives.
    const Row moved = rowOf("customer_payments", first);
    EXPECT_EQ(moved.value(QStringLiteral("bill_id")).toLongLong(), bill);
    EXPECT_EQ(moved.value(QStringLiteral("amount")).toDouble(), 300.0);
    EXPECT_EQ(moved.value(QStringLiteral("reference_number")).toString(),
              QStringLiteral("Advance adjusted to GST-00001"));
    EXPECT_EQ(moved.value(QStringLiteral("notes")).toString(),
              QStringLiteral("cash | Customer Advance applied to Invoice GST-00001."));
    // The split row stays on account with its bill still null and only its amount reduced, 500 -
    // 100 = 400. Were it left at 500, the 100 would count twice.
    const Row kept = rowOf("customer_payments", second);
    EXPECT_TRUE(kept.value(QStringLiteral("bill_id")).isNull());
    EXPECT_EQ(kept.value(QStringLiteral("amount")).toDouble(), 400.0);

    // The ADJ- prefix marks the row made by the split, so the two original receipts stay out of
    // this result.
    const Rows adjustments =
        db->rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE receipt_number LIKE 'ADJ-%'"));
    ASSERT_EQ(adjustments.size(), 1);
    const Row &adj = adjustments.first();
    // Two receipts were stored before, and the split row is numbered as the third.
    EXPECT_EQ(adj.value(QStringLiteral("receipt_number")).toString(), QStringLiteral("ADJ-00003"));
    EXPECT_EQ(adj.value(QStringLiteral("amount")).toDouble(), 100.0);
    EXPECT_EQ(adj.value(QStringLiteral("bill_id")).toLongLong(), bill);
    // The split-off part keeps the date of the receipt it was cut from, so the money still shows
    // when it came in. It has no earlier note to keep, so its note is the application text alone.
    EXPECT_EQ(adj.value(QStringLiteral("payment_date")).toString(), QStringLiteral("2026-05-03"));
    EXPECT_EQ(adj.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("UPI"));
    EXPECT_EQ(adj.value(QStringLiteral("notes")).toString(),
              QStringLiteral("Customer Advance applied to Invoice GST-00001."));

    // The bill's stored figures must agree with its receipts: 300 + 100 makes 400 both as received
    // and as advance, which leaves a balance of 0 and turns the status to PAID.
    EXPECT_EQ(real("bills", bill, "received_amount"), 400.0);
    EXPECT_EQ(real("bills", bill, "advance_paid"), 400.0);
    EXPECT_EQ(real("bills", bill, "balance_amount"), 0.0);
    EXPECT_EQ(value("bills", bill, "payment_status").toString(), QStringLiteral("PAID"));
    // Of the 800 paid on account, 400 went to the bill and 400 remains as advance.
    EXPECT_EQ(store().getCustomerAdvanceBalance(customer), 400.0);

    const Rows audit = auditRows();
    // One application gives one audit row for the full 400, even though two receipts were drawn on
    // to reach it.
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit.first().value(QStringLiteral("amount")).toDouble(), 400.0);
    EXPECT_EQ(audit.first().value(QStringLiteral("settlement_type")).toString(),
              QStringLiteral("CUSTOMER_ADVANCE_APPLIED"));
    EXPECT_EQ(audit.first().value(QStringLiteral("source_type")).toString(), QStringLiteral("CUSTOMER_ADVANCE"));
    EXPECT_EQ(audit.first().value(QStringLiteral("source_number")).toString(), QStringLiteral("GST-00001"));
    EXPECT_EQ(audit.first().value(QStringLiteral("related_document_id")).toLongLong(), bill);
    EXPECT_EQ(audit.first().value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
    // The customer is announced once for the whole application, not once for each receipt changed.
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});
}

// The amount applied is the smallest of what is asked for, what the bill still owes and what the
// advance holds.
TEST_F(CustomerAdvanceTest, HowMuchIsApplied)
{
    struct Case {
        const char *name;
        QList<double> advances;
        double due;
        double requested;
        double applied;
        int rowsOnBill;
        // What the bill's receipts hold afterwards.
        double onBill;
    };
    // In the first case 0.005 would be left after taking 100 from 100.005. That is too little to
    // keep as a row, so the receipt moves whole: the call reports 100 while the bill's receipts
    // hold 100.005. In the second, 800 is cut to the 250 due, and in the third 120 + 30 falls
    // short of the 500 due, so both rows move.
    const QList<Case> cases = {
        {"a rest within a paisa moves whole", {100.005}, 500.0, 100.0, 100.0, 1, 100.005},
        {"the due limits", {800.0}, 250.0, 1000.0, 250.0, 1, 250.0},
        {"the advance limits", {120.0, 30.0}, 500.0, 1000.0, 150.0, 2, 150.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Advance left by one case would feed the next. The second case leaves 550, which together
        // with 120 + 30 would let the third apply the full 500 instead of 150.
        execute(*db, QStringLiteral("DELETE FROM customer_payments"));
        for (const double amount : c.advances)
            addReceipt(QVariant(), customer, amount);
        // Bills are kept between cases, so the number is taken from the count to give each one its
        // own.
        const qint64 bill = addBill(QStringLiteral("GST-%1").arg(count("bills") + 1), customer, c.due);
        EXPECT_EQ(store().applyCustomerAdvanceToBill(bill, customer, c.requested), c.applied);
        const Row onBill = db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n, SUM(amount) AS total "
                                                       "FROM customer_payments WHERE bill_id = ?"),
                                        {bill})
                               .value(0);
        EXPECT_EQ(onBill.value(QStringLiteral("n")).toLongLong(), c.rowsOnBill);
        EXPECT_DOUBLE_EQ(onBill.value(QStringLiteral("total")).toDouble(), c.onBill);
    }
}

// Money on account pays a receivable opening balance before it is advance,
// so the due and the advance never count the same rupee; applying the
// advance moves money onto a bill and leaves the customer's due as it was.
TEST_F(CustomerAdvanceTest, OnlyMoneyBeyondTheOpeningDueIsAdvanceAndApplyingItKeepsTheDue)
{
    // The expected due is the opening balance plus the bill of 20,000 less the money on account,
    // with a payable opening counted as negative. For the second case that is 10,000 + 20,000 -
    // 25,000 = 5,000, and the advance is 25,000 - 10,000 = 15,000. For the payable one it is -500
    // + 20,000 - 300 = 19,200.
    struct Case {
        const char *name;
        double opening;
        const char *type;
        QList<double> onAccount;
        double advance;
        // Applied to a bill of 20,000; 0: refused as no advance.
        double applied;
        double due;
    };
    const QList<Case> cases = {
        {"all of it pays the opening due", 100000, "RECEIVABLE", {25000}, 0, 0, 95000},
        {"the part beyond the opening due", 10000, "RECEIVABLE", {20000, 5000}, 15000, 15000, 5000},
        {"an opening owed to the customer takes nothing", 500, "PAYABLE", {300}, 300, 300, 19200},
        {"no opening balance", 0, "RECEIVABLE", {300, 500}, 800, 800, 19200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Receipts and bills are both cleared, because the due adds up all of the customer's rows
        // and a bill from an earlier case would raise it by another 20,000.
        execute(*db, QStringLiteral("DELETE FROM customer_payments"));
        execute(*db, QStringLiteral("DELETE FROM bills"));
        execute(*db, QStringLiteral("UPDATE customers SET opening_balance = ?, balance_type = ? WHERE id = ?"),
                {c.opening, QString::fromUtf8(c.type), customer});
        for (const double amount : c.onAccount)
            addReceipt(QVariant(), customer, amount);
        const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 20000);
        // A new tally is built on every call and updated before it is read, so the second reading
        // comes from the rows as they are after the application and not from figures kept earlier.
        // Balances are in paise and are turned into rupees for the comparison.
        const auto due = [this] {
            CustomerDueTally tally;
            tally.update(*db);
            return Money::fromPaise(tally.balances().value(customer));
        };
        EXPECT_DOUBLE_EQ(due(), c.due);
        EXPECT_DOUBLE_EQ(store().getCustomerAdvanceBalance(customer), c.advance);
        // The request is for the whole bill, so the advance is what limits it. Where the opening
        // due takes all the money, the call must fail instead of applying zero.
        if (c.applied > 0)
            EXPECT_DOUBLE_EQ(store().applyCustomerAdvanceToBill(bill, customer, 20000), c.applied);
        else
            EXPECT_EQ(failureOf([&] { store().applyCustomerAdvanceToBill(bill, customer, 20000); }),
                      QStringLiteral("No Customer Advance is available."));
        // The due is the same on both paths: an application only moves money from the account to
        // the bill, and a refusal moves nothing. The advance ends at zero either way, used up or
        // never there.
        EXPECT_DOUBLE_EQ(due(), c.due);
        EXPECT_DOUBLE_EQ(store().getCustomerAdvanceBalance(customer), 0.0);
        EXPECT_DOUBLE_EQ(real("bills", bill, "balance_amount"), 20000 - c.applied);
    }
}

// Neither customer holds any advance here, so each message before the last case also shows that
// its check comes ahead of the one for available advance.
TEST_F(CustomerAdvanceTest, AdvanceRefusals)
{
    const qint64 other = addCustomer(QStringLiteral("Meena"), QStringLiteral("9876543211"));
    const qint64 open = addBill(QStringLiteral("GST-00001"), customer, 500.0);
    const qint64 cancelled = addBill(QStringLiteral("GST-00002"), customer, 500.0, 0.0, QStringLiteral("Cancelled"));
    const qint64 paid = addBill(QStringLiteral("GST-00003"), customer, 500.0, 500.0);
    // A refund row offsets a moved payment: nothing is left to use.
    addReceipt(QVariant(), customer, 200.0);
    // The negative row brings the sum on account to 200 - 200 = 0. Looking only at the positive
    // receipt would wrongly find 200 to apply.
    addReceipt(QVariant(), customer, -200.0);

    struct Case {
        const char *name;
        qint64 bill;
        qint64 customerId;
        double amount;
        QString failure;
    };
    // An amount of 0.01 is still treated as nothing asked. Bill 999 does not exist, and Meena is a
    // real customer, so her case fails on whose bill it is and not on an unknown id.
    const QList<Case> cases = {
        {"nothing asked", open, customer, 0.01, QStringLiteral("Advance adjustment amount must be greater than zero.")},
        {"missing invoice", 999, customer, 10.0, QStringLiteral("Invoice not found.")},
        {"other customer", open, other, 10.0, QStringLiteral("This invoice belongs to a different customer.")},
        {"cancelled", cancelled, customer, 10.0, QStringLiteral("Cancelled invoices cannot use Customer Advance.")},
        {"paid", paid, customer, 10.0, QStringLiteral("Selected invoice has no outstanding balance.")},
        {"no advance", open, customer, 10.0, QStringLiteral("No Customer Advance is available.")},
    };
    // Taken once all the rows are in place, so the comparison after the loop covers every refusal
    // together.
    const QString before = moneySnapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { store().applyCustomerAdvanceToBill(c.bill, c.customerId, c.amount); }), c.failure);
    }
    EXPECT_EQ(moneySnapshot(), before);
    EXPECT_TRUE(announcer.ids.isEmpty());
    EXPECT_EQ(store().getCustomerAdvanceBalance(customer), 0.0);
    // Rows stored against bill 0 are not advance.
    addReceipt(0, customer, 75.0);
    // Only a null bill means money on account; a bill id of 0 does not, so these 75 rupees leave
    // the advance at zero.
    EXPECT_EQ(store().getCustomerAdvanceBalance(customer), 0.0);
}

// A voucher is stored as a customer receipt without a bill, which is what makes it count as
// advance straight away.
TEST_F(CustomerAdvanceTest, AVoucherRecordsTheAdvanceWithItsAudit)
{
    // This earlier receipt makes the voucher number ADV-00002 and the final balance 10 + 2500 =
    // 2510.
    addReceipt(QVariant(), customer, 10.0);
    CustomerAdvanceStore::Voucher v = voucher(2500.0);
    v.purpose = QStringLiteral(" AMC renewal ");
    v.notes = QStringLiteral(" paid at counter ");
    v.referenceNumber = QStringLiteral(" UPI-77 ");
    // A payment mode of spaces only counts as not given and is stored as Cash.
    v.paymentMode = QStringLiteral("  ");
    const QVariantMap result = store().createCustomerAdvanceVoucher(v);

    EXPECT_EQ(result.value(QStringLiteral("voucher_number")).toString(), QStringLiteral("ADV-00002"));
    EXPECT_EQ(result.value(QStringLiteral("amount")).toDouble(), 2500.0);
    EXPECT_EQ(result.value(QStringLiteral("customer_id")).toLongLong(), customer);
    EXPECT_EQ(result.value(QStringLiteral("branch")).toString(), QStringLiteral("Head Office"));
    EXPECT_EQ(result.value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
    EXPECT_EQ(result.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Cash"));

    const Row row = rowOf("customer_payments", result.value(QStringLiteral("id")).toLongLong());
    EXPECT_TRUE(row.value(QStringLiteral("bill_id")).isNull());
    // The note joins a fixed label, the purpose and the free note with bars, each trimmed first.
    EXPECT_EQ(row.value(QStringLiteral("notes")).toString(),
              QStringLiteral("Customer Advance Voucher | Purpose: AMC renewal | paid at counter"));
    EXPECT_EQ(row.value(QStringLiteral("reference_number")).toString(), QStringLiteral("UPI-77"));
    EXPECT_EQ(store().getCustomerAdvanceBalance(customer), 2510.0);

    const Rows audit = auditRows();
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit.first().value(QStringLiteral("settlement_type")).toString(),
              QStringLiteral("CUSTOMER_ADVANCE_RECEIVED"));
    EXPECT_EQ(audit.first().value(QStringLiteral("source_type")).toString(),
              QStringLiteral("CUSTOMER_ADVANCE_VOUCHER"));
    EXPECT_EQ(audit.first().value(QStringLiteral("source_number")).toString(), QStringLiteral("ADV-00002"));
    // The voucher was given no customer name, yet the audit row must still name the party.
    EXPECT_EQ(audit.first().value(QStringLiteral("party_name")).toString(), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(audit.first().value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Cash"));
    EXPECT_EQ(audit.first().value(QStringLiteral("reference_number")).toString(), QStringLiteral("UPI-77"));
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});

    // Without purpose and notes the voucher note stands alone; a given name
    // goes into the audit.
    CustomerAdvanceStore::Voucher plain = voucher(0.02);
    plain.customerName = QStringLiteral(" R. Kumar ");
    // A financial year given on the voucher wins over the one its date would give: the date is
    // still February 2027, but the result says 2025-26.
    plain.financialYear = QStringLiteral(" 2025-26 ");
    const QVariantMap second = store().createCustomerAdvanceVoucher(plain);
    EXPECT_EQ(value("customer_payments", second.value(QStringLiteral("id")).toLongLong(), "notes").toString(),
              QStringLiteral("Customer Advance Voucher"));
    EXPECT_EQ(second.value(QStringLiteral("financial_year")).toString(), QStringLiteral("2025-26"));
    EXPECT_EQ(auditRows().last().value(QStringLiteral("party_name")).toString(), QStringLiteral("R. Kumar"));
}

// Each case spoils one field of an otherwise valid voucher, so the message can only come from that
// field's check.
TEST_F(CustomerAdvanceTest, VoucherRefusals)
{
    struct Case {
        const char *name;
        qint64 customerId;
        double amount;
        QString branch;
        QString failure;
    };
    // The smallest amount refused is 0.01, while the voucher test above gets 0.02 accepted.
    // Infinity is greater than zero but is turned away with the same message, so a plain
    // comparison with zero would not be enough.
    const QList<Case> cases = {
        {"no customer", 0, 100.0, QStringLiteral("Head Office"),
         QStringLiteral("Customer is required for an Advance Voucher.")},
        {"0.01", customer, 0.01, QStringLiteral("Head Office"),
         QStringLiteral("Advance amount must be greater than zero.")},
        {"infinite", customer, std::numeric_limits<double>::infinity(), QStringLiteral("Head Office"),
         QStringLiteral("Advance amount must be greater than zero.")},
        {"all branches", customer, 100.0, QStringLiteral("All Branches"),
         QStringLiteral("Select the actual branch for this Advance Voucher.")},
        {"unknown customer", 999, 100.0, QStringLiteral("Head Office"), QStringLiteral("Customer not found.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CustomerAdvanceStore::Voucher v = voucher(c.amount);
        v.customerId = c.customerId;
        v.branch = c.branch;
        EXPECT_EQ(failureOf([&] { store().createCustomerAdvanceVoucher(v); }), c.failure);
    }
    // No receipt was added in this test, so a count of zero proves that no refused voucher left a
    // row behind, including the one whose customer is unknown.
    EXPECT_EQ(count("customer_payments"), 0);
    EXPECT_TRUE(auditRows().isEmpty());
    EXPECT_TRUE(announcer.ids.isEmpty());
}

} // namespace
