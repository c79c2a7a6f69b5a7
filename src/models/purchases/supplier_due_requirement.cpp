#include "models/purchases/supplier_due_requirement.h"

#include "utils/all_branches.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace erp {

const QString SupplierDueRequirement::kOpeningBalancePurchase = QStringLiteral("Opening balance (undated)");

namespace {

// Stored dates as the application reads typed dates: ISO first, then the
// day-first forms that older screens stored.
std::optional<QDate> readDate(const QVariant &value)
{
    if (!Lenient::isPresent(value))
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<QDateTime>()) {
        const QDateTime moment = value.toDateTime();
        return moment.isValid() ? std::optional<QDate>(moment.toLocalTime().date()) : std::nullopt;
    }
    if (value.metaType() == QMetaType::fromType<QDate>()) {
        const QDate day = value.toDate();
        return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty() || text == QLatin1String("-") || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    if (const auto iso = IsoDate::parseDate(text))
        return iso;
    for (const char *format : {"dd-MM-yyyy", "dd/MM/yyyy", "d-M-yyyy", "d/M/yyyy"}) {
        const QDate day = QDate::fromString(text, QString::fromLatin1(format));
        if (day.isValid())
            return day;
    }
    return std::nullopt;
}

// Credit days must be a whole number; 30.5 or "30" are not.
std::optional<qint64> wholeNumber(const QVariant &value)
{
    if (!Lenient::isNumber(value))
        return std::nullopt;
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 1e15)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    return value.toLongLong();
}

double amountOf(const QVariantMap &row)
{
    return Lenient::toDouble(row.value(QStringLiteral("amount")));
}

double paiseAsRupees(const QVariantMap &row, const QString &key)
{
    return Lenient::toDouble(row.value(key)) / 100.0;
}

bool isOnAccount(const QVariantMap &payment)
{
    const QVariant bill = payment.value(QStringLiteral("purchase_bill_id"));
    const bool noBill = !Lenient::isPresent(bill) || Lenient::toInt(bill) < 1;
    return noBill && !Lenient::isPresent(payment.value(QStringLiteral("return_id")));
}

struct DueRow {
    QDate due;
    QVariantMap row;
};

} // namespace

