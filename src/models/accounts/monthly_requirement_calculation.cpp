/*
 * Works out what a month requires and how much of it is already paid, for payroll, loan EMIs and
 * bills. Rows are narrowed by branch and by local calendar month, and their amounts are read
 * strictly, so a value that is not numeric throws instead of counting as zero. The payroll and
 * loan functions return a total that includes the paid part. For bills, planSums and paidBillSums
 * each fill a BillAmounts, and paidAgainstPlan then compares such a pair field by field. Nothing
 * is kept between calls.
 */
#include "models/accounts/monthly_requirement_calculation.h"

#include "models/loans/loan_emi_rules.h"
#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/month_shift.h"

#include <QHash>

#include <optional>

namespace erp {

namespace {

// The value as text in capitals, untrimmed.
QString upper(const QVariantMap &row, const QString &column)
{
    return Lenient::toText(row.value(column)).toUpper();
}

// An absent value counts as 0, but text is refused even when it spells a number: the string "100"
// throws, and the message names the column.
double strictNumber(const QVariant &value, const QString &column)
{
    if (!Lenient::isPresent(value))
        return 0.0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        throw FormatError(QStringLiteral("%1 is not a number: \"%2\"").arg(column, Lenient::toText(value)));
    }
}

// True when a stored moment cannot fall inside the month: its text begins
// with a plain date more than three days away (a zone or 24:00 moves the
// local day by less), so the full parse can be skipped. Any other value is
// parsed.
bool plainlyOutside(const QVariant &value, const QDate &first, const QDate &next)
{
    // Only text can be judged by its first ten characters; values of other types go to the full
    // parse.
    if (value.metaType().id() != QMetaType::QString)
        return false;
    const QString text = value.toString().trimmed();
    if (text.size() < 10)
        return false;
    const std::optional<QDate> day = IsoDate::parseDate(text.left(10));
    // For March 2024, days before 27 February or from 4 April on are skipped. A day within the
    // margin, such as 1 April, is still parsed, since its local day may be 31 March.
    return day && (*day < first.addDays(-3) || *day >= next.addDays(3));
}

} // namespace

double &MonthlyRequirementCalculation::BillAmounts::of(MonthlyRequirementExpenseBucket bucket)
{
    // The result is a reference, so callers can add to the chosen field directly. internetBill
    // leaves the switch and uses the final return, which gives every path a field to return.
    switch (bucket) {
    case MonthlyRequirementExpenseBucket::rent:
        return rent;
    case MonthlyRequirementExpenseBucket::ebBill:
        return ebBill;
    case MonthlyRequirementExpenseBucket::mobileBill:
        return mobileBill;
    case MonthlyRequirementExpenseBucket::internetBill:
        break;
    }
    return internetBill;
}

double MonthlyRequirementCalculation::BillAmounts::of(MonthlyRequirementExpenseBucket bucket) const
{
    // Casting const away is sound here because the other overload only selects a field, and the
    // amount leaves this one as a copy.
    return const_cast<BillAmounts *>(this)->of(bucket);
}

QString MonthlyRequirementCalculation::monthKey(const QDate &month)
{
    // The month is padded to two digits, so March 2024 gives "2024-03" and keys of four-digit
    // years sort by date.
    return QStringLiteral("%1-%2").arg(month.year()).arg(month.month(), 2, 10, QLatin1Char('0'));
}

QDate MonthlyRequirementCalculation::shiftMonth(const QDate &day)
{
    return MonthShift::shift(day, 1);
}

bool MonthlyRequirementCalculation::insideMonth(const QDate &month, const QDateTime &moment)
{
    // The local day decides, not the day written in the moment's own zone. At UTC+5:30, 31 March
    // 20:00 UTC is 1 April 01:30 and belongs to April.
    const QDate day = moment.toLocalTime().date();
    return day >= monthStart(month) && day < monthEndExclusive(month);
}

bool MonthlyRequirementCalculation::matchesBranch(const QString &branch, const QVariantMap &row)
{
    // Rows without a branch count only when all branches are selected, because a single branch
    // needs an exact match.
    if (AllBranches::is(branch))
        return true;
    const QVariant value = row.value(QStringLiteral("branch"));
    return Lenient::isPresent(value) && Lenient::toText(value) == branch;
}

double MonthlyRequirementCalculation::number(const QVariantMap &row, const QString &column)
{
    return strictNumber(row.value(column), column);
}

qint64 MonthlyRequirementCalculation::integer(const QVariantMap &row, const QString &column)
{
    const QVariant value = row.value(column);
    // These types skip the conversion to double, which would lose exactness above 2^53. Other
    // numeric types go through strictNumber and drop their fraction, so 2.9 becomes 2; an absent
    // value becomes 0, which the callers reject as an id.
    if (value.metaType().id() == QMetaType::LongLong || value.metaType().id() == QMetaType::Int)
        return value.toLongLong();
    return static_cast<qint64>(strictNumber(value, column));
}

