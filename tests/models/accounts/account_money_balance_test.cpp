/*
 * Pins down how AccountMoneyBalance::calculate() turns the books' records into two totals, cash
 * and digital. Each test fills only the lists it needs in an Inputs value, calls calculate() and
 * compares both pools, so an amount landing in the wrong pool fails as well as a wrong sum.
 * Amounts are mostly chosen so that each record leaves its own trace in the total, which shows
 * which one was wrongly counted or dropped. The cases cover payment mode, branch, status, double
 * counting and rounding.
 */
#include "models/accounts/account_money_balance.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::row;
using test::text;

// Every input of the balance, empty unless a test fills it.
struct Inputs {
    QList<QVariantMap> staffAdvances;
    // This value switches the branch filter off; any test of the filter has to replace it.
    QString branch = QStringLiteral("All Branches");
    QList<QVariantMap> customerPayments;
    QList<QVariantMap> developerSales;
    QList<QVariantMap> counterBills;
    QList<QVariantMap> expenses;
    QList<QVariantMap> siteFunds;
    QList<QVariantMap> journal;
    QList<QVariantMap> loanEntries;
    // A single map with the keys cash and digital, unlike the other records, which come as lists.
    QVariantMap openingBalances;
    QList<QVariantMap> staffPayrolls;
    QList<QVariantMap> supplierPayments;
    QList<QVariantMap> esavaiExpenses;

    AccountMoneyBalance::Result calculate() const
    {
        // The arguments are matched by position and most share one type, so two swapped lists
        // would still compile. Keep this order in step with the signature of calculate().
        return AccountMoneyBalance::calculate(staffAdvances, branch, customerPayments, developerSales, counterBills,
                                              expenses, siteFunds, journal, loanEntries, openingBalances, staffPayrolls,
                                              supplierPayments, esavaiExpenses);
    }
};

// The result is stored once, so calculate() runs a single time for both checks. The do-while
// wrapper makes the macro behave as one statement after an if. EXPECT_DOUBLE_EQ allows for the
// tiny differences of binary fractions.
#define EXPECT_BALANCE(result, expectedCash, expectedDigital)                                                          \
    do {                                                                                                               \
        const AccountMoneyBalance::Result r_ = (result);                                                               \
        EXPECT_DOUBLE_EQ(r_.cash, (expectedCash));                                                                     \
        EXPECT_DOUBLE_EQ(r_.digital, (expectedDigital));                                                               \
    } while (false)

TEST(AccountMoneyBalanceTest, OpeningBalancesAloneAndMissing)
{
    Inputs inputs;
    inputs.openingBalances = row({{"cash", 1000}, {"digital", 500.5}});
    EXPECT_BALANCE(inputs.calculate(), 1000.0, 500.5);
    // Missing keys count as zero and are not an error.
    inputs.openingBalances.clear();
    EXPECT_BALANCE(inputs.calculate(), 0.0, 0.0);
}

TEST(AccountMoneyBalanceTest, OnlyTrimmedCashModeIsCash)
{
    Inputs inputs;
    // Only " CASH " becomes cash after trimming and ignoring case. All the rest is digital,
    // including an empty or missing mode and "Cash Deposit": 10 + 20 + 30 + 40 + 5.5 = 105.5. The
    // last amount is a string, so text amounts must be parsed too.
    inputs.customerPayments = {
        row({{"amount", 100}, {"payment_mode", text(" CASH ")}}),
        row({{"amount", 10}, {"payment_mode", text("UPI")}}),
        row({{"amount", 20}, {"payment_mode", text("Bank")}}),
        row({{"amount", 30}, {"payment_mode", text("")}}),
        row({{"amount", 40}}),
        row({{"amount", text("5.5")}, {"payment_mode", text("Cash Deposit")}}),
    };
    EXPECT_BALANCE(inputs.calculate(), 100.0, 105.5);
}

TEST(AccountMoneyBalanceTest, BranchFilterIsExact)
{
    Inputs inputs;
    // With "Head Office" selected only the 100 counts: a record without a branch and one in lower
    // case are both left out. With the filter off all four add up, 100 + 200 + 400 + 800 = 1500.
    inputs.customerPayments = {
        row({{"amount", 100}, {"payment_mode", text("Cash")}, {"branch", text("Head Office")}}),
        row({{"amount", 200}, {"payment_mode", text("Cash")}, {"branch", text("Branch 2")}}),
        row({{"amount", 400}, {"payment_mode", text("Cash")}}),
        row({{"amount", 800}, {"payment_mode", text("Cash")}, {"branch", text("head office")}}),
    };
    inputs.branch = QStringLiteral("Head Office");
    EXPECT_BALANCE(inputs.calculate(), 100.0, 0.0);
    inputs.branch = QStringLiteral("All Branches");
    EXPECT_BALANCE(inputs.calculate(), 1500.0, 0.0);
}

