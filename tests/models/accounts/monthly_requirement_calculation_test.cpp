/*
 * Checks the monthly requirement arithmetic on hand-made rows, with March 2025 as the month in
 * nearly every case. The first tests take the parts one at a time: month bounds, plan sums, loan
 * instalments, paid bills and payroll, where paid and total are checked apart. Later ones check
 * that text in a number column throws, and that MonthlyRequirementFigures joins the parts with the
 * money in hand into a required or surplus amount. Most tests walk a table of named cases and
 * print the name on failure, so a new rule usually means a new table entry.
 */
#include "models/accounts/monthly_requirement_figures.h"
#include "utils/erp_error.h"

#include "support/rule_rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using Calc = MonthlyRequirementCalculation;
using test::row;

// This name works as a wildcard: the loan and payroll tests pass it as the branch and still expect
// rows of Head Office to count.
const QString kAll = QStringLiteral("All Branches");
const QString kHead = QStringLiteral("Head Office");
const QDate kMarch(2025, 3, 1);

TEST(MonthlyRequirementCalculationTest, MonthKeysBoundsAndShifts)
{
    // The month is padded to two digits, so keys sort as text in calendar order.
    EXPECT_EQ(Calc::monthKey(QDate(2025, 3, 1)), QStringLiteral("2025-03"));
    EXPECT_EQ(Calc::monthKey(QDate(2025, 12, 1)), QStringLiteral("2025-12"));
    // The bound is the first day of the next month, whichever day is passed in: 14 December 2025
    // gives 1 January 2026.
    EXPECT_EQ(Calc::monthEndExclusive(QDate(2025, 12, 14)), QDate(2026, 1, 1));
    // A day the next month lacks is held to that month's last day, so 31 January gives 28
    // February, or 29 in the leap year 2024, and does not spill into March.
    EXPECT_EQ(Calc::shiftMonth(QDate(2025, 1, 31)), QDate(2025, 2, 28));
    EXPECT_EQ(Calc::shiftMonth(QDate(2024, 1, 31)), QDate(2024, 2, 29));
    EXPECT_EQ(Calc::shiftMonth(QDate(2025, 12, 15)), QDate(2026, 1, 15));
    // The month is half open: its last minute is inside, and midnight on 1 April is already
    // outside.
    EXPECT_TRUE(Calc::insideMonth(kMarch, test::at(2025, 3, 31, 23, 59)));
    EXPECT_FALSE(Calc::insideMonth(kMarch, test::at(2025, 4, 1)));
    EXPECT_FALSE(Calc::insideMonth(kMarch, test::at(2025, 2, 28, 23, 59)));
}

TEST(MonthlyRequirementCalculationTest, PlanNotesComeOnlyFromOneOwnPlan)
{
    // The null mobile amount must add zero: this plan alone gives a mobile sum of 0, and together
    // with the 199 of the second plan it gives 199.
    const QVariantMap head = row({{"branch", kHead},
                                  {"rent_amount", 5000},
                                  {"eb_bill_amount", 700.5},
                                  {"mobile_bill_amount", QVariant()},
                                  {"internet_bill_amount", 800},
                                  {"notes", QStringLiteral("Pay EB by 10th")}});
    const QVariantMap other = row({{"branch", QStringLiteral("Kelvanur")},
                                   {"rent_amount", 3000},
                                   {"eb_bill_amount", 300},
                                   {"mobile_bill_amount", 199},
                                   {"internet_bill_amount", 0},
                                   {"notes", QStringLiteral("Other notes")}});
    struct Case {
        const char *name;
        // The flag comes first in the braces and is true for a carried plan, and the plan rows
        // follow it.
        Calc::EffectivePlans plans;
        double rent;
        double mobile;
        const char *notes;
    };
    const Case cases[] = {
        {"one own plan shows its notes", {false, {head}}, 5000, 0, "Pay EB by 10th"},
        {"a carried plan shows no notes", {true, {head}}, 5000, 0, ""},
        {"two plans sum and show no notes", {false, {head, other}}, 8000, 199, ""},
        {"no plan gives zeros", {false, {}}, 0, 0, ""},
    };
    for (const Case &c : cases) {
        // The sums take only the rows, so a carried plan still gives a rent of 5000. The carried
        // flag matters to the notes, which is why planNotes gets the whole struct.
        const Calc::BillAmounts sums = Calc::planSums(c.plans.plans);
        EXPECT_DOUBLE_EQ(sums.rent, c.rent) << c.name;
        EXPECT_DOUBLE_EQ(sums.mobileBill, c.mobile) << c.name;
        EXPECT_EQ(Calc::planNotes(c.plans), QString::fromUtf8(c.notes)) << c.name;
    }
}

