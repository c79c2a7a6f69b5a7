/*
 * Works out a supplier's dues and advances, reads typed due days, names financial years, sorts
 * payment rows into kinds and turns receipt numbers into file names. The methods keep no state:
 * each answer follows from the arguments alone. The year methods all go through financialYearOf,
 * and the delete protection builds on paymentKind, so a change in either reaches its callers.
 */
#include "models/purchases/supplier_account_rules.h"

#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace erp {

// Adds figures that were already floored per supplier, so one supplier's advance does not lower
// another's due in a total.
SupplierMetrics SupplierMetrics::operator+(const SupplierMetrics &other) const
{
    return {Money::roundPaise(previousDue + other.previousDue),
            Money::roundPaise(periodPurchases + other.periodPurchases),
            Money::roundPaise(periodPaid + other.periodPaid), Money::roundPaise(totalPayable + other.totalPayable),
            Money::roundPaise(balanceDue + other.balanceDue)};
}

SupplierMetrics SupplierAccountRules::metrics(double openingBalance, const SupplierPeriodSums &sums)
{
    double opening = Money::roundPaise(openingBalance + sums.purchasesBefore - sums.paidBefore);
    // An opening of 100 with 500 bought and 700 paid before the period gives -100, which becomes 0
    // here; the 100 paid ahead does not reduce this period's payable.
    if (opening <= 0)
        opening = 0.0;
    const double purchases = Money::roundPaise(sums.purchasesWithin);
    const double paid = Money::roundPaise(sums.paidWithin);
    SupplierMetrics result;
    result.previousDue = opening;
    result.periodPurchases = purchases;
    result.periodPaid = paid;
    result.totalPayable = Money::roundPaise(opening + purchases);
    result.balanceDue = std::max(0.0, Money::roundPaise(opening + purchases - paid));
    return result;
}

double SupplierAccountRules::dueAmount(double opening, double purchases, double paid)
{
    return std::max(0.0, Money::roundPaise(opening + purchases - paid));
}

// Mirror of dueAmount, so at most one of the two is above 0: opening 1000, purchases 500 and paid
// 1800 give a due of 0 and an advance of 300.
double SupplierAccountRules::advanceAmount(double opening, double purchases, double paid)
{
    return std::max(0.0, Money::roundPaise(paid - opening - purchases));
}

SupplierAccountRules::DueDays SupplierAccountRules::parseDueDays(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {true, std::nullopt};
    // Nine digits at most, so the conversion below cannot overflow; the range check then refuses
    // values such as -5 or 4000.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!whole.match(trimmed).hasMatch())
        return {};
    const qint64 days = trimmed.toLongLong();
    if (days < 0 || days > 3650)
        return {};
    return {true, days};
}

QString SupplierAccountRules::financialYearOf(const QDate &date)
{
    // January to March belong to the year that began the April before: February 2027 starts in
    // 2026.
    const int start = date.month() >= 4 ? date.year() : date.year() - 1;
    // The modulo and zero padding keep the second part at two digits, so 2099 gives "2099-00".
    return QStringLiteral("%1-%2").arg(start).arg((start + 1) % 100, 2, 10, QLatin1Char('0'));
}

QString SupplierAccountRules::financialYear(const QVariant &dateText, const QString &selected)
{
    const std::optional<QDate> date = IsoDate::parseDate(dateText);
    return date ? financialYearOf(*date) : selected;
}

QStringList SupplierAccountRules::financialYears(const QDate &today, const QVariantList &dates)
{
    QStringList years{QStringLiteral("2026-27"), QStringLiteral("2027-28"), QStringLiteral("2028-29"),
                      QStringLiteral("2029-30"), QStringLiteral("2030-31")};
    years.append(financialYearOf(today));
    for (const QVariant &value : dates) {
        if (const std::optional<QDate> date = IsoDate::parseDate(value))
            years.append(financialYearOf(*date));
    }
    years.removeDuplicates();
    std::sort(years.begin(), years.end());
    return years;
}

QString SupplierAccountRules::settlementTitle(const QString &settlementType)
{
    const QString type = settlementType.toUpper();
    if (type == QLatin1String("SUPPLIER_ADVANCE"))
        return QStringLiteral("Supplier Advance created");
    if (type == QLatin1String("SUPPLIER_REFUND"))
        return QStringLiteral("Supplier Refund received");
    if (type == QLatin1String("SUPPLIER_ADVANCE_APPLIED"))
        return QStringLiteral("Supplier Advance applied");
    // Unknown types keep their own letter case, with underscores shown as spaces.
    return QString(settlementType).replace(QLatin1Char('_'), QLatin1Char(' '));
}

SupplierAccountRules::PaymentKind SupplierAccountRules::paymentKind(const QVariantMap &payment)
{
    const double amount = Lenient::toDouble(payment.value(QStringLiteral("amount")));
    // Tested before the bill link, so a refund without a bill is not taken for an advance.
    if (amount < 0 || payment.value(QStringLiteral("notes")).toString().toLower().contains(QLatin1String("refund")))
        return PaymentKind::Refund;
    // A zero amount without a bill falls through to Payment.
    if (!Lenient::isPresent(payment.value(QStringLiteral("purchase_bill_id"))) && amount > 0)
        return PaymentKind::Advance;
    return PaymentKind::Payment;
}

bool SupplierAccountRules::isProtected(const QVariantMap &payment)
{
    if (paymentKind(payment) == PaymentKind::Refund)
        return true;
    // Reference and notes are searched as one lower-cased text, so the phrase counts in either
    // field.
    const QString text = (payment.value(QStringLiteral("reference_number")).toString() + QLatin1Char(' ') +
                          payment.value(QStringLiteral("notes")).toString())
                             .toLower();
    return text.contains(QLatin1String("supplier advance")) || text.contains(QLatin1String("cancelled purchase"));
}

QString SupplierAccountRules::receiptFileBase(const QString &receiptNumber)
{
    QString name;
    for (const QChar c : receiptNumber) {
        if (c.category() == QChar::Other_Control)
            continue;
        name.append(QStringLiteral("\\/:*?\"<>|").contains(c) ? QLatin1Char('_') : c);
    }
    while (!name.isEmpty() && (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))))
        name.chop(1);
    name = name.left(100);
    // Cutting to 100 characters can leave a new dot or space at the end, hence the second trim.
    while (!name.isEmpty() && (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))))
        name.chop(1);
    if (name.isEmpty() || name == QLatin1String(".."))
        return QStringLiteral("supplier_payment");
    return name;
}

} // namespace erp
