/*
 * Breaks what customers owe into one part per bill, keeps the parts in customer_bill_balances and
 * adds them up again per customer. Counting reads a slice of bills into a map, then projected
 * returns, receipts and posted returns update the bills already in that map, and partOf turns each
 * one into a part. Two rules run side by side over the same rows: the balance in whole paise, and
 * whether the bill still owes. Writing replaces the kept rows with freshly counted parts. The
 * per-customer figures read those kept rows, not the bills, so they are only as current as the
 * last write; opening balances and on-account receipts are read anew each time.
 */
#include "database/customers/customer_bill_parts.h"

#include "database/customers/customer_balance_rows.h"
#include "database/sales/sale_bill_return_projection.h"
#include "database/sqlite/sql_executor.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_due_rules.h"
#include "utils/iso_date.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace erp {

namespace {

using namespace customer_balance_rows;

// The SQL texts below spell this table name out themselves, so a change here has to be made there
// too.
const QString kTable = QStringLiteral("customer_bill_balances");

// Receipts closer to 0 than this are noise and do not count to the balance.
constexpr double kZeroReceipt = 0.0001;

// Ids asked for at once, well inside SQLite's limit of bound values.
constexpr qsizetype kIdsPerRead = 500;

// A bill as both rules read it. The whole file's bills are held at once
// while their receipts are read, so each holds its values already read by
// the lenient rules and its age's date parsed, no text.
struct Bill {
    // Receipts are credited only when they name this same customer as well as the bill.
    qint64 customerId = 0;
    // The balance rule's reading.
    bool counted = false;
    // The same stored total as owingTotal; the two are kept apart because each rule reads the
    // column with its own number reader.
    double grandTotal = 0.0;
    // The larger of the advance and the received amount, not their sum.
    double recorded = 0.0;
    // Held apart from recorded because partOf takes the larger of the two; adding them would count
    // money twice when it is both on the bill and in a receipt.
    qint64 receiptedPaise = 0;
    // Value of the posted returns less what was refunded for them.
    qint64 returnedPaise = 0;
    // The owing rule's reading.
    bool active = false;
    bool hasId = false;
    double owingTotal = 0.0;
    double advancePaid = 0.0;
    double receivedAmount = 0.0;
    // None means that no net total is known and the grand total stands.
    std::optional<double> netTotal;
    double returnCredit = 0.0;
    // A plain sum of doubles, not rounded to paise receipt by receipt as receiptedPaise is.
    double receipted = 0.0;
    // The due date, else the bill date, when it reads as a date.
    std::optional<QDate> age;
};

// Keeps a missing net total apart from one of 0: read as 0, a missing value would make partOf
// treat the bill as having nothing to pay.
std::optional<double> netTotalOf(const QVariant &value)
{
    return Lenient::isPresent(value) ? std::optional<double>(Lenient::toDouble(value)) : std::nullopt;
}

// The bills of a slice by id, with those whose returns the projection
// reads.
struct SliceBills {
    std::unordered_map<qint64, Bill> bills;
    // Bills with posted returns or applied return credit owe less; only
    // those few go through the return projection.
    Rows withReturns;
    // Runs parallel to withReturns: entry i is the map key of row i, which is how projectReturns
    // finds its way back to the bill.
    std::vector<qint64> withReturnsOf;

