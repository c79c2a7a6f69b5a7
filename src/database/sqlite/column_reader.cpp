/*
 * Turns the cells of a stepped statement into QVariants or doubles, addressed by column index.
 * table() joins the parts: columnsOrNull() fixes the select list, then each cell goes through its
 * column's SharedTexts into the RowTable. Blobs take the slower way through Statement::value.
 */
#include "database/sqlite/column_reader.h"

#include "database/sqlite/sql_reader.h"
#include "utils/money.h"

#include <QSet>

namespace erp {

namespace {

// A cell other than a blob as the row maps carry it.
QVariant valueOf(const Statement::Cell &cell)
{
    // Blobs would fall into the default branch with NULL and be lost, so callers must divert them
    // first.
    switch (cell.type) {
    case Statement::ColumnType::Integer:
        return QVariant(cell.integer);
    case Statement::ColumnType::Real:
        return QVariant(cell.real);
    case Statement::ColumnType::Text:
        return QVariant(QString::fromUtf8(cell.utf8));
    default:
        return QVariant();
    }
}

} // namespace

QVariant ColumnReader::SharedTexts::at(const Statement &statement, int column)
{
    const Statement::Cell cell = statement.cell(column);
    if (cell.type != Statement::ColumnType::Text)
        return cell.type == Statement::ColumnType::Blob ? statement.value(column) : valueOf(cell);
    return m_texts.at(cell.utf8, [&cell] { return valueOf(cell); });
}

QString ColumnReader::columnsOrNull(const SqlReader &reader, const QString &table, const QStringList &wanted)
{
    const QSet<QString> &present = reader.columnSet(table);
    QStringList columns;
    // If a table lacks b, wanted a, b, c selects a, NULL, c, and c stays at index 2.
    for (const QString &column : wanted)
        columns << (present.contains(column) ? SqlReader::quoteIdentifier(column) : QStringLiteral("NULL"));
    return columns.join(QStringLiteral(", "));
}

double ColumnReader::number(const Statement &statement, int column)
{
    const Statement::Cell cell = statement.cell(column);
    switch (cell.type) {
    case Statement::ColumnType::Integer:
    case Statement::ColumnType::Real:
        // Integers are read from real as well, so Statement::cell has to fill it for both types.
        return cell.real;
    case Statement::ColumnType::Text:
        return Lenient::toDouble(valueOf(cell));
    default:
        return Lenient::toDouble(statement.value(column));
    }
}

QVariant ColumnReader::value(const Statement &statement, int column)
{
    const Statement::Cell cell = statement.cell(column);
    return cell.type == Statement::ColumnType::Blob ? statement.value(column) : valueOf(cell);
}

RowTable ColumnReader::table(const SqlReader &reader, const QString &table, const QStringList &wanted, Order order)
{
    RowTable rows(wanted);
    if (!reader.tableExists(table))
        return rows;
    // NewestFirst sorts by id even when id is not wanted, so the table must have that column.
    Statement statement(reader,
                        QStringLiteral("SELECT %1 FROM %2%3")
                            .arg(columnsOrNull(reader, table, wanted), SqlReader::quoteIdentifier(table),
                                 order == Order::NewestFirst ? QStringLiteral(" ORDER BY id DESC") : QString()));
    const int count = int(wanted.size());
    // One cache for each column, so a column of varied texts cannot crowd out the repeats of
    // another.
    std::vector<SharedTexts> shared(static_cast<std::size_t>(count));
    std::vector<QVariant> &values = rows.values();
    while (statement.next()) {
        // Values lie row after row: with 3 columns, row 2 column 1 (from 0) is at index 7. Each
        // row must therefore push exactly count values.
        for (int column = 0; column < count; ++column)
            values.push_back(shared[std::size_t(column)].at(statement, column));
    }
    return rows;
}

} // namespace erp
