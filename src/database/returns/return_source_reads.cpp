/*
 * Reads one source bill, its lines, its payments and what earlier notes took from it, for either
 * kind of return. The constructor fixes the bill and the table names, and the other reads build on
 * both. Amounts are answered in whole paise.
 */
#include "database/returns/return_source_reads.h"

#include "database/products/product_identity_store.h"
#include "database/products/serial_stock_selection.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace erp {

// The check for the notes table is made once and kept, so an object built before that table exists
// goes on answering zero or nothing from the note reads. The reader is held by reference and must
// outlive this object.
ReturnSourceReads::ReturnSourceReads(const SqlReader &db, ReturnKind kind, qint64 sourceId)
    : m_db(db), m_kind(kind), m_sourceId(sourceId), m_tables(ReturnSourceTables::of(kind)),
      m_hasReturns(db.tableExists(QStringLiteral("document_returns")))
{}

std::optional<Row> ReturnSourceReads::bill() const
{
    // Two rows are enough to tell a unique id from a repeated one.
    const Rows rows = m_db.rawQuery(
        QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 2").arg(SqlReader::quoteIdentifier(m_tables.billTable)),
        {m_sourceId});
    if (rows.size() != 1)
        return std::nullopt;
    return rows.first();
}

Rows ReturnSourceReads::lines() const
{
    return m_db.rawQuery(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY id")
            .arg(SqlReader::quoteIdentifier(m_tables.lineTable), SqlReader::quoteIdentifier(m_tables.lineBillColumn)),
        {m_sourceId});
}

qint64 ReturnSourceReads::paidPaise(const Row &bill) const
{
    qint64 paid = 0;
    if (m_db.tableExists(m_tables.paymentTable)) {
        paid = Money::toPaise(
            Lenient::toDouble(m_db.scalar(QStringLiteral("SELECT SUM(amount) FROM %1 WHERE %2 = ?")
                                              .arg(SqlReader::quoteIdentifier(m_tables.paymentTable),
                                                   SqlReader::quoteIdentifier(m_tables.paymentBillColumn)),
                                          {m_sourceId})));
    }
    // The figures are compared, not added: payments of 300.00, a paid column of 500.00 and an
    // advance of 200.00 give 50000 paise.
    paid = std::max(paid, Money::toPaise(RowValue::real(bill, m_tables.paidColumn)));
    if (!m_tables.advanceColumn.isEmpty())
        paid = std::max(paid, Money::toPaise(RowValue::real(bill, m_tables.advanceColumn)));
    return paid;
}

// Counts notes of any state, unlike ReturnStore::returnedPaise, which takes posted ones.
qint64 ReturnSourceReads::earlierTotalPaise() const
{
    if (!m_hasReturns)
        return 0;
    return m_db
        .scalar(QStringLiteral(
                    "SELECT COALESCE(SUM(total_paise), 0) FROM document_returns WHERE kind = ? AND source_id = ?"),
                {returnKindName(m_kind), m_sourceId})
        .toLongLong();
}

qint64 ReturnSourceReads::refundedPaise() const
{
    if (!m_hasReturns)
        return 0;
    return m_db
        .scalar(QStringLiteral(
                    "SELECT COALESCE(SUM(refund_paise), 0) FROM document_returns WHERE kind = ? AND source_id = ?"),
                {returnKindName(m_kind), m_sourceId})
        .toLongLong();
}

// The join ties the line to this kind and bill, since a sale line and a purchase line can have the
// same id.
qint64 ReturnSourceReads::returnedQuantity(qint64 sourceItemId) const
{
    if (!m_hasReturns)
        return 0;
    return m_db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(l.quantity), 0) FROM document_return_lines l "
                               "JOIN document_returns r ON l.return_id = r.id "
                               "WHERE r.kind = ? AND r.source_id = ? AND l.source_item_id = ?"),
                {returnKindName(m_kind), m_sourceId, sourceItemId})
        .toLongLong();
}

QList<qint64> ReturnSourceReads::pool(qint64 productId) const
{
    return SerialStockSelection::serialPool(m_db, ProductIdentityStore::stockOwner(m_db, productId));
}

// For a sale the match is by bill and product pool, not by line, so two lines of one product get
// the same serials. A purchase also matches the line itself.
Rows ReturnSourceReads::lineSerials(qint64 sourceItemId, qint64 productId) const
{
    if (productId < 1)
        return {};
    const QList<qint64> products = pool(productId);
    QVariantList args = SqlReader::boundIds(products);
    if (m_kind == ReturnKind::sale) {
        args.prepend(m_sourceId);
        return m_db.rawQuery(
            QStringLiteral("SELECT * FROM product_serials WHERE sale_bill_id = ? AND product_id IN (") +
                SqlReader::placeholders(products.size()) + QStringLiteral(") ORDER BY id"),
            args);
    }
    // Prepending in reverse puts the bill id first and the line id second, ahead of the product
    // ids, as the placeholders expect.
    args.prepend(sourceItemId);
    args.prepend(m_sourceId);
    return m_db.rawQuery(QStringLiteral("SELECT * FROM product_serials WHERE purchase_bill_id = ? "
                                        "AND purchase_item_id = ? AND product_id IN (") +
                             SqlReader::placeholders(products.size()) + QStringLiteral(") ORDER BY id"),
                         args);
}

QSet<qint64> ReturnSourceReads::earlierSerials(qint64 productId) const
{
    QSet<qint64> serials;
    if (!m_hasReturns)
        return serials;
    // Without a product id, the lines that have no product either are searched.
    QString productTest = QStringLiteral("l.product_id IS NULL");
    QVariantList args{returnKindName(m_kind), m_sourceId};
    if (productId > 0) {
        const QList<qint64> products = pool(productId);
        productTest =
            QStringLiteral("l.product_id IN (") + SqlReader::placeholders(products.size()) + QStringLiteral(")");
        // Appended after kind and bill because the product test closes the WHERE clause.
        args << SqlReader::boundIds(products);
    }
    const Rows rows = m_db.rawQuery(QStringLiteral("SELECT l.serial_ids FROM document_return_lines l "
                                                   "JOIN document_returns r ON l.return_id = r.id "
                                                   "WHERE r.kind = ? AND r.source_id = ? AND ") +
                                        productTest,
                                    args);
    for (const Row &row : rows) {
        // Empty or unreadable text parses to an empty array and adds no serials.
        const QJsonArray ids =
            QJsonDocument::fromJson(RowValue::text(row, QStringLiteral("serial_ids")).toUtf8()).array();
        for (const auto &id : ids)
            serials.insert(static_cast<qint64>(id.toDouble()));
    }
    return serials;
}

} // namespace erp