    // Adds the rows to what the slice already holds, so it can be called once for each kind of
    // document. Columns are read by position, and every query passed in must give the same eleven
    // in the same order, from the key at 0 to the returns flag at 10.
    void read(Statement &row)
    {
        while (row.next()) {
            const qint64 billId = row.integer(0).value_or(0);
            Bill bill;
            bill.customerId = row.integer(1).value_or(0);
            bill.grandTotal = number(row, 3);
            // A total that is not a number fails the comparison and leaves the bill uncounted; an
            // infinite one passes and is marked unreadable in partOf.
            bill.counted = !isCancelled(row, 2) && bill.grandTotal > 0.0;
            bill.recorded = std::max(number(row, 4), number(row, 5));
            bill.owingTotal = ColumnReader::number(row, 3);
            bill.active = CustomerAccountSummary::isActiveBill(ColumnReader::value(row, 2), bill.owingTotal);
            const QVariant id = ColumnReader::value(row, 0);
            bill.hasId = Lenient::isPresent(id);
            bill.advancePaid = ColumnReader::number(row, 4);
            bill.receivedAmount = ColumnReader::number(row, 5);
            // The age counts from the due date, else the bill date.
            const QVariant dueDate = ColumnReader::value(row, 7);
            // The bill date steps in only for a missing or blank due date. A due date that is
            // filled in but cannot be read is not replaced by it.
            const bool hasDueDate = Lenient::isPresent(dueDate) && !dueDate.toString().trimmed().isEmpty();
            bill.age = IsoDate::parseDate(hasDueDate ? dueDate : ColumnReader::value(row, 6));
            bill.netTotal = netTotalOf(ColumnReader::value(row, 8));
            bill.returnCredit = Lenient::toDouble(ColumnReader::value(row, 9));
            // The projected figures serve only the owing rule, which skips inactive bills, so
            // those are not sent. The other documents select a constant 0 here and never go
            // through the projection.
            if (bill.active && row.integer(10).value_or(0) != 0) {
                withReturns.append(QVariantMap{{QStringLiteral("id"), id},
                                               {QStringLiteral("grand_total"), bill.owingTotal},
                                               {QStringLiteral("advance_paid"), bill.advancePaid},
                                               {QStringLiteral("received_amount"), bill.receivedAmount}});
                withReturnsOf.push_back(billId);
            }
            bills.emplace(billId, std::move(bill));
        }
    }
};

// The bills that name a customer, of `ids` (none: all of them), then the
// other documents that count as bills.
void readSliceBills(const SqlReader &db, const QList<qint64> *ids, SliceBills &slice)
{
    {
        // Bills whose customer_id is not stored as an integer are left out and so get no part,
        // which makes write delete any row kept for them.
        Statement row(
            db,
            QStringLiteral("SELECT %1, %2 FROM bills b WHERE typeof(b.customer_id) = 'integer'%3")
                .arg(ColumnReader::columnsOrNull(
                         db, QStringLiteral("bills"),
                         {QStringLiteral("id"), QStringLiteral("customer_id"), QStringLiteral("bill_status"),
                          QStringLiteral("grand_total"), QStringLiteral("advance_paid"),
                          QStringLiteral("received_amount"), QStringLiteral("bill_date"), QStringLiteral("due_date"),
                          QStringLiteral("net_total"), QStringLiteral("return_credit_applied")}),
                     hasReturns(db), ids ? QStringLiteral(" AND ") + inIds(QStringLiteral("b.id"), *ids) : QString()));
        if (ids)
            bindIds(row, *ids);
        slice.read(row);
    }
    for (const OtherDocuments &kind : otherDocuments(db)) {
        // Turns the asked keys into this table's own ids. Key -1000000007 gives counter bill 7
        // (1000000007 - 1000000000), while for developer sales the result is negative and the key
        // is passed over; sales bill 12 gives a negative number for both kinds.
        QList<qint64> own;
        if (ids) {
            for (qint64 key : *ids) {
                if (const std::optional<qint64> id = kind.ownId(key))
                    own.append(*id);
            }
            if (own.isEmpty())
                continue;
        }
        Statement row(db, kind.select + QStringLiteral(" WHERE typeof(customer_id) = 'integer'") +
                              (ids ? QStringLiteral(" AND ") + inIds(QStringLiteral("id"), own) : QString()));
        // Without ids the list is empty and nothing is bound, matching the query that has no IN
        // clause.
        bindIds(row, own);
        slice.read(row);
    }
}

// The net total and return credit the return projection gives the bills
// with returns.
void projectReturns(const SqlReader &db, SliceBills &slice)
{
    const Rows projected =
        slice.withReturns.isEmpty() ? Rows() : SaleBillReturnProjection::project(db, slice.withReturns);
    // Rows are matched by position, so this relies on the projection returning them in the order
    // they were given. A field the projection leaves out keeps the value read from the bill.
    for (qsizetype i = 0; i < projected.size(); ++i) {
        const Row &row = projected.at(i);
        Bill &bill = slice.bills[slice.withReturnsOf[static_cast<std::size_t>(i)]];
        if (row.contains(QStringLiteral("net_total")))
            bill.netTotal = netTotalOf(row.value(QStringLiteral("net_total")));
        if (row.contains(QStringLiteral("return_credit_applied")))
            bill.returnCredit = Lenient::toDouble(row.value(QStringLiteral("return_credit_applied")));
    }
}

// The receipts naming the bills, by both rules.
void addReceipts(const SqlReader &db, const QList<qint64> *ids, std::unordered_map<qint64, Bill> &bills)
{
    if (!hasCustomerColumn(db, QStringLiteral("customer_payments")))
        return;
    const bool dated = db.columnSet(QStringLiteral("customer_payments")).contains(QStringLiteral("payment_date"));
    // The order matters to the owing sum, since adding doubles in another order can give a
    // slightly different result; the id settles receipts of the same date. The paise sum does not
    // depend on it.
    Statement row(db, QStringLiteral("SELECT %1 FROM customer_payments WHERE %2%3")
                          .arg(receiptColumns(db),
                               ids ? inIds(QStringLiteral("bill_id"), *ids) : QStringLiteral("bill_id IS NOT NULL"),
                               dated ? QStringLiteral(" ORDER BY payment_date ASC, id ASC")
                                     : QStringLiteral(" ORDER BY id ASC")));
    if (ids)
        bindIds(row, *ids);
    while (row.next()) {
        // The balance: a receipt on one of the same customer's counted
        // bills, in whole paise.
        if (const std::optional<qint64> customer = row.integer(0)) {
            const double amount = number(row, 2);
            const std::optional<qint64> billId = row.integer(1);
            // An amount that is not finite is only left out here; figures looks for such receipts
            // itself and sets the customer's balance to 0.
            if (std::abs(amount) > kZeroReceipt && std::isfinite(amount) && !row.isNull(1) && billId) {
                const auto bill = bills.find(*billId);
                if (bill != bills.end() && bill->second.counted && bill->second.customerId == *customer)
                    bill->second.receiptedPaise += Money::toPaise(amount);
            }
        }
        // Owing: the receipts of an active bill summed in payment order.
        if (const std::optional<qint64> billId = namedBill(row, 1)) {
            const double amount = ColumnReader::number(row, 2);
            // This skips to the next receipt, so the balance part has to stay above it.
            if (std::abs(amount) <= CustomerAccountSummary::kZeroReceipt)
                continue;
            const auto bill = bills.find(*billId);
            if (bill != bills.end() && bill->second.active &&
                bill->second.customerId == ColumnReader::value(row, 0).toLongLong())
                bill->second.receipted += amount;
        }
    }
}

// What the bills' posted sale returns took off, less their refunds.
void addReturned(const SqlReader &db, const QList<qint64> *ids, std::unordered_map<qint64, Bill> &bills)
{
    if (!db.tableExists(QStringLiteral("document_returns")))
        return;
    Statement row(db, QStringLiteral("SELECT source_id, SUM(total_paise), SUM(refund_paise) FROM document_returns "
                                     "WHERE kind = 'sale' AND state = 'posted'%1 GROUP BY source_id")
                          .arg(ids ? QStringLiteral(" AND ") + inIds(QStringLiteral("source_id"), *ids) : QString()));
    if (ids)
        bindIds(row, *ids);
    // Returns are booked on any bill held in the map, counted or not, because partOf subtracts
    // them outside its counted check.
    while (row.next()) {
        const auto bill = bills.find(row.integer(0).value_or(0));
        if (bill != bills.end() && row.type(0) == Statement::ColumnType::Integer)
            bill->second.returnedPaise += row.integer(1).value_or(0) - row.integer(2).value_or(0);
    }
}

// Each bill's part: its balance in paise and whether (and since when) it
// owes.
CustomerBillParts::Part partOf(const Bill &bill)
{
    CustomerBillParts::Part part;
    part.customerId = bill.customerId;
    // For example, a total of 1000.00 with 400.00 recorded and receipts of 300.00 leaves 100000 -
    // max(40000, 30000) = 60000 paise. A posted return of 150.00 with 50.00 refunded then takes
    // off 10000, leaving 50000.
    if (bill.counted) {
        // The flag is needed because a balance of 0 alone would look like a settled bill; figures
        // gives the whole customer 0 when one of its bills carries it.
        if (!std::isfinite(bill.grandTotal) || !std::isfinite(bill.recorded))
            part.unreadable = true;
        else
            part.balancePaise =
                Money::toPaise(bill.grandTotal) - std::max(Money::toPaise(bill.recorded), bill.receiptedPaise);
    }
    // Can take the part below zero, for instance when a fully paid bill has a return that was not
    // refunded.
    part.balancePaise -= bill.returnedPaise;
    if (bill.active) {
        const double total = bill.netTotal ? *bill.netTotal : bill.owingTotal;
        const double received =
            CustomerDueRules::receivedAmount(bill.hasId, bill.advancePaid, bill.receivedAmount, bill.receipted);
        // A due of exactly the tolerance does not count as owing, and a bill that does not owe
        // keeps no age.
        if (CustomerDueRules::dueAmount(total, received, bill.returnCredit) > Money::kTolerance) {
            part.owing = true;
            part.age = bill.age;
        }
    }
    return part;
}

// The parts of the bills of `ids`, or of every bill without them.
void countSlice(const SqlReader &db, const QList<qint64> *ids, QHash<qint64, CustomerBillParts::Part> &parts)
{
    // The bills have to be read first, since the later steps only update bills found in the map,
    // and partOf comes last because it needs all their sums.
    SliceBills slice;
    readSliceBills(db, ids, slice);
    if (slice.bills.empty())
        return;
    projectReturns(db, slice);
    addReceipts(db, ids, slice.bills);
    addReturned(db, ids, slice.bills);
    for (const auto &[billId, bill] : slice.bills)
        parts.insert(billId, partOf(bill));
}

} // namespace

