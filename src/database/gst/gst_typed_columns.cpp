/*
 * Runs one statement and hands out each row's columns from left to right, every read moving on to
 * the next column. Values whose stored type already fits are taken straight from the cell; others
 * go through GstFilingRules, so a number stored as text is still read by the lenient rules.
 */
#include "database/gst/gst_typed_columns.h"

#include "database/sqlite/sql_reader.h"

namespace erp {

GstTypedColumns::GstTypedColumns(const SqlReader &reader, const QString &sql, const QVariantList &args)
    : m_statement(reader, sql)
{
    // SQLite numbers its parameters from 1, the list from 0.
    for (int i = 0; i < args.size(); ++i)
        m_statement.bind(i + 1, args.at(i));
}

std::optional<QString> GstTypedColumns::text(RecentTexts<QString> *shared)
{
    // The column is passed even when the value turns out to be missing, so the reads that follow
    // stay aligned.
    const int column = m_column++;
    const Statement::Cell cell = m_statement.cell(column);
    if (cell.type == Statement::ColumnType::Text) {
        const auto make = [&cell] { return QString::fromUtf8(cell.utf8); };
        return shared ? shared->at(cell.utf8, make) : make();
    }
    if (cell.type == Statement::ColumnType::Null)
        return std::nullopt;
    return GstFilingRules::text(ColumnReader::value(m_statement, column));
}

double GstTypedColumns::number()
{
    const int column = m_column++;
    const Statement::Cell cell = m_statement.cell(column);
    if (cell.type == Statement::ColumnType::Integer || cell.type == Statement::ColumnType::Real)
        return cell.real;
    return GstFilingRules::number(ColumnReader::value(m_statement, column));
}

qint64 GstTypedColumns::id()
{
    const int column = m_column++;
    const Statement::Cell cell = m_statement.cell(column);
    if (cell.type == Statement::ColumnType::Integer)
        return cell.integer;
    return GstFilingRules::id(ColumnReader::value(m_statement, column));
}

} // namespace erp
