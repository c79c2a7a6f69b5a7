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
