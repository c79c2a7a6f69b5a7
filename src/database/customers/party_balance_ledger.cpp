/*
 * Keeps the stored customer and supplier balances in step with the rows they are derived from.
 * Changes are noted as marks in party_balance_changes; settle, which attach hooks in before each
 * commit, takes the marks and counts again only what they name, or everything when there are too
 * many. Customer figures are added up from stored parts per bill where that table exists, so the
 * parts must be written before the customers. Callers can also push changes directly through
 * customersChanged and suppliersChanged. Until a mark is settled, keptCustomer declines to answer
 * for that customer.
 */
#include "database/customers/party_balance_ledger.h"

#include "database/customers/customer_balance_count.h"
#include "database/customers/customer_balance_rows.h"
#include "database/customers/customer_bill_parts.h"
#include "database/dashboard/dashboard_month_totals.h"
#include "database/purchases/supplier_account_store.h"
#include "database/purchases/supplier_bill_dues.h"
#include "database/sqlite/database.h"
#include "database/sqlite/statement.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace erp {

// SupplierBillDues has its own constant for the supplier kind of mark. The build stops if the two
// numbers ever part.
static_assert(SupplierBillDues::kChangedSupplier == PartyBalanceLedger::kSupplier);

namespace {

const QString kChanges = QStringLiteral("party_balance_changes");
const QString kCustomerBalances = QStringLiteral("customer_balances");
const QString kSupplierBalances = QStringLiteral("supplier_balances");

// Every dated row counts: the moment texts of the year 1 and the year 9999.
const QString kFirstMoment = QStringLiteral("0001-01-01T00:00:00.000");
const QString kLastMoment = QStringLiteral("9999-12-31T23:59:59.999");

// Both tables have to exist before figures are stored or read; with only one of them, the file
// counts as keeping none.
bool kept(const SqlReader &db)
{
    return db.tableExists(kCustomerBalances) && db.tableExists(kSupplierBalances);
}

// Only reads the marks, whereas takePending removes them. A party may be marked many times, so
// each id is returned once; without the marks table nothing is pending.
QList<qint64> pending(const SqlReader &db, int kind)
{
    QList<qint64> ids;
    if (!db.tableExists(kChanges))
        return ids;
    Statement row(db, QStringLiteral("SELECT DISTINCT party_id FROM party_balance_changes WHERE kind = ? "
                                     "ORDER BY party_id"));
    row.bind(1, kind);
    while (row.next())
        ids.append(row.integer(0).value_or(0));
    return ids;
}

// The marked ids of every kind, each kind's in order and once, taken off
// the marks in one statement: nothing settling writes marks again.
QHash<int, QList<qint64>> takePending(SqlExecutor &db)
{
    QHash<int, QList<qint64>> ids;
    {
        // The inner braces end this statement before the caller starts writing. The DELETE has no
        // condition, so marks of a kind that settle doesn't look at are removed as well.
        Statement row(db, QStringLiteral("DELETE FROM party_balance_changes RETURNING kind, party_id"));
        while (row.next())
            ids[int(row.integer(0).value_or(-1))].append(row.integer(1).value_or(0));
    }
    // SQLite promises no order for returned rows, and one party can carry several marks: 7, 3, 7
    // becomes 3, 7.
    for (QList<qint64> &kind : ids) {
        std::sort(kind.begin(), kind.end());
        kind.erase(std::unique(kind.begin(), kind.end()), kind.end());
    }
    return ids;
}

// Only a customer with something to show keeps a row.
void writeCustomer(SqlExecutor &db, qint64 customerId, const CustomerBalanceFigures &figures)
{
    // Both figures must be zero. A balance of 0 with 2 owing bills, where credit offsets them,
    // still keeps its row; with 0 and 0 the DELETE also clears a row left from earlier.
    if (figures.balancePaise == 0 && figures.unpaidBills == 0) {
        db.execute(QStringLiteral("DELETE FROM customer_balances WHERE customer_id = ?"), {customerId});
        return;
    }
    // Without an oldest due date the column is set to null, which keptCustomer reads back as no
    // date.
    db.execute(QStringLiteral("INSERT OR REPLACE INTO customer_balances (customer_id, balance_paise, "
                              "oldest_due_date, unpaid_bills) VALUES (?, ?, ?, ?)"),
               {customerId, figures.balancePaise,
                figures.oldestDue ? QVariant(IsoDate::toIsoDate(*figures.oldestDue)) : QVariant(),
                figures.unpaidBills});
}

// Decides how customers are counted: from stored parts per bill, or straight from the base rows
// when the table is absent.
bool keepsBillParts(const SqlReader &db)
{
    return db.tableExists(QStringLiteral("customer_bill_balances"));
}

// These customers' figures from their bills' kept parts (the bills a write
// touched are counted again first, in settle).
void writeCustomersFromParts(SqlExecutor &db, const QList<qint64> &customerIds)
{
    const QHash<qint64, CustomerBalanceFigures> figures = CustomerBillParts::figures(db, customerIds);
    // A customer without any parts gets default figures, all zero, and so loses its row.
    for (qint64 id : customerIds)
        writeCustomer(db, id, figures.value(id));
}

// These customers counted afresh: every bill of theirs, then their figures.
void writeCustomers(SqlExecutor &db, const QList<qint64> &customerIds)
{
    if (!keepsBillParts(db)) {
        const QHash<qint64, CustomerBalanceFigures> figures = CustomerBalanceCount::of(db, customerIds);
        for (qint64 id : customerIds)
            writeCustomer(db, id, figures.value(id));
        return;
    }
    QList<qint64> bills;
    // SQLite limits how many values one statement can bind, so the ids go in slices: 1200
    // customers make 500, 500 and 200.
    for (qsizetype at = 0; at < customerIds.size(); at += 500) {
        const QList<qint64> slice = customerIds.mid(at, 500);
        QVariantList args;
        for (qint64 id : slice)
            args.append(id);
        const QString among = QStringList(slice.size(), QStringLiteral("?")).join(u',');
        const QList<customer_balance_rows::OtherDocuments> others = customer_balance_rows::otherDocuments(db);
        // The ids are bound once for bills, once for customer_bill_balances and once for each
        // other document table. With two such tables, a full slice binds 4 x 500 = 2000 values.
        // This number must match the placeholders in the statement below, or the binding goes
        // wrong.
        QVariantList bound = args + args;
        for (qsizetype i = 0; i < others.size(); ++i)
            bound += args;
        // The stored parts are searched too, because a bill that was deleted or given to another
        // customer is no longer found under this one in bills, yet its old part still counts
        // towards this customer's figures. The result column is called id after the first SELECT.
        for (const Row &row : db.rawQuery(
                 QStringLiteral("SELECT id FROM bills WHERE customer_id IN (%1) UNION SELECT bill_id FROM "
                                "customer_bill_balances WHERE customer_id IN (%1)")
                         .arg(among) +
                     customer_balance_rows::otherDocumentKeys(db, QStringLiteral("customer_id IN (%1)").arg(among)),
                 bound))
            bills.append(row.value(QStringLiteral("id")).toLongLong());
    }
    // The parts go first, since the customers' figures are read from them in the next step.
    CustomerBillParts::write(db, &bills);
    writeCustomersFromParts(db, customerIds);
}

QHash<qint64, double> supplierOpenings(const SqlReader &db, const QList<qint64> *ids)
{
    QHash<qint64, double> openings;
    if (!db.tableExists(QStringLiteral("suppliers")))
        return openings;
    // If the column is absent, NULL is selected in its place, so every supplier still gets an
    // entry. writeSuppliers relies on that entry to tell that the supplier exists.
    const bool hasOpening = db.columnSet(QStringLiteral("suppliers")).contains(QStringLiteral("opening_balance"));
    const QString sql = QStringLiteral("SELECT id, %1 FROM suppliers")
                            .arg(hasOpening ? QStringLiteral("opening_balance") : QStringLiteral("NULL"));
    if (!ids) {
        for (const Row &row : db.rawQuery(sql))
            openings.insert(row.value(QStringLiteral("id")).toLongLong(),
                            Lenient::toDouble(row.value(QStringLiteral("opening_balance"))));
        return openings;
    }
    // An id without a supplier row gets no entry, rather than an opening balance of 0.
    for (qint64 id : *ids) {
        const Rows rows = db.rawQuery(sql + QStringLiteral(" WHERE id = ?"), {id});
        if (!rows.isEmpty())
            openings.insert(id, Lenient::toDouble(rows.first().value(QStringLiteral("opening_balance"))));
    }
    return openings;
}

// A supplier row or a supplier id on any bill, payment or return keeps a row.
void writeSuppliers(SqlExecutor &db, const QList<qint64> *ids)
{
    const QHash<qint64, double> openings = supplierOpenings(db, ids);
    const QHash<qint64, SupplierPeriodSums> sums = SupplierAccountStore::periodSums(db, kFirstMoment, kLastMoment, ids);
    // Given ids are all visited, even those that no longer occur anywhere, so that their rows can
    // be deleted. Without ids only suppliers found now are visited, which is why rebuildAll
    // empties the table beforehand.
    QSet<qint64> suppliers;
    if (ids) {
        for (qint64 id : *ids)
            suppliers.insert(id);
    } else {
        for (auto it = openings.cbegin(); it != openings.cend(); ++it)
            suppliers.insert(it.key());
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            suppliers.insert(it.key());
    }
    for (qint64 id : std::as_const(suppliers)) {
        const auto sum = sums.constFind(id);
        // Neither a supplier row nor any sums are left, so the stored row goes. A supplier whose
        // figures are merely zero keeps its row, unlike a customer.
        if (!openings.contains(id) && sum == sums.cend()) {
            db.execute(QStringLiteral("DELETE FROM supplier_balances WHERE supplier_id = ?"), {id});
            continue;
        }
        const double purchases = sum == sums.cend() ? 0.0 : sum->purchasesWithin;
        const double paid = sum == sums.cend() ? 0.0 : sum->paidWithin;
        const double opening = openings.value(id);
        // The balance is rounded to paise only after the sum: an opening of 1000, purchases of
        // 250.50 and payments of 300 make 950.50.
        db.execute(QStringLiteral("INSERT OR REPLACE INTO supplier_balances (supplier_id, opening_balance, "
                                  "purchases, paid, balance_paise) VALUES (?, ?, ?, ?, ?)"),
                   {id, opening, purchases, paid, Money::toPaise(opening + purchases - paid)});
    }
    // The purchase bills' dues are written for the same suppliers, or for all of them when ids is
    // null.
    SupplierBillDues::write(db, ids);
}

// Counts every party again. Each balance table is emptied before it is filled, since the writes
// below reach only parties found now and would leave the rows of vanished ones standing.
void rebuildAll(SqlExecutor &db)
{
    CustomerBillParts::write(db, nullptr);
    db.execute(QStringLiteral("DELETE FROM customer_balances"));
    const QHash<qint64, CustomerBalanceFigures> figures = CustomerBalanceCount::all(db);
    // The keys of a hash come in arbitrary order; sorting makes the rows go in by id.
    QList<qint64> ids = figures.keys();
    std::sort(ids.begin(), ids.end());
    for (qint64 id : std::as_const(ids))
        writeCustomer(db, id, figures.value(id));
    db.execute(QStringLiteral("DELETE FROM supplier_balances"));
    writeSuppliers(db, nullptr);
    // All marks are now out of date, because everything they could name has just been counted.
    db.execute(QStringLiteral("DELETE FROM party_balance_changes"));
}

} // namespace