SupplierDueRequirement
SupplierDueRequirement::calculate(const QString &branch, const QDate &month, const QList<QVariantMap> &suppliers,
                                  const QList<QVariantMap> &bills, const QList<QVariantMap> &payments,
                                  const QList<QVariantMap> &returns, const QList<QVariantMap> &allocations)
{
    const bool allBranches = AllBranches::is(branch);
    const QDate monthStart(month.year(), month.month(), 1);
    const QDate nextMonthStart = monthStart.addMonths(1);
    const auto branchMatches = [&](const QVariantMap &row) {
        return allBranches || Lenient::toText(row.value(QStringLiteral("branch"))) == branch;
    };
    const auto datedBeforeNextMonth = [&](const QVariantMap &row, const QString &key) {
        const auto day = readDate(row.value(key));
        return day && *day < nextMonthStart;
    };

    // Rows grouped by party once, and a party's rows by the bill they refer
    // to, so that a busy file (tens of thousands of bills and payments) is
    // walked a few times rather than once per supplier and bill.
    const auto byKey = [](const QList<QVariantMap> &rows, const QString &key, bool presentOnly) {
        QHash<qint64, QList<const QVariantMap *>> groups;
        for (const QVariantMap &row : rows) {
            const QVariant value = row.value(key);
            if (!presentOnly || Lenient::isPresent(value))
                groups[Lenient::toInt(value)].append(&row);
        }
        return groups;
    };
    const QHash<qint64, QList<const QVariantMap *>> paymentsOf = byKey(payments, QStringLiteral("supplier_id"), false);
    const QHash<qint64, QList<const QVariantMap *>> billsOf = byKey(bills, QStringLiteral("supplier_id"), false);
    const QHash<qint64, QList<const QVariantMap *>> returnsOf = byKey(returns, QStringLiteral("party_id"), false);
    const QHash<qint64, QList<const QVariantMap *>> allocationsOf =
        byKey(allocations, QStringLiteral("party_id"), false);

    SupplierDueRequirement result;
    for (const QVariantMap &supplier : suppliers) {
        const qint64 supplierId = Lenient::toInt(supplier.value(QStringLiteral("id")));
        const QVariant supplierName = supplier.value(QStringLiteral("name"));

        QList<QVariantMap> supplierPayments;
        for (const QVariantMap *payment : paymentsOf.value(supplierId)) {
            if (branchMatches(*payment))
                supplierPayments.append(*payment);
        }
        QList<QVariantMap> supplierReturns;
        for (const QVariantMap *note : returnsOf.value(supplierId)) {
            const QVariant kind = note->value(QStringLiteral("kind"));
            if (branchMatches(*note) && (!Lenient::isPresent(kind) || kind.toString() == QLatin1String("purchase")) &&
                datedBeforeNextMonth(*note, QStringLiteral("return_date")))
                supplierReturns.append(*note);
        }
        QList<QVariantMap> supplierAllocations;
        for (const QVariantMap *allocation : allocationsOf.value(supplierId)) {
            if (branchMatches(*allocation) &&
                Lenient::toText(allocation->value(QStringLiteral("kind"))) == QLatin1String("purchase") &&
                datedBeforeNextMonth(*allocation, QStringLiteral("allocation_date")))
                supplierAllocations.append(*allocation);
        }
        const QHash<qint64, QList<const QVariantMap *>> paymentsOfBill =
            byKey(supplierPayments, QStringLiteral("purchase_bill_id"), true);
        const QHash<qint64, QList<const QVariantMap *>> returnsOfBill =
            byKey(supplierReturns, QStringLiteral("source_id"), true);
        const QHash<qint64, QList<const QVariantMap *>> allocationsOfBill =
            byKey(supplierAllocations, QStringLiteral("target_id"), true);

        QList<DueRow> dues;
        for (const QVariantMap *billRow : billsOf.value(supplierId)) {
            const QVariantMap &bill = *billRow;
            if (!branchMatches(bill))
                continue;
            if (Lenient::toText(bill.value(QStringLiteral("bill_status"))).trimmed().toUpper() ==
                QLatin1String("CANCELLED"))
                continue;
            const QVariant billCreditDays = bill.value(QStringLiteral("credit_days"));
            const auto creditDays = wholeNumber(
                Lenient::isPresent(billCreditDays) ? billCreditDays : supplier.value(QStringLiteral("credit_days")));
            const auto purchaseDate = readDate(bill.value(QStringLiteral("purchase_date")));
            if (!creditDays || *creditDays < 0 || !purchaseDate)
                continue;
            // Calendar days: a bill of 10 March on 30 days falls due on 9 April.
            const QDate due = purchaseDate->addDays(*creditDays);
            if (due >= nextMonthStart)
                continue;

            const qint64 billId = Lenient::toInt(bill.value(QStringLiteral("id")));
            QList<QVariantMap> linked;
            double linkedTotal = 0.0;
            for (const QVariantMap *payment : paymentsOfBill.value(billId)) {
                linked.append(*payment);
                linkedTotal += amountOf(*payment);
            }
            // Money shown as paid on the bill without a payment row of its own.
            const double unrecorded =
                std::max(0.0, Lenient::toDouble(bill.value(QStringLiteral("paid_amount"))) - linkedTotal);
            double paidBefore = *purchaseDate < monthStart ? unrecorded : 0.0;
            double during = (*purchaseDate >= monthStart && *purchaseDate < nextMonthStart) ? unrecorded : 0.0;
            for (const QVariantMap &payment : linked) {
                const auto paidOn = readDate(payment.value(QStringLiteral("payment_date")));
                if (!paidOn)
                    continue;
                if (*paidOn < monthStart)
                    paidBefore += amountOf(payment);
                else if (*paidOn < nextMonthStart)
                    during += amountOf(payment);
            }

            double returned = 0.0;
            for (const QVariantMap *note : returnsOfBill.value(billId))
                returned += paiseAsRupees(*note, QStringLiteral("total_paise"));
            double allocated = 0.0;
            for (const QVariantMap *allocation : allocationsOfBill.value(billId))
                allocated += paiseAsRupees(*allocation, QStringLiteral("amount_paise"));
            const double before = std::max(0.0, Lenient::toDouble(bill.value(QStringLiteral("grand_total"))) -
                                                    returned - paidBefore - allocated);

            QVariantMap row;
            row.insert(QStringLiteral("supplier"), supplierName);
            row.insert(QStringLiteral("purchase"), bill.value(QStringLiteral("purchase_number")));
            row.insert(QStringLiteral("due"), due);
            row.insert(QStringLiteral("before"), before);
            row.insert(QStringLiteral("during"), during);
            row.insert(QStringLiteral("opening"), false);
            dues.append({due, row});
        }

        const double openingBalance = Lenient::toDouble(supplier.value(QStringLiteral("opening_balance")));
        if (allBranches && Lenient::isPresent(supplier.value(QStringLiteral("credit_days"))) && openingBalance > 0.0) {
            const QDate undated(1900, 1, 1);
            QVariantMap row;
            row.insert(QStringLiteral("supplier"), supplierName);
            row.insert(QStringLiteral("purchase"), kOpeningBalancePurchase);
            row.insert(QStringLiteral("due"), undated);
            row.insert(QStringLiteral("before"), openingBalance);
            row.insert(QStringLiteral("during"), 0.0);
            row.insert(QStringLiteral("opening"), true);
            dues.append({undated, row});
        }
        std::stable_sort(dues.begin(), dues.end(), [](const DueRow &a, const DueRow &b) { return a.due < b.due; });

        // The supplier's credits, spent on the oldest dues first.
        double creditBefore = allBranches && openingBalance < 0.0 ? -openingBalance : 0.0;
        double creditDuring = 0.0;
        for (const QVariantMap &payment : supplierPayments) {
            if (!isOnAccount(payment))
                continue;
            const auto paidOn = readDate(payment.value(QStringLiteral("payment_date")));
            if (!paidOn)
                continue;
            if (*paidOn < monthStart)
                creditBefore += amountOf(payment);
            else if (*paidOn < nextMonthStart)
                creditDuring += amountOf(payment);
        }
        creditBefore = std::max(0.0, creditBefore);
        creditDuring = std::max(0.0, creditDuring);

        QSet<qint64> returnIds;
        double returnCredit = 0.0;
        for (const QVariantMap &note : supplierReturns) {
            returnIds.insert(Lenient::toInt(note.value(QStringLiteral("id"))));
            returnCredit += paiseAsRupees(note, QStringLiteral("credit_paise"));
        }
        for (const QVariantMap &allocation : supplierAllocations) {
            const QVariant returnId = allocation.value(QStringLiteral("return_id"));
            if (Lenient::isPresent(returnId) && returnIds.contains(Lenient::toInt(returnId)))
                returnCredit -= paiseAsRupees(allocation, QStringLiteral("amount_paise"));
        }
        returnCredit = std::max(0.0, returnCredit);

        for (DueRow &due : dues) {
            const double before = Lenient::toDouble(due.row.value(QStringLiteral("before")));
            const double during = Lenient::toDouble(due.row.value(QStringLiteral("during")));
            const double usedBefore = std::min(creditBefore, before);
            double open = before - usedBefore;
            const double usedReturn = std::min(returnCredit, open);
            open -= usedReturn;
            const double paidOnBill = std::clamp(during, 0.0, std::max(0.0, open));
            const double left = std::max(0.0, open - during);
            const double usedDuring = std::min(creditDuring, left);
            const double paid = paidOnBill + usedDuring;
            const double remaining = left - usedDuring;
            creditBefore -= usedBefore;
            returnCredit -= usedReturn;
            creditDuring -= usedDuring;
            if (remaining > Money::kTolerance || paid > Money::kTolerance) {
                due.row.insert(QStringLiteral("paid"), paid);
                due.row.insert(QStringLiteral("remaining"), remaining);
                result.m_rows.append(due.row);
            }
        }
    }
    return result;
}

double SupplierDueRequirement::paid() const
{
    double total = 0.0;
    for (const QVariantMap &row : m_rows)
        total += Lenient::toDouble(row.value(QStringLiteral("paid")));
    return total;
}

double SupplierDueRequirement::remaining() const
{
    double total = 0.0;
    for (const QVariantMap &row : m_rows)
        total += Lenient::toDouble(row.value(QStringLiteral("remaining")));
    return total;
}

} // namespace erp
