/*
 * Finds where the stored balance figures differ from a fresh count of the base rows, and has them
 * rebuilt if they do. Each compare function loads the stored and the counted side, walks the ids
 * found on either, skips those still marked as pending and adds one line of text per difference to
 * a shared list. PartyBalanceCheck::differences runs the comparisons in turn and only reads;
 * checkAndRepair runs it inside a transaction and calls PartyBalanceLedger::rebuild when the list
 * is not empty.
 */
#include "database/customers/party_balance_check.h"

#include "database/customers/customer_balance_count.h"
#include "database/customers/customer_balance_rows.h"
#include "database/customers/customer_bill_parts.h"
#include "database/customers/party_balance_ledger.h"
#include "database/dashboard/dashboard_month_totals.h"
#include "database/purchases/supplier_account_store.h"
#include "database/purchases/supplier_bill_dues.h"
#include "database/sqlite/database.h"
#include "database/sqlite/statement.h"
#include "database/sqlite/transaction.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

QString dateText(const std::optional<QDate> &date)
{
    return date ? IsoDate::toIsoDate(*date) : QStringLiteral("none");
}

// The ids either side holds, in order, so that differences read alike each run.
template <typename Kept, typename Counted> QList<qint64> idsOfBoth(const Kept &kept, const Counted &counted)
{
    // An id held by both sides must be compared once, hence a set; its iteration order is
    // arbitrary, hence the sort below.
    QSet<qint64> ids;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        ids.insert(it.key());
    for (auto it = counted.cbegin(); it != counted.cend(); ++it)
        ids.insert(it.key());
    QList<qint64> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Turns an absent id into an empty optional, not a default value. Comparing two such results then
// treats absent on both sides as equal and absent on one side as a difference.
template <typename T> std::optional<T> rowOf(const QHash<qint64, T> &rows, qint64 id)
{
    const auto at = rows.constFind(id);
    return at == rows.cend() ? std::nullopt : std::optional<T>(*at);
}

QString customerText(const CustomerBalanceFigures &figures)
{
    return QStringLiteral("balance %1 paise, oldest due %2, %3 owing bills")
        .arg(figures.balancePaise)
        .arg(dateText(figures.oldestDue))
        .arg(figures.unpaidBills);
}

// The ids of one column, each once, in order.
QList<qint64> idsOf(const SqlReader &db, const QString &sql)
{
    QList<qint64> ids;
    Statement row(db, sql);
    while (row.next())
        ids.append(row.integer(0).value_or(0));
    // unique only drops equal neighbours, so the sort has to come first. The callers also depend
    // on the order, as they use the first and last id of a stretch as the bounds of a range.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The file's customers and sales bills are compared a stretch of ids at a
// time, so the recount holds a stretch's rows, not the whole file's, whatever
// its size. By customer it reads the bills through their customer index and
// takes longer (9 s instead of 5.5 on the five-year set, off the window's
// thread once a day), for half the memory.
constexpr qsizetype kCustomersPerStretch = 5000;
// With 25000 documents the loop in compareBillParts makes three rounds, of 10000, 10000 and 5000
// ids.
constexpr qsizetype kBillsPerStretch = 10000;

void compareCustomers(const SqlReader &db, QStringList &differences)
{
    const QList<qint64> pending = PartyBalanceLedger::pendingCustomers(db);
    // Ids come from both tables, so a stored row whose customer no longer exists is compared as
    // well, not just the customers on file.
    QString everyone = QStringLiteral("SELECT customer_id FROM customer_balances");
    if (db.tableExists(QStringLiteral("customers")))
        everyone += QStringLiteral(" UNION SELECT id FROM customers");
    const QList<qint64> all = idsOf(db, everyone);
    for (qsizetype at = 0; at < all.size(); at += kCustomersPerStretch) {
        const QList<qint64> stretch = all.mid(at, kCustomersPerStretch);
        QHash<qint64, CustomerBalanceFigures> kept;
        // The range can't bring in strangers: the list is sorted and holds every customer_id of
        // the table, so whatever lies between the first and last id belongs to this stretch. A
        // stretch is never empty here, because the loop ends before the list does.
        Statement row(db, QStringLiteral("SELECT customer_id, balance_paise, oldest_due_date, unpaid_bills "
                                         "FROM customer_balances WHERE customer_id BETWEEN ? AND ?"));
        row.bind(1, stretch.front());
        row.bind(2, stretch.back());
        while (row.next()) {
            CustomerBalanceFigures figures;
            figures.balancePaise = row.integer(1).value_or(0);
            // A null date stays an empty optional, which differs from any real date when the
            // figures are compared.
            if (!row.isNull(2))
                figures.oldestDue = IsoDate::parseDate(row.text(2));
            figures.unpaidBills = static_cast<int>(row.integer(3).value_or(0));
            kept.insert(row.integer(0).value_or(0), figures);
        }
        const QHash<qint64, CustomerBalanceFigures> counted = CustomerBalanceCount::of(db, stretch);
        for (qint64 id : stretch) {
            // The ledger stores no row for a customer with a zero balance and no owing bills, so
            // having no row is correct when the count finds nothing owed. Such customers are
            // passed over, as are those with pending marks.
            const auto countedAt = counted.constFind(id);
            const bool countedOwes =
                countedAt != counted.cend() && (countedAt->balancePaise != 0 || countedAt->unpaidBills != 0);
            if ((!kept.contains(id) && !countedOwes) || pending.contains(id))
                continue;
            // A side without an entry yields default figures. If no row is stored but the count
            // finds 500 paise on one bill, the line reads balance 0 paise, oldest due none, 0
            // owing bills against the counted figures.
            const CustomerBalanceFigures keptFigures = kept.value(id);
            const CustomerBalanceFigures countedFigures = counted.value(id);
            if (!(keptFigures == countedFigures))
                differences.append(QStringLiteral("customer %1: kept %2, counted %3")
                                       .arg(id)
                                       .arg(customerText(keptFigures), customerText(countedFigures)));
        }
    }
}

void compareSuppliers(const SqlReader &db, QStringList &differences)
{
    const QList<qint64> pending = PartyBalanceLedger::pendingSuppliers(db);
    struct Figures {
        double opening = 0.0;
        double purchases = 0.0;
        double paid = 0.0;
        qint64 balancePaise = 0;
    };
    QHash<qint64, Figures> kept;
    for (const Row &row : db.rawQuery(QStringLiteral("SELECT * FROM supplier_balances"))) {
        // The values fill Figures by position, so they must follow the order in which its fields
        // are declared.
        kept.insert(row.value(QStringLiteral("supplier_id")).toLongLong(),
                    {row.value(QStringLiteral("opening_balance")).toDouble(),
                     row.value(QStringLiteral("purchases")).toDouble(), row.value(QStringLiteral("paid")).toDouble(),
                     row.value(QStringLiteral("balance_paise")).toLongLong()});
    }
    // The range runs from the year 1 to the year 9999, the same bounds the ledger uses when it
    // writes these sums. Narrowing it on one side only would report differences for every supplier
    // with older or later rows.
    const QHash<qint64, SupplierPeriodSums> sums = SupplierAccountStore::periodSums(
        db, QStringLiteral("0001-01-01T00:00:00.000"), QStringLiteral("9999-12-31T23:59:59.999"));
    QHash<qint64, Figures> counted;
    if (db.tableExists(QStringLiteral("suppliers"))) {
        // Indexing creates the entry, so a supplier without any bill or payment is still counted,
        // with zero sums.
        for (const Row &row : db.rawQuery(QStringLiteral("SELECT * FROM suppliers")))
            counted[row.value(QStringLiteral("id")).toLongLong()].opening =
                Lenient::toDouble(row.value(QStringLiteral("opening_balance")));
    }
    // A supplier id that appears only in the sums gets its entry here, with an opening balance of
    // 0.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        Figures &figures = counted[it.key()];
        figures.purchases = it.value().purchasesWithin;
        figures.paid = it.value().paidWithin;
    }
    // The balance can be worked out only now that opening, purchases and payments are all in: 1000
    // + 250.50 - 300 gives 950.50, which is then turned into paise.
    for (auto it = counted.begin(); it != counted.end(); ++it)
        it->balancePaise = Money::toPaise(it->opening + it->purchases - it->paid);
    const QList<qint64> sorted = idsOfBoth(kept, counted);
    auto text = [](const Figures &f) {
        return QStringLiteral("opening %1, purchases %2, paid %3, balance %4 paise")
            .arg(f.opening)
            .arg(f.purchases)
            .arg(f.paid)
            .arg(f.balancePaise);
    };
    for (qint64 id : std::as_const(sorted)) {
        if (pending.contains(id))
            continue;
        const auto keptAt = kept.constFind(id);
        const auto countedAt = counted.constFind(id);
        const Figures a = keptAt == kept.cend() ? Figures{} : *keptAt;
        const Figures b = countedAt == counted.cend() ? Figures{} : *countedAt;
        // Unlike customers, suppliers keep a row even when all figures are zero, so a row on one
        // side only counts as a difference. The sums are doubles, and adding the same amounts in
        // another order can change the last digits, hence the small tolerances; the balance in
        // paise is a whole number and must match exactly.
        const bool same = (keptAt == kept.cend()) == (countedAt == counted.cend()) &&
                          std::abs(a.opening - b.opening) < 1e-9 && std::abs(a.purchases - b.purchases) < 1e-6 &&
                          std::abs(a.paid - b.paid) < 1e-6 && a.balancePaise == b.balancePaise;
        if (!same)
            differences.append(QStringLiteral("supplier %1: kept %2, counted %3").arg(id).arg(text(a), text(b)));
    }
}

// Every sales bill's kept part of its customer's figures.
void compareBillParts(const SqlReader &db, QStringList &differences)
{
    // The ledger works without this table too, counting customers directly, so there is nothing to
    // compare when it is absent.
    if (!db.tableExists(QStringLiteral("customer_bill_balances")))
        return;
    const QList<qint64> pending = PartyBalanceLedger::pendingBills(db);
    // Takes in stored parts whose document is gone and documents that have no stored part. The
    // text from otherDocumentKeys is joined to the statement, so it has to continue the UNION.
    const QList<qint64> all =
        idsOf(db, QStringLiteral("SELECT bill_id FROM customer_bill_balances UNION SELECT id FROM bills") +
                      customer_balance_rows::otherDocumentKeys(db));
    const auto text = [](const std::optional<CustomerBillParts::Part> &part) {
        if (!part)
            return QStringLiteral("no row");
        return QStringLiteral("customer %1, %2 paise%3, %4")
            .arg(part->customerId)
            .arg(part->balancePaise)
            .arg(part->unreadable ? QStringLiteral(" (unreadable)") : QString())
            .arg(part->owing ? QStringLiteral("owing since %1").arg(dateText(part->age)) : QStringLiteral("settled"));
    };
    for (qsizetype at = 0; at < all.size(); at += kBillsPerStretch) {
        const QList<qint64> stretch = all.mid(at, kBillsPerStretch);
        // The stored side is read by the bounds of the stretch and the counted side by its list of
        // ids; both are then looked up id by id.
        const QHash<qint64, CustomerBillParts::Part> kept =
            CustomerBillParts::kept(db, stretch.front(), stretch.back());
        const QHash<qint64, CustomerBillParts::Part> counted = CustomerBillParts::count(db, &stretch);
        for (qint64 id : stretch) {
            if (pending.contains(id))
                continue;
            const auto a = rowOf(kept, id);
            const auto b = rowOf(counted, id);
            // Compares whole parts, so a bill stored under the wrong customer is reported even
            // when its amount agrees.
            if (a != b)
                differences.append(QStringLiteral("sales bill %1: kept %2, counted %3").arg(id).arg(text(a), text(b)));
        }
    }
}

// Every purchase bill's open-from month, as the supplier dues read it.
void compareBillDues(const SqlReader &db, QStringList &differences)
{
    if (!db.tableExists(QStringLiteral("supplier_bill_dues")))
        return;
    // There are no marks for single purchase bills here; a pending supplier stands for all of its
    // bills.
    const QList<qint64> pending = PartyBalanceLedger::pendingSuppliers(db);
    const QHash<qint64, SupplierBillDues::Due> kept = SupplierBillDues::kept(db);
    // The null pointer asks for every bill instead of a chosen list.
    const QHash<qint64, SupplierBillDues::Due> counted = SupplierBillDues::count(db, nullptr);
    const QList<qint64> sorted = idsOfBoth(kept, counted);
    const auto text = [](const std::optional<SupplierBillDues::Due> &due) {
        if (!due)
            return QStringLiteral("no row");
        return QStringLiteral("supplier %1, open from %2")
            .arg(due->supplierId)
            .arg(due->openFrom.isNull() ? QStringLiteral("never settled") : due->openFrom.toString());
    };
    for (qint64 id : std::as_const(sorted)) {
        const auto a = rowOf(kept, id);
        const auto b = rowOf(counted, id);
        // The supplier is checked on both sides because a bill may have moved: stored under
        // supplier 3 and counted under supplier 8, it is skipped if either of them is pending.
        if ((a && pending.contains(a->supplierId)) || (b && pending.contains(b->supplierId)))
            continue;
        if (a != b)
            differences.append(QStringLiteral("purchase bill %1: kept %2, counted %3").arg(id).arg(text(a), text(b)));
    }
}

} // namespace

QStringList PartyBalanceCheck::differences(const SqlReader &db)
{
    QStringList differences;
    // Both tables are required. If either is absent the answer is an empty list, and the dashboard
    // totals are not compared either.
    if (!db.tableExists(QStringLiteral("customer_balances")) || !db.tableExists(QStringLiteral("supplier_balances")))
        return differences;
    compareCustomers(db, differences);
    compareSuppliers(db, differences);
    compareBillParts(db, differences);
    compareBillDues(db, differences);
    differences.append(DashboardMonthTotals::differences(db));
    return differences;
}

QStringList PartyBalanceCheck::checkAndRepair(Database &database)
{
    // Comparing and rebuilding share one transaction, so no other write can come between them. A
    // single difference leads to a full rebuild, dashboard totals included, and the returned lines
    // describe the state before it.
    return database.transaction([](Transaction &txn) {
        QStringList found = differences(txn);
        if (!found.isEmpty())
            PartyBalanceLedger::rebuild(txn);
        return found;
    });
}

} // namespace erp