// Counts at once, within the caller's transaction, and goes through all bills of these customers,
// whereas settle touches only the marked ones.
void PartyBalanceLedger::customersChanged(Transaction &txn, const QList<qint64> &customerIds)
{
    if (!customerIds.isEmpty() && kept(txn))
        writeCustomers(txn, customerIds);
}

void PartyBalanceLedger::suppliersChanged(Transaction &txn, const QList<qint64> &supplierIds)
{
    // The empty list is turned away here, while writeSuppliers takes a null pointer, not an empty
    // list, to mean every supplier.
    if (!supplierIds.isEmpty() && kept(txn))
        writeSuppliers(txn, &supplierIds);
}

void PartyBalanceLedger::rebuild(Transaction &txn)
{
    // The cast selects the other overload; without it this function would call itself without end.
    rebuild(static_cast<SqlExecutor &>(txn));
}

void PartyBalanceLedger::rebuild(SqlExecutor &db)
{
    if (kept(db))
        rebuildAll(db);
    // The dashboard totals are rebuilt even when the file keeps no party balances.
    DashboardMonthTotals::rebuild(db);
}

void PartyBalanceLedger::settle(SqlExecutor &db)
{
    if (!kept(db) || !db.tableExists(kChanges))
        return;
    // The marks are gone from the table from here on, so each path below has to deal with what was
    // taken. Run before a commit, this belongs to the same transaction, and a rollback brings the
    // marks back.
    const QHash<int, QList<qint64>> marked = takePending(db);
    if (!marked.isEmpty()) {
        const QList<qint64> customers = marked.value(kCustomer);
        const QList<qint64> suppliers = marked.value(kSupplier);
        const QList<qint64> bills = marked.value(kBill);
        // Customers and suppliers share one limit and bills have their own. Reaching a limit
        // exactly still counts piece by piece; one more leads to the full rebuild.
        if (customers.size() + suppliers.size() > kMaxIncrementalParties || bills.size() > kMaxIncrementalBills) {
            rebuildAll(db);
            return;
        }
        // With no stored parts to add up, marked customers are counted straight from their rows.
        if (!customers.isEmpty() && !keepsBillParts(db)) {
            writeCustomers(db, customers);
        } else if (!customers.isEmpty() || !bills.isEmpty()) {
            // Only the bills the writes touched are counted again; each
            // customer's figures then add up its bills' kept parts.
            CustomerBillParts::write(db, &bills);
            // Must follow the line above, as it adds up the parts just written. With only bills
            // marked the list is empty and no customer row changes.
            writeCustomersFromParts(db, customers);
        }
        if (!suppliers.isEmpty())
            writeSuppliers(db, &suppliers);
    }
}

