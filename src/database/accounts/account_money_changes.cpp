/*
 * Counts writes to the money tables through SQLite triggers, so that two looks at the database can
 * be compared cheaply. ensure() sets up the counter table, a random file token and three triggers
 * for each listed table that exists. read() collects counters, root pages and highest rowids into
 * a Snapshot, and onlyAppended() decides from two states of one table whether its new rows can be
 * read alone. They share the account_money_changes table and the name prefix of the triggers;
 * ensure() is the one that writes.
 */
#include "database/accounts/account_money_changes.h"

#include "database/sqlite/transaction.h"

#include <QRandomGenerator>
#include <QSet>

namespace erp {

namespace {

// The SQL texts below spell this name out again, so a change here has to be made there too.
const QString kCounters = QStringLiteral("account_money_changes");
// Key of a row that stands for the file instead of a table; its token sits in the "inserts"
// column.
const QString kFileRow = QStringLiteral("#file");

// For `bills` and "insert" this gives account_money_bills_insert. The catalogue queries find the
// triggers by the account_money_ prefix, so it must stay the same in both places.
QString triggerName(const QString &table, const char *event)
{
    return QStringLiteral("account_money_%1_%2").arg(table, QLatin1String(event));
}

// A count of 3 gives "?, ?, ?", one mark for each value bound from tableArgs().
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QVariantList tableArgs()
{
    QVariantList args;
    for (const QString &table : AccountMoneyChanges::tables())
        args << table;
    return args;
}

// Despite its name it answers how many counting triggers are found on the listed tables, and sets
// `present` to how many of those tables exist.
qint64 expectedTriggers(const SqlReader &reader, qint64 &present)
{
    const QVariantList args = tableArgs();
    present = reader
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN (%1)")
                              .arg(placeholders(args.size())),
                          args)
                  .toLongLong();
    // In GLOB an underscore matches only itself, while in LIKE it would match any character.
    return reader
        .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name GLOB "
                               "'account_money_*' AND tbl_name IN (%1)")
                    .arg(placeholders(args.size())),
                args)
        .toLongLong();
}

} // namespace

// A table added here gets its triggers from the next ensure() that finds it in the file. Removing
// a name does not drop its triggers, but read() then passes over that table.
const QStringList &AccountMoneyChanges::tables()
{
    static const QStringList list = {
        QStringLiteral("customer_payments"), QStringLiteral("bills"),
        QStringLiteral("payment_history"),   QStringLiteral("supplier_payments"),
        QStringLiteral("document_returns"),  QStringLiteral("expenses"),
        QStringLiteral("esavai_expenses"),   QStringLiteral("staff_site_fund_expenses"),
        QStringLiteral("staff_site_funds"),  QStringLiteral("esavai_bills"),
        QStringLiteral("developer_sales"),   QStringLiteral("staff_advances"),
        QStringLiteral("staff_payrolls"),    QStringLiteral("loans"),
        QStringLiteral("loan_payments"),     QStringLiteral("account_journal"),
    };
    return list;
}

void AccountMoneyChanges::ensure(Database &database)
{
    qint64 present = 0;
    if (database.tableExists(kCounters) && expectedTriggers(database, present) == present * 3)
        return;
    // One transaction makes counter rows and triggers appear together. Each statement leaves what
    // already exists alone, so a later run fills gaps without resetting any count.
    database.transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS account_money_changes (table_name TEXT PRIMARY KEY, "
                                   "inserts INTEGER NOT NULL DEFAULT 0, changes INTEGER NOT NULL DEFAULT 0)"));
        // The shift clears the top bit, so the number fits SQLite's signed 64-bit integer without
        // turning negative. A token already stored is kept; a new one would make every earlier
        // Snapshot differ.
        txn.execute(QStringLiteral("INSERT OR IGNORE INTO account_money_changes (table_name, inserts) VALUES (?, ?)"),
                    {kFileRow, static_cast<qint64>(QRandomGenerator::system()->generate64() >> 1)});
        for (const QString &table : tables()) {
            if (!txn.tableExists(table))
                continue;
            txn.execute(QStringLiteral("INSERT OR IGNORE INTO account_money_changes (table_name) VALUES (?)"), {table});
            // Names come from the list above, never from input.
            const QString quoted = SqlReader::quoteIdentifier(table);
            // Inserts get their own column because added rows can be read alone, while an update
            // or delete may alter rows already gathered.
            for (const auto &[event, column] :
                 {std::pair{"insert", "inserts"}, std::pair{"update", "changes"}, std::pair{"delete", "changes"}}) {
                // SQLite fires these triggers once per row, so one statement inserting five rows
                // adds five.
                txn.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN UPDATE "
                                           "account_money_changes SET %4 = %4 + 1 WHERE table_name = '%5'; END")
                                .arg(SqlReader::quoteIdentifier(triggerName(table, event)),
                                     QString::fromLatin1(event).toUpper(), quoted, QLatin1String(column), table));
            }
        }
    });
}