// A null list means every bill, in one pass; an empty list means none. Given ids are taken in
// slices, so 1200 of them make reads of 500, 500 and 200. An id that yields no part is simply
// absent from the result, and write depends on that to know which rows to delete.
QHash<qint64, CustomerBillParts::Part> CustomerBillParts::count(const SqlReader &db, const QList<qint64> *billIds)
{
    QHash<qint64, Part> parts;
    if (!hasCustomerColumn(db, QStringLiteral("bills")))
        return parts;
    if (!billIds) {
        countSlice(db, nullptr, parts);
        return parts;
    }
    for (qsizetype at = 0; at < billIds->size(); at += kIdsPerRead) {
        const QList<qint64> slice = billIds->mid(at, kIdsPerRead);
        countSlice(db, &slice, parts);
    }
    return parts;
}

// Brings the kept rows in line with a fresh count. A null list rebuilds the whole table, while an
// empty list changes nothing, so the two must not be confused by a caller.
void CustomerBillParts::write(SqlExecutor &db, const QList<qint64> *billIds)
{
    if (!db.tableExists(kTable))
        return;
    const QHash<qint64, Part> parts = count(db, billIds);
    if (!billIds) {
        // Everything goes first, because a full count names only the bills that exist and could
        // not tell which old rows are stale.
        db.execute(QStringLiteral("DELETE FROM customer_bill_balances"));
    } else {
        // A bill still counted has its row replaced below; only the rows of
        // bills gone or no longer a customer's are deleted.
        QList<qint64> gone;
        for (const qint64 id : *billIds) {
            if (!parts.contains(id))
                gone.append(id);
        }
        for (qsizetype at = 0; at < gone.size(); at += kIdsPerRead) {
            const QList<qint64> slice = gone.mid(at, kIdsPerRead);
            QVariantList args;
            for (qint64 id : slice)
                args.append(id);
            db.execute(QStringLiteral("DELETE FROM customer_bill_balances WHERE ") +
                           inIds(QStringLiteral("bill_id"), slice),
                       args);
        }
    }
    // A few hundred rows a statement.
    constexpr int kRowsPerInsert = 150;
    // Six values for each row, so a full statement binds 900.
    QVariantList args;
    int rows = 0;
    // Writes the rows gathered so far and starts over. The check for zero keeps the last call from
    // sending a VALUES list with nothing in it, as happens with no parts or with exactly 300.
    // Replacing an old row relies on bill_id being unique in the table.
    const auto flush = [&] {
        if (rows == 0)
            return;
        db.execute(QStringLiteral("INSERT OR REPLACE INTO customer_bill_balances (bill_id, customer_id, "
                                  "balance_paise, unreadable, owing, age_date) VALUES ") +
                       QStringList(rows, QStringLiteral("(?, ?, ?, ?, ?, ?)")).join(u','),
                   args);
        args.clear();
        rows = 0;
    };
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        // The order must follow the column list in flush. A bill without an age stores NULL.
        args << it.key() << it->customerId << it->balancePaise << (it->unreadable ? 1 : 0) << (it->owing ? 1 : 0)
             << (it->age ? QVariant(IsoDate::toIsoDate(*it->age)) : QVariant());
        if (++rows == kRowsPerInsert)
            flush();
    }
    flush();
}

