/*
 * Works out one month's pay by clipping the month to the days employed, then filling the result
 * fields in order, each step building on the earlier ones.
 */
#include "models/staff/staff_payroll_calculator.h"

#include "utils/money.h"

#include <algorithm>

namespace erp {

StaffPayrollResult StaffPayrollCalculator::calculate(const QDate &joinDate, const std::optional<QDate> &leaveDate,
                                                     int month, int year, double absentUnits, double advanceOutstanding,
                                                     double monthlySalary)
{
    StaffPayrollResult result;
    // A month number outside 1-12 rolls into the neighbouring years.
    const QDate monthStart = QDate(year, 1, 1).addMonths(month - 1);
    // With no valid month the result goes back with every figure at zero.
    if (!monthStart.isValid())
        return result;
    const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
    result.calendarDays = monthEnd.day();

    QDate start = monthStart;
    if (joinDate.isValid() && joinDate > monthStart)
        start = joinDate;
    QDate end = monthEnd;
    if (leaveDate && leaveDate->isValid() && *leaveDate < monthEnd)
        end = *leaveDate;
    if (end < monthStart)
        end = monthStart.addDays(-1);
    // Both end days count, hence the 1: joining on the 10th of a 30-day month gives 21 days.
    result.eligibleDays = end < start ? 0 : static_cast<int>(start.daysTo(end)) + 1;

    const double dailyRate = result.calendarDays > 0 ? monthlySalary / result.calendarDays : 0.0;
    result.baseSalary = Money::roundPaise(result.eligibleDays * dailyRate);
    result.absentUnits = std::clamp(absentUnits, 0.0, static_cast<double>(result.eligibleDays));
    result.absenceDeduction = Money::roundPaise(dailyRate * result.absentUnits);
    result.salaryAfterAbsence = Money::roundPaise(std::max(0.0, result.baseSalary - result.absenceDeduction));
    // A salary of 30000 over 30 days with 21 eligible and 2 absent leaves 21000 - 2000 = 19000. An
    // advance of 25000 then takes just 19000, and the net is 0, never negative.
    result.advanceDeduction = Money::roundPaise(std::min(std::max(0.0, advanceOutstanding), result.salaryAfterAbsence));
    result.netSalary = Money::roundPaise(std::max(0.0, result.salaryAfterAbsence - result.advanceDeduction));
    return result;
}

} // namespace erp