std::optional<QDateTime> MonthlyRequirementCalculation::isoMoment(const QVariant &value)
{
    if (!Lenient::isPresent(value))
        return std::nullopt;
    return IsoDate::parseDateTime(value);
}

MonthlyRequirementCalculation::BillAmounts MonthlyRequirementCalculation::planSums(const QList<QVariantMap> &plans)
{
    BillAmounts sums;
    // Several plans add up bill by bill. A single amount that is not numeric throws, so no partial
    // sum is returned.
    for (const QVariantMap &plan : plans) {
        sums.rent += number(plan, QStringLiteral("rent_amount"));
        sums.ebBill += number(plan, QStringLiteral("eb_bill_amount"));
        sums.mobileBill += number(plan, QStringLiteral("mobile_bill_amount"));
        sums.internetBill += number(plan, QStringLiteral("internet_bill_amount"));
    }
    return sums;
}

QString MonthlyRequirementCalculation::planNotes(const EffectivePlans &plans)
{
    // Notes are given only for a single plan that was not carried; with several plans, or none,
    // there is no one text to show.
    if (plans.carried || plans.plans.size() != 1)
        return {};
    return Lenient::toText(plans.plans.first().value(QStringLiteral("notes")));
}

MonthlyRequirementCalculation::Requirement
MonthlyRequirementCalculation::payrollRequirement(const QString &branch, const QDate &month,
                                                  const QList<QVariantMap> &staff, const QList<QVariantMap> &payrolls,
                                                  const PreviewNet &previewNet)
{
    const QDateTime first(monthStart(month), QTime(0, 0));
    // This is midnight at the start of the last day. For March 2024, joining at midnight on 31
    // March counts and on 1 April does not, while leaving at midnight on 1 March still counts and
    // on 29 February does not.
    const QDateTime lastDay(monthEndExclusive(month).addDays(-1), QTime(0, 0));
    Requirement result;
    for (const QVariantMap &member : staff) {
        if (!matchesBranch(branch, member))
            continue;
        const qint64 id = integer(member, QStringLiteral("id"));
        if (id < 1)
            continue;
        // Employment status is not consulted: the dates decide.
        const std::optional<QDateTime> joined = isoMoment(member.value(QStringLiteral("join_date")));
        if (joined && *joined > lastDay)
            continue;
        const std::optional<QDateTime> left = isoMoment(member.value(QStringLiteral("leave_date")));
        if (left && *left < first)
            continue;
        // The first PAID payroll of the member wins and later ones are ignored, so duplicates are
        // not added twice. The payroll's month is not checked here: the caller must pass only the
        // rows of the month in question.
        const QVariantMap *paid = nullptr;
        for (const QVariantMap &payroll : payrolls) {
            if (integer(payroll, QStringLiteral("staff_id")) == id &&
                upper(payroll, QStringLiteral("payroll_status")) == QLatin1String("PAID")) {
                paid = &payroll;
                break;
            }
        }
        // A paid salary goes into both sums, so total minus paid is what is still owed. previewNet
        // is asked only for members without a PAID payroll.
        if (paid) {
            const double net = number(*paid, QStringLiteral("net_salary"));
            result.paid += net;
            result.total += net;
        } else {
            result.total += strictNumber(previewNet(id), QStringLiteral("net_salary"));
        }
    }
    return result;
}