TEST(AccountMoneyBalanceTest, SiteFundPaymentsAndExpensesAreNotCountedTwice)
{
    Inputs inputs;
    // Payments from a site fund are skipped, because that money already left the pools when the
    // fund was issued. The mode is trimmed and compared without case here, so only the 300 is
    // taken from cash.
    inputs.supplierPayments = {
        row({{"amount", 700}, {"payment_mode", text("Site Fund")}}),
        row({{"amount", 70}, {"payment_mode", text(" site fund ")}}),
        row({{"amount", 300}, {"payment_mode", text("Cash")}}),
    };
    inputs.expenses = {
        row({{"amount", 900}, {"payment_mode", text("Cash")}, {"source_module", text("Site Fund")}}),
        row({{"amount", 90}, {"payment_mode", text("Cash")}, {"expense_status", text(" cancelled ")}}),
        // The source module is compared exactly.
        row({{"amount", 9}, {"payment_mode", text("Cash")}, {"source_module", text("site fund")}}),
        row({{"amount", 250}, {"payment_mode", text("UPI")}, {"expense_status", text("ACTIVE")}}),
    };
    // Cash loses the supplier's 300 and the expense of 9, whose source module differs in case and
    // so is not skipped. The 900 and the cancelled 90 stay out, and the UPI expense takes 250 from
    // digital.
    EXPECT_BALANCE(inputs.calculate(), -309.0, -250.0);
}

TEST(AccountMoneyBalanceTest, AdvancesAndPayrollsByStatus)
{
    Inputs inputs;
    // An advance counts unless it is cancelled, and that status is trimmed and compared without
    // case, so the 500 is left out.
    inputs.staffAdvances = {
        row({{"amount", 1000}, {"payment_mode", text("Cash")}, {"advance_status", text("ACTIVE")}}),
        row({{"amount", 500}, {"payment_mode", text("Cash")}, {"advance_status", text(" Cancelled ")}}),
    };
    // A payroll counts only when it is paid, so pending and cancelled salaries leave the pools
    // alone. Cash loses 1000 for the advance and 100 for the "paid" payroll, giving -1100; the
    // bank payroll takes 12000 from digital.
    inputs.staffPayrolls = {
        row({{"net_salary", 12000}, {"payment_mode", text("Bank")}, {"payroll_status", text("PAID")}}),
        row({{"net_salary", 100}, {"payment_mode", text("Cash")}, {"payroll_status", text("paid")}}),
        row({{"net_salary", 200}, {"payment_mode", text("Cash")}, {"payroll_status", text("CANCELLED")}}),
        row({{"net_salary", 400}, {"payment_mode", text("Cash")}, {"payroll_status", text("PENDING")}}),
        // The payroll status is upper-cased but not trimmed.
        row({{"net_salary", 800}, {"payment_mode", text("Cash")}, {"payroll_status", text(" PAID")}}),
    };
    EXPECT_BALANCE(inputs.calculate(), -1100.0, -12000.0);
}

TEST(AccountMoneyBalanceTest, SiteFundIssuedAndReturnedInTheirOwnModes)
{
    Inputs inputs;
    // Issuing takes the amount from the pool of payment_mode, while a return goes into the pool of
    // return_payment_mode. The first fund therefore moves 5000 out of cash and 1200 into digital.
    inputs.siteFunds = {
        row({{"amount", 5000},
             {"payment_mode", text("Cash")},
             {"fund_status", text("SETTLED")},
             {"returned_amount", 1200},
             {"return_payment_mode", text("UPI")}}),
        row({{"amount", 100},
             {"payment_mode", text("Cash")},
             {"fund_status", text("Settled")},
             {"returned_amount", 0.01},
             {"return_payment_mode", text("Cash")}}),
        row({{"amount", 3000},
             {"payment_mode", text("Cash")},
             {"fund_status", text("CANCELLED")},
             {"returned_amount", 3000},
             {"return_payment_mode", text("Cash")}}),
        row({{"amount", 200},
             {"payment_mode", text("Bank")},
             {"fund_status", text("OPEN")},
             {"returned_amount", 50},
             {"return_payment_mode", text("Cash")}}),
    };
    // Cash is -5000 - 100; the returned 0.01 of the second fund adds nothing. Digital is 1200 -
    // 200, since the 50 on the open fund is not counted as returned. The cancelled fund moves
    // nothing in either direction.
    EXPECT_BALANCE(inputs.calculate(), -5100.0, 1000.0);
}

