/*
 * Works out for each purchase bill the day from which it no longer counts as due, and keeps the
 * answers in supplier_bill_dues. Counting loads the bills of a group of suppliers, matches
 * payments, return notes and credit allocations to them by supplier and bill, and leaves the
 * decision to SupplierDueRequirement::settledFrom. Writing counts first, then deletes the old rows
 * and inserts the new ones in batches. The SQL texts at the end select the bills a month must look
 * at, adding those whose kept day is missing or may be out of date.
 */
#include "database/purchases/supplier_bill_dues.h"

#include "database/sqlite/sql_executor.h"
#include "database/sqlite/statement.h"
#include "models/purchases/supplier_due_requirement.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace erp {

namespace {

const QString kTable = QStringLiteral("supplier_bill_dues");

// Suppliers asked for at once, well inside SQLite's limit of bound values.
constexpr qsizetype kIdsPerRead = 500;

// The marks carry no numbers, so bindIds must bind the same list from position 1 and no other mark
// may stand before them. A null list means no filter, which is not the same as an empty list.
QString among(const QString &column, const QList<qint64> *ids)
{
    if (!ids)
        return {};
    return QStringLiteral(" AND %1 IN (%2)").arg(column, QStringList(ids->size(), QStringLiteral("?")).join(u','));
}

void bindIds(Statement &statement, const QList<qint64> *ids)
{
    if (!ids)
        return;
    for (qsizetype i = 0; i < ids->size(); ++i)
        statement.bind(1 + static_cast<int>(i), ids->at(i));
}

using BillKey = std::pair<qint64, qint64>; // supplier, bill

// Adds the bills of one slice to dues. Slices are cut by supplier, so everything matched to a bill
// here, itself filtered by supplier, is found in the same slice.
void countSlice(const SqlReader &db, const QList<qint64> *ids, QHash<qint64, SupplierBillDues::Due> &dues)
{
    // Read as the supplier dues read them: the same columns, in row order.
    std::vector<SupplierDueRequirement::Bill> bills;
    {
        // The column order is the argument order of billOf. Bills whose supplier id is no integer,
        // NULL included, get no figure here; billsOpenAtSql adds them back for the reader.
        Statement row(db, QStringLiteral("SELECT id, supplier_id, branch, bill_status, credit_days, purchase_date, "
                                         "paid_amount, grand_total, purchase_number FROM purchase_bills WHERE "
                                         "typeof(supplier_id) = 'integer'") +
                              among(QStringLiteral("supplier_id"), ids) + QStringLiteral(" ORDER BY id"));
        bindIds(row, ids);
        while (row.next()) {
            bills.push_back(SupplierDueRequirement::billOf(row.value(0), row.value(1), row.value(2), row.value(3),
                                                           row.value(4), row.value(5), row.value(6), row.value(7),
                                                           row.value(8)));
        }
    }
    if (bills.empty())
        return;
    std::map<BillKey, std::vector<SupplierDueRequirement::Payment>> payments;
    if (db.tableExists(QStringLiteral("supplier_payments"))) {
        Statement row(db, QStringLiteral("SELECT supplier_id, branch, purchase_bill_id, payment_date, amount FROM "
                                         "supplier_payments WHERE 1") +
                              among(QStringLiteral("supplier_id"), ids) + QStringLiteral(" ORDER BY rowid"));
        bindIds(row, ids);
        while (row.next()) {
            SupplierDueRequirement::Payment payment = SupplierDueRequirement::Payment::of(
                row.value(0), row.value(1), row.value(2), QVariant(), row.value(3), row.value(4));
            // Payments that name no bill settle none here. The key holds the supplier as well, so
            // a payment naming bill 7 under supplier 4 does not count for bill 7 of supplier 3.
            if (payment.billId)
                payments[{payment.supplierId, *payment.billId}].push_back(std::move(payment));
        }
    }
    // Notes and allocations keyed as the dues group them: party, then the
    // bill they name.
    const auto grouped = [&](const QString &table, const QStringList &columns, const QString &condition) {
        std::map<BillKey, QList<QVariantMap>> groups;
        if (!db.tableExists(table))
            return groups;
        // The condition carries a %1 of its own, filled first with the supplier filter or with
        // nothing; the finished text then becomes %3. Callers must list the party and the bill as
        // the first two columns, since the key is read by position.
        Statement row(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                              .arg(columns.join(u','), table, condition.arg(among(QStringLiteral("party_id"), ids))));
        bindIds(row, ids);
        while (row.next()) {
            QVariantMap map;
            for (int column = 0; column < static_cast<int>(columns.size()); ++column)
                map.insert(columns.at(column), row.value(column));
            // The first two columns: the party and the bill named.
            const QVariant bill = row.value(1);
            if (Lenient::isPresent(bill))
                groups[{Lenient::toInt(row.value(0)), Lenient::toInt(bill)}].append(map);
        }
        return groups;
    };
    const auto returns =
        grouped(QStringLiteral("document_returns"),
                {QStringLiteral("party_id"), QStringLiteral("source_id"), QStringLiteral("kind"),
                 QStringLiteral("branch"), QStringLiteral("return_date"), QStringLiteral("total_paise")},
                QStringLiteral("state = 'posted' AND kind = 'purchase'%1 ORDER BY return_date, id"));
    const auto allocations =
        grouped(QStringLiteral("return_credit_allocations"),
                {QStringLiteral("party_id"), QStringLiteral("target_id"), QStringLiteral("kind"),
                 QStringLiteral("branch"), QStringLiteral("allocation_date"), QStringLiteral("amount_paise")},
                QStringLiteral("kind = 'purchase'%1 ORDER BY id"));
    static const std::vector<SupplierDueRequirement::Payment> noPayments;
    static const QList<QVariantMap> noRows;
    for (const SupplierDueRequirement::Bill &bill : bills) {
        // A bill without payments, notes or allocations is still judged, with empty lists, and
        // gets an entry whose day may be null.
        const BillKey key{bill.supplierId, bill.id};
        const auto paid = payments.find(key);
        const auto returned = returns.find(key);
        const auto allocated = allocations.find(key);
        const std::optional<QDate> from =
            SupplierDueRequirement::settledFrom(bill, paid == payments.end() ? noPayments : paid->second,
                                                returned == returns.end() ? noRows : returned->second,
                                                allocated == allocations.end() ? noRows : allocated->second);
        dues.insert(bill.id, {bill.supplierId, from ? QVariant(IsoDate::toIsoDate(*from)) : QVariant()});
    }
}

} // namespace