// An SQL condition on unqualified bill_id and amount, in brackets so it can be joined with AND.
// The limit of 1.0e308 catches infinities but also lets in huge finite amounts, so the reader must
// still test each amount and whether it names a bill, as figures does.
QString CustomerBillParts::receiptOnAccountOrLoose()
{
    return QStringLiteral("(bill_id IS NULL OR typeof(amount) NOT IN ('integer', 'real') OR abs(amount) > 1.0e308)");
}

// Both ends are included and the lower key comes first; the other way round BETWEEN matches
// nothing. Counter bills and developer sales have negative keys, so a range of positive ids leaves
// them out.
QHash<qint64, CustomerBillParts::Part> CustomerBillParts::kept(const SqlReader &db, qint64 firstBill, qint64 lastBill)
{
    QHash<qint64, Part> parts;
    if (!db.tableExists(kTable))
        return parts;
    Statement row(db, QStringLiteral("SELECT bill_id, customer_id, balance_paise, unreadable, owing, age_date FROM "
                                     "customer_bill_balances WHERE bill_id BETWEEN ? AND ?"));
    row.bind(1, firstBill);
    row.bind(2, lastBill);
    while (row.next()) {
        Part part;
        part.customerId = row.integer(1).value_or(0);
        part.balancePaise = row.integer(2).value_or(0);
        part.unreadable = row.integer(3).value_or(0) != 0;
        part.owing = row.integer(4).value_or(0) != 0;
        if (!row.isNull(5))
            part.age = IsoDate::parseDate(row.text(5));
        parts.insert(row.integer(0).value_or(0), part);
    }
    return parts;
}