TEST(AccountMoneyBalanceTest, LoansReceivedAndRepaid)
{
    Inputs inputs;
    // A disbursement brings money in and a payment takes it out; the kind is compared without
    // case. An entry with no kind is treated as a payment, so the 50 is subtracted: 100000 - 50 =
    // 99950 digital, and 250 - 4500 = -4250 cash.
    inputs.loanEntries = {
        row({{"entry_kind", text("DISBURSEMENT")}, {"total_amount", 100000}, {"payment_mode", text("Bank")}}),
        row({{"entry_kind", text("PAYMENT")}, {"total_amount", 4500}, {"payment_mode", text("Cash")}}),
        row({{"entry_kind", text("disbursement")}, {"total_amount", 250}, {"payment_mode", text("Cash")}}),
        row({{"total_amount", 50}, {"payment_mode", text("UPI")}}),
    };
    EXPECT_BALANCE(inputs.calculate(), -4250.0, 99950.0);
}

TEST(AccountMoneyBalanceTest, JournalMovesEachSideInItsPool)
{
    Inputs inputs;
    // Journal amounts are signed whole cents, each side going to its own pool. Cash is (-50000 +
    // 12345) / 100 = -376.55 and digital 50000 / 100 = 500.
    inputs.journal = {
        row({{"id", 1},
             {"entry_date", text("2026-04-05T00:00:00.000")},
             {"branch", text("Head Office")},
             {"kind", text("Cash to Bank")},
             {"cash_cents", -50000},
             {"bank_cents", 50000},
             {"reason", text("Deposit")},
             {"entered_by", text("admin")}}),
        row({{"id", 2},
             {"entry_date", text("2026-04-06T00:00:00.000")},
             {"branch", text("Branch 2")},
             {"kind", text("Cash Increase")},
             {"cash_cents", 12345},
             {"bank_cents", 0},
             {"reason", text("Found")},
             {"entered_by", text("admin")}}),
    };
    EXPECT_BALANCE(inputs.calculate(), -376.55, 500.0);
    inputs.branch = QStringLiteral("Head Office");
    // The second entry belongs to Branch 2, so its 12345 cents drop out and only the transfer is
    // left.
    EXPECT_BALANCE(inputs.calculate(), -500.0, 500.0);
}

TEST(AccountMoneyBalanceTest, DeveloperSaleAddsOnlyWhatWasReceivedAtTheSale)
{
    // Later receipts for a developer sale are linked to it by this negative bill id, built from
    // the sale's id; for sale 5 it is -2000000005. The id in the sale below must match, or the
    // receipt would not reduce the sale's direct part.
    const qint64 pseudoBill = -(5 + 2000000000LL);
    Inputs inputs;
    inputs.developerSales = {row({{"id", 5},
                                  {"sale_status", text("ACTIVE")},
                                  {"branch", text("Head Office")},
                                  {"payment_mode", text("Cash")},
                                  {"received_amount", 3000}})};
    inputs.customerPayments = {row(
        {{"bill_id", pseudoBill}, {"amount", 1000}, {"payment_mode", text("UPI")}, {"branch", text("Head Office")}})};
    // received_amount includes later receipts, so 3000 - 1000 = 2000 is what came in at the sale,
    // in its own mode. The receipt itself adds 1000 to digital.
    EXPECT_BALANCE(inputs.calculate(), 2000.0, 1000.0);

    inputs.customerPayments = {row(
        {{"bill_id", pseudoBill}, {"amount", 4000}, {"payment_mode", text("UPI")}, {"branch", text("Head Office")}})};
    // The receipts exceed the 3000 received, and the direct part stops at zero instead of turning
    // negative.
    EXPECT_BALANCE(inputs.calculate(), 0.0, 4000.0);

    // Later receipts reduce the direct part whatever their branch.
    inputs.branch = QStringLiteral("Head Office");
    inputs.customerPayments = {
        row({{"bill_id", pseudoBill}, {"amount", 1000}, {"payment_mode", text("Cash")}, {"branch", text("Branch 2")}})};
    // The Branch 2 receipt is filtered out as income yet still lowers the sale's part to 2000.
    EXPECT_BALANCE(inputs.calculate(), 2000.0, 0.0);

    inputs.developerSales.first().insert(QStringLiteral("sale_status"), text(" cancelled"));
    // Cancelling removes the sale's own part, and the receipt is still outside the selected
    // branch.
    EXPECT_BALANCE(inputs.calculate(), 0.0, 0.0);
}

