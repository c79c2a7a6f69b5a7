#pragma once

#include "database/sqlite/column_reader.h"
#include "database/sqlite/sql_reader.h"
#include "database/sqlite/statement.h"
#include "utils/money.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace erp::customer_balance_rows {

// How the customer figures read the rows of bills, receipts and customers,
// shared by the whole count (CustomerBalanceCount) and the per-bill parts
// (CustomerBillParts).

// The lenient number reading: a number as it is, a text parsed as a
// decimal, anything else 0.
inline double number(const Statement &row, int column)
{
    if (const std::optional<double> value = row.real(column))
        return *value;
    if (row.type(column) == Statement::ColumnType::Text)
        return Lenient::toDouble(QVariant(row.text(column)));
    return 0.0;
}

// Status trimmed and upper-cased is "CANCELLED"; the usual stored "ACTIVE"
// is answered without building a text.
inline bool isCancelled(const Statement &row, int column)
{
    if (row.isNull(column))
        return false;
    if (row.utf8(column) == QByteArrayView("ACTIVE"))
        return false;
    return row.text(column).trimmed().toUpper() == QLatin1String("CANCELLED");
}

// "<column> IN (?, ...)" for a slice of ids.
inline QString inIds(const QString &column, const QList<qint64> &ids)
{
    return QStringLiteral("%1 IN (%2)").arg(column, QStringList(ids.size(), QStringLiteral("?")).join(u','));
}

inline void bindIds(Statement &statement, const QList<qint64> &ids, int first = 1)
{
    for (qsizetype i = 0; i < ids.size(); ++i)
        statement.bind(first + static_cast<int>(i), ids.at(i));
}

// A file being upgraded may not have every table or column yet.
inline bool hasCustomerColumn(const SqlReader &db, const QString &table)
{
    return db.tableExists(table) && db.columnSet(table).contains(QStringLiteral("customer_id"));
}

inline QString receiptColumns(const SqlReader &db)
{
    return ColumnReader::columnsOrNull(
        db, QStringLiteral("customer_payments"),
        {QStringLiteral("customer_id"), QStringLiteral("bill_id"), QStringLiteral("amount")});
}

// id, opening balance and the two places an opening-balance type may be kept.
inline QString customerColumns(const SqlReader &db)
{
    const QSet<QString> &columns = db.columnSet(QStringLiteral("customers"));
    auto column = [&columns](const QString &name) {
        return columns.contains(name) ? SqlReader::quoteIdentifier(name) : QStringLiteral("NULL");
    };
    return QStringLiteral("SELECT id, %1, %2, %3 FROM customers")
        .arg(column(QStringLiteral("opening_balance")), column(QStringLiteral("opening_balance_type")),
             column(QStringLiteral("balance_type")));
}

inline double readOpening(const Statement &row)
{
    const double opening = number(row, 1);
    QString type = row.isNull(2) ? QString() : row.text(2).trimmed();
    if (type.isEmpty() && !row.isNull(3))
        type = row.text(3).trimmed();
    return type.toUpper() == QLatin1String("PAYABLE") ? -opening : opening;
}

// SQL true for a sales bill `b` with posted returns or applied return credit,
// matched by id as the return projection matches a bill.
inline QString hasReturns(const SqlReader &reader)
{
    QStringList tests;
    if (reader.tableExists(QStringLiteral("document_returns")))
        tests.append(QStringLiteral("EXISTS (SELECT 1 FROM document_returns r WHERE r.kind = 'sale' AND "
                                    "r.source_id = b.id AND r.state = 'posted')"));
    if (reader.tableExists(QStringLiteral("return_credit_allocations")))
        tests.append(QStringLiteral("EXISTS (SELECT 1 FROM return_credit_allocations a WHERE a.kind = 'sale' AND "
                                    "a.target_id = b.id)"));
    return tests.isEmpty() ? QStringLiteral("0") : tests.join(QStringLiteral(" OR "));
}

// The documents a customer's account counts as its bills beside the sales
// bills, as its ledger lists them (CustomerStore::getCustomerBills): the
// E-Sevai counter bills and the developer-desk sales, each under the key the
// receipts name it by, -(id + offset). The kept figures count them with the
// sales bills, so the list, the dashboard and the ledger give one due.
struct OtherDocuments {
    QString table;
    qint64 offset = 0;
    // "SELECT <key>, customer_id, status, total, advance, received, date,
    // NULL (due date), NULL (net total), NULL (return credit), 0 (returns)
    // FROM <table>": the shape the bills are read in.
    QString select;

    // The document's own id when `key` names one of this kind.
    std::optional<qint64> ownId(qint64 key) const
    {
        const qint64 id = -key - offset;
        return id >= 0 && id < 1000000000 ? std::optional<qint64>(id) : std::nullopt;
    }
    // The keys of this kind's documents, as an SQL expression over its rows.
    QString key() const { return QStringLiteral("-(id + %1)").arg(offset); }
};

// The kinds whose table the file has.
inline QList<OtherDocuments> otherDocuments(const SqlReader &db)
{
    const auto column = [&db](const QString &table, const char *name) {
        const QString wanted = QString::fromLatin1(name);
        return db.columnSet(table).contains(wanted) ? SqlReader::quoteIdentifier(wanted) : QStringLiteral("NULL");
    };
    QList<OtherDocuments> kinds;
    const QString esavai = QStringLiteral("esavai_bills");
    if (hasCustomerColumn(db, esavai)) {
        OtherDocuments kind{esavai, 1000000000, {}};
        // Money taken at the counter is the bill's advance (0 when none).
        const QString received = column(esavai, "received_amount");
        kind.select = QStringLiteral("SELECT %1, customer_id, %2, %3, COALESCE(%4, 0.0), %4, %5, NULL, NULL, NULL, 0 "
                                     "FROM esavai_bills")
                          .arg(kind.key(), column(esavai, "bill_status"), column(esavai, "grand_total"), received,
                               column(esavai, "bill_date"));
        kinds.append(kind);
    }
    const QString developer = QStringLiteral("developer_sales");
    if (hasCustomerColumn(db, developer)) {
        OtherDocuments kind{developer, 2000000000, {}};
        const QString received = column(developer, "received_amount");
        kind.select = QStringLiteral("SELECT %1, customer_id, %2, %3, %4, %4, %5, NULL, NULL, NULL, 0 "
                                     "FROM developer_sales")
                          .arg(kind.key(), column(developer, "sale_status"), column(developer, "amount"), received,
                               column(developer, "sale_date"));
        kinds.append(kind);
    }
    return kinds;
}

// " UNION SELECT <key> FROM <table>[ WHERE <condition>]" for every other
// kind: their keys beside a query of bill ids.
inline QString otherDocumentKeys(const SqlReader &db, const QString &condition = {})
{
    QString sql;
    for (const OtherDocuments &kind : otherDocuments(db))
        sql += QStringLiteral(" UNION SELECT %1 FROM %2").arg(kind.key(), kind.table) +
               (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
    return sql;
}

// The bill a receipt's bill_id names. Receipts match bills by the text of
// the id, and a bill id is an integer: a stored integer names that bill, any
// other value the bill whose id reads as exactly its text ("12" or 12.0 names
// bill 12, " 12" none).
inline std::optional<qint64> namedBill(const Statement &row, int column)
{
    if (const std::optional<qint64> id = row.integer(column))
        return id;
    const QString text = Lenient::toText(ColumnReader::value(row, column));
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || QString::number(id) != text)
        return std::nullopt;
    return id;
}

} // namespace erp::customer_balance_rows
