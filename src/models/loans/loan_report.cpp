/*
 * Turns loan rows and payment rows into the summary figures and a month-by-month table. The caller
 * narrows the loans with reportLoans, reads the payments with paymentsOf and narrows those with
 * reportPayments; summary and detail then add up what they are given and apply no branch or status
 * filter themselves. Amounts are added as whole paise, and dates are compared as integer stamps
 * from stampOf against ranges that include their start and exclude their end. The functions keep
 * no state between calls.
 */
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

// `first` has to be the first day of a month: addMonths shortens late days, so 31 January would
// give 28 or 29 February. December rolls over into January of the next year.
QDateTime nextMonth(const QDateTime &first)
{
    return QDateTime(first.date().addMonths(1), QTime(0, 0));
}

// Trimmed and upper-cased so that stored text such as " active " still equals the upper-case
// constants it is compared with.
QString upperOf(const QVariantMap &row, const QString &key)
{
    return RowValue::trimmedText(row, key).toUpper();
}

// Rounding to paise happens per amount, before any adding, so sums over many rows gather no
// floating-point error.
qint64 paiseOf(const QVariantMap &row, const QString &key)
{
    return Money::toPaise(RowValue::real(row, key));
}

// Each day counts as exactly 24 hours on the stamp scale, also where a clock change makes the real
// day shorter or longer.
constexpr qint64 kDayMs = 86400000;

// Digits of `text` from `from`, `count` long; -1 when one is no digit.
int digits(const QString &text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (!c.isDigit())
            return -1;
        // "2026" builds up as 2, 20, 202, 2026.
        value = value * 10 + c.digitValue();
    }
    return value;
}

// A Range with both ends already turned into stamps, so the loops over payments compare plain
// integers instead of QDateTime values.
struct Stamped {
    qint64 start;
    qint64 end;
    // The end is excluded, so a payment at midnight on 1 May counts in May and not in April as
    // well.
    bool contains(qint64 at) const { return at >= start && at < end; }
};

Stamped stamped(const LoanReport::Range &range)
{
    return {LoanReport::stampOf(range.start), LoanReport::stampOf(range.end)};
}

std::optional<qint64> stampAt(const QVariantMap &row, const QString &key)
{
    return LoanReport::stampOf(RowValue::trimmedText(row, key));
}

QString rupees(qint64 paise)
{
    return MoneyText::screen(Money::fromPaise(paise));
}

} // namespace

