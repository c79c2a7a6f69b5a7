#include "database/sqlite/column_reader.h"

#include "database/sqlite/sql_reader.h"
#include "utils/money.h"

#include <QSet>

namespace erp {

QVariant ColumnReader::SharedTexts::at(const Statement &statement, int column)
{
    if (statement.type(column) != Statement::ColumnType::Text)
        return statement.value(column);
    const QByteArrayView bytes = statement.utf8(column);
    const auto found = m_seen.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
    if (found != m_seen.cend())
        return *found;
    QVariant value = statement.value(column);
    if (m_seen.size() < kLimit)
        m_seen.insert(bytes.toByteArray(), value);
    return value;
}

QString ColumnReader::columnsOrNull(const SqlReader &reader, const QString &table, const QStringList &wanted)
{
    const QSet<QString> &present = reader.columnSet(table);
    QStringList columns;
    for (const QString &column : wanted)
        columns << (present.contains(column) ? SqlReader::quoteIdentifier(column) : QStringLiteral("NULL"));
    return columns.join(QStringLiteral(", "));
}

double ColumnReader::number(const Statement &statement, int column)
{
    if (const std::optional<double> value = statement.real(column))
        return *value;
    return Lenient::toDouble(statement.value(column));
}

RowTable ColumnReader::table(const SqlReader &reader, const QString &table, const QStringList &wanted, Order order)
{
    RowTable rows(wanted);
    if (!reader.tableExists(table))
        return rows;
    Statement statement(reader,
                        QStringLiteral("SELECT %1 FROM %2%3")
                            .arg(columnsOrNull(reader, table, wanted), SqlReader::quoteIdentifier(table),
                                 order == Order::NewestFirst ? QStringLiteral(" ORDER BY id DESC") : QString()));
    const int count = int(wanted.size());
    std::vector<SharedTexts> shared(static_cast<std::size_t>(count));
    std::vector<QVariant> &values = rows.values();
    while (statement.next()) {
        for (int column = 0; column < count; ++column)
            values.push_back(shared[std::size_t(column)].at(statement, column));
    }
    return rows;
}

} // namespace erp
