#pragma once

#include "database/sqlite/sql_executor.h"

#include <QStringList>

namespace erp {

class Database;

// Recomputes the kept account money from the base records with the plain
// rules (every record derived whole, into temporary tables) and compares it
// with what MoneyLedger kept: a writer that skipped the ledger, or a rule the
// ledger applied by record differently from the whole, shows as a difference.
class MoneyLedgerCheck {
public:
    // What differs, a sentence per kind of difference with a few of its rows;
    // empty when the kept money is the recomputed money.
    static QStringList differences(SqlExecutor &db);
    // The check on `database` in a transaction of its own; when it finds a
    // difference the kept money is rebuilt in that transaction. Answers the
    // differences found.
    static QStringList checkAndRepair(Database &database);

    // For the kept figures checked with it: a few rows of `sql` as text, and
    // the sentences for the rows only `kept` or only `recomputed` holds (each
    // a query of distinct rows; both with the same columns).
    static QString sample(const SqlReader &reader, const QString &sql);
    static void compare(const SqlReader &reader, const QString &what, const QString &kept, const QString &recomputed,
                        QStringList &found);
};

} // namespace erp
