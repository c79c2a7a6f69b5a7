#pragma once

#include "database/sqlite/database.h"
#include "utils/erp_error.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// The salary the user confirmed no longer matches the figures at the moment of
// paying (attendance or advances changed meanwhile); nothing was stored.
class SalaryFiguresChangedError : public StateError {
public:
    using StateError::StateError;
};

// Salary advances and the monthly payroll that pays salaries and deducts
// those advances, oldest first. Pay and cancel each run in one transaction,
// so the stored figures and the deductions rest on one reading.
class StaffPayrollStore {
public:
    explicit StaffPayrollStore(Database &database) : m_database(database) {}

    // Newest advance first.
    Rows getStaffAdvances() const;
    // One page of the same list, for a lazily filled table.
    Rows getStaffAdvancesPage(qint64 limit, qint64 offset) const;
    qint64 createStaffAdvance(qint64 staffId, const QString &advanceDate, double amount, const QString &paymentMode,
                              const QString &referenceNumber, const QString &notes);
    // 0 when the advance is missing or already cancelled; refused once
    // payroll has deducted from it.
    int cancelStaffAdvance(qint64 advanceId);

    // `salaryMonth` "yyyy-MM", or empty for every month.
    Rows getStaffPayrolls(const QString &salaryMonth = {}) const;
    // One page of the same list, for a lazily filled table.
    Rows getStaffPayrollsPage(const QString &salaryMonth, qint64 limit, qint64 offset) const;

    // The salary of one member for one month (month 1-12), keyed staff_id,
    // staff_name, branch, role, salary_month, monthly_salary, calendar_days,
    // eligible_days, absent_units, base_salary, absence_deduction,
    // salary_after_absence, advance_outstanding, advance_deduction,
    // net_salary.
    QVariantMap getStaffPayrollPreview(qint64 staffId, int year, int month) const;
    // The same, read through a caller's handle or transaction.
    static QVariantMap staffPayrollPreviewWithExecutor(const SqlReader &reader, qint64 staffId, int year, int month);

    // Pays the month once; a cancelled payroll of that month is reused.
    // Answers the payroll id. With `expectedNet` (the net the user
    // confirmed), a fresh net that differs by more than a paisa stores
    // nothing and throws SalaryFiguresChangedError.
    qint64 payStaffSalary(qint64 staffId, int year, int month, const QString &paidDate, const QString &paymentMode,
                          const QString &notes, std::optional<double> expectedNet = std::nullopt);
    // Gives the deducted amounts back to their advances; 0 when the payroll
    // is missing or already cancelled.
    int cancelStaffPayroll(qint64 payrollId);

    // "2026-04" for April 2026.
    static QString salaryMonth(int year, int month);

private:
    Database &m_database;
};

} // namespace erp
