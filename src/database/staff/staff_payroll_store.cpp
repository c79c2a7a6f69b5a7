/*
 * Keeps salary advances, monthly payrolls and the links that record how much each advance
 * contributed to a payroll. A preview is worked out from the member's record, the attendance marks
 * and the outstanding advances; paying works it out again inside its own transaction, stores it,
 * and takes the deduction from the oldest advances first. Cancelling a payroll reads the links to
 * give those amounts back. Each write runs its checks and its changes in one transaction, so a
 * thrown error leaves no half-made payment.
 */
#include "database/staff/staff_payroll_store.h"

#include "models/staff/staff_payroll_calculator.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

const QString kAdvances = QStringLiteral("staff_advances");
const QString kPayrolls = QStringLiteral("staff_payrolls");
const QString kLinks = QStringLiteral("staff_payroll_advance_links");

// The last day of the month as text, for comparing with stored dates: 2024 and 2 give
// "2024-02-29".
QString monthEnd(int year, int month)
{
    const QDate first(year, month, 1);
    return StaffPayrollStore::salaryMonth(year, month) +
           QStringLiteral("-%1").arg(first.daysInMonth(), 2, 10, QLatin1Char('0'));
}

// The `?` is there only for a non-empty month, so callers must bind the month under the same test.
// The text ends inside the ORDER BY list, which lets the paged read append a further sort term.
QString payrollsSql(const QString &salaryMonth)
{
    QString sql = QStringLiteral("SELECT * FROM staff_payrolls ");
    if (!salaryMonth.isEmpty())
        sql += QStringLiteral("WHERE salary_month = ? ");
    return sql + QStringLiteral("ORDER BY salary_month DESC, staff_name COLLATE NOCASE");
}

// Throws for an unknown id, so callers can read columns without testing for an empty map. It takes
// a reader so that it works on the database and on an open transaction alike.
QVariantMap readMember(const SqlReader &reader, qint64 staffId)
{
    const Rows found = reader.rawQuery(QStringLiteral("SELECT * FROM staff_members WHERE id = ?"), {staffId});
    if (found.isEmpty())
        throw StateError(QStringLiteral("Staff record was not found."));
    return found.first();
}

} // namespace

// The month is padded to two digits, so March 2024 gives "2024-03". Payroll rows are keyed by this
// text and attendance dates are matched against it as a prefix.
QString StaffPayrollStore::salaryMonth(int year, int month)
{
    return QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
}

Rows StaffPayrollStore::getStaffAdvances() const
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM staff_advances ORDER BY advance_date DESC, id DESC"));
}

Rows StaffPayrollStore::getStaffAdvancesPage(qint64 limit, qint64 offset) const
{
    // The id settles the order of advances with the same date; without it, rows could repeat or go
    // missing between pages.
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM staff_advances ORDER BY advance_date DESC, id DESC LIMIT ? OFFSET ?"),
        {limit, offset});
}

qint64 StaffPayrollStore::createStaffAdvance(qint64 staffId, const QString &advanceDate, double amount,
                                             const QString &paymentMode, const QString &referenceNumber,
                                             const QString &notes)
{
    // A NaN is not `<= 0`, so the finite test is what turns it away.
    if (!std::isfinite(amount) || amount <= 0)
        throw StateError(QStringLiteral("Advance amount must be greater than zero."));
    if (!InputBounds::isWithinAmountLimit(amount))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Advance amount")));
    InputBounds::requireDate(advanceDate, QStringLiteral("Advance date"));
    return m_database.transaction([&](Transaction &txn) -> qint64 {
        const QVariantMap member = readMember(txn, staffId);
        if (RowValue::text(member, QStringLiteral("employment_status")).toUpper() != QStringLiteral("ACTIVE"))
            throw StateError(QStringLiteral("Salary advance can only be given to active staff."));
        const QString now = Timestamp::now();
        // Name and branch are copied, so the advance keeps them as they were on the day it was
        // given. The balance starts equal to the amount, and cancelStaffAdvance relies on that
        // equality to tell that nothing has been deducted yet.
        return txn.insert(kAdvances,
                          {{QStringLiteral("staff_id"), staffId},
                           {QStringLiteral("staff_name"), RowValue::text(member, QStringLiteral("staff_name"))},
                           {QStringLiteral("branch"),
                            RowValue::text(member, QStringLiteral("branch"), QStringLiteral("Head Office"))},
                           {QStringLiteral("advance_date"), advanceDate},
                           {QStringLiteral("amount"), amount},
                           {QStringLiteral("balance_amount"), amount},
                           {QStringLiteral("payment_mode"), paymentMode},
                           {QStringLiteral("reference_number"), referenceNumber.trimmed()},
                           {QStringLiteral("notes"), notes.trimmed()},
                           {QStringLiteral("advance_status"), QStringLiteral("ACTIVE")},
                           {QStringLiteral("created_at"), now},
                           {QStringLiteral("updated_at"), now}});
    });
}

