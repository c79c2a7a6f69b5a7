/*
 * Sums two numeric columns of a query in one pass, over all rows and per text key.
 * detail::forEachRow drives the query, and the callback reads key and numbers straight from the
 * current row. Keys stay UTF-8 bytes during the pass and become QStrings once at the end, which
 * spares a conversion per row.
 */
#include "database/sqlite/sql_keyed_totals.h"

#include "database/sqlite/sql_connection.h"

#include <QByteArray>

#include <utility>
#include <vector>

#include <sqlite3.h>

namespace erp {

namespace {

void add(SqlKeyedTotals::Totals &totals, sqlite3_stmt *statement)
{
    if (sqlite3_column_type(statement, 1) != SQLITE_NULL)
        totals.first += sqlite3_column_double(statement, 1);
    if (sqlite3_column_type(statement, 2) != SQLITE_NULL)
        totals.second += sqlite3_column_double(statement, 2);
}

} // namespace

SqlKeyedTotals::Result SqlKeyedTotals::sum(const SqlReader &reader, const QString &sql, const QVariantList &args)
{
    Result result;
    // Few keys: a short list searched from the last one found, as rows of
    // one key tend to come together.
    std::vector<std::pair<QByteArray, Totals>> keyed;
    std::size_t last = 0;
    detail::forEachRow(reader.connection(), sql, args, [&](sqlite3_stmt *statement) {
        add(result.all, statement);
        if (sqlite3_column_type(statement, 0) != SQLITE_TEXT)
            return;
        // The view points into SQLite's memory and holds for this row only, which is why a new key
        // is copied with toByteArray.
        const QByteArrayView key(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                 sqlite3_column_bytes(statement, 0));
        // For keys A, A, B the first adds entry 0, the second matches it without a search, and B
        // searches from the start, finds nothing and becomes entry 1.
        if (last >= keyed.size() || keyed[last].first != key) {
            last = 0;
            while (last < keyed.size() && keyed[last].first != key)
                ++last;
            if (last == keyed.size())
                keyed.emplace_back(key.toByteArray(), Totals{});
        }
        add(keyed[last].second, statement);
    });
    for (const auto &[key, totals] : keyed) {
        // Added rather than assigned, because byte strings that differ in invalid UTF-8 can decode
        // to the same QString.
        Totals &named = result.byKey[QString::fromUtf8(key)];
        named.first += totals.first;
        named.second += totals.second;
    }
    return result;
}

} // namespace erp
