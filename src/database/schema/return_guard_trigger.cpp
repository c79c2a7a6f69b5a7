/*
 * Freezes a table's rows with one SQLite trigger built from the table's current column list,
 * leaving a single column free to change. The wanted text is put together first and compared with
 * the stored one, so a call that finds them equal writes nothing.
 */
#include "database/schema/return_guard_trigger.h"

#include <QStringList>

namespace erp {

void ReturnGuardTrigger::ensure(SqlExecutor &db, const QString &name, const QString &table, const QString &freeColumn,
                                const QString &extraCondition, const QString &message)
{
    QStringList tests;
    for (const QString &column : db.tableColumns(table)) {
        if (column == freeColumn)
            continue;
        const QString quoted = SqlReader::quoteIdentifier(column);
        // IS NOT counts NULL to 5 as a change and NULL to NULL as none, where != would yield NULL
        // for both.
        tests << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(quoted);
    }
    // Without the brackets AND would bind tighter than OR, and extraCondition would limit just the
    // first column test.
    QString condition = QStringLiteral("(") + tests.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    if (!extraCondition.isEmpty())
        condition = extraCondition + QStringLiteral(" AND ") + condition;
    QString escapedMessage = message;
    escapedMessage.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString sql =
        QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2 FOR EACH ROW WHEN %3 "
                       "BEGIN SELECT RAISE(ABORT, '%4'); END")
            .arg(SqlReader::quoteIdentifier(name), SqlReader::quoteIdentifier(table), condition, escapedMessage);
    // SQLite keeps the CREATE text without IF NOT EXISTS, so the plain form above is what lets the
    // comparison succeed.
    const QVariant stored =
        db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name});
    if (stored.isValid() && !stored.isNull()) {
        if (stored.toString() == sql)
            return;
        db.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(SqlReader::quoteIdentifier(name)));
    }
    db.execute(sql);
}

} // namespace erp
