/*
 * Checks the list of supplier dues that a month has to meet: bills and opening balances due by the
 * month's end, with what was paid and what remains. Small builders make supplier, bill and payment
 * rows with ordinary defaults, and each test changes only the fields it is about. The rows go
 * through run() to the calculation, and expectRows() compares the result in order and checks the
 * totals against the same figures. Suppliers without usable credit days, credit held from earlier,
 * and returns are the cases that most change the outcome.
 */
#include "models/purchases/supplier_due_requirement.h"
#include "support/rule_rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::row;
using test::txt;

// Passing this text as the branch takes in the rows of all branches and the opening balances;
// run() uses it by default.
const QString kAll = QStringLiteral("All Branches");
const QString kHeadOffice = QStringLiteral("Head Office");

// The credit days are a QVariant so that a null can stand for none, which is not the same as 0
// days. A positive opening balance is owed to the supplier; a negative one is credit held with
// them.
QVariantMap supplier(qint64 id, const QVariant &creditDays, double opening = 0.0)
{
    return row(
        {{"id", id}, {"name", txt("Supplier %1").arg(id)}, {"credit_days", creditDays}, {"opening_balance", opening}});
}

// The bill's own credit days are null by default, so the supplier's days decide the due date
// unless a test sets them through the extra fields.
QVariantMap purchase(qint64 id, qint64 supplierId, const QVariant &date, double total,
                     std::initializer_list<std::pair<const char *, QVariant>> more = {})
{
    QVariantMap map = row({{"id", id},
                           {"supplier_id", supplierId},
                           {"branch", kHeadOffice},
                           {"bill_status", txt("ACTIVE")},
                           {"credit_days", QVariant()},
                           {"purchase_date", date},
                           {"purchase_number", txt("PUR-%1").arg(id)},
                           {"paid_amount", 0.0},
                           {"grand_total", total}});
    // Inserting replaces a default under the same key, so the extra fields win over the map built
    // above.
    for (const auto &[key, value] : more)
        map.insert(QString::fromUtf8(key), value);
    return map;
}

// A null bill id makes this a payment on account. The return id is null too, since a row with a
// return id is a refund and is not counted.
QVariantMap payment(qint64 supplierId, const QVariant &billId, const QVariant &date, double amount,
                    const QString &branch = kHeadOffice)
{
    return row({{"supplier_id", supplierId},
                {"branch", branch},
                {"purchase_bill_id", billId},
                {"return_id", QVariant()},
                {"payment_date", date},
                {"amount", amount}});
}

// The amount due when the month starts, the payments made on the bill itself in the month, the
// part of the due settled in the month, and what is left. The third includes money on account and
// stops at the due, so it can be above or below the second: 1500 paid on a due of 1000 reads 1500
// during and 1000 paid.
struct Expected {
    const char *purchase;
    double before;
    double during;
    double paid;
    double remaining;
};

void expectRows(const SupplierDueRequirement &result, const QList<Expected> &expected, const char *label)
{
    // This must stop the function, because the loop reads both lists by the same index. It returns
    // only from this helper, so a caller's loop still goes on to its next case.
    ASSERT_EQ(result.rows().size(), expected.size()) << label;
    double paid = 0.0;
    double remaining = 0.0;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QVariantMap &r = result.rows().at(i);
        const Expected &e = expected.at(i);
        EXPECT_EQ(r.value(txt("purchase")).toString(), txt(e.purchase)) << label << " row " << i;
        EXPECT_NEAR(r.value(txt("before")).toDouble(), e.before, 1e-9) << label << " " << e.purchase;
        EXPECT_NEAR(r.value(txt("during")).toDouble(), e.during, 1e-9) << label << " " << e.purchase;
        EXPECT_NEAR(r.value(txt("paid")).toDouble(), e.paid, 1e-9) << label << " " << e.purchase;
        EXPECT_NEAR(r.value(txt("remaining")).toDouble(), e.remaining, 1e-9) << label << " " << e.purchase;
        paid += e.paid;
        remaining += e.remaining;
    }
    // The totals are compared with sums of the expected rows, so a test need not state them, and a
    // total that counts something outside the rows fails.
    EXPECT_NEAR(result.paid(), paid, 1e-9) << label;
    EXPECT_NEAR(result.remaining(), remaining, 1e-9) << label;
    EXPECT_NEAR(result.total(), paid + remaining, 1e-9) << label;
}

