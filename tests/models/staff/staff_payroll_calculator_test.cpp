/*
 * Checks the salary arithmetic for one staff member and one month. A table of inputs goes through
 * StaffPayrollCalculator::calculate, which prorates the monthly salary over the days employed,
 * takes off absences and then the advance, and rounds each amount to two decimals before the next
 * step uses it. A second test turns one result into a QVariantMap and pins its key names. The rows
 * are independent of each other and share only a constant early join date.
 */
#include "models/staff/staff_payroll_calculator.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// One row holds the arguments of calculate in their own order, then the result wanted. Rows are
// filled by position, so moving a field here or in StaffPayrollResult silently shifts the numbers
// in the table.
struct PayrollCase {
    const char *name;
    QDate join;
    // nullopt means no leaving date. The leaving day itself is paid: leaving on 10 January gives
    // 10 eligible days, not 9.
    std::optional<QDate> leave;
    int month;
    int year;
    // Counted in days, with fractions allowed: 0.5 takes off half a day's pay.
    double absent;
    double advance;
    double salary;
    StaffPayrollResult expected;
};

// Earlier than the months under test, so in rows that use it the join date does not shorten the
// eligible days.
const QDate kLongAgo(2020, 1, 1);

TEST(StaffPayrollCalculatorTest, EachStepIsTakenToThePaisa)
{
    // A day's pay is the salary over the calendar days: 10000 / 30 gives 333.33 for one absence
    // and 166.67 for a half. Joining on 16 April leaves 30 - 16 + 1 = 15 days, hence 5000.
    // Out-of-range inputs are clamped: 40 absences become the 30 eligible days, -3 becomes 0, and
    // an advance of 50000 becomes the 12000 still payable. With no eligible day, absences and
    // advance drop to 0 too, so net pay stays at 0 instead of going negative.
    const PayrollCase cases[] = {
        {"full 30-day month",
         kLongAgo,
         std::nullopt,
         4,
         2026,
         0,
         0,
         30000,
         {30, 30, 0, 30000.00, 0.00, 30000.00, 0.00, 30000.00}},
        {"full 31-day month",
         kLongAgo,
         std::nullopt,
         1,
         2026,
         0,
         0,
         10000,
         {31, 31, 0, 10000.00, 0.00, 10000.00, 0.00, 10000.00}},
        {"one absence",
         kLongAgo,
         std::nullopt,
         4,
         2026,
         1,
         0,
         10000,
         {30, 30, 1, 10000.00, 333.33, 9666.67, 0.00, 9666.67}},
        {"one half day",
         kLongAgo,
         std::nullopt,
         4,
         2026,
         0.5,
         0,
         10000,
         {30, 30, 0.5, 10000.00, 166.67, 9833.33, 0.00, 9833.33}},
        {"joined on the 16th",
         QDate(2026, 4, 16),
         std::nullopt,
         4,
         2026,
         0,
         0,
         10000,
         {30, 15, 0, 5000.00, 0.00, 5000.00, 0.00, 5000.00}},
        {"left on the 10th",
         kLongAgo,
         QDate(2026, 1, 10),
         1,
         2026,
         0,
         0,
         31000,
         {31, 10, 0, 10000.00, 0.00, 10000.00, 0.00, 10000.00}},
        {"left on the last day",
         kLongAgo,
         QDate(2026, 4, 30),
         4,
         2026,
         0,
         0,
         30000,
         {30, 30, 0, 30000.00, 0.00, 30000.00, 0.00, 30000.00}},
        {"left after the month",
         kLongAgo,
         QDate(2026, 5, 5),
         4,
         2026,
         0,
         0,
         30000,
         {30, 30, 0, 30000.00, 0.00, 30000.00, 0.00, 30000.00}},
        {"joined after the month",
         QDate(2026, 5, 1),
         std::nullopt,
         4,
         2026,
         2,
         500,
         30000,
         {30, 0, 0, 0.00, 0.00, 0.00, 0.00, 0.00}},
        {"left before the month",
         kLongAgo,
         QDate(2026, 3, 20),
         4,
         2026,
         2,
         500,
         30000,
         {30, 0, 0, 0.00, 0.00, 0.00, 0.00, 0.00}},
        {"joined and left within the month",
         QDate(2026, 4, 11),
         QDate(2026, 4, 20),
         4,
         2026,
         0,
         0,
         30000,
         {30, 10, 0, 10000.00, 0.00, 10000.00, 0.00, 10000.00}},
        {"leap February",
         kLongAgo,
         std::nullopt,
         2,
         2024,
         1,
         0,
         29000,
         {29, 29, 1, 29000.00, 1000.00, 28000.00, 0.00, 28000.00}},
        {"absences beyond the eligible days",
         kLongAgo,
         std::nullopt,
         4,
         2026,
         40,
         0,
         30000,
         {30, 30, 30, 30000.00, 30000.00, 0.00, 0.00, 0.00}},
        {"negative absences",
         kLongAgo,
         std::nullopt,
         4,
         2026,
         -3,
         0,
         30000,
         {30, 30, 0, 30000.00, 0.00, 30000.00, 0.00, 30000.00}},
        {"advance above the salary",
         kLongAgo,
         std::nullopt,
         4,
         2026,
         0,
         50000,
         12000,
         {30, 30, 0, 12000.00, 0.00, 12000.00, 12000.00, 0.00}},
        {"negative advance",
         kLongAgo,
         std::nullopt,
         4,
         2026,
         0,
         -500,
         12000,
         {30, 30, 0, 12000.00, 0.00, 12000.00, 0.00, 12000.00}},
        {"partial advance",
         kLongAgo,
         std::nullopt,
         4,
         2026,
         0,
         1234.567,
         12000,
         {30, 30, 0, 12000.00, 0.00, 12000.00, 1234.57, 10765.43}},
        // Rounded base 3333.33 less rounded deduction 166.67, not 3166.67 of the
        // unrounded figures.
        {"next step uses the rounded value",
         kLongAgo,
         QDate(2026, 4, 10),
         4,
         2026,
         0.5,
         0,
         10000,
         {30, 10, 0.5, 3333.33, 166.67, 3166.66, 0.00, 3166.66}},
    };
    for (const PayrollCase &c : cases) {
        // month comes before year and both are int, so swapped arguments would still compile.
        const StaffPayrollResult r =
            StaffPayrollCalculator::calculate(c.join, c.leave, c.month, c.year, c.absent, c.advance, c.salary);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.calendarDays, c.expected.calendarDays);
        EXPECT_EQ(r.eligibleDays, c.expected.eligibleDays);
        // EXPECT_DOUBLE_EQ allows only 4 ULPs, so an unrounded 333.3333 fails against 333.33 and
        // the rounding really is tested.
        EXPECT_DOUBLE_EQ(r.absentUnits, c.expected.absentUnits);
        EXPECT_DOUBLE_EQ(r.baseSalary, c.expected.baseSalary);
        EXPECT_DOUBLE_EQ(r.absenceDeduction, c.expected.absenceDeduction);
        EXPECT_DOUBLE_EQ(r.salaryAfterAbsence, c.expected.salaryAfterAbsence);
        EXPECT_DOUBLE_EQ(r.advanceDeduction, c.expected.advanceDeduction);
        EXPECT_DOUBLE_EQ(r.netSalary, c.expected.netSalary);
    }
}

