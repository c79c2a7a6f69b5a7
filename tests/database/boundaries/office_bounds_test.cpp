// Expenses, staff, payroll, site funds and loans: the office stores.
#include "database/accounts/expense_store.h"
#include "database/boundaries/refusal_check.h"
#include "database/loans/loan_payment_store.h"
#include "database/loans/loan_store.h"
#include "database/staff/staff_payroll_store.h"
#include "database/staff/staff_site_fund_store.h"
#include "database/staff/staff_store.h"
#include "support/sales_fixture.h"

namespace erp::test {
namespace {

// Sends bad dates and amounts through the expense, staff, payroll, site fund and loan stores and
// checks the exact sentence of each. The builders return good rows with one or two values open,
// and the member stored in SetUp serves the calls that need a staff id.
class OfficeBoundsTest : public SalesDatabaseTest {
protected:
    void SetUp() override
    {
        SalesDatabaseTest::SetUp();
        // Joined on the first day of 1900, so that attendance, advances and salaries dated early
        // in the range do not fall before the joining date.
        member = StaffStore(*db).saveStaffMember(staff(QStringLiteral("1900-01-01")));
    }
    // A good staff row apart from the given date. Tests that need another salary replace
    // monthly_salary in the returned map.
    static QVariantMap staff(const QString &joinDate)
    {
        return map({{"staff_name", text("Arun")},
                    {"role", text("Technician")},
                    {"branch", text("Head Office")},
                    {"join_date", joinDate},
                    {"monthly_salary", 15000.0}});
    }
    static QVariantMap expense(const QVariant &amount, const QString &date)
    {
        return map({{"expense_date", date},
                    {"branch", text("Head Office")},
                    {"category", text("Rent")},
                    {"description", text("Shop rent")},
                    {"amount", amount}});
    }
    // A next EMI date left out goes in as an empty string, which the store accepts; the plain
    // loans in these tests are saved that way.
    static QVariantMap loan(const QString &date, const QString &nextEmi = {})
    {
        return map({{"loan_name", text("Shop loan")},
                    {"lender_name", text("Bank")},
                    {"branch", text("Head Office")},
                    {"loan_date", date},
                    {"total_principal", 100000.0},
                    {"tenure_months", 24},
                    {"emi_amount", 5000.0},
                    {"next_emi_date", nextEmi}});
    }

