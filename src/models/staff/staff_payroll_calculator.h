#pragma once

#include "models/staff/staff_payroll_result.h"

#include <QDate>

#include <optional>

namespace erp {

// Salary earned for the days of a month on which a person was employed, less
// absences and the repayment of outstanding advances. Each money step is taken
// to the paisa and the next step uses that rounded value; the daily rate itself
// is not rounded.
class StaffPayrollCalculator {
public:
    static StaffPayrollResult calculate(const QDate &joinDate, const std::optional<QDate> &leaveDate, int month,
                                        int year, double absentUnits, double advanceOutstanding, double monthlySalary);
};

} // namespace erp
