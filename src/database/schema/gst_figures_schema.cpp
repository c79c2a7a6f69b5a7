/*
 * Creates the tables of GstFigureLedger and the triggers on its line tables, and refills the
 * figures when rows may have been written unwatched. The tables come before the triggers that
 * write to them, and the refill comes last so it reads every line table once.
 * GstFiguresSchema::ensure does this at once, then gives MoneyLedger the same functions as
 * callbacks.
 */
#include "database/schema/gst_figures_schema.h"

#include "database/accounts/money_ledger.h"
#include "database/gst/gst_figure_ledger.h"
#include "database/sqlite/sql_executor.h"

namespace erp {

namespace {

void makeTriggers(SqlExecutor &db, const GstFigureLedger::LineTable &lines)
{
    const QString quoted = SqlReader::quoteIdentifier(lines.table);
    const auto name = [&lines](const char *event) { return GstFigureLedger::triggerName(lines.table, event); };
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 BEGIN %3 END")
                   .arg(name("ins"), quoted, GstFigureLedger::markStatement(lines, "NEW")));
    // An update marks by both rows: a line moved from one bill to another changes the figures of
    // each.
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE ON %2 BEGIN %3 %4 END")
                   .arg(name("upd"), quoted, GstFigureLedger::markStatement(lines, "OLD"),
                        GstFigureLedger::markStatement(lines, "NEW")));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN %3 END")
                   .arg(name("del"), quoted, GstFigureLedger::markStatement(lines, "OLD")));
}

void make(SqlExecutor &db)
{
    // Kept before their rows held the unit of their lines: made again.
    const bool unitless = db.tableExists(GstFigureLedger::kFigures) &&
                          !db.columnSet(GstFigureLedger::kFigures).contains(QStringLiteral("unit"));
    // CREATE TABLE IF NOT EXISTS would leave the old layout in place, so the table has to go
    // first.
    if (unitless)
        db.execute(QStringLiteral("DROP TABLE ") + GstFigureLedger::kFigures);
    if (!unitless && GstFigureLedger::complete(db))
        return;
    // Read after the drop, so a table dropped just above counts as missing and is filled again.
    bool fill = !db.tableExists(GstFigureLedger::kFigures);
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2) WITHOUT ROWID")
                   .arg(GstFigureLedger::kFigures, GstFigureLedger::tableColumns()));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS gst_figures_pending (kind INTEGER NOT NULL, id INTEGER NOT "
                              "NULL, PRIMARY KEY (kind, id)) WITHOUT ROWID"));
    for (const GstFigureLedger::LineTable &lines : GstFigureLedger::lineTables()) {
        // Tested before the triggers are made; afterwards the table would look watched and its
        // earlier lines would be missed.
        if (!db.tableExists(lines.table) || GstFigureLedger::watched(db, lines))
            continue;
        // Lines written while nothing watched them are taken in whole.
        fill =
            fill ||
            db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(SqlReader::quoteIdentifier(lines.table)))
                    .toLongLong() != 0;
        makeTriggers(db, lines);
    }
    if (fill)
        GstFigureLedger(db).rebuild();
}

void settle(SqlExecutor &db)
{
    GstFigureLedger(db).settle();
}

void rebuild(SqlExecutor &db)
{
    // make returns early when all is there, so the rebuild below can't rely on its fill.
    make(db);
    GstFigureLedger(db).rebuild();
}

} // namespace

void GstFiguresSchema::ensure(SqlExecutor &db)
{
    make(db);
    MoneyLedger::keepAlso({QStringLiteral("gst-figures"), settle, rebuild, GstFigureLedger::differences, make});
}

} // namespace erp
