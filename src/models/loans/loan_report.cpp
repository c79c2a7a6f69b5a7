#include "models/loans/loan_report.h"

#include "models/loans/loan_emi_rules.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace erp {

namespace {

const QString kActive = QStringLiteral("ACTIVE");
const QString kClosed = QStringLiteral("CLOSED");

QDateTime midnight(int year, int month)
{
    return QDateTime(QDate(year, month, 1), QTime(0, 0));
}

QDateTime nextMonth(const QDateTime &first)
{
    return QDateTime(first.date().addMonths(1), QTime(0, 0));
}

QString upperOf(const QVariantMap &row, const QString &key)
{
    return RowValue::trimmedText(row, key).toUpper();
}

qint64 paiseOf(const QVariantMap &row, const QString &key)
{
    return Money::toPaise(RowValue::real(row, key));
}

// A payment read once: its date parsed (or none) and its amounts in paise.
struct Paid {
    std::optional<QDateTime> when;
    qint64 principal = 0;
    qint64 interest = 0;
    qint64 total = 0;
    bool emi = false;
};

Paid paidOf(const QVariantMap &payment)
{
    return {IsoDate::parseDateTime(RowValue::trimmedText(payment, QStringLiteral("payment_date"))),
            paiseOf(payment, QStringLiteral("principal_amount")), paiseOf(payment, QStringLiteral("interest_amount")),
            paiseOf(payment, QStringLiteral("total_amount")),
            upperOf(payment, QStringLiteral("payment_type")) == QStringLiteral("EMI PAYMENT")};
}

QString rupees(qint64 paise)
{
    return MoneyText::rupees(Money::fromPaise(paise));
}

} // namespace

