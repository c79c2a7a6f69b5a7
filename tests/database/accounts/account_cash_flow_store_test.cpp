/*
 * Exercises the reads that turn stored bills, receipts, loans and returns into cash movements,
 * together with the opening balances and monthly plans kept per branch. The tests write rows
 * through the fixture, then build a store on the same database and look at the rows it gives back.
 * Customer rows get the closest check: addOddRows() fills the tables with awkward data, and two
 * tests read it by different routes that must agree row by row. One route is the plain
 * reconciliation over whole tables, the other a read on a single connection. Since rows are
 * compared by index, their order is part of what is tested.
 */
#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/monthly_requirement_store.h"
#include "database/loans/loan_payment_store.h"
#include "database/loans/loan_store.h"
#include "database/returns/return_store.h"
#include "models/accounts/account_money_balance.h"
#include "models/customers/customer_receipt_view.h"
#include "utils/money.h"

#include "support/customer_money_fixture.h"
#include <QFileInfo>

#include <tuple>

using namespace erp;
using namespace erp::test;

namespace {

// Adds a loan helper and a shared set of awkward rows to the customer money fixture, whose db,
// customer and add helpers the tests use directly.
class AccountCashFlowStoreTest : public CustomerMoneyTest {
protected:
    // The principal is fixed at 200000 and only the received amount varies, so a loan that brought
    // in no money is saved with 0 and an empty mode. The loan date 2026-04-10 comes back later as
    // the date of the disbursement row.
    qint64 addLoan(const QString &type, double received, const QString &mode)
    {
        return LoanStore(*db).saveLoan(map({{"loan_name", QStringLiteral("Loan ") + type},
                                            {"lender_name", QStringLiteral("Bank")},
                                            {"branch", QStringLiteral("Head Office")},
                                            {"loan_date", QStringLiteral("2026-04-10")},
                                            {"total_principal", 200000.0},
                                            {"disbursement_type", type},
                                            {"disbursement_amount", received},
                                            {"disbursement_mode", mode}}));
    }