// The queries must see one state of the file: a write between them could pair an old insert count
// with a newer highest rowid and mislead onlyAppended().
AccountMoneyChanges::Snapshot AccountMoneyChanges::read(const SqlReader &reader)
{
    Snapshot snapshot;
    const QVariantList args = tableArgs();
    for (const Row &row : reader.rawQuery(
             QStringLiteral("SELECT name, rootpage FROM sqlite_master WHERE type = 'table' AND name IN (%1)")
                 .arg(placeholders(args.size())),
             args)) {
        // Only tables found in the file get an entry here; the lookups further down use find() so
        // as not to add others.
        TableState &state = snapshot.tables[row.value(QStringLiteral("name")).toString()];
        state.exists = true;
        state.rootPage = row.value(QStringLiteral("rootpage")).toLongLong();
    }
    for (const Row &row : reader.rawQuery(
             QStringLiteral("SELECT tbl_name, COUNT(*) AS n FROM sqlite_master WHERE type = 'trigger' AND name GLOB "
                            "'account_money_*' GROUP BY tbl_name"))) {
        const auto it = snapshot.tables.find(row.value(QStringLiteral("tbl_name")).toString());
        // With fewer than three triggers some kind of write would go uncounted.
        if (it != snapshot.tables.end())
            it->watched = row.value(QStringLiteral("n")).toLongLong() == 3;
    }
    QSet<QString> counted;
    if (reader.tableExists(kCounters)) {
        for (const Row &row :
             reader.rawQuery(QStringLiteral("SELECT table_name, inserts, changes FROM account_money_changes"))) {
            const QString table = row.value(QStringLiteral("table_name")).toString();
            if (table == kFileRow) {
                snapshot.fileToken = row.value(QStringLiteral("inserts")).toLongLong();
                continue;
            }
            // A counter row can outlive its table, so one without an entry is passed over.
            const auto it = snapshot.tables.find(table);
            if (it == snapshot.tables.end())
                continue;
            counted.insert(table);
            it->inserts = row.value(QStringLiteral("inserts")).toLongLong();
            it->changes = row.value(QStringLiteral("changes")).toLongLong();
        }
    }
    // Without its counter row a table's triggers count nothing.
    for (auto it = snapshot.tables.begin(); it != snapshot.tables.end(); ++it)
        it->watched = it->watched && counted.contains(it.key());
    // An empty table gives 0, so that any later row with a positive rowid counts as above it.
    for (auto it = snapshot.tables.begin(); it != snapshot.tables.end(); ++it) {
        it->maxId =
            reader
                .scalar(
                    QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM %1").arg(SqlReader::quoteIdentifier(it.key())))
                .toLongLong();
    }
    return snapshot;
}

// With 40 inserts and highest id 52 before, and 43 inserts now, exactly three rows must lie above
// 52. If one new row took a free id below 52, only two do, and the answer is false. The file token
// is not compared here; that is left to the caller.
bool AccountMoneyChanges::onlyAppended(const SqlReader &reader, const QString &table, const TableState &before,
                                       const TableState &now)
{
    // The triggers only ever add, so a lower insert count means the counter was started anew. A
    // different root page means the table was rebuilt or moved, and the old highest id proves
    // nothing.
    if (!before.exists || !now.exists || !before.watched || !now.watched || before.rootPage != now.rootPage ||
        before.changes != now.changes || now.inserts < before.inserts)
        return false;
    // This counts rows as `reader` sees them now, so it has to see the same state that `now` was
    // read from.
    const qint64 above =
        reader
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE rowid > ?").arg(SqlReader::quoteIdentifier(table)),
                    {before.maxId})
            .toLongLong();
    return above == now.inserts - before.inserts;
}

} // namespace erp
