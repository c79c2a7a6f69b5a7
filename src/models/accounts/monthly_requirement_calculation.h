#pragma once

#include "models/accounts/monthly_requirement_expense_rules.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace erp {

// How much money a month needs for one branch or "All Branches", worked out
// from rows the stores have read: staff payroll, the four monthly bills,
// loan EMIs and, with MonthlyRequirementFigures, supplier dues and the money
// in hand. Amounts are rupees at full precision. Numbers are read strictly:
// NULL counts 0, and a value of any other kind (a text in an amount column)
// fails the whole calculation, so a damaged row is never counted as 0.
class MonthlyRequirementCalculation {
public:
    // What part of a requirement is paid, and the whole of it.
    struct Requirement {
        double paid = 0.0;
        double total = 0.0;
    };
    // One amount per fixed monthly bill.
    struct BillAmounts {
        double rent = 0.0;
        double ebBill = 0.0;
        double mobileBill = 0.0;
        double internetBill = 0.0;

        double &of(MonthlyRequirementExpenseBucket bucket);
        double of(MonthlyRequirementExpenseBucket bucket) const;
    };
    // The plan rows a month uses, and whether any of them was carried
    // forward from an earlier month.
    struct EffectivePlans {
        bool carried = false;
        QList<QVariantMap> plans;
    };
    // The net salary of a member's payroll preview for the month.
    using PreviewNet = std::function<QVariant(qint64 staffId)>;

    // Month keys and bounds: a month is held as its first day.
    static QDate monthStart(const QDate &day) { return QDate(day.year(), day.month(), 1); }
    static QDate monthEndExclusive(const QDate &day) { return monthStart(day).addMonths(1); }
    // "2025-03" for March 2025.
    static QString monthKey(const QDate &month);
    // The same day a month later, or that month's last day when it is shorter.
    static QDate shiftMonth(const QDate &day);
    static bool insideMonth(const QDate &month, const QDateTime &moment);
    // Every row for "All Branches"; otherwise the row's branch text must equal
    // `branch` exactly (a row without a branch never matches).
    static bool matchesBranch(const QString &branch, const QVariantMap &row);

    // A numeric column value; NULL or missing is 0; any other kind of value
    // fails with a FormatError naming the column.
    static double number(const QVariantMap &row, const QString &column);
    // The same, truncated toward zero.
    static qint64 integer(const QVariantMap &row, const QString &column);
    // An ISO-8601 date or date-time text as local time; none for anything else.
    static std::optional<QDateTime> isoMoment(const QVariant &value);

    // The four plan columns summed over the plans.
    static BillAmounts planSums(const QList<QVariantMap> &plans);
    // The notes of the only plan; empty when the plan was carried forward or
    // when several (or no) plans apply.
    static QString planNotes(const EffectivePlans &plans);

    // Staff of the branch employed during the month: a PAID payroll of the
    // month counts its net salary as paid and needed; without one the
    // preview's net salary is needed.
    static Requirement payrollRequirement(const QString &branch, const QDate &month, const QList<QVariantMap> &staff,
                                          const QList<QVariantMap> &payrolls, const PreviewNet &previewNet);
    // EMI payments of the month count as paid and needed on every loan; an
    // active loan whose projected instalment falls in the month adds its
    // scheduled EMI. `loanEntries` are the accounts' loan rows (payments
    // and disbursements).
    static Requirement loanEmiRequirement(const QString &branch, const QDate &month, const QList<QVariantMap> &loans,
                                          const QList<QVariantMap> &loanEntries);
    static double scheduledEmi(const QVariantMap &loan);
    // The month's expenses of the branch that are not cancelled, summed per
    // fixed bill (expense dates read leniently); other categories are left out.
    static BillAmounts paidBillSums(const QString &branch, const QDate &month, const QList<QVariantMap> &expenses);
    // What a bill counts as paid: at most its plan; a bill without a plan
    // (0) counts what was paid, as the expense form promises.
    static BillAmounts paidAgainstPlan(const BillAmounts &paid, const BillAmounts &plan);
};

} // namespace erp