// Needs the customer_bill_balances table to exist and to have been brought up to date by write. An
// id without a customer row is missing from the result, while a customer without bills gets its
// opening balance less its on-account receipts.
QHash<qint64, CustomerBalanceFigures> CustomerBillParts::figures(const SqlReader &db, const QList<qint64> &customerIds)
{
    QHash<qint64, CustomerBalanceFigures> figures;
    if (!db.tableExists(QStringLiteral("customers")))
        return figures;
    for (qsizetype at = 0; at < customerIds.size(); at += kIdsPerRead) {
        const QList<qint64> slice = customerIds.mid(at, kIdsPerRead);
        // Decides which customers are answered at all: the last loop goes over these rows and
        // looks the other sums up by id.
        QHash<qint64, double> openings;
        {
            Statement row(db, customerColumns(db) + QStringLiteral(" WHERE ") + inIds(QStringLiteral("id"), slice));
            bindIds(row, slice);
            while (row.next())
                openings.insert(row.integer(0).value_or(0), readOpening(row));
        }
        QHash<qint64, qint64> onAccount;
        QSet<qint64> unreadable;
        if (hasCustomerColumn(db, QStringLiteral("customer_payments"))) {
            // Receipts on account, and any receipt whose amount may be no
            // finite number (a text, an infinity).
            Statement row(db, QStringLiteral("SELECT %1 FROM customer_payments WHERE %2 AND %3")
                                  .arg(receiptColumns(db), inIds(QStringLiteral("customer_id"), slice),
                                       receiptOnAccountOrLoose()));
            bindIds(row, slice);
            while (row.next()) {
                const std::optional<qint64> customer = row.integer(0);
                if (!customer)
                    continue;
                const double amount = number(row, 2);
                // An amount that is not a number fails this comparison too and so reaches the
                // finite check below.
                if (std::abs(amount) <= kZeroReceipt)
                    continue;
                // A text amount on a receipt that names a bill also comes through the query; when
                // it is finite it is dropped here, as it is not on account.
                if (!std::isfinite(amount))
                    unreadable.insert(*customer);
                else if (row.isNull(1))
                    onAccount[*customer] += Money::toPaise(amount);
            }
        }
        QHash<qint64, CustomerBalanceFigures> bills;
        QHash<qint64, bool> unreadableBills;
        {
            // The flags are stored as 0 or 1, so SUM(owing) counts the owing bills and
            // MAX(unreadable) is 1 as soon as one bill is. The CASE gives NULL for bills that do
            // not owe, which MIN skips, and dates kept as ISO text sort in date order.
            Statement row(db, QStringLiteral("SELECT customer_id, SUM(balance_paise), MAX(unreadable), SUM(owing), "
                                             "MIN(CASE WHEN owing <> 0 THEN age_date END) FROM customer_bill_balances "
                                             "WHERE %1 GROUP BY customer_id")
                                  .arg(inIds(QStringLiteral("customer_id"), slice)));
            bindIds(row, slice);
            while (row.next()) {
                CustomerBalanceFigures part;
                part.balancePaise = row.integer(1).value_or(0);
                part.unpaidBills = static_cast<int>(row.integer(3).value_or(0));
                if (!row.isNull(4))
                    part.oldestDue = IsoDate::parseDate(row.text(4));
                bills.insert(row.integer(0).value_or(0), part);
                unreadableBills.insert(row.integer(0).value_or(0), row.integer(2).value_or(0) != 0);
            }
        }
        for (auto it = openings.cbegin(); it != openings.cend(); ++it) {
            const qint64 id = it.key();
            const CustomerBalanceFigures own = bills.value(id);
            CustomerBalanceFigures result;
            result.unpaidBills = own.unpaidBills;
            result.oldestDue = own.oldestDue;
            // For example, a PAYABLE opening of 500.00, bills of 60000 paise and 200.00 on account
            // give -50000 + 60000 - 20000 = -10000, paid ahead by 100.00. When an amount is not
            // finite the balance stays 0, but the unpaid count and oldest due date are still
            // given.
            if (std::isfinite(it.value()) && !unreadable.contains(id) && !unreadableBills.value(id))
                result.balancePaise = Money::toPaise(it.value()) + own.balancePaise - onAccount.value(id);
            figures.insert(id, result);
        }
    }
    return figures;
}

} // namespace erp
