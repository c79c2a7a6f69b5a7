#pragma once

#include "utils/row.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace erp {

// The loan summary and the month-by-month report over the loans that pass
// the branch and status filters. Money is summed in paise.
class LoanReport {
public:
    static inline const QString kThisMonth = QStringLiteral("THIS_MONTH");
    static inline const QString kMonth = QStringLiteral("MONTH");
    static inline const QString kFinancialYear = QStringLiteral("FY");
    static inline const QString kAll = QStringLiteral("ALL");

    // A date lies inside when it is not before `start` and before `end`.
    struct Range {
        QDateTime start;
        QDateTime end;
        bool contains(const QDateTime &moment) const { return moment >= start && moment < end; }
    };

    struct Filter {
        QString period = kThisMonth;
        int month = 1;
        int year = 2000;
        // The calendar year in which the financial year (1 April to
        // 31 March) starts.
        int financialYear = 2000;
        QString branch = kAll;
        QString status = kAll;
    };

    struct Figure {
        QString label;
        QString value;
    };

    // One repayment as the report counts it: its moment as a local stamp
    // (stampOf), none when its date does not read; amounts in paise.
    struct Payment {
        qint64 loanId = 0;
        std::optional<qint64> at;
        qint64 principal = 0;
        qint64 interest = 0;
        qint64 total = 0;
        bool emi = false;
    };

    // opening + taken - principal = closing: a loan taken inside the month
    // is missing from its opening and shows as taken.
    struct MonthRow {
        QString period;
        qint64 opening = 0;
        qint64 taken = 0;
        qint64 principal = 0;
        qint64 interest = 0;
        qint64 total = 0;
        qint64 closing = 0;
    };

    static QStringList monthNames();
    // The financial year `today` falls in, by its starting year.
    static int financialYearOf(const QDate &today);
    // "2025-26".
    static QString financialYearText(int startYear);

    // Branch rows' trimmed names, blank ones dropped and repeats kept once at
    // their first place; "Head Office" alone when none remain.
    static QStringList branchNames(const Rows &branchRows);

    static Rows reportLoans(const Rows &loans, const QString &branch, const QString &status);
    static Range selectedRange(const Filter &filter, const QDate &today);
    // Whole-month slices of `range`, clipped to it.
    static QList<Range> monthRanges(const Range &range);
    // Cancelled payments and the money a new loan brought in are no repayment.
    static bool paymentIncluded(const QVariantMap &payment);
    static QString periodLabel(const Filter &filter);

    // A local date-time as milliseconds on one running scale (day number and
    // time of day, no zone arithmetic), so that thousands of payments compare
    // cheaply; none when the text is no date.
    static std::optional<qint64> stampOf(const QString &text);
    static qint64 stampOf(const QDateTime &moment);
    static Payment paymentOf(qint64 loanId, const QString &paymentDate, const QString &paymentType, double principal,
                             double interest, double total);
    // The account payment rows that count, read once.
    static QList<Payment> paymentsOf(const Rows &accountPayments);
    // The payments of the report loans.
    static QList<Payment> reportPayments(const Rows &reportLoans, const QList<Payment> &payments);

    // The eleven summary cards in order, values as the user reads them.
    static QList<Figure> summary(const Filter &filter, const Rows &reportLoans, const QList<Payment> &reportPayments,
                                 const QDate &today);
    static QList<MonthRow> detail(const Rows &reportLoans, const QList<Payment> &reportPayments, const Range &range);
};

} // namespace erp