TEST(MonthlyRequirementCalculationTest, LoanEmiCountsTheMonthsPaymentsAndTheProjectedInstalment)
{
    // Every loan shares id 7, the Head Office branch and an instalment of 2500, so a case differs
    // only in its status, remaining count and next date.
    const auto loan = [](const char *status, int remaining, const QVariant &next) {
        return row({{"id", 7},
                    {"branch", kHead},
                    {"loan_status", QString::fromLatin1(status)},
                    {"remaining_emi_count", remaining},
                    {"next_emi_date", next},
                    {"emi_amount", 2500.0}});
    };
    // The loan_id matches the id of the loan built above. The kind defaults to PAYMENT, so only
    // the disbursement case has to name it.
    const auto payment = [](const char *type, const char *date, double amount, const char *kind = "PAYMENT") {
        return row({{"loan_id", 7},
                    {"branch", kHead},
                    {"entry_kind", QString::fromLatin1(kind)},
                    {"payment_type", QString::fromLatin1(type)},
                    {"payment_date", QString::fromLatin1(date)},
                    {"total_amount", amount}});
    };
    struct Case {
        const char *name;
        QVariantMap loan;
        QList<QVariantMap> payments;
        QString branch;
        double paid;
        double total;
    };
    // The instalment is projected from the next date and the remaining count. From 10 January,
    // three instalments fall in January, February and March, so March owes 2500, while two end in
    // February and March owes nothing. The total is what was paid in the month plus that
    // projection. Once March is paid the next date moves to April, so the total stays at 2500 and
    // does not double to 5000.
    const Case cases[] = {
        {"next EMI in January, 3 remaining: March is due",
         loan("ACTIVE", 3, QStringLiteral("2025-01-10")),
         {},
         kHead,
         0,
         2500},
        {"next EMI in January, 2 remaining: the schedule ended in February",
         loan("ACTIVE", 2, QStringLiteral("2025-01-10")),
         {},
         kHead,
         0,
         0},
        {"a date-time next EMI is read", loan("ACTIVE", 1, QStringLiteral("2025-03-05T09:30:00")), {}, kHead, 0, 2500},
        {"next EMI after the month adds nothing", loan("ACTIVE", 5, QStringLiteral("2025-04-10")), {}, kHead, 0, 0},
        {"no next EMI date adds nothing", loan("ACTIVE", 5, QVariant()), {}, kHead, 0, 0},
        {"an unreadable next EMI date adds nothing", loan("ACTIVE", 5, QStringLiteral("10-03-2025")), {}, kHead, 0, 0},
        {"no remaining EMIs adds nothing", loan("ACTIVE", 0, QStringLiteral("2025-03-10")), {}, kHead, 0, 0},
        {"paid this month: counted, the next EMI is in April",
         loan("ACTIVE", 4, QStringLiteral("2025-04-10")),
         {payment("EMI PAYMENT", "2025-03-10", 2500)},
         kHead,
         2500,
         2500},
        {"an EMI payment on a closed loan still counts",
         loan("CLOSED", 0, QVariant()),
         {payment("emi payment", "2025-03-02", 2400)},
         kAll,
         2400,
         2400},
        {"part payments, settlements, other months and disbursements never count",
         loan("CLOSED", 0, QVariant()),
         {payment("PART PAYMENT", "2025-03-02", 10000), payment("FULL SETTLEMENT", "2025-03-03", 9000),
          payment("EMI PAYMENT", "2025-02-28", 2500), payment("EMI PAYMENT", "2025-03-04", 50000, "DISBURSEMENT")},
         kHead,
         0,
         0},
        {"another branch's loan is left out",
         loan("ACTIVE", 3, QStringLiteral("2025-03-10")),
         {payment("EMI PAYMENT", "2025-03-10", 2500)},
         QStringLiteral("Kelvanur"),
         0,
         0},
    };
    for (const Case &c : cases) {
        // Payments count whatever the loan's status, and their type is matched without regard to
        // case: the closed loan with a lower case emi payment still gives 2400 for both figures.
        const Calc::Requirement result = Calc::loanEmiRequirement(c.branch, kMarch, {c.loan}, c.payments);
        EXPECT_DOUBLE_EQ(result.paid, c.paid) << c.name;
        EXPECT_DOUBLE_EQ(result.total, c.total) << c.name;
    }
}