// The month may be given as any day in it. The arguments are reordered so that the ones tests
// seldom need can be left out.
SupplierDueRequirement run(const QDate &month, const QList<QVariantMap> &suppliers, const QList<QVariantMap> &bills,
                           const QList<QVariantMap> &payments = {}, const QString &branch = kAll,
                           const QList<QVariantMap> &returns = {}, const QList<QVariantMap> &allocations = {})
{
    return SupplierDueRequirement::calculate(branch, month, suppliers, bills, payments, returns, allocations);
}

TEST(SupplierDueRequirementTest, BillFallsDueAfterItsCreditDays)
{
    // 10 March plus 30 days is 9 April: the bill is absent in March, appears in April and stays on
    // the list in later months until it is paid.
    const QList<QVariantMap> suppliers = {supplier(1, 30)};
    const QList<QVariantMap> bills = {purchase(10, 1, txt("2025-03-10"), 1000.0)};

    expectRows(run(QDate(2025, 3, 20), suppliers, bills), {}, "March");
    const auto april = run(QDate(2025, 4, 1), suppliers, bills);
    expectRows(april, {{"PUR-10", 1000.0, 0.0, 0.0, 1000.0}}, "April");
    EXPECT_EQ(april.rows().first().value(txt("due")).toDate(), QDate(2025, 4, 9));
    EXPECT_EQ(april.rows().first().value(txt("supplier")).toString(), txt("Supplier 1"));
    EXPECT_FALSE(april.rows().first().value(txt("opening")).toBool());
    expectRows(run(QDate(2025, 7, 31), suppliers, bills), {{"PUR-10", 1000.0, 0.0, 0.0, 1000.0}}, "July, still unpaid");
}

TEST(SupplierDueRequirementTest, CreditDaysTable)
{
    struct Case {
        const char *name;
        QVariant supplierDays;
        QVariant billDays;
        QVariant purchaseDate;
        bool listed;
    };
    // The month is March 2025, and a bill is listed when its due date is no later than the 31st.
    // From 2 March, 29 days end on the 31st and 30 days on 1 April, so only the first is listed.
    // Days that are negative, fractional or text do not count as days, though a whole number
    // stored as a real does.
    const QList<Case> cases = {
        {"neither has credit days", QVariant(), QVariant(), txt("2025-03-10"), false},
        {"zero days: due on the purchase date", QVariant(), 0, txt("2025-03-31"), true},
        {"bill days win over supplier days", 90, 0, txt("2025-03-10"), true},
        {"supplier days used when the bill has none", 5, QVariant(), txt("2025-03-20"), true},
        {"supplier days push the bill past the month", 15, QVariant(), txt("2025-03-20"), false},
        {"due on the 1st of the next month", QVariant(), 30, txt("2025-03-02"), false},
        {"due on the last day of the month", QVariant(), 29, txt("2025-03-02"), true},
        {"stored as a whole real", QVariant(), 10.0, txt("2025-03-01"), true},
        {"fractional days", QVariant(), 0.5, txt("2025-03-01"), false},
        {"negative days", QVariant(), -1, txt("2025-03-10"), false},
        {"days as text", QVariant(), txt("0"), txt("2025-03-10"), false},
        {"day-first purchase date reads", QVariant(), 0, txt("10-03-2025"), true},
        {"purchase date with time", QVariant(), 0, txt("2025-03-31T22:15:00"), true},
        {"unreadable purchase date", QVariant(), 0, txt("someday"), false},
        {"missing purchase date", QVariant(), 0, QVariant(), false},
    };
    for (const Case &c : cases) {
        const auto result = run(QDate(2025, 3, 1), {supplier(1, c.supplierDays)},
                                {purchase(10, 1, c.purchaseDate, 1000.0, {{"credit_days", c.billDays}})});
        EXPECT_EQ(result.rows().size(), c.listed ? 1 : 0) << c.name;
    }
}