// Returns 0 without writing when the advance is unknown or already cancelled.
int StaffPayrollStore::cancelStaffAdvance(qint64 advanceId)
{
    return m_database.transaction([&](Transaction &txn) -> int {
        const Rows found = txn.rawQuery(
            QStringLiteral("SELECT amount, balance_amount, advance_status FROM staff_advances WHERE id = ?"),
            {advanceId});
        if (found.isEmpty() ||
            RowValue::text(found.first(), QStringLiteral("advance_status")).toUpper() == QStringLiteral("CANCELLED"))
            return 0;
        const double amount = RowValue::real(found.first(), QStringLiteral("amount"));
        const double balance = RowValue::real(found.first(), QStringLiteral("balance_amount"));
        // A payroll that took a share leaves the balance below the amount: 5000 with 3000 left is
        // refused. Once that payroll is cancelled the balance is 5000 again and the advance can be
        // cancelled. The tolerance absorbs float noise.
        if (std::fabs(amount - balance) > Money::kTolerance)
            throw StateError(QStringLiteral("This advance is already deducted in Payroll and cannot be cancelled."));
        return txn.update(kAdvances,
                          {{QStringLiteral("advance_status"), QStringLiteral("CANCELLED")},
                           {QStringLiteral("updated_at"), Timestamp::now()}},
                          QStringLiteral("id = ?"), {advanceId});
    });
}

Rows StaffPayrollStore::getStaffPayrolls(const QString &salaryMonth) const
{
    return m_database.rawQuery(payrollsSql(salaryMonth),
                               salaryMonth.isEmpty() ? QVariantList{} : QVariantList{salaryMonth});
}

Rows StaffPayrollStore::getStaffPayrollsPage(const QString &salaryMonth, qint64 limit, qint64 offset) const
{
    QVariantList args = salaryMonth.isEmpty() ? QVariantList{} : QVariantList{salaryMonth};
    // The placeholders are positional, so limit and offset must follow the month.
    args << limit << offset;
    return m_database.rawQuery(payrollsSql(salaryMonth) + QStringLiteral(", id DESC LIMIT ? OFFSET ?"), args);
}

// The figures can be out of date by the time the salary is paid, so payStaffSalary works them out
// again and can compare the net with the one shown.
QVariantMap StaffPayrollStore::getStaffPayrollPreview(qint64 staffId, int year, int month) const
{
    return staffPayrollPreviewWithExecutor(m_database, staffId, year, month);
}

// Shared by the preview page and the payment, so both get their figures by the same rules. Given a
// transaction as the reader, it reads within that transaction.
QVariantMap StaffPayrollStore::staffPayrollPreviewWithExecutor(const SqlReader &reader, qint64 staffId, int year,
                                                               int month)
{
    const QVariantMap member = readMember(reader, staffId);
    const QString monthText = salaryMonth(year, month);
    // A missing or unreadable join date counts as the first of the month asked for, while a leave
    // date in that state stays empty.
    const QDate joinDate =
        IsoDate::parseDate(member.value(QStringLiteral("join_date"))).value_or(QDate(year, month, 1));
    const std::optional<QDate> leaveDate = IsoDate::parseDate(member.value(QStringLiteral("leave_date")));

    double absentUnits = 0.0;
    // The range holds every date that starts with the month and lets the
    // (staff_id, attendance_date) index find them; the prefix test keeps
    // the rule exact. Without the range every day of the staff member was read.
    QString after = monthText;
    // Raises the last character by one to get a text that sorts after every date of the month. It
    // need not be a real month: "2024-03" gives "2024-04", "2024-12" gives "2024-13", and
    // "2024-09" gives "2024-0:", as the colon follows 9.
    after.back() = QChar(after.back().unicode() + 1);
    const Rows marks = reader.rawQuery(
        QStringLiteral("SELECT status FROM staff_attendance WHERE staff_id = ?1 AND attendance_date >= ?2 "
                       "AND attendance_date < ?3 AND substr(attendance_date, 1, 7) = ?2"),
        {staffId, monthText, after});
    // Any other status adds nothing. Two absent days and one half day give 2.5 units.
    for (const QVariantMap &mark : marks) {
        const QString status = RowValue::trimmedText(mark, QStringLiteral("status")).toUpper();
        if (status == QStringLiteral("ABSENT"))
            absentUnits += 1.0;
        else if (status == QStringLiteral("HALF DAY"))
            absentUnits += 0.5;
    }

    // Advances dated after the month's end are left for later months. The conditions must stay the
    // same as in the advance query of payStaffSalary, or the deduction would be worked out from a
    // sum that its loop cannot find again. COALESCE turns the null sum of no rows into 0.
    const double outstanding =
        reader
            .scalar(QStringLiteral("SELECT COALESCE(SUM(balance_amount), 0) FROM staff_advances WHERE staff_id = ? "
                                   "AND UPPER(advance_status) = 'ACTIVE' AND balance_amount > 0.01 "
                                   "AND advance_date <= ?"),
                    {staffId, monthEnd(year, month)})
            .toDouble();
    const double monthlySalary = RowValue::real(member, QStringLiteral("monthly_salary"));
    const StaffPayrollResult result =
        StaffPayrollCalculator::calculate(joinDate, leaveDate, month, year, absentUnits, outstanding, monthlySalary);

    QVariantMap preview;
    preview.insert(QStringLiteral("staff_id"), staffId);
    preview.insert(QStringLiteral("staff_name"), RowValue::text(member, QStringLiteral("staff_name")));
    preview.insert(QStringLiteral("branch"),
                   RowValue::text(member, QStringLiteral("branch"), QStringLiteral("Head Office")));
    preview.insert(QStringLiteral("role"), RowValue::text(member, QStringLiteral("role")));
    preview.insert(QStringLiteral("salary_month"), monthText);
    preview.insert(QStringLiteral("monthly_salary"), monthlySalary);
    // Entries of the result replace any set above under the same key, and the outstanding sum set
    // after it has the last word.
    preview.insert(result.toMap());
    preview.insert(QStringLiteral("advance_outstanding"), outstanding);
    return preview;
}

