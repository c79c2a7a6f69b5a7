/*
 * Audits the stored money movements and day totals by deriving them again from the base records
 * and reporting where the two disagree. Differences gather as sentences in one list that passes
 * through each comparison, so an empty list at the end means agreement. The recomputed rows live
 * in a temporary table that exists only while the audit runs; movements are compared first, then
 * the day sums taken from those same rows. A repairing run does all this and any rebuild inside
 * one transaction.
 */
#include "database/accounts/money_ledger_check.h"

#include "database/accounts/account_sort_key.h"
#include "database/accounts/money_ledger.h"
#include "database/accounts/money_movement_rules.h"
#include "database/sqlite/database.h"

namespace erp {

namespace {

// Leaves out the table's own id, which numbers rows by insertion and could differ between two
// otherwise equal tables.
const QString kRowColumns = QStringLiteral("unit, src, date, sort, type, direction, description, mode, branch, "
                                           "shown_branch, amount, listed, cash, in_paise, out_paise, expense_id");

} // namespace

// Appends its own LIMIT, so `sql` must not end in one. Rows read like "tbl=bills, id=7;
// tbl=expenses, id=2", and a NULL shows as an empty value.
QString MoneyLedgerCheck::sample(const SqlReader &reader, const QString &sql)
{
    QStringList lines;
    for (const Row &row : reader.rawQuery(sql + QStringLiteral(" LIMIT 3"))) {
        QStringList values;
        for (auto value = row.cbegin(); value != row.cend(); ++value)
            values << value.key() + QLatin1Char('=') + value.value().toString();
        lines << values.join(QStringLiteral(", "));
    }
    return lines.join(QStringLiteral("; "));
}

void MoneyLedgerCheck::compare(const SqlReader &reader, const QString &what, const QString &kept,
                               const QString &recomputed, QStringList &found)
{
    // EXCEPT matches columns by position, treats NULLs as equal and drops duplicates, so repeated
    // rows must arrive already counted.
    const QString only = QStringLiteral("SELECT * FROM (%1 EXCEPT %2)");
    const QString extra = only.arg(kept, recomputed);
    const QString missing = only.arg(recomputed, kept);
    const qint64 extraRows = reader.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(extra)).toLongLong();
    const qint64 missingRows = reader.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(missing)).toLongLong();
    // The sample is filled in last because its text comes from records: a "%1" in a description
    // would otherwise be taken as a placeholder by a later arg().
    if (extraRows > 0)
        found << QStringLiteral("%1 kept but not recomputed (%2): %3")
                     .arg(what)
                     .arg(extraRows)
                     .arg(sample(reader, extra));
    if (missingRows > 0) {
        found << QStringLiteral("%1 recomputed but not kept (%2): %3")
                     .arg(what)
                     .arg(missingRows)
                     .arg(sample(reader, missing));
    }
}

QStringList MoneyLedgerCheck::differences(SqlExecutor &db)
{
    QStringList found;
    if (!db.tableExists(MoneyLedger::kMovements) || !db.tableExists(MoneyLedger::kDayTotals))
        return {QStringLiteral("The kept account money tables are missing")};
    const qint64 pending = db.scalar(QStringLiteral("SELECT COUNT(*) FROM money_ledger_pending")).toLongLong();
    // Pending marks count as a difference by themselves, even when all figures agree, and so are
    // enough to cause a rebuild.
    if (pending > 0)
        found << QStringLiteral("%1 money records written without the ledger: %2")
                     .arg(pending)
                     .arg(sample(db, QStringLiteral("SELECT tbl, id FROM money_ledger_pending")));
    // The derivation's INSERTs call the sort key SQL function, so it must be registered before the
    // loop below.
    MoneyMovementRules::install(db);
    AccountSortKey::forgetSteadyDays();
    // Clears what a run that stopped before its final DROP may have left on this connection.
    db.execute(QStringLiteral("DROP TABLE IF EXISTS temp.money_check_movements"));
    db.execute(QStringLiteral("CREATE TEMP TABLE money_check_movements (id INTEGER PRIMARY KEY, ") +
               MoneyMovementRules::tableColumns() + QStringLiteral(")"));
    const QString branch = MoneyLedger::developerBranch(db);
    MoneyLedger ledger(db);
    for (int index = 0; index < MoneyMovementRules::UnitCount; ++index) {
        const auto unit = static_cast<MoneyMovementRules::Unit>(index);
        // Passing false for `marked` reads every record, whatever the pending table lists.
        if (ledger.derives(unit))
            MoneyMovementRules::derive(db, QStringLiteral("temp.money_check_movements"), unit, false, branch);
    }
    // Rows as a multiset: each distinct row with how often it occurs.
    const QString rows = QStringLiteral("SELECT %1, COUNT(*) AS times FROM %2 GROUP BY %1");
    // With the count as a column, a row kept twice but derived once shows on both sides: times=2
    // as extra, times=1 as missing.
    compare(db, QStringLiteral("Movement rows"), rows.arg(kRowColumns, QStringLiteral("main.money_movements")),
            rows.arg(kRowColumns, QStringLiteral("temp.money_check_movements")), found);
    const QString days = QStringLiteral("SELECT branch, day, cash_in, cash_out, digital_in, digital_out FROM ");
    // All-zero days are dropped from both sides, since a day holding only site-fund expenses sums
    // to zero and need not have a kept row. A cash receipt of 25050 paise adds to cash_in; the
    // same by bank adds to digital_in.
    compare(db, QStringLiteral("Day totals"),
            days + QStringLiteral("money_day_totals WHERE cash_in <> 0 OR cash_out <> 0 OR digital_in <> 0 OR "
                                  "digital_out <> 0"),
            days + QStringLiteral("(SELECT %1 AS branch, %2 AS day, SUM(CASE WHEN cash THEN in_paise ELSE 0 END) AS "
                                  "cash_in, SUM(CASE WHEN cash THEN out_paise ELSE 0 END) AS cash_out, SUM(CASE WHEN "
                                  "cash THEN 0 ELSE in_paise END) AS digital_in, SUM(CASE WHEN cash THEN 0 ELSE "
                                  "out_paise END) AS digital_out FROM temp.money_check_movements GROUP BY 1, 2) WHERE "
                                  "cash_in <> 0 OR cash_out <> 0 OR digital_in <> 0 OR digital_out <> 0")
                       .arg(MoneyLedger::dayBranchKey(), MoneyLedger::dayKey()),
            found);
    db.execute(QStringLiteral("DROP TABLE temp.money_check_movements"));
    for (const MoneyLedger::KeptFigures &kept : MoneyLedger::keptAlso())
        found += kept.differences(db);
    return found;
}

QStringList MoneyLedgerCheck::checkAndRepair(Database &database)
{
    MoneyLedger::ensure(database);
    return database.transaction([](Transaction &txn) {
        // Collected before the rebuild, so the answer describes the state found, not the state
        // left behind.
        QStringList found = differences(txn);
        if (!found.isEmpty())
            MoneyLedger(txn).rebuild();
        return found;
    });
}

} // namespace erp
