/*
 * Reads and writes sales bills, quotations and their lines over one shared Database reference. The
 * reads go straight to the database, while inserts and bill numbering work in a transaction handed
 * in by the caller, so a bill, its lines and its number stand or fall together when they share it.
 * Both inserts settle the money ledger before they return the new id.
 */
#include "database/sales/sales_store.h"

#include "database/accounts/money_ledger.h"

#include "database/numbers/document_numbers.h"
#include "database/sales/customer_document_store.h"
#include "database/sales/sale_bill_return_projection.h"

#include <algorithm>

namespace erp {

namespace {

std::optional<Row> firstRow(const Rows &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

} // namespace

Rows SalesStore::getBills()
{
    // One transaction covers the bill query and the projection, so what the projection reads
    // through txn belongs to the same snapshot as the bills. Deferred mode takes no write lock at
    // the start.
    return m_database.transaction(
        [](Transaction &txn) {
            return SaleBillReturnProjection::project(
                txn, txn.rawQuery(QStringLiteral("SELECT * FROM bills ORDER BY id DESC")));
        },
        Database::TransactionMode::Deferred);
}

Rows SalesStore::getBillItems(qint64 billId)
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM bill_items WHERE bill_id = ? ORDER BY id ASC"), {billId});
}

std::optional<Row> SalesStore::getBillByNumber(const QString &billNumber)
{
    // The row comes back as stored, without the return projection that getBills applies. An
    // unknown number gives nullopt.
    return firstRow(
        m_database.rawQuery(QStringLiteral("SELECT * FROM bills WHERE bill_number = ? LIMIT 1"), {billNumber}));
}

qint64 SalesStore::insertBill(const Row &bill, Transaction &txn)
{
    const QString table = QStringLiteral("bills");
    // With Abort a broken constraint fails the insert; it never replaces a bill already stored.
    const qint64 id = txn.insert(table, txn.knownColumnsOnly(table, bill), ConflictAlgorithm::Abort);
    MoneyLedger(txn).settle();
    return id;
}

qint64 SalesStore::insertBillItem(const Row &item, Transaction &txn)
{
    const QString table = QStringLiteral("bill_items");
    const qint64 id = txn.insert(table, txn.knownColumnsOnly(table, item), ConflictAlgorithm::Abort);
    // The bill's kept GST figures take the line in.
    MoneyLedger(txn).settle();
    return id;
}

QString SalesStore::generateBillNumber(const QString &billType, Transaction &txn)
{
    return DocumentNumbers::next(txn, DocumentSeriesRules::forBillType(billType));
}

Rows SalesStore::getQuotations()
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM quotations ORDER BY id DESC"));
}

std::optional<Row> SalesStore::getQuotation(qint64 quotationId)
{
    return firstRow(
        m_database.rawQuery(QStringLiteral("SELECT * FROM quotations WHERE id = ? LIMIT 1"), {quotationId}));
}

Rows SalesStore::getQuotationItems(qint64 quotationId)
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM quotation_items WHERE quotation_id = ? ORDER BY id ASC"),
                               {quotationId});
}

QString SalesStore::getNextQuotationNumber()
{
    return DocumentNumbers::peek(m_database, DocumentSeries::quotation);
}

} // namespace erp