// January stands at index 0, so callers pass the calendar month less one.
QStringList LoanReport::monthNames()
{
    return {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
            QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
            QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
            QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
}

int LoanReport::financialYearOf(const QDate &today)
{
    // January to March belong to the year that began the April before: 15 February 2026 gives
    // 2025, 1 April 2026 gives 2026.
    return today.month() < 4 ? today.year() - 1 : today.year();
}

QString LoanReport::financialYearText(int startYear)
{
    // The remainder and the zero fill keep the second part at two digits: 2008 gives "2008-09" and
    // 1999 gives "1999-00".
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

// Only the row's status is upper-cased, so `status` must arrive in upper case; the branch has to
// match letter for letter after the row's side is trimmed. kAll switches the test concerned off.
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

// A period that is neither kMonth nor kFinancialYear falls back to the month of `today`. Financial
// year 2025 runs from 1 April 2025 up to, but not including, 1 April 2026.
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
    // Starting from the first of the month keeps each step a whole month, and the clipping below
    // restores the real ends: 15 January to 10 March gives 15 January to 1 February, 1 February to
    // 1 March and 1 March to 10 March.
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
    // One matching marker is enough to leave the row out; a row with all three fields blank
    // counts.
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

std::optional<qint64> LoanReport::stampOf(const QString &input)
{
    // The stored forms ("2026-12-20", "2026-12-20T14:05:00.000") read
    // directly; anything else goes through the full ISO reading.
    const QString text = input.trimmed();
    const qsizetype length = text.size();
    // The length test comes first so that at(4) and at(7) stay inside the text. Lengths 10, 16 and
    // 19 or more are a date, a time to the minute and a time with seconds.
    if (length >= 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-') &&
        (length == 10 || length == 16 || length >= 19)) {
        const int year = digits(text, 0, 4);
        const int month = digits(text, 5, 2);
        const int day = digits(text, 8, 2);
        // digits gives -1 for unreadable parts, which must not reach QDate as a negative year. An
        // impossible day such as 30 February ends here with none, without trying the full reading.
        const QDate date = year >= 0 && month >= 0 && day >= 0 ? QDate(year, month, day) : QDate();
        if (!date.isValid())
            return std::nullopt;
        if (length == 10)
            return date.toJulianDay() * kDayMs;
        const QChar separator = text.at(10);
        bool plain =
            (separator == QLatin1Char('T') || separator == QLatin1Char(' ')) && text.at(13) == QLatin1Char(':');
        // From here -1 marks a part that did not read; the range check at the end rejects it and
        // the text goes on to IsoDate.
        int hour = plain ? digits(text, 11, 2) : -1;
        int minute = plain ? digits(text, 14, 2) : -1;
        int second = 0;
        int millis = 0;
        if (plain && length >= 19) {
            plain = text.at(16) == QLatin1Char(':');
            second = plain ? digits(text, 17, 2) : -1;
            if (plain && length > 19) {
                // Text ending in "Z" straight after the seconds has no point here, so it is left
                // to the full reading.
                plain = text.at(19) == QLatin1Char('.') && length > 20;
                const qsizetype fraction = std::min<qsizetype>(length - 20, 3);
                millis = plain ? digits(text, 20, fraction) : -1;
                // Scales a short fraction up to milliseconds: ".5" becomes 500 and ".05" becomes
                // 50. An unread -1 stays negative and is still rejected below.
                for (qsizetype i = fraction; i < 3; ++i)
                    millis *= 10;
                // Further digits (microseconds) only when they are digits.
                if (plain && length > 23 && digits(text, 23, length - 23) < 0)
                    plain = false;
            }
        }
        // 14:05:00 adds (14 * 60 + 5) * 60 * 1000 = 50700000 to the day's own milliseconds.
        if (plain && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
            millis >= 0)
            return date.toJulianDay() * kDayMs + ((hour * 60 + minute) * 60 + second) * 1000 + millis;
    }
    const std::optional<QDateTime> moment = IsoDate::parseDateTime(text);
    if (!moment)
        return std::nullopt;
    return stampOf(*moment);
}

qint64 LoanReport::stampOf(const QDateTime &moment)
{
    return moment.date().toJulianDay() * kDayMs + moment.time().msecsSinceStartOfDay();
}

// A payment whose date does not read is still returned, with an empty `at`; summary and detail
// pass over it.
LoanReport::Payment LoanReport::paymentOf(qint64 loanId, const QString &paymentDate, const QString &paymentType,
                                          double principal, double interest, double total)
{
    return {loanId,
            stampOf(paymentDate),
            Money::toPaise(principal),
            Money::toPaise(interest),
            Money::toPaise(total),
            paymentType.trimmed().toUpper() == QStringLiteral("EMI PAYMENT")};
}

QList<LoanReport::Payment> LoanReport::paymentsOf(const Rows &accountPayments)
{
    QList<Payment> payments;
    payments.reserve(accountPayments.size());
    for (const QVariantMap &row : accountPayments) {
        if (paymentIncluded(row))
            payments.append(paymentOf(RowValue::integer(row, QStringLiteral("loan_id")),
                                      RowValue::text(row, QStringLiteral("payment_date")),
                                      RowValue::text(row, QStringLiteral("payment_type")),
                                      RowValue::real(row, QStringLiteral("principal_amount")),
                                      RowValue::real(row, QStringLiteral("interest_amount")),
                                      RowValue::real(row, QStringLiteral("total_amount"))));
    }
    return payments;
}

QList<LoanReport::Payment> LoanReport::reportPayments(const Rows &reportLoans, const QList<Payment> &payments)
{
    QSet<qint64> ids;
    for (const QVariantMap &loan : reportLoans) {
        const qint64 id = RowValue::integer(loan, QStringLiteral("id"));
        // Ids of zero or less are left out, so payments without a usable loan id cannot attach to
        // a loan row that lacks one too.
        if (id > 0)
            ids.insert(id);
    }
    QList<Payment> counted;
    for (const Payment &payment : payments) {
        if (ids.contains(payment.loanId))
            counted.append(payment);
    }
    return counted;
}

// The loan cards come from totals stored on the loan rows and ignore the chosen period; only the
// three cards carrying the period label follow the filter.
QList<LoanReport::Figure> LoanReport::summary(const Filter &filter, const Rows &reportLoans,
                                              const QList<Payment> &reportPayments, const QDate &today)
{
    qint64 total = 0, principalPaid = 0, interestPaid = 0, balance = 0;
    qint64 emiDue = 0;
    int active = 0, closed = 0;
    // A default Filter has the period kThisMonth, so this stays the month of `today` whatever
    // period the user chose.
    const Stamped thisMonth = stamped(selectedRange(Filter{}, today));
    for (const QVariantMap &loan : reportLoans) {
        total += paiseOf(loan, QStringLiteral("total_principal"));
        principalPaid += paiseOf(loan, QStringLiteral("principal_paid"));
        interestPaid += paiseOf(loan, QStringLiteral("total_interest_paid"));
        balance += paiseOf(loan, QStringLiteral("outstanding_principal"));
        const QString status = upperOf(loan, QStringLiteral("loan_status"));
        // A loan with some other status adds to the money totals above but to neither count.
        closed += status == kClosed ? 1 : 0;
        if (status != kActive)
            continue;
        ++active;
        const std::optional<qint64> next = stampAt(loan, QStringLiteral("next_emi_date"));
        if (!next || !thisMonth.contains(*next))
            continue;
        const double emi = RowValue::real(loan, QStringLiteral("emi_amount"));
        // Without a positive stored EMI, the total of the suggested split stands in for it.
        emiDue += Money::toPaise(emi > 0 ? emi : LoanEmiRules::suggestEmiSplit(loan).total);
    }

    const Stamped range = stamped(selectedRange(filter, today));
    qint64 periodTotal = 0, periodInterest = 0, periodPrincipal = 0, emiPaid = 0;
    for (const Payment &paid : reportPayments) {
        if (!paid.at)
            continue;
        if (range.contains(*paid.at)) {
            periodTotal += paid.total;
            periodInterest += paid.interest;
            periodPrincipal += paid.principal;
        }
        // Tested apart from `range`, because the chosen period may not cover the current month.
        if (paid.emi && thisMonth.contains(*paid.at))
            emiPaid += paid.total;
    }

    const QString label = periodLabel(filter);
    // The EMI card joins what was paid this month with what falls due in it: 5000 rupees paid on
    // one loan and 3000 due on another show as 8000.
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

// Balances are worked out afresh for each month from all earlier payments, so `reportPayments`
// must also hold those from before `range`; otherwise the openings come out too high.
QList<LoanReport::MonthRow> LoanReport::detail(const Rows &reportLoans, const QList<Payment> &reportPayments,
                                               const Range &range)
{
    // Each loan's dated payments, gathered once; the slices then walk them.
    QHash<qint64, QList<Payment>> byLoan;
    for (const Payment &payment : reportPayments) {
        // Undated payments stop here, which is what allows `*paid.at` to be read unchecked in the
        // month loop.
        if (payment.at)
            byLoan[payment.loanId].append(payment);
    }
    struct Loan {
        std::optional<qint64> date;
        qint64 base = 0;
        QList<Payment> paid;
    };
    QList<Loan> loans;
    for (const QVariantMap &row : reportLoans) {
        const qint64 id = RowValue::integer(row, QStringLiteral("id"));
        if (id <= 0)
            continue;
        // The base is the principal still owed before the listed payments: 100000 with 20000
        // already paid at opening gives 80000, and never less than zero.
        loans.append({stampAt(row, QStringLiteral("loan_date")),
                      std::max<qint64>(0, paiseOf(row, QStringLiteral("total_principal")) -
                                              paiseOf(row, QStringLiteral("opening_principal_paid"))),
                      byLoan.value(id)});
    }

    QList<MonthRow> rows;
    const QStringList names = monthNames();
    for (const Range &month : monthRanges(range)) {
        const Stamped slice = stamped(month);
        MonthRow row;
        row.period =
            names.value(month.start.date().month() - 1) + QLatin1Char(' ') + QString::number(month.start.date().year());
        for (const Loan &loan : loans) {
            qint64 before = 0, toEnd = 0;
            for (const Payment &paid : loan.paid) {
                const qint64 at = *paid.at;
                if (at < slice.start)
                    before += paid.principal;
                // `toEnd` includes everything in `before` plus this month's principal.
                if (at < slice.end)
                    toEnd += paid.principal;
                if (slice.contains(at)) {
                    row.principal += paid.principal;
                    row.interest += paid.interest;
                    row.total += paid.total;
                }
            }
            // A loan taken during the month owes nothing at its start.
            if (!loan.date || *loan.date <= slice.start)
                row.opening += std::max<qint64>(0, loan.base - before);
            else if (*loan.date < slice.end)
                row.taken += loan.base;
            // With a base of 80000, 10000 repaid earlier and 5000 this month, the opening is 70000
            // and the closing 65000. A loan without a date counts as already running in each
            // month.
            if (!loan.date || *loan.date < slice.end)
                row.closing += std::max<qint64>(0, loan.base - toEnd);
        }
        rows.append(row);
    }
    return rows;
}

} // namespace erp