void PartyBalanceLedger::attach(Database &db)
{
    // The figures are committed together with the write that changed them, or not at all. Marks
    // made over a connection without this hook stay in the table until something settles them.
    db.setBeforeCommit([](Transaction &txn) { settle(txn); });
}

// An empty answer means that the stored figures can't be used and the caller has to count from the
// rows. Zero figures are a real answer: the customer owes nothing.
std::optional<CustomerBalanceFigures> PartyBalanceLedger::keptCustomer(const SqlReader &db, qint64 customerId)
{
    if (!kept(db))
        return std::nullopt;
    if (db.tableExists(kChanges)) {
        // A marked customer has changed since its row was written, so the row may be out of date.
        Statement named(db, QStringLiteral("SELECT 1 FROM party_balance_changes WHERE kind = ? AND party_id = ? "
                                           "LIMIT 1"));
        named.bind(1, kCustomer);
        named.bind(2, customerId);
        if (named.next())
            return std::nullopt;
    }
    // No row leaves these defaults in place, matching writeCustomer, which stores none for a
    // customer with nothing to show.
    CustomerBalanceFigures figures;
    Statement row(db, QStringLiteral("SELECT balance_paise, oldest_due_date, unpaid_bills FROM customer_balances "
                                     "WHERE customer_id = ?"));
    row.bind(1, customerId);
    if (row.next()) {
        figures.balancePaise = row.integer(0).value_or(0);
        if (!row.isNull(1))
            figures.oldestDue = IsoDate::parseDate(row.text(1));
        figures.unpaidBills = static_cast<int>(row.integer(2).value_or(0));
    }
    return figures;
}

QList<qint64> PartyBalanceLedger::pendingCustomers(const SqlReader &db)
{
    return pending(db, kCustomer);
}

QList<qint64> PartyBalanceLedger::pendingSuppliers(const SqlReader &db)
{
    return pending(db, kSupplier);
}

// These ids name bills, not parties, although they sit in the party_id column like the others.
QList<qint64> PartyBalanceLedger::pendingBills(const SqlReader &db)
{
    return pending(db, kBill);
}

} // namespace erp