// Stores the payroll first, because the links to the advances need its id. Without an expected net
// the comparison with the figures shown is skipped.
qint64 StaffPayrollStore::payStaffSalary(qint64 staffId, int year, int month, const QString &paidDate,
                                         const QString &paymentMode, const QString &notes,
                                         std::optional<double> expectedNet)
{
    // Checking the first of the month also refuses a month number that makes no valid date, before
    // anything is read.
    InputBounds::requireDateInRange(QDate(year, month, 1), QStringLiteral("Salary month"));
    InputBounds::requireDate(paidDate, QStringLiteral("Salary paid date"));
    return m_database.transaction([&](Transaction &txn) -> qint64 {
        const QVariantMap preview = staffPayrollPreviewWithExecutor(txn, staffId, year, month);
        // Written so that a NaN the page sends compares as changed, never as equal.
        if (expectedNet &&
            !(std::abs(preview.value(QStringLiteral("net_salary")).toDouble() - *expectedNet) <= Money::kTolerance))
            throw SalaryFiguresChangedError(
                QStringLiteral("Salary figures changed since this page loaded. Check the new figures and pay again."));
        const QString monthText = salaryMonth(year, month);
        const QString now = Timestamp::now();
        QVariantMap row;
        // Each key is both a preview key and a column of staff_payrolls. A key the preview lacks
        // would be stored as null without any error, so renaming one means changing both places.
        for (const char *key : {"staff_id", "staff_name", "branch", "salary_month", "monthly_salary", "calendar_days",
                                "eligible_days", "absent_units", "base_salary", "absence_deduction",
                                "salary_after_absence", "advance_deduction", "net_salary"})
            row.insert(QLatin1String(key), preview.value(QLatin1String(key)));
        row.insert(QStringLiteral("payment_mode"), paymentMode);
        row.insert(QStringLiteral("paid_date"), paidDate);
        row.insert(QStringLiteral("payroll_status"), QStringLiteral("PAID"));
        row.insert(QStringLiteral("notes"), notes.trimmed());
        row.insert(QStringLiteral("updated_at"), now);

        // A staff member's month is meant to have one payroll row. A paid one blocks the payment,
        // and one in another state, such as cancelled, is filled again under its old id and keeps
        // its created_at.
        const Rows existing = txn.rawQuery(
            QStringLiteral("SELECT id, payroll_status FROM staff_payrolls WHERE staff_id = ? AND salary_month = ?"),
            {staffId, monthText});
        qint64 payrollId = 0;
        if (!existing.isEmpty()) {
            if (RowValue::text(existing.first(), QStringLiteral("payroll_status")).toUpper() == QStringLiteral("PAID"))
                throw StateError(QStringLiteral("Salary for %1 is already paid.").arg(monthText));
            payrollId = RowValue::integer(existing.first(), QStringLiteral("id"));
            // The links of the earlier payment must go: cancelStaffPayroll has already given their
            // amounts back, and if they stayed, the next cancellation would count them a second
            // time.
            txn.remove(kLinks, QStringLiteral("payroll_id = ?"), {payrollId});
            txn.update(kPayrolls, row, QStringLiteral("id = ?"), {payrollId});
        } else {
            row.insert(QStringLiteral("created_at"), now);
            payrollId = txn.insert(kPayrolls, row);
        }

        double toDeduct = preview.value(QStringLiteral("advance_deduction")).toDouble();
        if (toDeduct > Money::kTolerance) {
            const Rows advances = txn.rawQuery(
                QStringLiteral("SELECT id, balance_amount FROM staff_advances WHERE staff_id = ? "
                               "AND UPPER(advance_status) = 'ACTIVE' AND balance_amount > 0.01 AND advance_date <= ? "
                               "ORDER BY advance_date ASC, id ASC"),
                {staffId, monthEnd(year, month)});
            // Oldest first, until the deduction is used up. To deduct 5000 from balances of 3000
            // and 4000, the first gives 3000 and becomes SETTLED at 0, the second gives 2000 and
            // stays ACTIVE with 2000. The links then hold 3000 and 2000.
            for (const QVariantMap &advance : advances) {
                if (toDeduct <= Money::kTolerance)
                    break;
                const double balance = RowValue::real(advance, QStringLiteral("balance_amount"));
                const double take = std::min(toDeduct, balance);
                const double newBalance = Money::roundPaise(balance - take);
                const qint64 advanceId = RowValue::integer(advance, QStringLiteral("id"));
                txn.update(kAdvances,
                           {{QStringLiteral("balance_amount"), newBalance},
                            {QStringLiteral("advance_status"),
                             newBalance > Money::kTolerance ? QStringLiteral("ACTIVE") : QStringLiteral("SETTLED")},
                            {QStringLiteral("updated_at"), now}},
                           QStringLiteral("id = ?"), {advanceId});
                // The link holds the amount taken, which is what cancelStaffPayroll later adds
                // back to this advance.
                txn.insert(kLinks, {{QStringLiteral("payroll_id"), payrollId},
                                    {QStringLiteral("advance_id"), advanceId},
                                    {QStringLiteral("amount"), take}});
                toDeduct -= take;
            }
        }
        return payrollId;
    });
}