TEST(MonthlyRequirementCalculationTest, ScheduledEmiReadsTheLoanRow)
{
    struct Case {
        QVariantMap loan;
        double emi;
    };
    // A stored emi_amount above zero is used as it is, even beside a principal of 1. Otherwise the
    // instalment is worked out. Flat: 120000 at 12 percent for a year adds 14400, and 134400 / 12
    // = 11200. With a null interest type the reducing balance formula applies, and a tenure of
    // 12.9 counts as 12 months, giving about 8884.88. A zero rate simply divides, 60000 / 6 =
    // 10000, which avoids the zero divisor in that formula.
    const Case cases[] = {
        {row({{"emi_amount", 2500}, {"total_principal", 1}, {"tenure_months", 1}}), 2500},
        {row({{"emi_amount", 0},
              {"total_principal", 120000},
              {"interest_rate", 12},
              {"tenure_months", 12},
              {"interest_type", QStringLiteral("Flat")}}),
         11200},
        {row({{"emi_amount", QVariant()},
              {"total_principal", 100000.0},
              {"interest_rate", 12.0},
              {"tenure_months", 12.9},
              {"interest_type", QVariant()}}),
         8884.878867834166},
        {row({{"total_principal", 60000}, {"interest_rate", 0}, {"tenure_months", 6}}), 10000},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Calc::scheduledEmi(c.loan), c.emi);
}

TEST(MonthlyRequirementCalculationTest, PaidBillsCountTrackedExpensesOfTheMonthUpToThePlan)
{
    // The defaults describe an active Head Office expense of 5 March, which counts if its category
    // is tracked. Each excluding case changes one of these values, so a failure points at one
    // rule.
    const auto expense = [](const char *category, double amount, const char *date = "2025-03-05",
                            const char *status = "ACTIVE", const QString &branch = kHead) {
        return row({{"branch", branch},
                    {"category", QString::fromLatin1(category)},
                    {"amount", amount},
                    {"expense_date", QString::fromLatin1(date)},
                    {"expense_status", QString::fromLatin1(status)}});
    };
    // The zero for the mobile bill matters: it stands for a bill without a plan, where the paid
    // amount is not capped.
    Calc::BillAmounts plan;
    plan.rent = 5000;
    plan.ebBill = 1000;
    plan.mobileBill = 0;
    plan.internetBill = 800;
    struct Case {
        const char *name;
        QVariantMap expense;
        double rent;
        double eb;
        double mobile;
    };
    // The day-first 31-03-2025 is read here, while the loan table expects 10-03-2025 as a next EMI
    // date to be unreadable. The two date rules differ on purpose in these expectations, so
    // sharing one reader between them would break a case.
    const Case cases[] = {
        {"House Rent counts as rent", expense("House Rent", 4000), 4000, 0, 0},
        {"Rent - Shop is not tracked", expense("Rent - Shop", 4000), 0, 0, 0},
        {"rent above the plan counts the plan", expense("Rent", 6000), 5000, 0, 0},
        {"a bill without a plan counts what was paid", expense("Mobile Bill", 299), 0, 0, 299},
        {"a cancelled expense counts nothing", expense("Rent", 4000, "2025-03-05", "cancelled"), 0, 0, 0},
        {"another month counts nothing", expense("EB Bill", 400, "2025-04-01"), 0, 0, 0},
        {"a day-first date is read", expense("e.b. bill", 400, "31-03-2025"), 0, 400, 0},
        {"another branch counts nothing", expense("Rent", 4000, "2025-03-05", "ACTIVE", QStringLiteral("Kelvanur")), 0,
         0, 0},
    };
    for (const Case &c : cases) {
        // The steps run in this order because the cap needs the month's sum for each bill. Rent of
        // 6000 against a plan of 5000 comes out as 5000, and 299 for mobile against a plan of 0
        // stays 299.
        const Calc::BillAmounts paid = Calc::paidAgainstPlan(Calc::paidBillSums(kHead, kMarch, {c.expense}), plan);
        EXPECT_DOUBLE_EQ(paid.rent, c.rent) << c.name;
        EXPECT_DOUBLE_EQ(paid.ebBill, c.eb) << c.name;
        EXPECT_DOUBLE_EQ(paid.mobileBill, c.mobile) << c.name;
    }
}