TEST(SupplierDueRequirementTest, CancelledBillsAreNeverListed)
{
    // The status is compared without regard to case or outer spaces, and a missing status leaves
    // the bill active. The supplier's 10 days make these bills due on 11 March, so only the status
    // can keep them off the list.
    const QList<QVariantMap> bills = {
        purchase(10, 1, txt("2025-03-01"), 1000.0, {{"bill_status", txt(" cancelled ")}}),
        purchase(11, 1, txt("2025-03-01"), 500.0, {{"bill_status", txt("CANCELLED")}}),
        purchase(12, 1, txt("2025-03-01"), 200.0, {{"bill_status", QVariant()}}),
    };
    expectRows(run(QDate(2025, 4, 1), {supplier(1, 10)}, bills), {{"PUR-12", 200.0, 0.0, 0.0, 200.0}}, "cancelled");
}

TEST(SupplierDueRequirementTest, PaymentsBeforeAndDuringTheMonth)
{
    const QList<QVariantMap> suppliers = {supplier(1, 30)};
    // With 30 days this bill falls due on 12 March, so it is already overdue when April starts,
    // and only the payments change the result.
    const QVariantMap bill = purchase(10, 1, txt("2025-02-10"), 1000.0);
    struct Case {
        const char *name;
        QVariantMap bill;
        QList<QVariantMap> payments;
        QList<Expected> rows;
    };
    // With payments before, during and after, the 100 of 1 March lowers the due to 900 and the 200
    // of 30 April, written day first, counts in the month; the May and undated rows count nowhere.
    // Where the bill says 500 paid but its rows hold only 200, the other 300 is taken as paid
    // earlier: 1000 - 300 = 700 due.
    const QList<Case> cases = {
        {"paid in full before the month", bill, {payment(1, 10, txt("2025-02-20"), 1000.0)}, {}},
        {"paid on the bill before the month, no payment row",
         purchase(10, 1, txt("2025-02-10"), 1000.0, {{"paid_amount", 1000.0}}),
         {},
         {}},
        {"part paid during the month",
         bill,
         {payment(1, 10, txt("2025-04-15"), 400.0)},
         {{"PUR-10", 1000.0, 400.0, 400.0, 600.0}}},
        {"overpaid during the month",
         bill,
         {payment(1, 10, txt("2025-04-15"), 1500.0)},
         {{"PUR-10", 1000.0, 1500.0, 1000.0, 0.0}}},
        {"payments before, during and after",
         bill,
         {payment(1, 10, txt("2025-03-01"), 100.0), payment(1, 10, txt("30-04-2025"), 200.0),
          payment(1, 10, txt("2025-05-01"), 300.0), payment(1, 10, QVariant(), 50.0)},
         {{"PUR-10", 900.0, 200.0, 200.0, 700.0}}},
        {"paid amount beyond the payment rows counts before the month",
         purchase(10, 1, txt("2025-02-10"), 1000.0, {{"paid_amount", 500.0}}),
         {payment(1, 10, txt("2025-04-02"), 200.0)},
         {{"PUR-10", 700.0, 200.0, 200.0, 500.0}}},
        {"payment of another supplier",
         bill,
         {payment(2, 10, txt("2025-04-15"), 400.0)},
         {{"PUR-10", 1000.0, 0.0, 0.0, 1000.0}}},
    };
    for (const Case &c : cases)
        expectRows(run(QDate(2025, 4, 1), suppliers, {c.bill}, c.payments), c.rows, c.name);
}

TEST(SupplierDueRequirementTest, PaidAmountOfABillDatedInTheMonthCountsAsPaidDuring)
{
    // Money recorded on the bill but not in payment rows cannot predate the bill, so here it falls
    // in the month. For bill 11, 300 less the row of 100 leaves 200, and 100 + 200 gives 300
    // during; the due stays at the full 800.
    const QList<QVariantMap> bills = {purchase(10, 1, txt("2025-04-03"), 1000.0, {{"paid_amount", 300.0}}),
                                      purchase(11, 1, txt("2025-04-05"), 800.0, {{"paid_amount", 300.0}})};
    const QList<QVariantMap> payments = {payment(1, 11, txt("2025-04-06"), 100.0)};
    expectRows(run(QDate(2025, 4, 1), {supplier(1, 0)}, bills, payments),
               {{"PUR-10", 1000.0, 300.0, 300.0, 700.0}, {"PUR-11", 800.0, 300.0, 300.0, 500.0}}, "paid on the bill");
}

