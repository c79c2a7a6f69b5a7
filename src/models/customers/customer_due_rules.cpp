/*
 * Works out what a bill has received, what it still owes and how many days late it is, and tests
 * the result against a ledger filter. The overloads taking maps read the columns and pass the
 * values to overloads on plain values, which hold the arithmetic. Receipts arrive either as a list
 * scanned for one bill or as a sum the caller has already made. Both ways match ids as text and
 * add in list order, and need to stay alike to give equal figures.
 */
#include "models/customers/customer_due_rules.h"

#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <algorithm>

namespace erp {

const QString CustomerDueRules::kAllTransactions = QStringLiteral("All Transactions");
const QString CustomerDueRules::kDue = QStringLiteral("Due");
const QString CustomerDueRules::kDueToday = QStringLiteral("Due Today");
// matches() compares the whole text, so a label typed with a plain hyphen is not recognised and
// reaches its final return.
const QString CustomerDueRules::kDue1To7Days = QStringLiteral("1\u20137 Days");
const QString CustomerDueRules::kDue8To30Days = QStringLiteral("8\u201330 Days");
const QString CustomerDueRules::kDue31PlusDays = QStringLiteral("31+ Days");

namespace {

// The receipts against the bill; 0 for a bill without an id.
double receiptedAgainst(const QVariantMap &bill, const QList<QVariantMap> &payments)
{
    double receipted = 0.0;
    if (RowValue::isPresent(bill, QStringLiteral("id"))) {
        // Compared as texts so that an id stored as text still matches the numeric one.
        const QString billId = Lenient::toText(bill.value(QStringLiteral("id")));
        // Each call walks the full list; for many bills, receiptedByBill() does the walk once.
        for (const QVariantMap &payment : payments) {
            if (!RowValue::isPresent(payment, QStringLiteral("bill_id")))
                continue;
            if (Lenient::toText(payment.value(QStringLiteral("bill_id"))) == billId)
                receipted += Lenient::toDouble(payment.value(QStringLiteral("amount")));
        }
    }
    return receipted;
}

} // namespace

double CustomerDueRules::receivedAmount(const QVariantMap &bill, const QList<QVariantMap> &payments)
{
    return receivedAmount(bill, receiptedAgainst(bill, payments));
}

double CustomerDueRules::receivedAmount(const QVariantMap &bill, double receipted)
{
    return receivedAmount(RowValue::isPresent(bill, QStringLiteral("id")),
                          Lenient::toDouble(bill.value(QStringLiteral("advance_paid"))),
                          Lenient::toDouble(bill.value(QStringLiteral("received_amount"))), receipted);
}

double CustomerDueRules::receivedAmount(bool hasId, double advancePaid, double receivedAmount, double receipted)
{
    // The largest figure is taken, not the sum, because the same money can be recorded in more
    // than one of them. An advance of 500, a received amount of 800 and receipts of 600 give 800,
    // not 1900.
    return std::max({advancePaid, receivedAmount, hasId ? receipted : 0.0});
}

double CustomerDueRules::dueAmount(const QVariantMap &bill, const QList<QVariantMap> &payments)
{
    return dueAmount(bill, receiptedAgainst(bill, payments));
}

double CustomerDueRules::dueAmount(const QVariantMap &bill, double receipted)
{
    const QString totalKey = RowValue::isPresent(bill, QStringLiteral("net_total")) ? QStringLiteral("net_total")
                                                                                    : QStringLiteral("grand_total");
    return dueAmount(Lenient::toDouble(bill.value(totalKey)), receivedAmount(bill, receipted),
                     Lenient::toDouble(bill.value(QStringLiteral("return_credit_applied"))));
}

double CustomerDueRules::dueAmount(double total, double received, double returnCreditApplied)
{
    // A total of 1000 with 700 received and 100 credited leaves 200; with 950 received the result
    // would be -50 and becomes 0, so an overpayment does not show here.
    return std::max(0.0, total - received - returnCreditApplied);
}

QHash<QString, double> CustomerDueRules::receiptedByBill(const QList<QVariantMap> &payments)
{
    QHash<QString, double> sums;
    const QString billId = QStringLiteral("bill_id");
    const QString amount = QStringLiteral("amount");
    for (const QVariantMap &payment : payments) {
        const QVariant bill = payment.value(billId);
        // The first receipt of a bill creates its sum at 0. A bill without receipts gets no entry,
        // so a lookup has to fall back to 0.
        if (Lenient::isPresent(bill))
            sums[Lenient::toText(bill)] += Lenient::toDouble(payment.value(amount));
    }
    return sums;
}

int CustomerDueRules::dueDays(const QVariantMap &bill)
{
    return dueDays(bill, QDateTime::currentDateTime());
}

int CustomerDueRules::dueDays(const QVariantMap &bill, const QDateTime &today)
{
    return dueDays(bill.value(QStringLiteral("due_date")), bill.value(QStringLiteral("bill_date")), today);
}

int CustomerDueRules::dueDays(const QVariant &dueDate, const QVariant &billDate, const QDateTime &today)
{
    const bool hasDueDate = Lenient::isPresent(dueDate) && !dueDate.toString().trimmed().isEmpty();
    // The bill date stands in only for a missing or blank due date. A due date with text that does
    // not read as a date gives 0 days.
    const auto date = IsoDate::parseDate(hasDueDate ? dueDate : billDate);
    if (!date)
        return 0;
    // Calendar days, so a daylight-saving change cannot lose a day.
    const qint64 days = date->daysTo(today.toLocalTime().date());
    // Due on the 10th and seen on the 15th gives 5. A bill due today and one due later both give
    // 0.
    return days > 0 ? static_cast<int>(days) : 0;
}

bool CustomerDueRules::matches(int dueDays, const QString &filter, double dueAmount)
{
    // Tested before the amount, so settled bills appear under this filter.
    if (filter == kAllTransactions)
        return true;
    if (dueAmount <= Money::kTolerance)
        return false;
    if (filter == kDue)
        return true;
    // Bills not yet due also have 0 days, so they match here too.
    if (filter == kDueToday)
        return dueDays == 0;
    if (filter == kDue1To7Days)
        return dueDays >= 1 && dueDays <= 7;
    if (filter == kDue8To30Days)
        return dueDays >= 8 && dueDays <= 30;
    if (filter == kDue31PlusDays)
        return dueDays >= 31;
    // An unknown filter text acts like kDue: whatever has a due above the tolerance is shown.
    return true;
}

QString CustomerDueRules::ageLabel(int dueDays)
{
    if (dueDays > 0)
        return QStringLiteral("Due %1 days").arg(dueDays);
    return QStringLiteral("Due today");
}

} // namespace erp