TEST(StaffPayrollCalculatorTest, ResultMapUsesThePayrollColumnNames)
{
    // One absence makes the deduction and the reduced salary non-zero, so those two checks cannot
    // pass on a missing key, which reads as 0.
    const QVariantMap map = StaffPayrollCalculator::calculate(kLongAgo, std::nullopt, 4, 2026, 1, 0, 10000).toMap();
    EXPECT_EQ(map.value(QStringLiteral("calendar_days")).toInt(), 30);
    EXPECT_EQ(map.value(QStringLiteral("eligible_days")).toInt(), 30);
    EXPECT_DOUBLE_EQ(map.value(QStringLiteral("absent_units")).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(map.value(QStringLiteral("base_salary")).toDouble(), 10000.0);
    EXPECT_DOUBLE_EQ(map.value(QStringLiteral("absence_deduction")).toDouble(), 333.33);
    EXPECT_DOUBLE_EQ(map.value(QStringLiteral("salary_after_absence")).toDouble(), 9666.67);
    EXPECT_DOUBLE_EQ(map.value(QStringLiteral("advance_deduction")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(map.value(QStringLiteral("net_salary")).toDouble(), 9666.67);
    // The advance of 0 would also be read from a missing key; the count catches a dropped or an
    // added entry.
    EXPECT_EQ(map.size(), 8);
}

} // namespace
} // namespace erp