TEST(AccountMoneyBalanceTest, CounterBillsWalkInReceiptsAndBankCashUse)
{
    Inputs inputs;
    // Without a customer_id the received amount counts directly. cash_use is taken from digital
    // even though the bill was paid in cash.
    const QVariantMap walkIn = row({{"bill_status", text("ACTIVE")},
                                    {"payment_mode", text("Cash")},
                                    {"received_amount", 300},
                                    {"cash_use", 2000}});
    inputs.counterBills = {walkIn};
    EXPECT_BALANCE(inputs.calculate(), 300.0, -2000.0);

    QVariantMap withCustomer = walkIn;
    // For a bill with a customer the received amount is left out, while the cash use still counts.
    withCustomer.insert(QStringLiteral("customer_id"), 7);
    inputs.counterBills = {withCustomer};
    EXPECT_BALANCE(inputs.calculate(), 0.0, -2000.0);

    QVariantMap zeroCustomer = walkIn;
    // An id of 0 means no customer, just like a missing one.
    zeroCustomer.insert(QStringLiteral("customer_id"), 0);
    inputs.counterBills = {zeroCustomer};
    EXPECT_BALANCE(inputs.calculate(), 300.0, -2000.0);

    QVariantMap cancelled = walkIn;
    cancelled.insert(QStringLiteral("bill_status"), text("Cancelled "));
    inputs.counterBills = {cancelled};
    EXPECT_BALANCE(inputs.calculate(), 0.0, 0.0);

    // Bank cash use follows the branch filter too.
    QVariantMap otherBranch = walkIn;
    otherBranch.insert(QStringLiteral("branch"), text("Branch 2"));
    inputs.counterBills = {otherBranch};
    inputs.branch = QStringLiteral("Head Office");
    EXPECT_BALANCE(inputs.calculate(), 0.0, 0.0);
}

TEST(AccountMoneyBalanceTest, CounterExpensesKeptApart)
{
    Inputs inputs;
    inputs.esavaiExpenses = {
        row({{"amount", 50}, {"payment_mode", text("Cash")}, {"expense_status", text("ACTIVE")}}),
        row({{"amount", 60}, {"payment_mode", text("Cash")}, {"expense_status", text("CANCELLED")}}),
        row({{"amount", 70}, {"payment_mode", text("GPay")}}),
    };
    // A missing status counts as active, so the 70 is included; only the cancelled 60 is dropped.
    EXPECT_BALANCE(inputs.calculate(), -50.0, -70.0);
}

// Every record counts with the paise it shows, so thousands of receipts and
// expenses leave each pool on the round figure a double running sum misses.
TEST(AccountMoneyBalanceTest, PoolsAddWholePaise)
{
    struct Case {
        const char *name;
        QList<double> receipts;
        QList<double> expenses;
        // How often the whole set of amounts is added, which gives a drift in the sum room to
        // show.
        int repeat;
        double cash;
    };
    // The half-paise case shows that rounding happens per record: 0.105 counts as 0.11, and three
    // of them make 0.33, whereas rounding the plain sum of 0.315 could not give that.
    const Case cases[] = {
        {"many 0.1 and 0.7", {0.1, 0.7}, {}, 1000, 800.0},
        {"receipts less expenses", {0.7, 0.1}, {0.3}, 1000, 500.0},
        {"half paise", {0.105}, {}, 3, 0.33},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Inputs inputs;
        for (int i = 0; i < c.repeat; ++i) {
            for (double amount : c.receipts)
                inputs.customerPayments << row({{"amount", amount}, {"payment_mode", text("Cash")}});
            for (double amount : c.expenses)
                inputs.expenses << row({{"amount", amount}, {"payment_mode", text("Cash")}});
        }
        const AccountMoneyBalance::Result result = inputs.calculate();
        // Compared exactly, without the tolerance of EXPECT_BALANCE, so even the smallest drift
        // fails.
        EXPECT_EQ(result.cash, c.cash);
        EXPECT_EQ(result.digital, 0.0);
    }
}

} // namespace
} // namespace erp
