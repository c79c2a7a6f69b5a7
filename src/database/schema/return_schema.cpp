/*
 * Builds the SQLite tables that hold return notes, their lines, server cost receipts and credit
 * allocations, with triggers that keep a finished record as it was written. A note starts in state
 * 'posting', gets its lines, and is closed by the change to 'posted'; from then on the triggers
 * refuse edits to its lines and to the note itself, apart from sync_status. ensure makes the
 * tables first, then adds columns an older file lacks, then numbers old notes, and sets the note
 * guards after that. Repeating it keeps the rows already stored.
 */
#include "database/schema/return_schema.h"

#include "database/numbers/document_numbers.h"
#include "database/sales/customer_document_store.h"
#include "database/schema/return_guard_trigger.h"
#include "database/schema/widened_index.h"
#include "database/sqlite/sql_executor.h"

namespace erp {

const QString ReturnSchema::kSaleHistoryIndex = QStringLiteral("idx_stock_history_reference");

namespace {

// A receipt row is written once: the primary key allows one per return and source item, and the
// triggers below refuse to update or delete it whatever it holds.
void createServerCosts(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS return_server_costs ("
                              "return_id INTEGER NOT NULL, source_item_id INTEGER NOT NULL, "
                              "server_return_id INTEGER NOT NULL, receipt_version TEXT NOT NULL, "
                              "cost_paise INTEGER, cost_basis TEXT NOT NULL, "
                              "PRIMARY KEY(return_id, source_item_id))"));
    for (const char *event : {"UPDATE", "DELETE"}) {
        const QString name = QStringLiteral("return_server_costs_") + QString::fromLatin1(event).toLower();
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE %2 ON return_server_costs "
                                  "BEGIN SELECT RAISE(ABORT, 'Server cost receipt cannot be changed'); END")
                       .arg(SqlReader::quoteIdentifier(name), QString::fromLatin1(event)));
    }
}

void createNoteTables(SqlExecutor &db)
{
    // The parts must add up exactly: a total of 11800 may split into 5000 due reduction, 6800
    // credit and 0 refund, while 5000, 6700 and 0 are refused. UNIQUE on request_key lets one
    // request make no more than one note.
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS document_returns ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, request_key TEXT NOT NULL UNIQUE, request_body TEXT NOT NULL, "
        "kind TEXT NOT NULL CHECK(kind IN ('sale','purchase')), source_id INTEGER NOT NULL, "
        "source_number TEXT NOT NULL, party_id INTEGER NOT NULL, branch TEXT NOT NULL, return_date TEXT NOT NULL, "
        "financial_year TEXT NOT NULL, reason TEXT NOT NULL, actor_id INTEGER NOT NULL, "
        "settlement TEXT NOT NULL CHECK(settlement IN ('credit','immediateRefund')), payment_mode TEXT NOT NULL, "
        "reference TEXT NOT NULL, total_paise INTEGER NOT NULL CHECK(total_paise>0), "
        "due_reduction_paise INTEGER NOT NULL, credit_paise INTEGER NOT NULL, refund_paise INTEGER NOT NULL, "
        "state TEXT NOT NULL DEFAULT 'posting' CHECK(state IN ('posting','posted')), "
        "sync_status TEXT NOT NULL DEFAULT 'pending', note_number TEXT, "
        "CHECK(total_paise=due_reduction_paise+credit_paise+refund_paise))"));
    // A source item can stand on a note once, so its returned units go into one line's quantity.
    // cost_paise may be NULL, which is not the same as a cost of 0; cost_basis reads 'unknown'
    // when the insert leaves it out.
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS document_return_lines ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, return_id INTEGER NOT NULL REFERENCES document_returns(id), "
        "source_item_id INTEGER NOT NULL, product_id INTEGER, quantity INTEGER NOT NULL CHECK(quantity>0), "
        "snapshot TEXT NOT NULL, taxable_paise INTEGER NOT NULL, cgst_paise INTEGER NOT NULL, "
        "sgst_paise INTEGER NOT NULL, igst_paise INTEGER NOT NULL, total_paise INTEGER NOT NULL, "
        "serial_ids TEXT NOT NULL, cost_paise INTEGER, cost_basis TEXT NOT NULL DEFAULT 'unknown', "
        "UNIQUE(return_id, source_item_id))"));
}

void addCostColumns(SqlExecutor &db)
{
    // Each on its own: a file that got only the first must still get the second.
    const QStringList columns = db.tableColumns(QStringLiteral("document_return_lines"));
    if (!columns.contains(QStringLiteral("cost_paise")))
        db.execute(QStringLiteral("ALTER TABLE document_return_lines ADD COLUMN cost_paise INTEGER"));
    if (!columns.contains(QStringLiteral("cost_basis"))) {
        // SQLite adds a NOT NULL column only with a non-null default, so the lines already stored
        // take 'unknown' here, while a newly added cost_paise reads as NULL for them.
        db.execute(
            QStringLiteral("ALTER TABLE document_return_lines ADD COLUMN cost_basis TEXT NOT NULL DEFAULT 'unknown'"));
    }
}