    qint64 member = 0;
};

TEST_F(OfficeBoundsTest, ImpossibleDatesAreRefusedByEveryOfficeStore)
{
    // The fund and the loan are stored before the loop, because spending, settling, editing and
    // paying need rows to act on. Being there already, they also belong to the state that must
    // stay unchanged.
    const qint64 fund = StaffSiteFundStore(*db).issueStaffSiteFund(
        member, QStringLiteral("2026-04-01"), QStringLiteral("Site"), {}, 1000.0, QStringLiteral("Cash"), {}, {});
    const qint64 loanId = LoanStore(*db).saveLoan(loan(QStringLiteral("2026-01-15")));
    for (const BadDate &date : kBadDates) {
        SCOPED_TRACE(date.name);
        const QString day = QString::fromUtf8(date.text);
        // Each lambda has a type of its own, so std::function is what lets them share one array.
        // They capture day by reference and are run within the same turn of the loop.
        const struct {
            std::function<void()> action;
            // Two styles of sentence appear below, and the staff store uses both: a join date is
            // refused through argumentText, a leave or attendance date with a Bad state text. The
            // text has to follow the call, not the store.
            QString text;
        } cases[] = {
            {[&] { ExpenseStore(*db).saveExpense(expense(100.0, day)); },
             argumentText(QStringLiteral("Expense Date is not a valid date."))},
            {[&] { StaffStore(*db).saveStaffMember(staff(day)); },
             argumentText(QStringLiteral("Join Date is not a valid date."))},
            {[&] { StaffStore(*db).saveStaffMember(staff(day), member); },
             argumentText(QStringLiteral("Join Date is not a valid date."))},
            {[&] { StaffStore(*db).markStaffLeft(member, day); },
             QStringLiteral("Bad state: Enter a valid leave date.")},
            {[&] { StaffStore(*db).saveStaffAttendance(member, day, QStringLiteral("PRESENT"), {}); },
             QStringLiteral("Bad state: Enter a valid attendance date.")},
            {[&] { StaffPayrollStore(*db).createStaffAdvance(member, day, 500.0, QStringLiteral("Cash"), {}, {}); },
             argumentText(QStringLiteral("Advance date is not a valid date."))},
            {[&] { StaffPayrollStore(*db).payStaffSalary(member, 2026, 4, day, QStringLiteral("Cash"), {}); },
             argumentText(QStringLiteral("Salary paid date is not a valid date."))},
            {[&] {
                 // The amount is good, so the issue date is the one thing to refuse.
                 StaffSiteFundStore(*db).issueStaffSiteFund(member, day, QStringLiteral("Site"), {}, 100.0,
                                                            QStringLiteral("Cash"), {}, {});
             },
             argumentText(QStringLiteral("Site fund issue date is not a valid date."))},
            {[&] {
                 // Spends 10.0 of the 1000.0 issued above, so the amount stays within the fund and
                 // the date has to be what is refused.
                 StaffSiteFundStore(*db).addStaffSiteFundExpense(fund, day, QStringLiteral("Travel"), {}, 10.0, {});
             },
             argumentText(QStringLiteral("Site expense date is not a valid date."))},
            {[&] { StaffSiteFundStore(*db).settleStaffSiteFund(fund, day, QStringLiteral("Cash")); },
             argumentText(QStringLiteral("Site fund return date is not a valid date."))},
            {[&] { LoanStore(*db).saveLoan(loan(day)); }, QStringLiteral("Bad state: Enter a valid Loan Date.")},
            {[&] { LoanStore(*db).saveLoan(loan(QStringLiteral("2026-01-15"), day), loanId); },
             QStringLiteral("Bad state: Enter a valid Next EMI Date.")},
            {[&] {
                 // Principal and interest are both in range and the loan exists, which leaves the
                 // payment date as the only bad value.
                 LoanPaymentStore(*db).addLoanPayment(loanId, day, QStringLiteral("EMI PAYMENT"), 1000.0, 100.0,
                                                      QStringLiteral("Bank"), {}, {});
             },
             QStringLiteral("Bad state: Enter a valid Payment Date.")},
        };
        // The rows share one database. Each refused call must leave it as it was, so the order of
        // the rows does not matter.
        for (const auto &c : cases)
            expectRefusedUnchanged(*db, c.action, c.text);
    }
    // A salary month is held to the same span of years as a date: 1899 and 2200 lie just outside
    // it on either side. The paid date is good, so the sentence must name the month. The payment
    // mode is empty here, yet the month is still what gets reported.
    for (const int year : {1899, 2200, 9999}) {
        SCOPED_TRACE(year);
        expectRefusedUnchanged(
            *db, [&] { StaffPayrollStore(*db).payStaffSalary(member, year, 1, QStringLiteral("2026-04-30"), {}, {}); },
            argumentText(QStringLiteral("Salary month is not a valid date.")));
    }
    // A good year with month 13 gets the same sentence as a year outside the range.
    expectRefusedUnchanged(
        *db, [&] { StaffPayrollStore(*db).payStaffSalary(member, 2026, 13, QStringLiteral("2026-04-30"), {}, {}); },
        argumentText(QStringLiteral("Salary month is not a valid date.")));
}

TEST_F(OfficeBoundsTest, ImpossibleAmountsAreRefusedByEveryOfficeStore)
{
    const qint64 loanId = LoanStore(*db).saveLoan(loan(QStringLiteral("2026-01-15")));
    // The three values that are not finite share a sentence with a plain negative amount. NaN
    // needs a check of its own in the stores, because a test such as amount <= 0 is false for it.
    // Plus infinity must also get this sentence, not the one about the upper limit.
    for (const double amount : {kNaN, kInfinity, -kInfinity, -1.0}) {
        SCOPED_TRACE(amount);
        // Both rows are filled in before the table, since the lambdas only hold references to
        // them.
        QVariantMap paid = staff(QStringLiteral("2026-01-01"));
        paid.insert(QStringLiteral("monthly_salary"), amount);
        QVariantMap lent = loan(QStringLiteral("2026-01-15"));
        lent.insert(QStringLiteral("emi_amount"), amount);
        const struct {
            std::function<void()> action;
            QString text;
        } cases[] = {
            {[&] { ExpenseStore(*db).saveExpense(expense(amount, QStringLiteral("2026-04-05"))); },
             QStringLiteral("Bad state: Expense amount must be greater than zero.")},
            {[&] { StaffStore(*db).saveStaffMember(paid); },
             QStringLiteral("Bad state: Enter a valid monthly salary.")},
            {[&] {
                 // Date and payment mode are good, so the amount decides.
                 StaffPayrollStore(*db).createStaffAdvance(member, QStringLiteral("2026-04-01"), amount,
                                                           QStringLiteral("Cash"), {}, {});
             },
             QStringLiteral("Bad state: Advance amount must be greater than zero.")},
            {[&] {
                 StaffSiteFundStore(*db).issueStaffSiteFund(member, QStringLiteral("2026-04-01"),
                                                            QStringLiteral("Site"), {}, amount, QStringLiteral("Cash"),
                                                            {}, {});
             },
             QStringLiteral("Bad state: Site fund amount must be greater than zero.")},
            {[&] { LoanStore(*db).saveLoan(lent); }, QStringLiteral("Bad state: Enter a valid EMI amount.")},
            {[&] {
                 // Interest is zero, so the bad figure is the fourth argument, which the sentence
                 // calls the Principal amount.
                 LoanPaymentStore(*db).addLoanPayment(loanId, QStringLiteral("2026-02-01"),
                                                      QStringLiteral("EMI PAYMENT"), amount, 0.0,
                                                      QStringLiteral("Bank"), {}, {});
             },
             QStringLiteral("Bad state: Enter a valid Principal amount.")},
        };
        for (const auto &c : cases)
            expectRefusedUnchanged(*db, c.action, c.text);
    }
}

TEST_F(OfficeBoundsTest, AmountsAboveTheLimitAndLongTenuresAreRefusedByEveryOfficeStore)
{
    const qint64 loanId = LoanStore(*db).saveLoan(loan(QStringLiteral("2026-01-15")));
    // Takes the row by value, so the change is made to a copy and the result can be passed
    // straight into a save.
    const auto withValue = [](QVariantMap row, const char *key, const QVariant &value) {
        row.insert(QString::fromLatin1(key), value);
        return row;
    };
    // 1e300 is finite, so a check for NaN and infinity lets it through and the upper limit has to
    // stop it.
    for (const double amount : {1000000000.01, 1e15, 1e300}) {
        SCOPED_TRACE(amount);
        // The interest rate is the odd one out: it is a percentage, so an amount this large is
        // called invalid and the money limit is not mentioned.
        const struct {
            const char *name;
            std::function<void()> action;
            QString text;
        } cases[] = {
            {"expense", [&] { ExpenseStore(*db).saveExpense(expense(amount, QStringLiteral("2026-04-05"))); },
             QStringLiteral("Bad state: Expense amount cannot be more than 1,000,000,000.")},
            {"monthly salary",
             [&] {
                 StaffStore(*db).saveStaffMember(
                     withValue(staff(QStringLiteral("2026-01-01")), "monthly_salary", amount));
             },
             QStringLiteral("Bad state: Monthly salary cannot be more than 1,000,000,000.")},
            {"monthly salary of a stored member",
             [&] {
                 // Saves over the member from SetUp with the same join date and the rest of the
                 // same details, so the salary is the only thing that would change.
                 StaffStore(*db).saveStaffMember(
                     withValue(staff(QStringLiteral("1900-01-01")), "monthly_salary", amount), member);
             },
             QStringLiteral("Bad state: Monthly salary cannot be more than 1,000,000,000.")},
            {"advance",
             [&] {
                 StaffPayrollStore(*db).createStaffAdvance(member, QStringLiteral("2026-04-01"), amount,
                                                           QStringLiteral("Cash"), {}, {});
             },
             QStringLiteral("Bad state: Advance amount cannot be more than 1,000,000,000.")},
            {"loan total",
             [&] { LoanStore(*db).saveLoan(withValue(loan(QStringLiteral("2026-01-15")), "total_principal", amount)); },
             QStringLiteral("Bad state: Total Loan Amount cannot be more than 1,000,000,000.")},
            {"loan EMI",
             [&] {
                 // Passing the loan's id makes this an edit of the stored loan, while the total in
                 // the row before is tried on a new one.
                 LoanStore(*db).saveLoan(withValue(loan(QStringLiteral("2026-01-15")), "emi_amount", amount), loanId);
             },
             QStringLiteral("Bad state: EMI amount cannot be more than 1,000,000,000.")},
            {"loan interest rate",
             [&] { LoanStore(*db).saveLoan(withValue(loan(QStringLiteral("2026-01-15")), "interest_rate", amount)); },
             QStringLiteral("Bad state: Enter a valid Interest percentage.")},
            {"loan payment interest",
             [&] {
                 // The principal of 1000.0 is in range, so the limit is shown to hold for the
                 // interest by itself.
                 LoanPaymentStore(*db).addLoanPayment(loanId, QStringLiteral("2026-02-01"),
                                                      QStringLiteral("PART PAYMENT"), 1000.0, amount,
                                                      QStringLiteral("Bank"), {}, {});
             },
             QStringLiteral("Bad state: Interest amount cannot be more than 1,000,000,000.")},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            expectRefusedUnchanged(*db, c.action, c.text);
        }
    }
    // 1201 is the first tenure too long. The largest 64-bit number is there because adding
    // anything to it would overflow, so the limit has to be checked before any sum is done with
    // the months.
    for (const qint64 months : {qint64(1201), qint64(1000000), std::numeric_limits<qint64>::max()}) {
        SCOPED_TRACE(months);
        expectRefusedUnchanged(
            *db,
            [&] { LoanStore(*db).saveLoan(withValue(loan(QStringLiteral("2026-01-15")), "tenure_months", months)); },
            QStringLiteral("Bad state: Loan Tenure cannot be more than 1,200 months."));
    }
    // The limit of 1,200 months is itself allowed, and the next line shows the same for a
    // principal of 1,000,000,000.
    EXPECT_GT(LoanStore(*db).saveLoan(withValue(loan(QStringLiteral("2026-01-15")), "tenure_months", 1200)), 0);
    EXPECT_GT(LoanStore(*db).saveLoan(withValue(loan(QStringLiteral("2026-01-15")), "total_principal", 1000000000.0)),
              0);
}

TEST_F(OfficeBoundsTest, SalaryIsNotPaidAgainstAnExpectedNetThatIsNoNumber)
{
    // A check that only asks whether the net and the expected figure differ by more than some
    // amount is false for NaN and would let the payment through. These values must be refused as
    // if the figures had changed.
    for (const double expected : {kNaN, kInfinity, -kInfinity}) {
        SCOPED_TRACE(expected);
        expectRefusedUnchanged(
            *db,
            [&] {
                // Member, month, paid date and mode are good. The expected net is the last
                // argument, which the other salary calls in these tests leave out.
                StaffPayrollStore(*db).payStaffSalary(member, 2026, 4, QStringLiteral("2026-04-30"),
                                                      QStringLiteral("Cash"), {}, expected);
            },
            QStringLiteral("Bad state: Salary figures changed since this page loaded. Check the new figures and pay "
                           "again."));
    }
}

TEST_F(OfficeBoundsTest, EdgeDatesAndAmountsAreStored)
{
    for (const char *edge : kEdgeDates) {
        SCOPED_TRACE(edge);
        const QString day = QString::fromLatin1(edge);
        // The smallest amount of two decimals goes in on an edge date, and the date must come back
        // letter for letter in the form it was given.
        const qint64 spent = ExpenseStore(*db).saveExpense(expense(0.01, day));
        EXPECT_EQ(rowOf("expenses", spent).value(QStringLiteral("expense_date")).toString(), day);
        EXPECT_GT(StaffPayrollStore(*db).createStaffAdvance(member, day, 0.01, QStringLiteral("Cash"), {}, {}), 0);
        // Takes the fund to the upper limit, so the edge of the amount and the edge of the date
        // are tried in one write.
        EXPECT_GT(StaffSiteFundStore(*db).issueStaffSiteFund(member, day, QStringLiteral("Site"), {}, 1000000000.0,
                                                             QStringLiteral("Cash"), {}, {}),
                  0);
        // The next EMI date may fall on the loan date itself.
        EXPECT_GT(LoanStore(*db).saveLoan(loan(day, day)), 0);
        EXPECT_EQ(StaffStore(*db).saveStaffAttendance(member, day, QStringLiteral("PRESENT"), {}) > 0, true);
    }
    // A salary of zero is stored, though -1.0 is refused in the amounts test: the lower limit is
    // zero itself.
    QVariantMap unpaid = staff(QStringLiteral("2026-01-01"));
    unpaid.insert(QStringLiteral("monthly_salary"), 0.0);
    EXPECT_GT(StaffStore(*db).saveStaffMember(unpaid), 0);
    // December 2199 is the last salary month in range; the year 2200 is refused above.
    EXPECT_GT(StaffPayrollStore(*db).payStaffSalary(member, 2199, 12, QStringLiteral("2199-12-31"),
                                                    QStringLiteral("Cash"), {}),
              0);
    // Stands last so that the attendance, advance, fund and salary writes are made while the
    // member is still on the staff.
    EXPECT_EQ(StaffStore(*db).markStaffLeft(member, QStringLiteral("2199-12-31")), 1);
}

} // namespace
} // namespace erp::test