TEST(MonthlyRequirementCalculationTest, PayrollCountsStaffEmployedInTheMonth)
{
    // The dates are variants so that a case can pass null for someone who has not left, or text
    // that is no date at all.
    const auto member = [](const QVariant &joined, const QVariant &left) {
        return row({{"id", 4}, {"branch", kHead}, {"join_date", joined}, {"leave_date", left}});
    };
    const auto payroll = [](const char *status, double net) {
        return row({{"staff_id", 4}, {"payroll_status", QString::fromLatin1(status)}, {"net_salary", net}});
    };
    struct Case {
        const char *name;
        QVariantMap member;
        QList<QVariantMap> payrolls;
        double paid;
        double total;
        // Counts the calls to the preview function, which shows whether the salary came from a
        // payroll row or from the preview.
        int previews;
    };
    // Employment overlaps the month if the member joined by its last day and did not leave before
    // its first. An employed member with a PAID payroll adds 8700.5 to both figures. With no
    // payroll, or a cancelled one, the preview of 9000 goes into the total only, as nothing has
    // been paid yet.
    const Case cases[] = {
        {"joined after the month adds nothing", member(QStringLiteral("2025-04-01"), QVariant()), {}, 0, 0, 0},
        {"joined on the month's last day is in", member(QStringLiteral("2025-03-31"), QVariant()), {}, 0, 9000, 1},
        {"left before the month adds nothing",
         member(QStringLiteral("2024-01-01"), QStringLiteral("2025-02-28")),
         {},
         0,
         0,
         0},
        {"left during the month adds the preview",
         member(QStringLiteral("2024-01-01"), QStringLiteral("2025-03-15")),
         {},
         0,
         9000,
         1},
        {"a PAID payroll adds its net to paid and total",
         member(QStringLiteral("2024-01-01"), QVariant()),
         {payroll("PAID", 8700.5)},
         8700.5,
         8700.5,
         0},
        {"a CANCELLED payroll falls back to the preview",
         member(QStringLiteral("2024-01-01"), QVariant()),
         {payroll("CANCELLED", 8700.5)},
         0,
         9000,
         1},
        {"unreadable dates keep the member", member(QStringLiteral("soon"), QStringLiteral("-")), {}, 0, 9000, 1},
    };
    for (const Case &c : cases) {
        // Reset for each case, because the lambda below captures it by reference and the expected
        // count is per case.
        int previews = 0;
        const Calc::Requirement result =
            Calc::payrollRequirement(kAll, kMarch, {c.member}, c.payrolls, [&previews](qint64 staffId) {
                ++previews;
                // An id other than 4 would get a null preview, so the expected 9000 also shows
                // that the right staff id is passed on.
                return staffId == 4 ? QVariant(9000.0) : QVariant();
            });
        EXPECT_DOUBLE_EQ(result.paid, c.paid) << c.name;
        EXPECT_DOUBLE_EQ(result.total, c.total) << c.name;
        EXPECT_EQ(previews, c.previews) << c.name;
    }
    // Another branch's member and a member without an id are skipped.
    const Calc::Requirement none = Calc::payrollRequirement(
        QStringLiteral("Kelvanur"), kMarch,
        {member(QStringLiteral("2024-01-01"), QVariant()), row({{"id", 0}, {"branch", QStringLiteral("Kelvanur")}})},
        {}, [](qint64) { return QVariant(100.0); });
    // The preview would return 100 for anyone, so a total of zero means that neither member was
    // counted.
    EXPECT_DOUBLE_EQ(none.total, 0.0);
}

TEST(MonthlyRequirementCalculationTest, ATextInANumberColumnFailsInsteadOfCountingZero)
{
    // The text looks like a number, yet it must be refused: the stored type decides, not whether
    // the text could be converted.
    const QVariantMap textAmount = row({{"amount", QStringLiteral("6000")}});
    EXPECT_THROW(Calc::number(textAmount, QStringLiteral("amount")), FormatError);
    // The call is repeated because EXPECT_THROW checks only the type of the exception, and the
    // message has to be compared as well. If nothing were thrown this block would pass silently,
    // so the check above is still needed.
    try {
        Calc::number(textAmount, QStringLiteral("amount"));
    } catch (const FormatError &error) {
        EXPECT_EQ(error.toString(), QStringLiteral("FormatException: amount is not a number: \"6000\""));
    }
    // Null and missing values are the two cases that do read as zero. Only a value of the wrong
    // type throws.
    EXPECT_DOUBLE_EQ(Calc::number(row({{"amount", QVariant()}}), QStringLiteral("amount")), 0.0);
    EXPECT_DOUBLE_EQ(Calc::number({}, QStringLiteral("amount")), 0.0);

    // Branch, category and date all match, so the row is not filtered out before its amount is
    // read.
    EXPECT_THROW(Calc::paidBillSums(kHead, kMarch,
                                    {row({{"branch", kHead},
                                          {"category", QStringLiteral("Rent")},
                                          {"expense_date", QStringLiteral("2025-03-01")},
                                          {"amount", QStringLiteral("abc")}})}),
                 FormatError);
    EXPECT_THROW(Calc::planSums({row({{"rent_amount", QStringLiteral("5000")}})}), FormatError);
    // The row holds a number for its id and nothing else, so the error comes from the preview's
    // text. A preview value is held to the same rule as a column.
    EXPECT_THROW(Calc::payrollRequirement(kAll, kMarch, {row({{"id", 1}})}, {},
                                          [](qint64) { return QVariant(QStringLiteral("9000")); }),
                 FormatError);
}

