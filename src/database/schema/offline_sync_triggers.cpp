/*
 * Turns local changes to tracked tables into entries of offline_sync_queue by means of generated
 * SQLite triggers. The caller reads the present triggers once into a map and passes it to the
 * ensure methods, which build the SQL and hand it to one install step that keeps the map in line
 * with the database. The queue must exist beforehand, with a unique key on entity and local_id for
 * the upserts to match.
 */
#include "database/schema/offline_sync_triggers.h"

#include "database/sqlite/sql_executor.h"
#include "database/sync/sync_entity_map.h"

#include <QStringList>

namespace erp {

namespace {

// True while no download is being applied, so rows written by a download are not queued as local
// changes. If the meta row is missing, the comparison gives NULL and the triggers stay quiet.
const QString kSilent = QStringLiteral("(SELECT applying_download FROM offline_sync_meta WHERE id = 1) = 0");
const QString kDeletionMessage = QStringLiteral("Local deletion requires review");

QString quote(const QString &name)
{
    return SqlReader::quoteIdentifier(name);
}

// Names from the code's own lists hold only [a-z_-]; as SQL text literals
// they need no escaping, but quote marks are doubled all the same.
QString literal(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Entity stems and child table names go through the same pattern, so they must differ from each
// other or two triggers would claim one name.
QString triggerName(const QString &stem, const char *op)
{
    return QStringLiteral("offline_") + stem + QLatin1Char('_') + QString::fromLatin1(op);
}

// The first change of a row creates its entry at revision 1, later ones raise the revision. An
// entry in conflict or review keeps that status: pending at revision 3 becomes pending at 4, and
// review at 3 becomes review at 4.
QString recordChange(const SyncEntity &entity, const char *rowRef, bool deletion)
{
    const QString status = deletion ? QStringLiteral("'review'") : QStringLiteral("'pending'");
    const QString message = deletion ? literal(kDeletionMessage) : QStringLiteral("''");
    QString sql = QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, revision, baseline, status, "
                                 "message) VALUES (%1, %2.id, 1, 0, %3, %4) "
                                 "ON CONFLICT(entity, local_id) DO UPDATE SET revision = revision + 1, "
                                 "status = CASE WHEN status IN ('conflict', 'review') THEN status ELSE %3 END")
                      .arg(literal(entity.name), QString::fromLatin1(rowRef), status, message);
    // Only a deletion replaces the message of an existing entry; an edit leaves it as it was.
    if (deletion)
        sql += QStringLiteral(", message = ") + message;
    return sql + QLatin1Char(';');
}

QString entitySql(const SyncEntity &entity, const char *op, const QString &condition)
{
    const QString name = triggerName(SyncEntityMap::triggerStem(entity.name), op);
    // After a delete only the OLD row exists, so its id has to come from there.
    const bool deletion = qstrcmp(op, "delete") == 0;
    return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 WHEN %4 BEGIN %5 END")
        .arg(quote(name), QString::fromLatin1(op).toUpper(), quote(entity.table), condition,
             recordChange(entity, deletion ? "OLD" : "NEW", deletion));
}

// A child row has no entry of its own; its change, even a delete, counts as an edit of the parent.
// This is a plain UPDATE, so a parent that is not in the queue is not added by it.
QString childSql(const SyncChildTable &child, const char *op)
{
    const QString name = triggerName(child.table, op);
    const char *rowRef = qstrcmp(op, "delete") == 0 ? "OLD" : "NEW";
    return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 WHEN %4 BEGIN "
                          "UPDATE offline_sync_queue SET revision = revision + 1, "
                          "status = CASE WHEN status IN ('review', 'conflict') THEN status ELSE 'pending' END "
                          "WHERE entity = %5 AND local_id = %6.%7; END")
        .arg(quote(name), QString::fromLatin1(op).toUpper(), quote(child.table), kSilent, literal(child.parentEntity),
             QString::fromLatin1(rowRef), quote(child.parentColumn));
}

void install(SqlExecutor &db, OfflineSyncTriggers::Existing &existing, const QString &name, const QString &sql,
             bool replace)
{
    const auto found = existing.constFind(name);
    if (found != existing.cend()) {
        if (!replace)
            return;
        db.execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + quote(name));
    }
    db.execute(sql);
    // Later calls in the same pass decide by this map, so it must record what was just created.
    existing.insert(name, sql);
}

} // namespace

OfflineSyncTriggers::Existing OfflineSyncTriggers::existing(const SqlExecutor &db)
{
    Existing out;
    const Rows rows = db.rawQuery(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"));
    for (const Row &row : rows)
        out.insert(row.value(QStringLiteral("name")).toString(), row.value(QStringLiteral("sql")).toString());
    return out;
}

QString OfflineSyncTriggers::entityUpdateSql(const SyncEntity &entity, const QStringList &columns)
{
    QStringList terms;
    for (const QString &column : columns) {
        if (column == QStringLiteral("id") || column == QStringLiteral("updated_at") ||
            entity.ignoredOnUpdate.contains(column)) {
            continue;
        }
        // IS NOT compares NULL as a value, so filling or clearing a column counts as a change,
        // which <> would miss.
        terms << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(quote(column));
    }
    // With no column left to watch, the brackets would be empty and the SQL invalid, so any update
    // counts then.
    const QString condition =
        terms.isEmpty() ? kSilent : kSilent + QStringLiteral(" AND (") + terms.join(QStringLiteral(" OR ")) + u')';
    return entitySql(entity, "update", condition);
}

void OfflineSyncTriggers::ensureEntity(SqlExecutor &db, Existing &existing, const SyncEntity &entity, int baseline,
                                       bool rebuild)
{
    const QString stem = SyncEntityMap::triggerStem(entity.name);
    const QString insertName = triggerName(stem, "insert");
    // The insert trigger doubles as the mark that existing rows were queued, so this test must
    // come before the install below. Rows that already have an entry keep it.
    if (!existing.contains(insertName)) {
        db.execute(QStringLiteral("INSERT OR IGNORE INTO offline_sync_queue "
                                  "(entity, local_id, revision, baseline, status, message) "
                                  "SELECT ?, id, 1, ?, 'pending', '' FROM %1 WHERE id IS NOT NULL")
                       .arg(quote(entity.table)),
                   {entity.name, baseline});
    }
    install(db, existing, insertName, entitySql(entity, "insert", kSilent), rebuild);

    const QString updateName = triggerName(stem, "update");
    const QString updateSql = entityUpdateSql(entity, db.tableColumns(entity.table));
    // The stored text is compared whole, so a new column or a change in the wording above replaces
    // the trigger. The insert and delete triggers list no columns and are replaced only on
    // rebuild.
    install(db, existing, updateName, updateSql, rebuild || existing.value(updateName) != updateSql);

    install(db, existing, triggerName(stem, "delete"), entitySql(entity, "delete", kSilent), rebuild);
}

void OfflineSyncTriggers::ensureChild(SqlExecutor &db, Existing &existing, const SyncChildTable &child, bool rebuild)
{
    for (const char *op : {"insert", "update", "delete"})
        install(db, existing, triggerName(child.table, op), childSql(child, op), rebuild);
}

} // namespace erp