    // Bills and receipts of every odd kind: fully receipted, received beyond
    // receipts, history rows, cancelled in any spelling, amounts stored as
    // text, dates that are not ISO, no branch, no mode, on-account receipts,
    // a sale-return refund and returns that refund no customer.
    void addOddRows()
    {
        // Received 600 and receipted 600: nothing is left over, so the bill adds no row beyond its
        // receipt.
        const qint64 covered = addBill(QStringLiteral("GST-1"), customer, 1000, 600);
        addReceipt(covered, customer, 600);
        // Received 900 but receipted 300, so 600 has no receipt and one extra row has to stand for
        // it.
        const qint64 beyond = addBill(QStringLiteral("GST-2"), customer, 1000, 900);
        addReceipt(beyond, customer, 300);
        // Blanks, a tab, a line break and lower case around the status must still read as
        // cancelled; neither of these two bills gives a row.
        addBill(QStringLiteral("GST-3"), customer, 500, 500, QStringLiteral(" cancelled "));
        addBill(QStringLiteral("GST-3B"), customer, 500, 500, QStringLiteral("\tCANCELLED\n"));
        // Gets no receipt, only the history rows inserted further down: 200 and 300 of its 700 are
        // explained there, and the remaining 200 becomes a row of its own.
        const qint64 bare = addBill(QStringLiteral("GST-4"), customer, 700, 700);
        // The receipt of 150 exceeds the 100 received; the negative difference must not turn into
        // a row.
        const qint64 over = addBill(QStringLiteral("GST-5"), customer, 100, 100);
        addReceipt(over, customer, 150);
        // The bill is 0.0000001 above its receipt. Such a rounding remainder must not produce a
        // row, so the comparison needs a tolerance.
        const qint64 tiny = addBill(QStringLiteral("GST-6"), customer, 100, 100.0000001);
        addReceipt(tiny, customer, 100);
        const qint64 odd = addBill(QStringLiteral("GST-7"), customer, 400, 0);
        // Written with plain SQL to store values as they stand. SQLite keeps 'abc' as text even in
        // a numeric column, which leaves the advance of 250.5 as the only readable amount of the
        // two. The blank branch and mode and the two date spellings must come out alike on both
        // routes.
        execute(*db,
                QStringLiteral("UPDATE bills SET advance_paid = '250.5', received_amount = 'abc', payment_date = "
                               "'05-04-2025', branch = '', payment_mode = '', bill_date = '2025/04/05' WHERE id = ?"),
                {odd});
        const qint64 undated = addBill(QStringLiteral("GST-8"), customer, 90, 90);
        execute(*db, QStringLiteral("UPDATE bills SET payment_date = 'soon', financial_year = '' WHERE id = ?"),
                {undated});
        // The inserts below and the plain read both need this table, so it is made here if the
        // schema has not already done so.
        execute(*db,
                QStringLiteral("CREATE TABLE IF NOT EXISTS payment_history (id INTEGER PRIMARY KEY, bill_id INTEGER, "
                               "payment_amount REAL, payment_date TEXT, payment_mode TEXT)"));
        // The ids are fixed and the three rows share one date, so the date cannot decide their
        // order. The 300 is given as text without a mode, and the -5 must give no row.
        for (const auto &[id, amount, mode] : {std::tuple{5, QVariant(200.0), QVariant(QStringLiteral("UPI"))},
                                               std::tuple{9, QVariant(QStringLiteral("300")), QVariant()},
                                               std::tuple{11, QVariant(-5.0), QVariant(QStringLiteral("Cash"))}}) {
            insert(*db, QStringLiteral("payment_history"),
                   map({{"id", id},
                        {"bill_id", bare},
                        {"payment_amount", amount},
                        {"payment_date", QStringLiteral("2026-05-05")},
                        {"payment_mode", mode}}));
        }
        // An empty bill id makes this an on-account receipt. The update then gives it an amount in
        // text and a mode with blanks around it.
        const qint64 onAccount = addReceipt(QVariant(), customer, 50);
        execute(*db,
                QStringLiteral("UPDATE customer_payments SET amount = '75.25', payment_mode = ' cash ' WHERE id = ?"),
                {onAccount});
        // Where the read is split into parts: an on-account receipt stored as 0,
        // a bill id stored as a real, and a bill and a receipt far beyond the
        // other ids, so the halves of the ids are uneven.
        addReceipt(0, customer, 20);
        const qint64 realLink = addBill(QStringLiteral("GST-9"), customer, 500, 500);
        // The added half keeps the link a real number, because SQLite turns a real without a
        // fraction back into an integer in an INTEGER column. The receipt is created while the
        // arguments are built, so it exists before the update runs.
        execute(*db, QStringLiteral("UPDATE customer_payments SET bill_id = ? WHERE id = ?"),
                {double(realLink) + 0.5, addReceipt(realLink, customer, 200)});
        // The bill is added first and then moved to id 200000, the id that the receipt below is
        // linked to. With 80 received and 30 receipted it still gives a row for the rest.
        execute(*db, QStringLiteral("UPDATE bills SET id = 200000 WHERE id = ?"),
                {addBill(QStringLiteral("GST-10"), customer, 80, 80)});
        execute(*db, QStringLiteral("UPDATE customer_payments SET id = 90000 WHERE id = ?"),
                {addReceipt(200000, customer, 30)});
        postReturn(QStringLiteral("sale"), 1, 4, 400, 400);
        // Returns that refund nothing, and a purchase refund: no customer row.
        postReturn(QStringLiteral("sale"), covered, customer, 300, 0);
        // A purchase refund is supplier money and must stay out of the customer rows.
        postReturn(QStringLiteral("purchase"), 1, 1, 200, 200);
    }
};

TEST_F(AccountCashFlowStoreTest, OpeningBalancesPerBranchAndSummed)
{
    AccountCashFlowStore store(*db);
    // A branch without saved balances answers with both keys at zero, not with an empty map.
    EXPECT_EQ(store.getAccountOpeningBalances(QStringLiteral("Nowhere")),
              QVariantMap({{QStringLiteral("cash"), 0.0}, {QStringLiteral("digital"), 0.0}}));
    store.saveAccountOpeningBalances(QStringLiteral("Head Office"), 1000, 50);
    // The second save for a branch replaces the first, so three saves leave two rows. A negative
    // digital balance is accepted.
    store.saveAccountOpeningBalances(QStringLiteral("Head Office"), 1500, -2500);
    store.saveAccountOpeningBalances(QStringLiteral("Retired"), 200.5, 100);
    // An inactive mark on a branch must not take its balances out of the sum: 1500 + 200.5 =
    // 1700.5 in cash and -2500 + 100 = -2400 in digital.
    execute(*db, QStringLiteral("UPDATE company_branches SET is_active = 0 WHERE branch_name = 'Retired'"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM account_opening_balances")).toInt(), 2);
    const QVariantMap head = store.getAccountOpeningBalances(QStringLiteral("Head Office"));
    EXPECT_DOUBLE_EQ(head.value(QStringLiteral("cash")).toDouble(), 1500);
    EXPECT_DOUBLE_EQ(head.value(QStringLiteral("digital")).toDouble(), -2500);
    const QVariantMap all = store.getAccountOpeningBalances(QStringLiteral("All Branches"));
    EXPECT_DOUBLE_EQ(all.value(QStringLiteral("cash")).toDouble(), 1700.5);
    EXPECT_DOUBLE_EQ(all.value(QStringLiteral("digital")).toDouble(), -2400);

    // All Branches can be read as a sum but not saved, because the sum has no row of its own to
    // change.
    EXPECT_EQ(failureOf([&] { store.saveAccountOpeningBalances(QStringLiteral("All Branches"), 1, 1); }),
              QStringLiteral("Select one branch before editing opening balances."));
    EXPECT_EQ(failureOf([&] { store.saveAccountOpeningBalances(QStringLiteral("X"), qQNaN(), 1); }),
              QStringLiteral("Enter valid opening balances."));
}

// Two loans and two payments leave just two movements: the loan of type EXISTING brings no
// disbursement, and the cancelled payment is dropped.
TEST_F(AccountCashFlowStoreTest, LoanMovementsCarryPaymentsAndNewLoanDisbursements)
{
    const qint64 fresh = addLoan(QStringLiteral("NEW_RECEIVED"), 200000, QStringLiteral("Bank"));
    const qint64 running = addLoan(QStringLiteral("EXISTING"), 0, QString());
    LoanPaymentStore payments(*db);
    const qint64 paid = payments.addLoanPayment(running, QStringLiteral("2026-05-01"), QStringLiteral("PART PAYMENT"),
                                                1000, 50, QStringLiteral("Cash"), {}, {});
    // The inner call adds the payment and hands its id to the cancellation, so the row exists but
    // no longer counts.
    payments.cancelLoanPayment(payments.addLoanPayment(
        running, QStringLiteral("2026-05-02"), QStringLiteral("PART PAYMENT"), 10, 0, QStringLiteral("Cash"), {}, {}));

    const Rows rows = AccountCashFlowStore(*db).getLoanPaymentsForAccounts();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("id")).toLongLong(), paid);
    EXPECT_EQ(rows[0].value(QStringLiteral("entry_kind")).toString(), QStringLiteral("PAYMENT"));
    // The total joins both parts of the payment: 1000 + 50 = 1050.
    EXPECT_DOUBLE_EQ(rows[0].value(QStringLiteral("total_amount")).toDouble(), 1050);
    const QVariantMap disbursement = rows[1];
    // A disbursement carries the loan id negated, which keeps it apart from the positive payment
    // ids in the same list; loan_id holds the real id.
    EXPECT_EQ(disbursement.value(QStringLiteral("id")).toLongLong(), -fresh);
    EXPECT_EQ(disbursement.value(QStringLiteral("loan_id")).toLongLong(), fresh);
    EXPECT_EQ(disbursement.value(QStringLiteral("entry_kind")).toString(), QStringLiteral("DISBURSEMENT"));
    EXPECT_EQ(disbursement.value(QStringLiteral("payment_type")).toString(), QStringLiteral("LOAN DISBURSEMENT"));
    EXPECT_EQ(disbursement.value(QStringLiteral("notes")).toString(), QStringLiteral("New Loan Received"));
    EXPECT_EQ(disbursement.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Bank"));
    EXPECT_DOUBLE_EQ(disbursement.value(QStringLiteral("total_amount")).toDouble(), 200000);
    EXPECT_EQ(disbursement.value(QStringLiteral("payment_date")).toString(), QStringLiteral("2026-04-10"));
}

// Refunds appear in the same lists as payments but with the opposite sign, and a prefix on the
// receipt number tells them apart.
TEST_F(AccountCashFlowStoreTest, ReturnRefundsFollowThePayments)
{
    postReturn(QStringLiteral("purchase"), 1, 4, 250, 250);
    const Rows supplier = AccountCashFlowStore(*db).getSupplierCashFlowPayments();
    ASSERT_EQ(supplier.size(), 1);
    // Returns are posted in hundredths and read back in whole units: 250 becomes -2.5 here, and
    // 400 becomes -4 for the customer.
    EXPECT_DOUBLE_EQ(supplier.first().value(QStringLiteral("amount")).toDouble(), -2.5);
    EXPECT_TRUE(
        supplier.first().value(QStringLiteral("receipt_number")).toString().startsWith(QStringLiteral("SREF-RET-")));

    // The return is posted before the receipt, yet its refund has to be the last row.
    postReturn(QStringLiteral("sale"), 1, 4, 400, 400);
    addReceipt(QVariant(), customer, 300);
    const std::vector<CustomerCashFlowRow> customerRows = AccountCashFlowStore(*db).getCustomerCashFlowPayments();
    ASSERT_EQ(customerRows.size(), 2u);
    EXPECT_DOUBLE_EQ(customerRows.back().amount, -4);
    EXPECT_TRUE(customerRows.back().receiptNumber.toString().startsWith(QStringLiteral("CREF-RET-")));
    EXPECT_TRUE(customerRows.back().derivedSource.startsWith(QStringLiteral("return:")));
}

// The rows read by column against the plain read of every table as maps
// through the same reconciliation, over bills and receipts of every odd kind:
// fully receipted, received beyond receipts, history rows, cancelled in any
// spelling, amounts stored as text, dates that are not ISO, no branch, no
// mode, an on-account receipt, a sale-return refund and returns that refund
// no customer.
TEST_F(AccountCashFlowStoreTest, CustomerCashFlowReadByColumnMatchesThePlainRead)
{
    addOddRows();
    // The expected rows are built the slow way: whole tables as maps, reconciled, with the sale
    // refunds appended at the end. The column read has to follow the same order.
    const Rows plain = CustomerReceiptView::reconcile(db->rawQuery(QStringLiteral("SELECT * FROM customer_payments")),
                                                      db->rawQuery(QStringLiteral("SELECT * FROM bills")),
                                                      db->rawQuery(QStringLiteral("SELECT * FROM payment_history"))) +
                       ReturnStore(*db).refundPayments(ReturnKind::sale);
    const std::vector<CustomerCashFlowRow> read = AccountCashFlowStore(*db).getCustomerCashFlowPayments();
    // Stops the test on a difference, since the loop below uses one index for both lists.
    ASSERT_EQ(qsizetype(read.size()), plain.size());
    // Eight receipts; GST-2 once; GST-4 from history 9 and 5 and its rest;
    // GST-7 to GST-10 once each; the refund.
    EXPECT_EQ(read.size(), 8u + 1 + 3 + 4 + 1);
    // Only the keys the fast row carries are compared, so a column it leaves out goes unnoticed
    // here. That is why the derived marker gets a check of its own, which also fails if only the
    // plain row has it.
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QVariantMap fast = read[std::size_t(i)].toMap();
        for (auto it = fast.cbegin(); it != fast.cend(); ++it) {
            if (it.key() == QStringLiteral("amount")) {
                // The plain map holds the amount as stored, possibly as text, so it is read
                // leniently before the comparison. Other keys must be equal as they are.
                EXPECT_DOUBLE_EQ(it.value().toDouble(), Lenient::toDouble(plain[i].value(it.key()))) << i;
            } else {
                EXPECT_EQ(it.value(), plain[i].value(it.key())) << i << " " << qPrintable(it.key());
            }
        }
        EXPECT_EQ(fast.contains(QStringLiteral("_derived_source")),
                  plain[i].contains(QStringLiteral("_derived_source")))
            << i;
    }

    // The balance over the rows read by column is the balance over the maps.
    QList<QVariantMap> sales = {map({{"id", 3},
                                     {"branch", QStringLiteral("Head Office")},
                                     {"payment_mode", QStringLiteral("Cash")},
                                     {"received_amount", 500.0},
                                     {"sale_status", QStringLiteral("ACTIVE")}})};
    // The link is built from the sale's id 3: -(3 + 2000000000) = -2000000003, a negative number
    // that cannot be the id of a bill added here.
    addReceipt(-(3 + 2000000000LL), customer, 120);
    // Both lists are read again, because the earlier ones lack the receipt just added.
    const Rows plainWithSale =
        CustomerReceiptView::reconcile(db->rawQuery(QStringLiteral("SELECT * FROM customer_payments")),
                                       db->rawQuery(QStringLiteral("SELECT * FROM bills")),
                                       db->rawQuery(QStringLiteral("SELECT * FROM payment_history"))) +
        ReturnStore(*db).refundPayments(ReturnKind::sale);
    const std::vector<CustomerCashFlowRow> readWithSale = AccountCashFlowStore(*db).getCustomerCashFlowPayments();
    for (const QString &branch : {QStringLiteral("All Branches"), QStringLiteral("Head Office")}) {
        // The two calls differ only in the form of the customer rows, and the other inputs apart
        // from the sale are empty, so a difference in the result can come only from those rows.
        const auto viaMaps =
            AccountMoneyBalance::calculate({}, branch, plainWithSale, sales, {}, {}, {}, {}, {}, {}, {}, {});
        const auto viaRows =
            AccountMoneyBalance::calculate({}, branch, readWithSale, sales, {}, {}, {}, {}, {}, {}, {}, {});
        EXPECT_DOUBLE_EQ(viaRows.cash, viaMaps.cash) << qPrintable(branch);
        EXPECT_DOUBLE_EQ(viaRows.digital, viaMaps.digital) << qPrintable(branch);
    }
}

// A reader whose path is no file of its own (here the same file opened by
// URI) reads everything on its one connection: the same rows, in the same
// order, as the parts read at once on connections of their own.
TEST_F(AccountCashFlowStoreTest, CustomerCashFlowReadInPartsMatchesTheReadOnOneConnection)
{
    addOddRows();
    const std::vector<CustomerCashFlowRow> inParts = AccountCashFlowStore(*db).getCustomerCashFlowPayments();
    // Opens the same data read-only under a URI, so path() is no longer the plain name of a file.
    const std::unique_ptr<Database> byUri =
        Database::open(QStringLiteral("file:") + db->path() + QStringLiteral("?mode=ro"), Database::OpenMode::ReadOnly);
    // Guards the premise of the test: if this path did name a file, both reads could take the same
    // route and the comparison would prove nothing.
    ASSERT_FALSE(QFileInfo::exists(byUri->path()));
    const std::vector<CustomerCashFlowRow> alone = AccountCashFlowStore(*byUri).getCustomerCashFlowPayments();
    ASSERT_EQ(inParts.size(), alone.size());
    // There are eight receipts, so more than eight rows means that derived rows took part too.
    ASSERT_GT(inParts.size(), 8u);
    for (std::size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(inParts[i].toMap(), alone[i].toMap()) << i;
        // Compared exactly and not within a tolerance: splitting the read must not change even the
        // last digit of an amount.
        EXPECT_EQ(inParts[i].amount, alone[i].amount) << i;
    }
}

TEST_F(AccountCashFlowStoreTest, MonthlyPlansKeepOneRowPerBranchAndMonth)
{
    // An older file without the table gets it when the program opens it.
    execute(*db, QStringLiteral("DROP TABLE monthly_requirement_plans"));
    // Reopening is what brings the dropped table back. db has to be pointed at the reopened
    // database before the store is built on it.
    DatabaseHelper::instance().closeDatabase();
    db = &programDatabase();
    MonthlyRequirementStore store(*db);
    EXPECT_TRUE(store.getMonthlyRequirementPlans(QString(), QStringLiteral("2026-04")).isEmpty());
    // Branch and month are trimmed before they are matched, so the next save replaces this row
    // instead of adding a second: the rent goes from 1 to 10.
    store.saveMonthlyRequirementPlan(QStringLiteral(" Head Office "), QStringLiteral(" 2026-04 "), 1, 2, 3, 4, {});
    store.saveMonthlyRequirementPlan(QStringLiteral("Head Office"), QStringLiteral("2026-04"), 10, 20, 30, 40,
                                     QStringLiteral(" n "));
    // Zero amounts are a valid plan; only negative ones are refused further down.
    store.saveMonthlyRequirementPlan(QStringLiteral("anna nagar"), QStringLiteral("2026-04"), 0, 0, 0, 0, {});
    store.saveMonthlyRequirementPlan(QStringLiteral("Head Office"), QStringLiteral("2026-05"), 5, 5, 5, 5, {});

    const Rows all = store.getMonthlyRequirementPlans(QStringLiteral("All Branches"), QStringLiteral("2026-04"));
    ASSERT_EQ(all.size(), 2);
    // The order ignores case: by character code the capital H would come before the small a.
    EXPECT_EQ(all[0].value(QStringLiteral("branch")).toString(), QStringLiteral("anna nagar"));
    EXPECT_DOUBLE_EQ(all[1].value(QStringLiteral("rent_amount")).toDouble(), 10);
    EXPECT_EQ(all[1].value(QStringLiteral("notes")).toString(), QStringLiteral("n"));
    EXPECT_EQ(store.getMonthlyRequirementPlans(QStringLiteral("Head Office"), QStringLiteral("2026-05")).size(), 1);

    const QString format = QStringLiteral("Monthly Requirement month must use YYYY-MM format.");
    // Pairs each refused call with its exact sentence. The month format is checked on reading as
    // well as on saving.
    const QList<std::pair<std::function<void()>, QString>> refusals = {
        {[&] { store.saveMonthlyRequirementPlan(QStringLiteral("X"), QStringLiteral("2026-4"), 0, 0, 0, 0, {}); },
         format},
        {[&] { store.getMonthlyRequirementPlans(QString(), QStringLiteral("04-2026")); }, format},
        {[&] {
             store.saveMonthlyRequirementPlan(QStringLiteral("All Branches"), QStringLiteral("2026-04"), 0, 0, 0, 0,
                                              {});
         },
         QStringLiteral("Select one branch before saving monthly bills.")},
        {[&] { store.saveMonthlyRequirementPlan(QStringLiteral("X"), QStringLiteral("2026-04"), 0, -1, 0, 0, {}); },
         QStringLiteral("Monthly bill amounts cannot be negative.")},
    };
    for (const auto &[action, sentence] : refusals)
        EXPECT_EQ(failureOf(action), sentence);
    // Head Office and anna nagar for April plus Head Office for May make three rows; the refused
    // saves added none.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM monthly_requirement_plans")).toInt(), 3);
}

} // namespace
