#pragma once

#include "database/sqlite/sql_reader.h"

#include <QHash>
#include <QString>
#include <QVariantList>

namespace erp {

// Two totals per text key over the rows of a query, summed in one pass as
// the rows come: SQLite's GROUP BY sorts every row first, which over
// hundreds of thousands of rows and a handful of keys costs several times
// the pass itself. Totals add as TOTAL() does (NULL adds nothing).
class SqlKeyedTotals {
public:
    struct Totals {
        double first = 0;
        double second = 0;
    };
    struct Result {
        // Every row.
        Totals all;
        // Rows whose key is text, by that text; rows of any other key count
        // only in all.
        QHash<QString, Totals> byKey;
    };

    // `sql` reads only and answers rows of (key, first, second).
    static Result sum(const SqlReader &reader, const QString &sql, const QVariantList &args = {});
};

} // namespace erp
