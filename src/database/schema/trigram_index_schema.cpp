#include "database/schema/trigram_index_schema.h"

#include "database/sqlite/trigram_search_index.h"

#include <QStringList>

namespace erp {

namespace {

bool named(const SqlReader &db, const QString &name)
{
    return !db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"), {name}).isEmpty();
}

// Makes the trigger as written here, replacing one of the same name that an
// earlier program made otherwise.
void ensureTrigger(SqlExecutor &db, const QString &name, const QString &sql)
{
    const Rows rows =
        db.rawQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name});
    if (!rows.isEmpty() && rows.first().value(QStringLiteral("sql")).toString() == sql)
        return;
    db.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
    db.execute(sql);
}

} // namespace

void TrigramIndexSchema::ensure(SqlExecutor &db, const TrigramSearchIndex &index)
{
    const QString table = QString::fromLatin1(index.table());
    const QString source = QString::fromLatin1(index.source());
    if (!named(db, source))
        return;
    QStringList names;
    for (const char *column : index.columns())
        names.append(QString::fromLatin1(column));
    const QString watched = names.join(QStringLiteral(", "));
    const QString columns = index.indexColumns();
    if (!named(db, table)) {
        db.execute(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, tokenize = 'trigram')").arg(table, columns));
        db.execute(QStringLiteral("INSERT INTO %1(rowid, %2) SELECT id, %3 FROM %4 AS src")
                       .arg(table, columns, index.valuesOf(QStringLiteral("src")), source));
    }
    // While a batch holds the index, its changed rows only queue their ids
    // (TrigramSearchIndex::hold); otherwise each change writes the index.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name TEXT PRIMARY KEY) WITHOUT ROWID")
                   .arg(QLatin1String(TrigramSearchIndex::kHolds)));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY)").arg(index.queueTable()));
    const QString held = QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE name = '%2')")
                             .arg(QLatin1String(TrigramSearchIndex::kHolds), table);
    const QString queue = index.queueTable();
    // The insert clears the id first: INSERT OR REPLACE removes the old row
    // without firing the delete trigger.
    const QString fill = QStringLiteral("DELETE FROM %1 WHERE rowid = new.id; "
                                        "INSERT INTO %1(rowid, %2) VALUES (new.id, %3); ")
                             .arg(table, columns, index.valuesOf(QStringLiteral("new")));
    const QString updated = QStringLiteral("AFTER UPDATE OF id, %1 ON %2").arg(watched, source);
    const struct {
        const char *suffix;
        QString event;
        QString when;
        QString body;
    } triggers[] = {
        {"after_insert", QStringLiteral("AFTER INSERT ON ") + source, QStringLiteral("NOT ") + held, fill},
        {"after_update", updated, QStringLiteral("NOT ") + held,
         QStringLiteral("DELETE FROM %1 WHERE rowid = old.id; ").arg(table) + fill},
        {"after_delete", QStringLiteral("AFTER DELETE ON ") + source, QStringLiteral("NOT ") + held,
         QStringLiteral("DELETE FROM %1 WHERE rowid = old.id; ").arg(table)},
        {"held_insert", QStringLiteral("AFTER INSERT ON ") + source, held,
         QStringLiteral("INSERT OR IGNORE INTO %1(id) VALUES (new.id); ").arg(queue)},
        {"held_update", updated, held,
         QStringLiteral("INSERT OR IGNORE INTO %1(id) VALUES (old.id), (new.id); ").arg(queue)},
        {"held_delete", QStringLiteral("AFTER DELETE ON ") + source, held,
         QStringLiteral("INSERT OR IGNORE INTO %1(id) VALUES (old.id); ").arg(queue)},
    };
    for (const auto &trigger : triggers) {
        const QString name = table + QLatin1Char('_') + QLatin1String(trigger.suffix);
        ensureTrigger(db, name,
                      QStringLiteral("CREATE TRIGGER %1 %2 WHEN %3 BEGIN %4END")
                          .arg(name, trigger.event, trigger.when, trigger.body));
    }
    // A hold never outlives its transaction; ids queued by a program that
    // did not write them are written now.
    index.writeHeld(db);
}

} // namespace erp