QHash<qint64, SupplierBillDues::Due> SupplierBillDues::count(const SqlReader &db, const QList<qint64> *supplierIds)
{
    QHash<qint64, Due> dues;
    if (!db.tableExists(QStringLiteral("purchase_bills")))
        return dues;
    if (!supplierIds) {
        countSlice(db, nullptr, dues);
        return dues;
    }
    // 1200 suppliers are read as 500, 500 and 200. An empty list runs no slice and gives an empty
    // result, whereas a null list above means every supplier.
    for (qsizetype at = 0; at < supplierIds->size(); at += kIdsPerRead) {
        const QList<qint64> slice = supplierIds->mid(at, kIdsPerRead);
        countSlice(db, &slice, dues);
    }
    return dues;
}

// Opens no transaction of its own, so the deletes and inserts stand or fall together only inside
// the caller's. Old rows are found by the supplier they were stored under: when a bill moves from
// supplier A to B, both must be in the list, or A's row stays behind.
void SupplierBillDues::write(SqlExecutor &db, const QList<qint64> *supplierIds)
{
    if (!db.tableExists(kTable))
        return;
    const QHash<qint64, Due> dues = count(db, supplierIds);
    if (!supplierIds) {
        db.execute(QStringLiteral("DELETE FROM supplier_bill_dues"));
    } else {
        for (qsizetype at = 0; at < supplierIds->size(); at += kIdsPerRead) {
            const QList<qint64> slice = supplierIds->mid(at, kIdsPerRead);
            QVariantList args;
            for (qint64 id : slice)
                args.append(id);
            db.execute(QStringLiteral("DELETE FROM supplier_bill_dues WHERE supplier_id IN (%1)")
                           .arg(QStringList(slice.size(), QStringLiteral("?")).join(u',')),
                       args);
        }
    }
    // A few hundred rows a statement.
    constexpr int kRowsPerInsert = 300;
    QVariantList args;
    int rows = 0;
    const auto flush = [&] {
        if (rows == 0)
            return;
        // Three values a row make 900 for a full batch of 300, below the 999 bound values of
        // SQLite's older default limit.
        db.execute(QStringLiteral("INSERT INTO supplier_bill_dues (bill_id, supplier_id, open_from) VALUES ") +
                       QStringList(rows, QStringLiteral("(?, ?, ?)")).join(u','),
                   args);
        args.clear();
        rows = 0;
    };
    for (auto it = dues.cbegin(); it != dues.cend(); ++it) {
        args << it.key() << it->supplierId << it->openFrom;
        if (++rows == kRowsPerInsert)
            flush();
    }
    // Writes the remainder: of 700 bills, 600 went out in the loop and 100 go now. After an exact
    // multiple of 300, or with no bills, the check for zero rows prevents an INSERT with an empty
    // VALUES list, which SQLite rejects.
    flush();
}

// Gives the table's rows in the shape count() answers, so the two can be compared directly. A NULL
// id reads as 0.
QHash<qint64, SupplierBillDues::Due> SupplierBillDues::kept(const SqlReader &db)
{
    QHash<qint64, Due> dues;
    if (!db.tableExists(kTable))
        return dues;
    Statement row(db, QStringLiteral("SELECT bill_id, supplier_id, open_from FROM supplier_bill_dues"));
    while (row.next())
        dues.insert(row.integer(0).value_or(0), {row.integer(1).value_or(0), row.value(2)});
    return dues;
}

} // namespace erp

namespace erp {

QString SupplierBillDues::billsOpenAtSql()
{
    // For a month starting on 2024-05-01, an open_from of 2024-05-01 is left out and 2024-06-01 is
    // taken; the ISO form makes the text comparison a date comparison. Bills of suppliers awaiting
    // a recount are all taken, whatever their kept day says. UNION drops ids that qualify more
    // than once.
    return QStringLiteral("SELECT bill_id FROM supplier_bill_dues WHERE open_from IS NULL UNION SELECT bill_id FROM "
                          "supplier_bill_dues WHERE open_from > ?1 UNION SELECT id FROM purchase_bills WHERE %1 "
                          "UNION SELECT id FROM purchase_bills WHERE supplier_id IN (SELECT party_id FROM "
                          "party_balance_changes WHERE kind = %2)")
        .arg(untypedSupplierBill())
        .arg(kChangedSupplier);
}

QString SupplierBillDues::untypedSupplierBill()
{
    // SQLite uses a partial index only where a query's condition implies the index's own, so a
    // change to this text must reach the index as well.
    return QStringLiteral("typeof(supplier_id) <> 'integer'");
}

QString SupplierBillDues::paymentWithoutBill()
{
    // The typeof test comes first so that NULL counts as naming no bill: a bare comparison with
    // NULL yields NULL, and NOT would leave it NULL. Text values, 0 and negative ids match too.
    return QStringLiteral("NOT (typeof(purchase_bill_id) = 'integer' AND purchase_bill_id >= 1)");
}

} // namespace erp