MonthlyRequirementCalculation::Requirement MonthlyRequirementCalculation::loanEmiRequirement(
    const QString &branch, const QDate &month, const QList<QVariantMap> &loans, const QList<QVariantMap> &loanEntries)
{
    // Holds pointers into loanEntries, which must stay unchanged while they are used. An entry
    // with a blank kind counts as a payment, since only DISBURSEMENT is left out.
    QList<const QVariantMap *> payments;
    for (const QVariantMap &entry : loanEntries) {
        if (matchesBranch(branch, entry) && upper(entry, QStringLiteral("entry_kind")) != QLatin1String("DISBURSEMENT"))
            payments.append(&entry);
    }
    // The payments of each loan, in their order, grouped once when the first
    // loan needs them (a loan id that is no number fails there, as it would
    // on comparing it).
    std::optional<QHash<qint64, QList<const QVariantMap *>>> paymentsOfLoan;
    const auto paymentsOf = [&](qint64 id) {
        if (!paymentsOfLoan) {
            paymentsOfLoan.emplace();
            for (const QVariantMap *payment : payments)
                (*paymentsOfLoan)[integer(*payment, QStringLiteral("loan_id"))].append(payment);
        }
        // value() gives an empty list for a loan without payments and, unlike operator[], adds no
        // entry to the hash.
        return paymentsOfLoan->value(id);
    };
    const QDate first = monthStart(month);
    Requirement result;
    for (const QVariantMap &loan : loans) {
        if (!matchesBranch(branch, loan))
            continue;
        const qint64 id = integer(loan, QStringLiteral("id"));
        if (id <= 0)
            continue;
        // Only EMI payments count: part payments and settlements are extra.
        double paidInMonth = 0.0;
        for (const QVariantMap *payment : paymentsOf(id)) {
            if (upper(*payment, QStringLiteral("payment_type")) != QLatin1String("EMI PAYMENT"))
                continue;
            // A cheap first test that only drops payments certain to be outside; insideMonth below
            // still decides the rest.
            if (plainlyOutside(payment->value(QStringLiteral("payment_date")), first, monthEndExclusive(month)))
                continue;
            const std::optional<QDateTime> paidOn = isoMoment(payment->value(QStringLiteral("payment_date")));
            if (paidOn && insideMonth(month, *paidOn))
                paidInMonth += number(*payment, QStringLiteral("total_amount"));
        }
        // Added before the status check, so a loan that is no longer ACTIVE still counts the EMIs
        // paid in this month.
        result.paid += paidInMonth;
        result.total += paidInMonth;

        if (upper(loan, QStringLiteral("loan_status")) != QLatin1String("ACTIVE"))
            continue;
        const qint64 remaining = integer(loan, QStringLiteral("remaining_emi_count"));
        if (remaining <= 0)
            continue;
        const std::optional<QDateTime> next = isoMoment(loan.value(QStringLiteral("next_emi_date")));
        if (!next)
            continue;
        // Walk the schedule up to the month; overdue instalments of earlier
        // months are not added.
        QDateTime due = *next;
        qint64 count = 0;
        // count is the number of instalments that fall before the month, and the walk stops once
        // they use up the remaining ones. With a next date of 10 January, the month of March and 2
        // remaining, January and February take both and March adds nothing; with 3 remaining, the
        // March instalment is added.
        while (due.date() < first && count < remaining) {
            due = QDateTime(shiftMonth(due.date()), QTime(0, 0));
            ++count;
        }
        if (count >= remaining)
            continue;
        // Comes on top of the payments counted above and goes into total only, as it is not yet
        // paid. A next date after the month adds nothing.
        if (insideMonth(month, due))
            result.total += scheduledEmi(loan);
    }
    return result;
}

double MonthlyRequirementCalculation::scheduledEmi(const QVariantMap &loan)
{
    const double stored = number(loan, QStringLiteral("emi_amount"));
    // A positive stored amount wins; zero, a negative or an absent one is replaced by a figure
    // worked out from principal, rate, tenure and interest type.
    if (stored > 0)
        return stored;
    return LoanEmiRules::calculateScheduledEmi(
        stored, number(loan, QStringLiteral("total_principal")), number(loan, QStringLiteral("interest_rate")),
        integer(loan, QStringLiteral("tenure_months")), upper(loan, QStringLiteral("interest_type")));
}

MonthlyRequirementCalculation::BillAmounts
MonthlyRequirementCalculation::paidBillSums(const QString &branch, const QDate &month,
                                            const QList<QVariantMap> &expenses)
{
    BillAmounts sums;
    for (const QVariantMap &row : expenses) {
        if (!matchesBranch(branch, row) || upper(row, QStringLiteral("expense_status")) == QLatin1String("CANCELLED"))
            continue;
        // Expense dates are read by AppDate::parse, not by isoMoment as in the payroll and loan
        // sums. A row whose date does not read is left out.
        const std::optional<QDateTime> date = AppDate::parse(row.value(QStringLiteral("expense_date")));
        if (!date || !insideMonth(month, *date))
            continue;
        const std::optional<MonthlyRequirementExpenseBucket> bucket =
            MonthlyRequirementExpenseRules::bucketForCategory(Lenient::toText(row.value(QStringLiteral("category"))));
        // The amount is read only once a bucket is found, so a bad amount in a category outside
        // the four bills does not throw.
        if (bucket)
            sums.of(*bucket) += number(row, QStringLiteral("amount"));
    }
    return sums;
}

MonthlyRequirementCalculation::BillAmounts MonthlyRequirementCalculation::paidAgainstPlan(const BillAmounts &paid,
                                                                                          const BillAmounts &plan)
{
    // Caps what counts as paid at the plan: with 10000 planned, 12000 paid counts as 10000 and
    // 4000 as 4000. Without a plan the whole payment counts. Each bill is capped alone, so
    // overpaying one cannot hide a shortfall in another.
    const auto counted = [](double paidAmount, double planned) {
        return planned > 0.0 ? std::min(paidAmount, planned) : paidAmount;
    };
    // The values are matched by position, so their order must follow that of the fields in
    // BillAmounts.
    return {counted(paid.rent, plan.rent), counted(paid.ebBill, plan.ebBill), counted(paid.mobileBill, plan.mobileBill),
            counted(paid.internetBill, plan.internetBill)};
}

} // namespace erp
