/*
 * Reads bill or purchase lines from a table the caller names and turns each row into a GstLine,
 * keeping the row's own id in a parallel list. The row is walked strictly left to right through
 * GstTypedColumns, so the column list and the order of the reads in the loop must change together.
 * A caller that needs the lines by id passes the result on to byLineId, which uses the id list to
 * reorder them.
 */
#include "database/gst/gst_line_reader.h"

#include "database/gst/gst_typed_columns.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/sql_reader.h"

#include <algorithm>
#include <numeric>

namespace erp {

namespace {

// The name last: it is read only for a line whose checks may show it.
const QStringList kLineColumns = {QStringLiteral("hsn_code"),       QStringLiteral("quantity"),
                                  QStringLiteral("taxable_amount"), QStringLiteral("gst_percentage"),
                                  QStringLiteral("cgst"),           QStringLiteral("sgst"),
                                  QStringLiteral("igst"),           QStringLiteral("total"),
                                  QStringLiteral("unit"),           QStringLiteral("product_name")};

} // namespace

GstLineReader::Read GstLineReader::read(const SqlReader &reader, const QString &table, const QString &parentColumn,
                                        const QString &where, const QVariantList &args)
{
    // Only the identifiers are quoted here; `where` goes into the statement as it is, and its
    // placeholders are filled from `args` in order.
    GstTypedColumns rows(reader,
                         QStringLiteral("SELECT id, %1, %2 FROM %3 WHERE %4")
                             .arg(SqlReader::quoteIdentifier(parentColumn),
                                  ColumnReader::columnsOrNull(reader, table, kLineColumns),
                                  SqlReader::quoteIdentifier(table), where),
                         args);
    Read read;
    RecentTexts<QString> codes;
    RecentTexts<QString> units;
    while (rows.next()) {
        read.ids.push_back(rows.id());
        GstLine line;
        line.parentId = rows.id();
        // Units and HSN codes repeat across many lines, so each has its own cache of shared texts.
        const std::optional<QString> hsn = rows.text(&codes);
        line.quantity = rows.number();
        line.taxable = rows.number();
        line.rate = rows.number();
        line.cgst = rows.number();
        line.sgst = rows.number();
        line.igst = rows.number();
        line.total = rows.number();
        line.unit = rows.text(&units).value_or(QString()).trimmed();
        // The code is set first, without a name, because mayNameLine judges the line as filled so
        // far. When it says no, the name column is left unread, which is harmless because next()
        // starts again at the first column.
        line.setTexts(std::nullopt, hsn.value_or(QString()));
        if (GstFilingRules::mayNameLine(line))
            line.setTexts(rows.text(), line.hsn);
        read.lines.append(std::move(line));
    }
    return read;
}

GstLines GstLineReader::byLineId(Read read)
{
    // SQLite hands lines over by parent; sorting them here costs far less
    // than its sorter on wide rows, and in the usual file (lines numbered as
    // their bills) they already are in order.
    if (std::is_sorted(read.ids.begin(), read.ids.end()))
        return std::move(read.lines);
    // Sorts positions instead of the lines themselves: ids 7, 3, 5 turn the order 0, 1, 2 into 1,
    // 2, 0, and the lines are then copied out as 3, 5, 7.
    std::vector<qsizetype> order(read.ids.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&read](qsizetype a, qsizetype b) { return read.ids[std::size_t(a)] < read.ids[std::size_t(b)]; });
    GstLines sorted;
    sorted.reserve(read.lines.size());
    for (const qsizetype index : order)
        sorted.append(read.lines.at(index));
    return sorted;
}

} // namespace erp