TEST(SupplierDueRequirementTest, OtherBranchIgnoresOpeningBalances)
{
    const QString branch = QStringLiteral("Kelvanur East");
    // One opening balance is owed and the other is credit, so the one-branch run shows that
    // neither enters: no opening row for supplier 1, and supplier 2's bill still due in full.
    const QList<QVariantMap> suppliers = {supplier(1, 30, 700.0), supplier(2, 30, -500.0)};
    const QList<QVariantMap> bills = {
        purchase(10, 1, txt("2025-03-01"), 1000.0, {{"branch", branch}}),
        purchase(11, 1, txt("2025-03-01"), 900.0),
        purchase(12, 2, txt("2025-03-01"), 400.0, {{"branch", branch}}),
    };
    // A payment against bill 10 booked at the head office counts only across all branches.
    const QList<QVariantMap> payments = {payment(1, 10, txt("2025-04-15"), 400.0)};
    expectRows(run(QDate(2025, 4, 1), suppliers, bills, payments, branch),
               {{"PUR-10", 1000.0, 0.0, 0.0, 1000.0}, {"PUR-12", 400.0, 0.0, 0.0, 400.0}}, "one branch");

    // Now the payment booked at the head office counts on bill 10, and bill 11 joins the list.
    // Supplier 2's credit of 500 covers its bill of 400, so that row disappears.
    const auto all = run(QDate(2025, 4, 1), suppliers, bills, payments);
    expectRows(all,
               {{"Opening balance (undated)", 700.0, 0.0, 0.0, 700.0},
                {"PUR-10", 1000.0, 400.0, 400.0, 600.0},
                {"PUR-11", 900.0, 0.0, 0.0, 900.0}},
               "all branches: supplier 2's credit covers its bill");
}

TEST(SupplierDueRequirementTest, OpeningBalanceRows)
{
    // The opening balance has no date of its own. It carries 1 January 1900 as its due date, which
    // puts it ahead of the bills, and the flag lets a reader tell it from a real due.
    const auto owing = run(QDate(2025, 4, 1), {supplier(1, 15, 800.0)}, {purchase(10, 1, txt("2025-03-01"), 100.0)});
    expectRows(owing, {{"Opening balance (undated)", 800.0, 0.0, 0.0, 800.0}, {"PUR-10", 100.0, 0.0, 0.0, 100.0}},
               "opening first");
    EXPECT_EQ(owing.rows().first().value(txt("due")).toDate(), QDate(1900, 1, 1));
    EXPECT_TRUE(owing.rows().first().value(txt("opening")).toBool());

    expectRows(run(QDate(2025, 4, 1), {supplier(1, QVariant(), 800.0)}, {}), {}, "no credit days, no opening row");
    // Half a paisa counts as settled, while 0.02 is still a due; the limit lies between the two.
    expectRows(run(QDate(2025, 4, 1), {supplier(1, 30, 0.005)}, {}), {}, "below the tolerance");
    expectRows(run(QDate(2025, 4, 1), {supplier(1, 0, 0.02)}, {}),
               {{"Opening balance (undated)", 0.02, 0.0, 0.0, 0.02}}, "above the tolerance");
}

TEST(SupplierDueRequirementTest, CreditBeforeTheMonthCoversTheOldestDues)
{
    // The newer bill comes first on purpose: the credit must follow the due dates, 11 and 30
    // March, and not the order of the input.
    const QList<QVariantMap> bills = {purchase(11, 1, txt("2025-03-20"), 400.0),
                                      purchase(10, 1, txt("2025-03-01"), 300.0)};
    // The credit of 500 clears bill 10's 300, which drops off the list, and the other 200 goes to
    // bill 11. It lowers only what remains: the due still reads 400 and nothing counts as paid,
    // because no money moved in April.
    expectRows(run(QDate(2025, 4, 1), {supplier(1, 10, -500.0)}, bills), {{"PUR-11", 400.0, 0.0, 0.0, 200.0}},
               "negative opening balance");

    // A payment on account made before the month is the same kind of credit.
    const QList<QVariantMap> onAccount = {payment(1, QVariant(), txt("2025-03-25"), 500.0)};
    expectRows(run(QDate(2025, 4, 1), {supplier(1, 10)}, bills, onAccount), {{"PUR-11", 400.0, 0.0, 0.0, 200.0}},
               "payment on account before the month");
}