// Every posted note carries its own credit or debit note number, taken when
// it is posted. Notes posted before numbers were kept take theirs in the
// order they were posted, once; the guard that freezes a posted note is made
// again below with the number among its columns.
void addNoteNumbers(SqlExecutor &db)
{
    if (!db.tableColumns(QStringLiteral("document_returns")).contains(QStringLiteral("note_number")))
        db.execute(QStringLiteral("ALTER TABLE document_returns ADD COLUMN note_number TEXT"));
    const Rows unnumbered = db.rawQuery(QStringLiteral(
        "SELECT id, kind FROM document_returns WHERE note_number IS NULL AND state = 'posted' ORDER BY id"));
    // A guard that already names note_number would abort the updates below, because these notes
    // are posted. With nothing to number it stays in place.
    if (!unnumbered.isEmpty())
        db.execute(QStringLiteral("DROP TRIGGER IF EXISTS return_note_immutable"));
    for (const Row &note : unnumbered) {
        const ReturnKind kind = note.value(QStringLiteral("kind")).toString() == QLatin1String("sale")
                                    ? ReturnKind::sale
                                    : ReturnKind::purchase;
        // The number is asked for anew on each pass, after the note before it has been stored; do
        // not gather the numbers ahead of the updates.
        db.rawUpdate(QStringLiteral("UPDATE document_returns SET note_number = ? WHERE id = ?"),
                     {DocumentNumbers::peek(db, DocumentNumbers::forReturn(kind)), note.value(QStringLiteral("id"))});
    }
    // Two notes with the same number are refused, while notes without one, such as those still in
    // 'posting', stay out of the index.
    db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_returns_note_number ON "
                              "document_returns(note_number) WHERE note_number IS NOT NULL"));
}

// Ties the lines to their note's state: they can be added, changed or removed while the note is
// 'posting' and are fixed once it is 'posted'. Lines therefore have to be written before the state
// is changed.
void createLineGuards(SqlExecutor &db)
{
    // An INSERT trigger has no OLD row and a DELETE trigger no NEW one, so each event names the
    // row its note is looked up by; UPDATE uses the line as it stood before the change.
    const struct {
        const char *event;
        const char *row;
    } guards[] = {{"INSERT", "NEW"}, {"UPDATE", "OLD"}, {"DELETE", "OLD"}};
    for (const auto &guard : guards) {
        const QString event = QString::fromLatin1(guard.event);
        const QString name = QStringLiteral("return_lines_") + event.toLower() + QStringLiteral("_guard");
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE %2 ON document_return_lines "
                                  "WHEN (SELECT state FROM document_returns WHERE id=%3.return_id)='posted' "
                                  "BEGIN SELECT RAISE(ABORT, 'Posted return items cannot be changed'); END")
                       .arg(SqlReader::quoteIdentifier(name), event, QString::fromLatin1(guard.row)));
    }
}

} // namespace

void ReturnSchema::ensureSaleHistoryIndex(SqlExecutor &db)
{
    // A bill's SALE history proves the cost of returned units, and the
    // reports price each returned line by summing its bill's sale movements
    // of the product: with those columns in the index the sums read it
    // alone, where by the reference alone every movement was looked up in
    // the table, a page read apiece over years of stock.
    WidenedIndex::ensure(db, kSaleHistoryIndex, QStringLiteral("stock_history"),
                         {QStringLiteral("reference_id"), QStringLiteral("product_id"), QStringLiteral("entry_type"),
                          QStringLiteral("reference_type"), QStringLiteral("quantity_change"),
                          QStringLiteral("unit_cost")});
}

void ReturnSchema::ensure(SqlExecutor &db)
{
    createServerCosts(db);
    createNoteTables(db);
    addCostColumns(db);
    addNoteNumbers(db);
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_returns_source ON document_returns(kind,source_id)"));
    // The return list reads the posted notes of a kind newest first, a page
    // at a time.
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_returns_listed ON document_returns(kind,state,return_date,id)"));
    // The table's own unique key starts with return_id; this index starts with the source item, to
    // find the notes that returned it.
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_return_lines_source ON document_return_lines(source_item_id,return_id)"));
    ensureSaleHistoryIndex(db);
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS return_note_no_delete BEFORE DELETE ON document_returns "
                              "BEGIN SELECT RAISE(ABORT, 'Return notes cannot be deleted'); END"));
    // The test is on OLD.state, so the update that turns 'posting' into 'posted' still passes and
    // can set note_number along with it. This has to follow addNoteNumbers, which may have dropped
    // the trigger.
    ReturnGuardTrigger::ensure(db, QStringLiteral("return_note_immutable"), QStringLiteral("document_returns"),
                               QStringLiteral("sync_status"), QStringLiteral("OLD.state='posted'"),
                               QStringLiteral("Posted return notes cannot be edited"));
    createLineGuards(db);
    createCreditAllocations(db);
    ensureSync(db);
}

void ReturnSchema::createCreditAllocations(SqlExecutor &db)
{
    // return_id is not unique, so one return's credit may be spread over several rows, but each
    // amount must be above zero and a repeated request_key is refused.
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS return_credit_allocations ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, request_key TEXT NOT NULL UNIQUE, request_body TEXT NOT NULL, "
        "return_id INTEGER NOT NULL REFERENCES document_returns(id), "
        "kind TEXT NOT NULL CHECK(kind IN ('sale','purchase')), target_id INTEGER NOT NULL, "
        "party_id INTEGER NOT NULL, branch TEXT NOT NULL, amount_paise INTEGER NOT NULL CHECK(amount_paise>0), "
        "allocation_date TEXT NOT NULL, actor_id INTEGER NOT NULL, sync_status TEXT NOT NULL DEFAULT 'pending')"));
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_return_credit_target ON return_credit_allocations(kind,target_id)"));
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_return_credit_source ON return_credit_allocations(return_id)"));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS return_credit_no_delete BEFORE DELETE ON "
                              "return_credit_allocations "
                              "BEGIN SELECT RAISE(ABORT, 'Credit allocations cannot be deleted'); END"));
    // No extra condition is passed, so a row is frozen from the moment it is inserted, unlike a
    // note, which stays open until it is posted.
    ReturnGuardTrigger::ensure(db, QStringLiteral("return_credit_immutable"),
                               QStringLiteral("return_credit_allocations"), QStringLiteral("sync_status"), QString(),
                               QStringLiteral("Credit allocations cannot be edited"));
}

} // namespace erp