QStringList LoanReport::monthNames()
{
    return {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
            QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
            QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
            QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
}

int LoanReport::financialYearOf(const QDate &today)
{
    return today.month() < 4 ? today.year() - 1 : today.year();
}

QString LoanReport::financialYearText(int startYear)
{
    return QString::number(startYear) + QLatin1Char('-') +
           QStringLiteral("%1").arg((startYear + 1) % 100, 2, 10, QLatin1Char('0'));
}

QStringList LoanReport::branchNames(const Rows &branchRows)
{
    QStringList names;
    for (const QVariantMap &row : branchRows) {
        const QString name = RowValue::trimmedText(row, QStringLiteral("branch_name"));
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    if (names.isEmpty())
        names.append(QStringLiteral("Head Office"));
    return names;
}

Rows LoanReport::reportLoans(const Rows &loans, const QString &branch, const QString &status)
{
    Rows passing;
    for (const QVariantMap &loan : loans) {
        if (branch != kAll && RowValue::trimmedText(loan, QStringLiteral("branch")) != branch)
            continue;
        if (status != kAll && upperOf(loan, QStringLiteral("loan_status")) != status)
            continue;
        passing.append(loan);
    }
    return passing;
}

LoanReport::Range LoanReport::selectedRange(const Filter &filter, const QDate &today)
{
    QDateTime start;
    if (filter.period == kMonth)
        start = midnight(filter.year, filter.month);
    else if (filter.period == kFinancialYear)
        return {midnight(filter.financialYear, 4), midnight(filter.financialYear + 1, 4)};
    else
        start = midnight(today.year(), today.month());
    return {start, nextMonth(start)};
}

QList<LoanReport::Range> LoanReport::monthRanges(const Range &range)
{
    QList<Range> slices;
    QDateTime cursor = midnight(range.start.date().year(), range.start.date().month());
    while (cursor < range.end) {
        const QDateTime next = nextMonth(cursor);
        slices.append({std::max(cursor, range.start), std::min(next, range.end)});
        cursor = next;
    }
    return slices;
}

bool LoanReport::paymentIncluded(const QVariantMap &payment)
{
    return upperOf(payment, QStringLiteral("payment_status")) != QStringLiteral("CANCELLED") &&
           upperOf(payment, QStringLiteral("entry_kind")) != QStringLiteral("DISBURSEMENT") &&
           upperOf(payment, QStringLiteral("payment_type")) != QStringLiteral("LOAN DISBURSEMENT");
}

QString LoanReport::periodLabel(const Filter &filter)
{
    if (filter.period == kMonth)
        return monthNames().value(filter.month - 1) + QLatin1Char(' ') + QString::number(filter.year);
    if (filter.period == kFinancialYear)
        return QStringLiteral("FY ") + financialYearText(filter.financialYear);
    return QStringLiteral("This Month");
}

Rows LoanReport::reportPayments(const Rows &reportLoans, const Rows &accountPayments)
{
    QSet<qint64> ids;
    for (const QVariantMap &loan : reportLoans) {
        const qint64 id = RowValue::integer(loan, QStringLiteral("id"));
        if (id > 0)
            ids.insert(id);
    }
    Rows counted;
    for (const QVariantMap &payment : accountPayments) {
        if (ids.contains(RowValue::integer(payment, QStringLiteral("loan_id"))) && paymentIncluded(payment))
            counted.append(payment);
    }
    return counted;
}

QList<LoanReport::Figure> LoanReport::summary(const Filter &filter, const Rows &reportLoans, const Rows &reportPayments,
                                              const QDate &today)
{
    qint64 total = 0, principalPaid = 0, interestPaid = 0, balance = 0;
    qint64 emiDue = 0;
    int active = 0, closed = 0;
    const Range thisMonth = selectedRange(Filter{}, today);
    for (const QVariantMap &loan : reportLoans) {
        total += paiseOf(loan, QStringLiteral("total_principal"));
        principalPaid += paiseOf(loan, QStringLiteral("principal_paid"));
        interestPaid += paiseOf(loan, QStringLiteral("total_interest_paid"));
        balance += paiseOf(loan, QStringLiteral("outstanding_principal"));
        const QString status = upperOf(loan, QStringLiteral("loan_status"));
        closed += status == kClosed ? 1 : 0;
        if (status != kActive)
            continue;
        ++active;
        const std::optional<QDateTime> next =
            IsoDate::parseDateTime(RowValue::trimmedText(loan, QStringLiteral("next_emi_date")));
        if (!next || !thisMonth.contains(*next))
            continue;
        const double emi = RowValue::real(loan, QStringLiteral("emi_amount"));
        emiDue += Money::toPaise(emi > 0 ? emi : LoanEmiRules::suggestEmiSplit(loan).total);
    }

    const Range range = selectedRange(filter, today);
    qint64 periodTotal = 0, periodInterest = 0, periodPrincipal = 0, emiPaid = 0;
    for (const QVariantMap &payment : reportPayments) {
        const Paid paid = paidOf(payment);
        if (!paid.when)
            continue;
        if (range.contains(*paid.when)) {
            periodTotal += paid.total;
            periodInterest += paid.interest;
            periodPrincipal += paid.principal;
        }
        if (paid.emi && thisMonth.contains(*paid.when))
            emiPaid += paid.total;
    }

    const QString label = periodLabel(filter);
    return {
        {QStringLiteral("Total Loan Amount"), rupees(total)},
        {QStringLiteral("Total Principal Paid"), rupees(principalPaid)},
        {QStringLiteral("Total Interest Paid"), rupees(interestPaid)},
        {QStringLiteral("Total Paid incl. Interest"), rupees(principalPaid + interestPaid)},
        {QStringLiteral("Balance Loan Amount"), rupees(balance)},
        {label + QStringLiteral(" Paid"), rupees(periodTotal)},
        {label + QStringLiteral(" Interest Expense"), rupees(periodInterest)},
        {label + QStringLiteral(" Principal Paid"), rupees(periodPrincipal)},
        {QStringLiteral("This Month EMI Payable"), rupees(emiPaid + emiDue)},
        {QStringLiteral("Active Loan Count"), QString::number(active)},
        {QStringLiteral("Closed Loan Count"), QString::number(closed)},
    };
}

QList<LoanReport::MonthRow> LoanReport::detail(const Rows &reportLoans, const Rows &reportPayments, const Range &range)
{
    // Each payment is read once; the slices then walk each loan's own.
    QHash<qint64, QList<Paid>> byLoan;
    for (const QVariantMap &payment : reportPayments) {
        Paid paid = paidOf(payment);
        if (paid.when)
            byLoan[RowValue::integer(payment, QStringLiteral("loan_id"))].append(paid);
    }
    struct Loan {
        std::optional<QDateTime> date;
        qint64 base = 0;
        QList<Paid> paid;
    };
    QList<Loan> loans;
    for (const QVariantMap &row : reportLoans) {
        const qint64 id = RowValue::integer(row, QStringLiteral("id"));
        if (id <= 0)
            continue;
        loans.append({IsoDate::parseDateTime(RowValue::trimmedText(row, QStringLiteral("loan_date"))),
                      std::max<qint64>(0, paiseOf(row, QStringLiteral("total_principal")) -
                                              paiseOf(row, QStringLiteral("opening_principal_paid"))),
                      byLoan.value(id)});
    }

    QList<MonthRow> rows;
    const QStringList names = monthNames();
    for (const Range &slice : monthRanges(range)) {
        MonthRow row;
        row.period =
            names.value(slice.start.date().month() - 1) + QLatin1Char(' ') + QString::number(slice.start.date().year());
        for (const Loan &loan : loans) {
            qint64 before = 0, toEnd = 0;
            for (const Paid &paid : loan.paid) {
                if (*paid.when < slice.start)
                    before += paid.principal;
                if (*paid.when < slice.end)
                    toEnd += paid.principal;
                if (slice.contains(*paid.when)) {
                    row.principal += paid.principal;
                    row.interest += paid.interest;
                    row.total += paid.total;
                }
            }
            // A loan taken during the month owes nothing at its start.
            if (!loan.date || *loan.date <= slice.start)
                row.opening += std::max<qint64>(0, loan.base - before);
            if (!loan.date || *loan.date < slice.end)
                row.closing += std::max<qint64>(0, loan.base - toEnd);
        }
        rows.append(row);
    }
    return rows;
}

} // namespace erp