TEST(MonthlyRequirementCalculationTest, RequiredMoneyAndSurplusWeighTheNeedAgainstTheMoneyInHand)
{
    struct Case {
        const char *name;
        double cash;
        double digital;
        double required;
        double surplus;
    };
    // Need 10000 + 2500 + 6500 + 3000 = 22000; paid 4000 + 2500 + 1000 + 500 = 8000; left 14000.
    const Case cases[] = {
        {"money in hand below the need", 3000, 1000, 10000, 0},
        {"money in hand above the need", 10000, 9000, 0, 5000},
        {"an overdrawn account raises the requirement", 500, -2500, 16000, 0},
    };
    // The money in hand is cash plus digital, set against the 14000 left. With 4000 the
    // requirement is 10000. With 19000 it is zero and 5000 is surplus. With 500 - 2500 = -2000 it
    // grows to 16000. At most one of the two results is above zero.
    for (const Case &c : cases) {
        Calc::BillAmounts paid;
        paid.rent = 1000;
        // Braced pairs give the paid part first and the need second, so {4000, 10000} is 4000 paid
        // of 10000. Swapping them would still compile.
        const MonthlyRequirementFigures figures =
            MonthlyRequirementFigures::apply({false,
                                              {row({{"rent_amount", 5000},
                                                    {"eb_bill_amount", 1500},
                                                    {"mobile_bill_amount", 0},
                                                    {"internet_bill_amount", 0}})}},
                                             {4000, 10000}, {2500, 2500}, paid, c.cash, c.digital, {500, 3000}, {});
        EXPECT_DOUBLE_EQ(figures.totalNeed(), 22000) << c.name;
        EXPECT_DOUBLE_EQ(figures.alreadyPaidMoney(), 8000) << c.name;
        EXPECT_DOUBLE_EQ(figures.remainingPlanBeforeHaving(), 14000) << c.name;
        EXPECT_DOUBLE_EQ(figures.requiredMoney(), c.required) << c.name;
        EXPECT_DOUBLE_EQ(figures.surplusMoney(), c.surplus) << c.name;
    }
    // A paid part above its need is held to the need.
    const MonthlyRequirementFigures capped =
        MonthlyRequirementFigures::apply({}, {12000, 10000}, {3000, 2500}, {}, 0, 0, {}, {});
    // Without the cap, the 2000 overpaid on payroll and the 500 on the loan would count towards
    // other needs. Here nothing else is open, so the remainder is exactly zero.
    EXPECT_DOUBLE_EQ(capped.payroll.paid, 10000);
    EXPECT_DOUBLE_EQ(capped.loanEmi.paid, 2500);
    EXPECT_DOUBLE_EQ(capped.remainingPlanBeforeHaving(), 0);
    // A bill paid without a plan needed what was paid: the payroll still
    // left to pay is not taken as settled by it.
    Calc::BillAmounts unplanned;
    unplanned.mobileBill = 299;
    const MonthlyRequirementFigures billed =
        MonthlyRequirementFigures::apply({}, {0, 10000}, {}, unplanned, 0, 0, {}, {});
    EXPECT_DOUBLE_EQ(billed.billsNeed().mobileBill, 299);
    EXPECT_DOUBLE_EQ(billed.totalNeed(), 10299);
    EXPECT_DOUBLE_EQ(billed.alreadyPaidMoney(), 299);
    // Had the 299 been added to the paid side alone, 9701 would be left here.
    EXPECT_DOUBLE_EQ(billed.remainingPlanBeforeHaving(), 10000);
}

} // namespace
} // namespace erp