// Returns 0 when the payroll is unknown or already cancelled. That test also keeps the advances
// from being restored twice, since the links stay in place after a cancellation until the month is
// paid again.
int StaffPayrollStore::cancelStaffPayroll(qint64 payrollId)
{
    return m_database.transaction([&](Transaction &txn) -> int {
        const Rows found =
            txn.rawQuery(QStringLiteral("SELECT payroll_status FROM staff_payrolls WHERE id = ?"), {payrollId});
        if (found.isEmpty() ||
            RowValue::text(found.first(), QStringLiteral("payroll_status")).toUpper() == QStringLiteral("CANCELLED"))
            return 0;
        const QString now = Timestamp::now();
        // The join passes over links whose advance no longer exists, so the payroll can still be
        // cancelled.
        const Rows links = txn.rawQuery(
            QStringLiteral("SELECT l.amount AS link_amount, a.id AS advance_id, a.amount, a.balance_amount "
                           "FROM staff_payroll_advance_links l JOIN staff_advances a ON a.id = l.advance_id "
                           "WHERE l.payroll_id = ? ORDER BY l.id"),
            {payrollId});
        for (const QVariantMap &link : links) {
            const qint64 advanceId = RowValue::integer(link, QStringLiteral("advance_id"));
            // Re-read: two links of one payroll may name the same advance.
            const double balance =
                txn.scalar(QStringLiteral("SELECT balance_amount FROM staff_advances WHERE id = ?"), {advanceId})
                    .toDouble();
            const double amount = RowValue::real(link, QStringLiteral("amount"));
            // Rounded, so float noise cannot leave a restored advance a hair
            // off its amount and block its later cancellation.
            const double restored =
                std::clamp(Money::roundPaise(balance + RowValue::real(link, QStringLiteral("link_amount"))), 0.0,
                           std::max(amount, 0.0));
            // A settled advance turns active again, as otherwise neither the preview nor a later
            // payment would count its restored balance.
            txn.update(kAdvances,
                       {{QStringLiteral("balance_amount"), restored},
                        {QStringLiteral("advance_status"), QStringLiteral("ACTIVE")},
                        {QStringLiteral("updated_at"), now}},
                       QStringLiteral("id = ?"), {advanceId});
        }
        return txn.update(
            kPayrolls,
            {{QStringLiteral("payroll_status"), QStringLiteral("CANCELLED")}, {QStringLiteral("updated_at"), now}},
            QStringLiteral("id = ?"), {payrollId});
    });
}

} // namespace erp
