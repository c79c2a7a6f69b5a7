#include "database/schema/trigram_index_schema.h"

#include "database/sqlite/trigram_search_index.h"

#include <QStringList>

namespace erp {

namespace {

bool named(const SqlReader &db, const QString &name)
{
    return !db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"), {name}).isEmpty();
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
    const QString columns = watched + QStringLiteral(", wide");
    // The values of one row as the index stores them; `wide` is set when any
    // text holds a character outside printable ASCII (or is a blob), where
    // the exact search's folding and the tokenizer's may differ.
    const auto valuesOf = [&](const QString &row) {
        QStringList values;
        QStringList joined;
        QStringList blobs;
        for (const QString &column : std::as_const(names)) {
            const QString value = QStringLiteral("%1.%2").arg(row, column);
            values.append(value);
            joined.append(QStringLiteral("ifnull(%1, '')").arg(value));
            blobs.append(QStringLiteral("typeof(%1) = 'blob'").arg(value));
        }
        values.append(QStringLiteral("CASE WHEN (%1) GLOB '*[^ -~]*' OR %2 THEN 'wide' ELSE '' END")
                          .arg(joined.join(QStringLiteral(" || ")), blobs.join(QStringLiteral(" OR "))));
        return values.join(QStringLiteral(", "));
    };
    if (!named(db, table)) {
        db.execute(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, tokenize = 'trigram')").arg(table, columns));
        db.execute(QStringLiteral("INSERT INTO %1(rowid, %2) SELECT id, %3 FROM %4 AS src")
                       .arg(table, columns, valuesOf(QStringLiteral("src")), source));
    }
    // The insert clears the id first: INSERT OR REPLACE removes the old row
    // without firing the delete trigger.
    const QString fill = QStringLiteral("DELETE FROM %1 WHERE rowid = new.id; "
                                        "INSERT INTO %1(rowid, %2) VALUES (new.id, %3); ")
                             .arg(table, columns, valuesOf(QStringLiteral("new")));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_after_insert AFTER INSERT ON %2 BEGIN %3END")
                   .arg(table, source, fill));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_after_update AFTER UPDATE OF id, %2 "
                              "ON %3 BEGIN DELETE FROM %1 WHERE rowid = old.id; %4END")
                   .arg(table, watched, source, fill));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_after_delete AFTER DELETE ON %2 "
                              "BEGIN DELETE FROM %1 WHERE rowid = old.id; END")
                   .arg(table, source));
}

} // namespace erp
