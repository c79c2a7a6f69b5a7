/*
 * Works out which supplier dues fall in or before a month, what was paid on them in that month and
 * what remains. Rows become typed records and are grouped by supplier; then, supplier by supplier,
 * the branch's rows are picked, the dues listed by date, the credits summed, and the credits spent
 * on the dues to give the result rows. A separate calculation finds the month from which a single
 * bill no longer shows. Both rest on owingOf, so a change to how a bill's debt is counted affects
 * the monthly rows and the settled month alike.
 */
#include "models/purchases/supplier_due_requirement.h"

#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace erp {

// Stands in the purchase column for the row made from a supplier's opening balance, which has no
// bill number.
const QString SupplierDueRequirement::kOpeningBalancePurchase = QStringLiteral("Opening balance (undated)");

namespace {

// Stored dates as the application reads typed dates: ISO first, then the
// day-first forms that older screens stored.
std::optional<QDate> readDate(const QVariant &value)
{
    if (!Lenient::isPresent(value))
        return std::nullopt;
    // A stored moment is turned to local time before its date is taken, because near midnight the
    // UTC date can be a different day, and so a different month.
    if (value.metaType() == QMetaType::fromType<QDateTime>()) {
        const QDateTime moment = value.toDateTime();
        return moment.isValid() ? std::optional<QDate>(moment.toLocalTime().date()) : std::nullopt;
    }
    if (value.metaType() == QMetaType::fromType<QDate>()) {
        const QDate day = value.toDate();
        return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
    }
    const QString text = value.toString().trimmed();
    // A dash or the word null, in any letter case, counts as no date, just like blank text.
    if (text.isEmpty() || text == QLatin1String("-") || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    if (const auto iso = IsoDate::parseDate(text))
        return iso;
    return AppDate::dayFirst(text);
}

// Credit days must be a whole number; 30.5 or "30" are not.
std::optional<qint64> wholeNumber(const QVariant &value)
{
    if (!Lenient::isNumber(value))
        return std::nullopt;
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double number = value.toDouble();
        // Infinite, fractional or huge values are refused before the cast, which is undefined for
        // a double outside the range of qint64.
        if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 1e15)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    return value.toLongLong();
}

double paiseAsRupees(const QVariantMap &row, const QString &key)
{
    // Notes and allocations hold whole paise while bills and payments hold rupees: 12550 becomes
    // 125.5.
    return Lenient::toDouble(row.value(key)) / 100.0;
}

// A bill id below 1 counts as no bill. A payment tied to a purchase return is not on account
// either, so it does not add to the supplier's credits.
bool isOnAccount(const SupplierDueRequirement::Payment &payment)
{
    const bool noBill = !payment.billId || *payment.billId < 1;
    return noBill && !payment.hasReturn;
}

// One amount falling due, from a bill or an opening balance. The money paid within the month is
// kept apart from what was owed before it, so that spendCredits can report paid and remaining
// separately.
struct DueRow {
    QDate due;
    QVariant purchase;
    double before = 0.0;
    double during = 0.0;
    bool opening = false;
};

// What a bill owes before a month's payments (returns and credit allocated
// within the month already taken off) and what was paid on it within the
// month. `linked` are the supplier's payments naming the bill, in payment
// order; `returns` and `allocations` the supplier's notes and allocations
// against the bill, any date.
struct Owing {
    double before = 0.0;
    double during = 0.0;
};

// For a bill of 1000 dated in March, showing 300 paid, with one linked payment of 200 in April,
// 100 is unrecorded. Asked for April, 100 counts as paid before and 200 as paid during, so the
// result is 900 before and 200 during; a return of 50 by the end of April lowers the 900 to 850.
template <typename PaymentList, typename RowList>
Owing owingOf(const SupplierDueRequirement::Bill &bill, const PaymentList &linked, const RowList &returns,
              const RowList &allocations, const QDate &monthStart, const QDate &nextMonthStart)
{
    const auto datedBeforeNextMonth = [&](const QVariantMap &row, const QString &key) {
        const auto day = readDate(row.value(key));
        return day && *day < nextMonthStart;
    };
    // Read without a check, so the bill must have a purchase date; duesOf skips undated bills and
    // settledFrom returns early for them.
    const QDate &purchaseDate = *bill.purchaseDate;
    double linkedTotal = 0.0;
    for (const SupplierDueRequirement::Payment *payment : linked)
        linkedTotal += payment->amount;
    // Money shown as paid on the bill without a payment row of its own.
    const double unrecorded = std::max(0.0, bill.paidAmount - linkedTotal);
    // Unrecorded money is treated as paid on the purchase date. For a bill dated after the month
    // it counts in neither sum.
    double paidBefore = purchaseDate < monthStart ? unrecorded : 0.0;
    double during = (purchaseDate >= monthStart && purchaseDate < nextMonthStart) ? unrecorded : 0.0;
    for (const SupplierDueRequirement::Payment *payment : linked) {
        // An undated payment has already lowered the unrecorded part through linkedTotal, but
        // belongs to no period.
        if (!payment->paidOn)
            continue;
        if (*payment->paidOn < monthStart)
            paidBefore += payment->amount;
        else if (*payment->paidOn < nextMonthStart)
            during += payment->amount;
    }
    double returned = 0.0;
    for (const QVariantMap *note : returns) {
        // The lists from duesOf are already limited by date, but settledFrom passes rows of any
        // date, so the test is needed here too.
        if (datedBeforeNextMonth(*note, QStringLiteral("return_date")))
            returned += paiseAsRupees(*note, QStringLiteral("total_paise"));
    }
    double allocated = 0.0;
    for (const QVariantMap *allocation : allocations) {
        if (datedBeforeNextMonth(*allocation, QStringLiteral("allocation_date")))
            allocated += paiseAsRupees(*allocation, QStringLiteral("amount_paise"));
    }
    // The month's payments are not taken off here; callers need both figures. The floor keeps an
    // overpaid bill from showing a negative debt.
    return {std::max(0.0, bill.grandTotal - returned - paidBefore - allocated), during};
}

// A note without a kind counts as a purchase return. Allocations are stricter: they must name the
// kind.
bool isPurchaseReturn(const QVariantMap &note)
{
    const QVariant kind = note.value(QStringLiteral("kind"));
    return !Lenient::isPresent(kind) || kind.toString() == QLatin1String("purchase");
}

QDate monthOf(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

// The branch and month a requirement is worked out for.
struct DueScope {
    bool allBranches;
    QString branch;
    QDate monthStart;
    QDate nextMonthStart;

    // Any day of the month will do: 17 March gives 1 March and 1 April. The second date is
    // computed from the first, so monthStart must stay declared before nextMonthStart. The end is
    // exclusive.
    DueScope(const QString &branchName, const QDate &month)
        : allBranches(AllBranches::is(branchName)), branch(branchName), monthStart(month.year(), month.month(), 1),
          nextMonthStart(monthStart.addMonths(1))
    {}

    bool branchMatches(const QVariantMap &row) const
    {
        return allBranches || Lenient::toText(row.value(QStringLiteral("branch"))) == branch;
    }
    bool datedBeforeNextMonth(const QVariantMap &row, const QString &key) const
    {
        const auto day = readDate(row.value(key));
        return day && *day < nextMonthStart;
    }
};

using RowsByKey = QHash<qint64, QList<const QVariantMap *>>;

// Rows grouped by a key's value, a row lacking it under 0; the second
// leaves such rows out.
RowsByKey groupedBy(const QList<QVariantMap> &rows, const QString &key)
{
    // The groups hold pointers to the caller's rows, so that list must outlive them and not change
    // meanwhile. Rows keep their input order within a group.
    RowsByKey groups;
    for (const QVariantMap &row : rows)
        groups[Lenient::toInt(row.value(key))].append(&row);
    return groups;
}

RowsByKey groupedByPresent(const QList<const QVariantMap *> &rows, const QString &key)
{
    RowsByKey groups;
    for (const QVariantMap *row : rows) {
        const QVariant value = row->value(key);
        // Without this test, rows naming no bill would gather under 0 and be counted against a
        // bill whose id reads as 0.
        if (Lenient::isPresent(value))
            groups[Lenient::toInt(value)].append(row);
    }
    return groups;
}

// Rows grouped by party once, and a party's rows by the bill they refer to
// (SupplierRows), so that a busy file (tens of thousands of bills and
// payments) is walked a few times rather than once per supplier and bill.
struct PartyGroups {
    QHash<qint64, QList<const SupplierDueRequirement::Payment *>> paymentsOf;
    QHash<qint64, QList<const SupplierDueRequirement::Bill *>> billsOf;
    RowsByKey returnsOf;
    RowsByKey allocationsOf;

    // Borrows pointers to the bills, payments, returns and allocations passed in, so these
    // containers must stay alive and unchanged while the groups are in use.
    PartyGroups(const std::vector<SupplierDueRequirement::Bill> &bills,
                const std::vector<SupplierDueRequirement::Payment> &payments, const QList<QVariantMap> &returns,
                const QList<QVariantMap> &allocations)
        : returnsOf(groupedBy(returns, QStringLiteral("party_id"))),
          allocationsOf(groupedBy(allocations, QStringLiteral("party_id")))
    {
        for (const SupplierDueRequirement::Payment &payment : payments)
            paymentsOf[payment.supplierId].append(&payment);
        for (const SupplierDueRequirement::Bill &bill : bills)
            billsOf[bill.supplierId].append(&bill);
    }
};

// One supplier's payments of the branch, and its purchase return notes and
// credit allocations of the branch dated before the next month.
struct SupplierRows {
    QList<const SupplierDueRequirement::Payment *> payments;
    QList<const QVariantMap *> returns;
    QList<const QVariantMap *> allocations;
};

// Payments are not limited by date here, because owingOf needs the full linked total to tell how
// much of a bill's paid amount has no payment row. Returns and allocations from the next month
// onward are dropped at once.
SupplierRows supplierRowsOf(const DueScope &scope, const PartyGroups &groups, qint64 supplierId)
{
    SupplierRows rows;
    for (const SupplierDueRequirement::Payment *payment : groups.paymentsOf.value(supplierId)) {
        if (scope.allBranches || payment->branch == scope.branch)
            rows.payments.append(payment);
    }
    for (const QVariantMap *note : groups.returnsOf.value(supplierId)) {
        const QVariant kind = note->value(QStringLiteral("kind"));
        if (scope.branchMatches(*note) && (!Lenient::isPresent(kind) || kind.toString() == QLatin1String("purchase")) &&
            scope.datedBeforeNextMonth(*note, QStringLiteral("return_date")))
            rows.returns.append(note);
    }
    for (const QVariantMap *allocation : groups.allocationsOf.value(supplierId)) {
        if (scope.branchMatches(*allocation) &&
            Lenient::toText(allocation->value(QStringLiteral("kind"))) == QLatin1String("purchase") &&
            scope.datedBeforeNextMonth(*allocation, QStringLiteral("allocation_date")))
            rows.allocations.append(allocation);
    }
    return rows;
}

// The supplier's bills of the branch due before the next month, with what
// each owes, and its positive opening balance under all branches, by due
// date.
QList<DueRow> duesOf(const DueScope &scope, const SupplierDueRequirement::Supplier &supplier,
                     const QList<const SupplierDueRequirement::Bill *> &bills, const SupplierRows &rows)
{
    // Payments without a bill id are left out here; creditsOf picks them up as money on account.
    QHash<qint64, QList<const SupplierDueRequirement::Payment *>> paymentsOfBill;
    for (const SupplierDueRequirement::Payment *payment : rows.payments) {
        if (payment->billId)
            paymentsOfBill[*payment->billId].append(payment);
    }
    const RowsByKey returnsOfBill = groupedByPresent(rows.returns, QStringLiteral("source_id"));
    const RowsByKey allocationsOfBill = groupedByPresent(rows.allocations, QStringLiteral("target_id"));

    QList<DueRow> dues;
    for (const SupplierDueRequirement::Bill *billRow : bills) {
        const SupplierDueRequirement::Bill &bill = *billRow;
        if (!scope.allBranches && bill.branch != scope.branch)
            continue;
        if (bill.cancelled)
            continue;
        // The bill's own credit days win and the supplier's serve only when the bill has none. A
        // bill value that is present but not a whole number does not fall back: the bill is
        // skipped, as are those with negative days or no purchase date.
        const auto creditDays = wholeNumber(bill.creditDays.isValid() ? bill.creditDays : supplier.creditDays);
        const std::optional<QDate> &purchaseDate = bill.purchaseDate;
        if (!creditDays || *creditDays < 0 || !purchaseDate)
            continue;
        // Calendar days: a bill of 10 March on 30 days falls due on 9 April.
        const QDate due = purchaseDate->addDays(*creditDays);
        // Only the end of the month is a limit, so bills overdue from earlier months stay in the
        // list until they are covered.
        if (due >= scope.nextMonthStart)
            continue;

        const qint64 billId = bill.id;
        const Owing owing = owingOf(bill, paymentsOfBill.value(billId), returnsOfBill.value(billId),
                                    allocationsOfBill.value(billId), scope.monthStart, scope.nextMonthStart);
        dues.append({due, bill.purchaseNumber, owing.before, owing.during, false});
    }

    const double openingBalance = supplier.openingBalance;
    // The opening balance belongs to no branch, so it shows only under all branches, and only for
    // a supplier with credit days set. The 1900 date sorts it ahead of the bills, so credits go to
    // it first.
    if (scope.allBranches && Lenient::isPresent(supplier.creditDays) && openingBalance > 0.0)
        dues.append({QDate(1900, 1, 1), SupplierDueRequirement::kOpeningBalancePurchase, openingBalance, 0.0, true});
    // Credits are spent in this order. The stable sort keeps bills due on the same day in their
    // input order, so the split between them does not shift from run to run.
    std::stable_sort(dues.begin(), dues.end(), [](const DueRow &a, const DueRow &b) { return a.due < b.due; });
    return dues;
}

// The credits a supplier holds: before the month (a negative opening under
// all branches and payments on account), payments on account within it,
// and purchase-return credit not yet allocated.
struct Credits {
    double before = 0.0;
    double during = 0.0;
    double returned = 0.0;
};

// Uses the same branch rows as duesOf, so a payment is either linked to a bill there or, without
// bill and return, counted as a credit here.
Credits creditsOf(const DueScope &scope, const SupplierDueRequirement::Supplier &supplier, const SupplierRows &rows)
{
    Credits credits;
    // An opening balance of -500 means the supplier holds 500 of our money, which becomes a credit
    // of 500.
    credits.before = scope.allBranches && supplier.openingBalance < 0.0 ? -supplier.openingBalance : 0.0;
    for (const SupplierDueRequirement::Payment *payment : rows.payments) {
        if (!isOnAccount(*payment))
            continue;
        if (!payment->paidOn)
            continue;
        if (*payment->paidOn < scope.monthStart)
            credits.before += payment->amount;
        else if (*payment->paidOn < scope.nextMonthStart)
            credits.during += payment->amount;
    }
    // Negative payments on account can pull a sum below 0; without the floor, spendCredits would
    // raise a due instead of lowering it.
    credits.before = std::max(0.0, credits.before);
    credits.during = std::max(0.0, credits.during);

    // Allocations are deducted only if their return was counted above, since otherwise their
    // credit was not added in the first place. A credit of 50000 paise with 20000 allocated leaves
    // 300 rupees.
    QSet<qint64> returnIds;
    for (const QVariantMap *note : rows.returns) {
        returnIds.insert(Lenient::toInt(note->value(QStringLiteral("id"))));
        credits.returned += paiseAsRupees(*note, QStringLiteral("credit_paise"));
    }
    for (const QVariantMap *allocation : rows.allocations) {
        const QVariant returnId = allocation->value(QStringLiteral("return_id"));
        if (Lenient::isPresent(returnId) && returnIds.contains(Lenient::toInt(returnId)))
            credits.returned -= paiseAsRupees(*allocation, QStringLiteral("amount_paise"));
    }
    credits.returned = std::max(0.0, credits.returned);
    return credits;
}

// The credits spent on the dues, oldest first; a row for each due that is
// paid in the month or still owes.
void spendCredits(const QList<DueRow> &dues, Credits credits, const QVariant &supplierName, QList<QVariantMap> &rows)
{
    for (const DueRow &due : dues) {
        const double before = due.before;
        const double during = due.during;
        // Earlier credits go first, then return credit. Both lower what is open without counting
        // as paid in the month.
        const double usedBefore = std::min(credits.before, before);
        double open = before - usedBefore;
        const double usedReturn = std::min(credits.returned, open);
        open -= usedReturn;
        // Paid on the bill is capped at what is open, so an overpayment is not reported in full. A
        // negative month total counts as 0 paid but raises what is left: 100 open with -50 during
        // gives 0 paid and 150 left.
        const double paidOnBill = std::clamp(during, 0.0, std::max(0.0, open));
        const double left = std::max(0.0, open - during);
        const double usedDuring = std::min(credits.during, left);
        const double paid = paidOnBill + usedDuring;
        const double remaining = left - usedDuring;
        credits.before -= usedBefore;
        credits.returned -= usedReturn;
        credits.during -= usedDuring;
        // Amounts within the tolerance are treated as rounding residue and give no row. The
        // credits above are still reduced, so the next due sees the right balance.
        if (remaining > Money::kTolerance || paid > Money::kTolerance) {
            QVariantMap row;
            row.insert(QStringLiteral("supplier"), supplierName);
            row.insert(QStringLiteral("purchase"), due.purchase);
            row.insert(QStringLiteral("due"), due.due);
            // These two are the figures before any credit was applied, unlike paid and remaining
            // below.
            row.insert(QStringLiteral("before"), before);
            row.insert(QStringLiteral("during"), during);
            row.insert(QStringLiteral("opening"), due.opening);
            row.insert(QStringLiteral("paid"), paid);
            row.insert(QStringLiteral("remaining"), remaining);
            rows.append(row);
        }
    }
}

} // namespace

// The values follow the order of the struct's fields. Credit days stay a variant, because duesOf
// must still tell a missing value or text from a number.
SupplierDueRequirement::Supplier SupplierDueRequirement::Supplier::fromMap(const QVariantMap &row)
{
    return {Lenient::toInt(row.value(QStringLiteral("id"))), row.value(QStringLiteral("name")),
            row.value(QStringLiteral("credit_days")), Lenient::toDouble(row.value(QStringLiteral("opening_balance")))};
}

SupplierDueRequirement::Bill SupplierDueRequirement::billOf(const QVariant &id, const QVariant &supplierId,
                                                            const QVariant &branch, const QVariant &status,
                                                            const QVariant &creditDays, const QVariant &purchaseDate,
                                                            const QVariant &paidAmount, const QVariant &grandTotal,
                                                            const QVariant &purchaseNumber)
{
    Bill bill;
    bill.id = Lenient::toInt(id);
    bill.supplierId = Lenient::toInt(supplierId);
    bill.branch = Lenient::toText(branch);
    bill.cancelled = Lenient::toText(status).trimmed().toUpper() == QLatin1String("CANCELLED");
    // An absent value becomes an invalid variant, which is what duesOf tests to fall back to the
    // supplier's credit days.
    bill.creditDays = Lenient::isPresent(creditDays) ? creditDays : QVariant();
    bill.purchaseDate = readDate(purchaseDate);
    bill.paidAmount = Lenient::toDouble(paidAmount);
    bill.grandTotal = Lenient::toDouble(grandTotal);
    bill.purchaseNumber = purchaseNumber;
    return bill;
}

SupplierDueRequirement::Bill SupplierDueRequirement::Bill::fromMap(const QVariantMap &row)
{
    return billOf(row.value(QStringLiteral("id")), row.value(QStringLiteral("supplier_id")),
                  row.value(QStringLiteral("branch")), row.value(QStringLiteral("bill_status")),
                  row.value(QStringLiteral("credit_days")), row.value(QStringLiteral("purchase_date")),
                  row.value(QStringLiteral("paid_amount")), row.value(QStringLiteral("grand_total")),
                  row.value(QStringLiteral("purchase_number")));
}

SupplierDueRequirement::Payment SupplierDueRequirement::Payment::of(const QVariant &supplierId, const QVariant &branch,
                                                                    const QVariant &billId, const QVariant &returnId,
                                                                    const QVariant &paymentDate, const QVariant &amount)
{
    Payment payment;
    payment.supplierId = Lenient::toInt(supplierId);
    payment.branch = Lenient::toText(branch);
    // Left unset when absent, so that duesOf does not link the payment to any bill.
    if (Lenient::isPresent(billId))
        payment.billId = Lenient::toInt(billId);
    payment.hasReturn = Lenient::isPresent(returnId);
    payment.paidOn = readDate(paymentDate);
    payment.amount = Lenient::toDouble(amount);
    return payment;
}

SupplierDueRequirement::Payment SupplierDueRequirement::Payment::fromMap(const QVariantMap &row)
{
    return of(row.value(QStringLiteral("supplier_id")), row.value(QStringLiteral("branch")),
              row.value(QStringLiteral("purchase_bill_id")), row.value(QStringLiteral("return_id")),
              row.value(QStringLiteral("payment_date")), row.value(QStringLiteral("amount")));
}

// Converts each row once, so dates and amounts of bills and payments are not parsed again for
// every supplier. Returns and allocations stay maps and are read by key later.
SupplierDueRequirement
SupplierDueRequirement::calculate(const QString &branch, const QDate &month, const QList<QVariantMap> &suppliers,
                                  const QList<QVariantMap> &bills, const QList<QVariantMap> &payments,
                                  const QList<QVariantMap> &returns, const QList<QVariantMap> &allocations)
{
    std::vector<Supplier> supplierRows;
    supplierRows.reserve(suppliers.size());
    for (const QVariantMap &row : suppliers)
        supplierRows.push_back(Supplier::fromMap(row));
    std::vector<Bill> billRows;
    billRows.reserve(bills.size());
    for (const QVariantMap &row : bills)
        billRows.push_back(Bill::fromMap(row));
    std::vector<Payment> paymentRows;
    paymentRows.reserve(payments.size());
    for (const QVariantMap &row : payments)
        paymentRows.push_back(Payment::fromMap(row));
    return calculate(branch, month, supplierRows, billRows, paymentRows, returns, allocations);
}

SupplierDueRequirement
SupplierDueRequirement::calculate(const QString &branch, const QDate &month, const std::vector<Supplier> &suppliers,
                                  const std::vector<Bill> &bills, const std::vector<Payment> &payments,
                                  const QList<QVariantMap> &returns, const QList<QVariantMap> &allocations)
{
    // The scope and groups come first because every supplier's step reads them. The groups point
    // into the arguments, which outlive this call.
    const DueScope scope(branch, month);
    const PartyGroups groups(bills, payments, returns, allocations);
    SupplierDueRequirement result;
    for (const Supplier &supplier : suppliers) {
        const SupplierRows rows = supplierRowsOf(scope, groups, supplier.id);
        const QList<DueRow> dues = duesOf(scope, supplier, groups.billsOf.value(supplier.id), rows);
        // Credits are worked out afresh for each supplier, so one supplier's advance cannot cover
        // another's dues. Rows end up in supplier order, by due date within each.
        spendCredits(dues, creditsOf(scope, supplier, rows), supplier.name, result.m_rows);
    }
    return result;
}

// Finds the first month start after the last month that shows the bill. A bill of 1000 dated 10
// March and paid in full on 5 May is tested on the first of March, April, May and June; May is the
// last to show it, so the answer is 1 June. Credit days play no part, so a bill not yet due still
// counts as unsettled. The rows passed in must be the ones that refer to this bill.
std::optional<QDate> SupplierDueRequirement::settledFrom(const Bill &bill, const std::vector<Payment> &linked,
                                                         const QList<QVariantMap> &returns,
                                                         const QList<QVariantMap> &allocations)
{
    // Such a bill is skipped by duesOf in every month, so it counts as settled from the earliest
    // date used here.
    if (bill.cancelled || !bill.purchaseDate)
        return QDate(1, 1, 1);
    // A payment, return or allocation booked at another branch lowers the debt under all branches
    // but not under the bill's own branch. The bill counts as shown while either view shows it.
    struct View {
        QList<const Payment *> linked;
        QList<const QVariantMap *> returns;
        QList<const QVariantMap *> allocations;
    };
    // The supplier's own view, and the view of the bill's branch.
    View views[2];
    std::vector<QDate> changes;
    // Each date can change the figures twice: a payment counts as during in its own month and as
    // before from the next month on.
    const auto changesAt = [&changes](const QDate &day) {
        changes.push_back(monthOf(day));
        changes.push_back(monthOf(day).addMonths(1));
    };
    changesAt(*bill.purchaseDate);
    for (const Payment &payment : linked) {
        views[0].linked.append(&payment);
        if (payment.branch == bill.branch)
            views[1].linked.append(&payment);
        if (payment.paidOn)
            changesAt(*payment.paidOn);
    }
    const auto sameBranch = [&bill](const QVariantMap &row) {
        return Lenient::toText(row.value(QStringLiteral("branch"))) == bill.branch;
    };
    for (const QVariantMap &note : returns) {
        if (!isPurchaseReturn(note))
            continue;
        views[0].returns.append(&note);
        if (sameBranch(note))
            views[1].returns.append(&note);
        if (const auto day = readDate(note.value(QStringLiteral("return_date"))))
            changesAt(*day);
    }
    for (const QVariantMap &allocation : allocations) {
        if (Lenient::toText(allocation.value(QStringLiteral("kind"))) != QLatin1String("purchase"))
            continue;
        views[0].allocations.append(&allocation);
        if (sameBranch(allocation))
            views[1].allocations.append(&allocation);
        if (const auto day = readDate(allocation.value(QStringLiteral("allocation_date"))))
            changesAt(*day);
    }
    std::sort(changes.begin(), changes.end());
    // Removing duplicates works only on the sorted list. It is not empty, because the purchase
    // date added two entries, so front() below is valid.
    changes.erase(std::unique(changes.begin(), changes.end()), changes.end());
    // Between two of these month starts nothing the bill's figures read
    // changes; a month shows the bill while it owes before the month's
    // payments or a negative payment of the month opens it again.
    const auto shown = [&](const QDate &monthStart) {
        for (const View &view : views) {
            const Owing owing =
                owingOf(bill, view.linked, view.returns, view.allocations, monthStart, monthStart.addMonths(1));
            if (owing.before > 0.0 || owing.during < 0.0)
                return true;
        }
        return false;
    };
    // Looks for the last month shown rather than the first one clear, because a later negative
    // payment can open a paid bill again.
    std::optional<std::size_t> lastShown;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (shown(changes[i]))
            lastShown = i;
    }
    // No tested month shows the bill, so it is settled from the month of its earliest date.
    if (!lastShown)
        return changes.front();
    // Still shown at the last change, after which nothing alters the figures, so there is no
    // settled month yet.
    if (*lastShown + 1 == changes.size())
        return std::nullopt;
    return changes[*lastShown + 1];
}

// Sums the rows that spendCredits kept, so amounts it dropped as within the tolerance are not
// included. No rows give 0.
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
