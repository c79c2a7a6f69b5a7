#pragma once

#include <QVariantMap>

namespace erp {

// One staff member's salary for one month; money fields are rupees to the paisa.
struct StaffPayrollResult {
    int calendarDays = 0;
    int eligibleDays = 0;
    double absentUnits = 0.0;
    double baseSalary = 0.0;
    double absenceDeduction = 0.0;
    double salaryAfterAbsence = 0.0;
    double advanceDeduction = 0.0;
    double netSalary = 0.0;

    // The figures under the payroll preview keys, which are also the
    // staff_payrolls column names ("calendar_days" ... "net_salary").
    QVariantMap toMap() const;
};

} // namespace erp
