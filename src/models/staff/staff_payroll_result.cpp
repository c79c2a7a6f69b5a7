/*
 * Turns a payroll result into a map for callers that work with named values; the figures are
 * copied as they stand, without further rounding or checks.
 */
#include "models/staff/staff_payroll_result.h"

namespace erp {

QVariantMap StaffPayrollResult::toMap() const
{
    return {
        {QStringLiteral("calendar_days"), calendarDays},
        {QStringLiteral("eligible_days"), eligibleDays},
        {QStringLiteral("absent_units"), absentUnits},
        {QStringLiteral("base_salary"), baseSalary},
        {QStringLiteral("absence_deduction"), absenceDeduction},
        {QStringLiteral("salary_after_absence"), salaryAfterAbsence},
        {QStringLiteral("advance_deduction"), advanceDeduction},
        {QStringLiteral("net_salary"), netSalary},
    };
}

} // namespace erp