TEST(SupplierDueRequirementTest, PaymentOnAccountDuringTheMonthShowsAsPaid)
{
    const QList<QVariantMap> bills = {purchase(11, 1, txt("2025-03-20"), 400.0),
                                      purchase(10, 1, txt("2025-03-01"), 300.0)};
    struct Case {
        const char *name;
        QList<QVariantMap> payments;
        QList<Expected> rows;
    };
    // The same amount and date as in the first case below, so the return id alone is what keeps
    // this row from settling anything.
    QVariantMap refund = payment(1, QVariant(), txt("2025-04-10"), 350.0);
    refund.insert(txt("return_id"), 4);
    // Money on account in the month goes to the oldest due first: 350 settles bill 10's 300 and
    // puts 50 on bill 11. It appears under paid and not under during, which is for payments naming
    // the bill. In the last case the 100 on bill 10 leaves 200, so the 250 on account settles that
    // and passes 50 on.
    const QList<Case> cases = {
        {"settles the oldest first",
         {payment(1, QVariant(), txt("2025-04-10"), 350.0)},
         {{"PUR-10", 300.0, 0.0, 300.0, 0.0}, {"PUR-11", 400.0, 0.0, 50.0, 350.0}}},
        {"bill id 0 is on account",
         {payment(1, 0, txt("2025-04-10"), 100.0)},
         {{"PUR-10", 300.0, 0.0, 100.0, 200.0}, {"PUR-11", 400.0, 0.0, 0.0, 400.0}}},
        {"refund rows count nowhere",
         {refund},
         {{"PUR-10", 300.0, 0.0, 0.0, 300.0}, {"PUR-11", 400.0, 0.0, 0.0, 400.0}}},
        {"undated or later payments count nowhere",
         {payment(1, QVariant(), txt("2025-05-01"), 350.0), payment(1, QVariant(), txt("n/a"), 350.0)},
         {{"PUR-10", 300.0, 0.0, 0.0, 300.0}, {"PUR-11", 400.0, 0.0, 0.0, 400.0}}},
        {"bill payment first, then credit of the month",
         {payment(1, 10, txt("2025-04-02"), 100.0), payment(1, QVariant(), txt("2025-04-03"), 250.0)},
         {{"PUR-10", 300.0, 100.0, 300.0, 0.0}, {"PUR-11", 400.0, 0.0, 50.0, 350.0}}},
    };
    for (const Case &c : cases)
        expectRows(run(QDate(2025, 4, 1), {supplier(1, 10)}, bills, c.payments), c.rows, c.name);
}

