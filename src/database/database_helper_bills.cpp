/*
 * Reads bills, quotations and their items as rows, and offers the insert and numbering steps for
 * saving a bill. Those steps run in the caller's transaction, so a number, its bill and the items
 * can be committed or rolled back together.
 */
#include "database/database_helper.h"

#include "database/sales/customer_document_store.h"
#include "database/sales/sale_bill_return_projection.h"

#include <algorithm>

namespace erp {

namespace {

std::optional<Row> firstRow(const Rows &rows)
{
    // Calling first on an empty list is not allowed, so no match becomes nullopt.
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

} // namespace

Rows DatabaseHelper::getBills()
{
    // One transaction gives the bill list and whatever the projection reads through it the same
    // snapshot; Deferred takes no write lock up front.
    return database().transaction(
        [](Transaction &txn) {
            return SaleBillReturnProjection::project(
                txn, txn.rawQuery(QStringLiteral("SELECT * FROM bills ORDER BY id DESC")));
        },
        Database::TransactionMode::Deferred);
}

Rows DatabaseHelper::getBillItems(qint64 billId)
{
    return database().rawQuery(QStringLiteral("SELECT * FROM bill_items WHERE bill_id = ? ORDER BY id ASC"), {billId});
}

std::optional<Row> DatabaseHelper::getBillByNumber(const QString &billNumber)
{
    return firstRow(
        database().rawQuery(QStringLiteral("SELECT * FROM bills WHERE bill_number = ? LIMIT 1"), {billNumber}));
}

qint64 DatabaseHelper::insertBill(const Row &bill, Transaction &txn)
{
    const QString table = QStringLiteral("bills");
    // On a constraint conflict, Abort fails this insert without replacing the existing row;
    // earlier work in the transaction remains until the caller rolls back.
    return txn.insert(table, txn.knownColumnsOnly(table, bill), ConflictAlgorithm::Abort);
}

qint64 DatabaseHelper::insertBillItem(const Row &item, Transaction &txn)
{
    const QString table = QStringLiteral("bill_items");
    return txn.insert(table, txn.knownColumnsOnly(table, item), ConflictAlgorithm::Abort);
}

QString DatabaseHelper::generateBillNumber(const QString &billType, Transaction &txn)
{
    return CustomerDocumentStore::nextBillNumber(txn, billType);
}

Rows DatabaseHelper::getQuotations()
{
    return database().rawQuery(QStringLiteral("SELECT * FROM quotations ORDER BY id DESC"));
}

std::optional<Row> DatabaseHelper::getQuotation(qint64 quotationId)
{
    return firstRow(
        database().rawQuery(QStringLiteral("SELECT * FROM quotations WHERE id = ? LIMIT 1"), {quotationId}));
}

Rows DatabaseHelper::getQuotationItems(qint64 quotationId)
{
    return database().rawQuery(QStringLiteral("SELECT * FROM quotation_items WHERE quotation_id = ? ORDER BY id ASC"),
                               {quotationId});
}

QString DatabaseHelper::getNextQuotationNumber()
{
    // Only a preview: the counter is not advanced, so repeated calls can return the same number. A
    // stored 41 gives 42, and a missing counter gives 1.
    const QVariant current =
        database().scalar(QStringLiteral("SELECT quotation_number FROM quotation_counters WHERE id = 1"));
    return CustomerDocumentStore::documentNumber(QStringLiteral("QUO"), (current.isNull() ? 0 : current.toLongLong()) + 1);
}

} // namespace erp
