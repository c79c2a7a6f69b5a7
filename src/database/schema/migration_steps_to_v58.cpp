#include "database/accounts/money_ledger.h"
#include "database/schema/migration_steps.h"

#include <QString>

namespace erp {

void migrateToV58(SqlExecutor &db)
{
    // The counters that told gathered money rows which tables changed go:
    // the money is kept in the file now.
    for (const QString &table : MoneyLedger::sourceTables()) {
        for (const char *event : {"insert", "update", "delete"}) {
            db.execute(
                QStringLiteral("DROP TRIGGER IF EXISTS ") +
                SqlReader::quoteIdentifier(QStringLiteral("account_money_%1_%2").arg(table, QLatin1String(event))));
        }
    }
    db.execute(QStringLiteral("DROP TABLE IF EXISTS account_money_changes"));
    MoneyLedger::ensureSchema(db);
}

} // namespace erp