TEST(SupplierDueRequirementTest, PurchaseReturnsAndTheirCredit)
{
    const QList<QVariantMap> bills = {purchase(10, 1, txt("2025-03-01"), 1000.0),
                                      purchase(11, 1, txt("2025-03-05"), 500.0),
                                      purchase(12, 1, txt("2025-03-09"), 300.0)};
    // Returns hold their money in whole paise, while bills and payments use rupees: 20000 here
    // takes 200 off bill 10. The return on bill 12 is dated 30 April, so the month's last day
    // still counts, and it lowers that due from 300 to 290.
    const QList<QVariantMap> returns = {
        // Against bill 10: lowers its due by its total; 50 of credit, 30 of which went to bill 11.
        row({{"id", 7},
             {"party_id", 1},
             {"branch", kHeadOffice},
             {"kind", txt("purchase")},
             {"return_date", txt("2025-03-20")},
             {"source_id", 10},
             {"total_paise", 20000},
             {"credit_paise", 5000}}),
        // No kind counts as a purchase return.
        row({{"id", 8},
             {"party_id", 1},
             {"branch", kHeadOffice},
             {"return_date", txt("2025-04-30")},
             {"source_id", 12},
             {"total_paise", 1000},
             {"credit_paise", 0}}),
        // Ignored: dated after the month, of sales kind, of another supplier.
        row({{"id", 9},
             {"party_id", 1},
             {"branch", kHeadOffice},
             {"kind", txt("purchase")},
             {"return_date", txt("2025-05-01")},
             {"source_id", 10},
             {"total_paise", 50000},
             {"credit_paise", 50000}}),
        row({{"id", 10},
             {"party_id", 1},
             {"branch", kHeadOffice},
             {"kind", txt("sale")},
             {"return_date", txt("2025-03-20")},
             {"source_id", 10},
             {"total_paise", 50000},
             {"credit_paise", 50000}}),
        row({{"id", 11},
             {"party_id", 2},
             {"branch", kHeadOffice},
             {"kind", txt("purchase")},
             {"return_date", txt("2025-03-20")},
             {"source_id", 10},
             {"total_paise", 50000},
             {"credit_paise", 50000}}),
    };
    // An allocation needs its kind, unlike a return, which counts as a purchase return without
    // one. If the second row counted, it would use up the last 20 of credit and bill 12 would
    // stand at 270. The one that does count moves 30 to bill 11: 500 - 30 = 470.
    const QList<QVariantMap> allocations = {
        row({{"party_id", 1},
             {"branch", kHeadOffice},
             {"kind", txt("purchase")},
             {"allocation_date", txt("2025-03-25")},
             {"return_id", 7},
             {"target_id", 11},
             {"amount_paise", 3000}}),
        // Ignored: no kind, or dated after the month.
        row({{"party_id", 1},
             {"branch", kHeadOffice},
             {"allocation_date", txt("2025-03-25")},
             {"return_id", 7},
             {"target_id", 12},
             {"amount_paise", 2000}}),
        row({{"party_id", 1},
             {"branch", kHeadOffice},
             {"kind", txt("purchase")},
             {"allocation_date", txt("2025-05-02")},
             {"return_id", 7},
             {"target_id", 12},
             {"amount_paise", 2000}}),
    };
    // Credit left on note 7: 50 - 30 = 20, spent on the oldest due (bill 10: 1000 - 200).
    expectRows(
        run(QDate(2025, 4, 1), {supplier(1, 10)}, bills, {}, kAll, returns, allocations),
        {{"PUR-10", 800.0, 0.0, 0.0, 780.0}, {"PUR-11", 470.0, 0.0, 0.0, 470.0}, {"PUR-12", 290.0, 0.0, 0.0, 290.0}},
        "returns");
}

TEST(SupplierDueRequirementTest, SuppliersInGivenOrderAndDuesByDate)
{
    // Supplier 2 is placed first to show that suppliers keep the order given and are not sorted by
    // id.
    const QList<QVariantMap> suppliers = {supplier(2, 0), supplier(1, 0)};
    // Zero credit days make each bill due on its purchase date. Within supplier 2, bill 12 of 1
    // March comes first, and bills 11 and 13, both due on the 9th, stay in the order given. Bill
    // 10 is due before those two but comes last, since dates are sorted only within a supplier.
    const QList<QVariantMap> bills = {
        purchase(10, 1, txt("2025-03-05"), 100.0), purchase(11, 2, txt("2025-03-09"), 200.0),
        purchase(12, 2, txt("2025-03-01"), 300.0), purchase(13, 2, txt("2025-03-09"), 400.0)};
    const auto result = run(QDate(2025, 3, 1), suppliers, bills);
    QStringList order;
    for (const QVariantMap &r : result.rows())
        order.append(r.value(txt("purchase")).toString());
    EXPECT_EQ(order, QStringList({txt("PUR-12"), txt("PUR-11"), txt("PUR-13"), txt("PUR-10")}));
}

TEST(SupplierDueRequirementTest, EmptyInputs)
{
    // A bill whose supplier is not in the list gives no row.
    expectRows(run(QDate(2025, 4, 1), {}, {purchase(10, 1, txt("2025-03-01"), 100.0)}), {}, "no suppliers");
    // A result that was never calculated must still be readable, with a total of zero.
    const SupplierDueRequirement empty;
    EXPECT_DOUBLE_EQ(empty.total(), 0.0);
}

} // namespace
} // namespace erp
