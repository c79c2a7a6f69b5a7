/*
 * Drives plain SQL against SQLite databases and reads offline_sync_queue back, to pin down what
 * the outbox triggers and the open-time schema pass record. A queue row is keyed by entity and
 * local id and carries a status, a revision and a baseline; offline_sync_meta holds the device id
 * and the applying_download flag that silences the triggers. Most tests use the fixture's
 * database, while those about older layouts build their own file and then call ensureSchemaOnOpen
 * on it. A row counts as pending once inserted, so tests of later changes first move it to another
 * status, otherwise a recorded change could not be told from the insert.
 */
#include "database/schema/core_schema.h"
#include "database/schema/offline_sync_triggers.h"
#include "database/schema/schema_migration.h"
#include "database/sync/sync_entity_map.h"
#include "support/database_fixtures.h"
#include "sync_fixture.h"
#include "sync_rows.h"

#include <QRegularExpression>

namespace erp {
namespace {

using test::values;

class OutboxSchemaTest : public test::SyncFixture {};

TEST_F(OutboxSchemaTest, SecondPassChangesNothingAndKeepsTheDeviceId)
{
    // A queued customer gives the two queue snapshots something to compare; group_concat over an
    // empty table is NULL both times and would match whatever the pass did.
    insert(QStringLiteral("customers"), values({{"name", QStringLiteral("Arun")}, {"mobile", QStringLiteral("98")}}));
    const QString device = text(QStringLiteral("SELECT device_id FROM offline_sync_meta WHERE id = 1"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{48}$")).match(device).hasMatch());
    const QString before = test::schemaFingerprint(*db);
    // The four columns are joined into one string, so a customer with id 1 at revision 1 reads
    // customer11pending. A requeued or bumped row changes that text.
    const QString queueBefore = text(QStringLiteral("SELECT group_concat(entity || local_id || revision || status) "
                                                    "FROM offline_sync_queue"));

    // The outbox tables already exist and hold data here, so this call must leave the schema, the
    // queue and the device id as it finds them.
    SchemaOpenPass::ensureSchemaOnOpen(*db);

    EXPECT_EQ(test::schemaFingerprint(*db), before);
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(entity || local_id || revision || status) "
                                  "FROM offline_sync_queue")),
              queueBefore);
    EXPECT_EQ(text(QStringLiteral("SELECT device_id FROM offline_sync_meta WHERE id = 1")), device);
}

TEST_F(OutboxSchemaTest, TriggersCoverEveryEntityAndChildTable)
{
    for (const SyncEntity &entity : SyncEntityMap::entities()) {
        // This entity is exempt from the trigger check; the loops further down that write to
        // entity tables or compare trigger SQL skip it too.
        if (entity.name == QStringLiteral("esavai"))
            continue;
        for (const char *op : {"insert", "update", "delete"}) {
            // The stem comes from the entity name, not its table, giving names of the form
            // offline_customer_insert.
            const QString name =
                QStringLiteral("offline_%1_%2").arg(SyncEntityMap::triggerStem(entity.name), QString::fromLatin1(op));
            EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                             {name}),
                      1)
                << name.toStdString();
        }
    }
    // Child triggers are named after the raw table, without a stem. The delete trigger stands for
    // the set here; the effect of a child insert is tested separately with bill_items.
    for (const SyncChildTable &child : SyncEntityMap::childTables()) {
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                         {QStringLiteral("offline_%1_delete").arg(child.table)}),
                  1);
    }
}

// Rows that exist before tracking begins are queued once, with the baseline
// the file's origin calls for.
TEST_F(OutboxSchemaTest, FirstPassQueuesExistingRowsWithTheirBaseline)
{
    // Pairs the application id stamped into a file with the baselines its existing rows should
    // get.
    struct Case {
        qint64 applicationId;
        qint64 customerBaseline;
        qint64 expenseBaseline;
    };
    // With the application's own id the customer starts at baseline 1 and the expense at 0; with
    // the other id both start at 1. The baseline therefore depends on the entity as well as on the
    // file.
    const Case cases[] = {{DatabaseHelper::kApplicationId, 1, 0}, {1112692302, 1, 1}};
    int index = 0;
    for (const Case &c : cases) {
        // The counter gives old0.db and old1.db, so the second case does not open the first one's
        // file.
        auto file = Database::open(test::testHome() + QStringLiteral("/old%1.db").arg(index++));
        file->transaction([&](Transaction &txn) {
            SchemaCreation::createDB(txn, DatabaseHelper::kSchemaVersion);
            txn.execute(QStringLiteral("PRAGMA application_id = %1").arg(c.applicationId));
        });
        // createDB makes no outbox tables, so these two rows go in unrecorded. Only the pass that
        // follows can queue them.
        test::insertFilled(*file, QStringLiteral("customers"), values({{"name", QStringLiteral("Arun")}}));
        test::insertFilled(*file, QStringLiteral("expenses"));
        SchemaOpenPass::ensureSchemaOnOpen(*file);
        // Sorting by entity puts customer in rows[0] and the expense in rows[1], which the indexed
        // checks rely on.
        const Rows rows = file->rawQuery(
            QStringLiteral("SELECT entity, baseline, status, revision FROM offline_sync_queue ORDER BY entity"));
        // A fatal assertion, because the lines below index both rows. It also shows that neither
        // row was queued twice.
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].value(QStringLiteral("entity")).toString(), QStringLiteral("customer"));
        EXPECT_EQ(rows[0].value(QStringLiteral("baseline")).toLongLong(), c.customerBaseline);
        EXPECT_EQ(rows[1].value(QStringLiteral("baseline")).toLongLong(), c.expenseBaseline);
        for (const Row &row : rows) {
            EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
            EXPECT_EQ(row.value(QStringLiteral("revision")).toLongLong(), 1);
        }
    }
}

TEST_F(OutboxSchemaTest, OnlyChangesOfWatchedColumnsCount)
{
    const qint64 product = test::insertFilled(*db, QStringLiteral("products"));
    const qint64 supplier = test::insertFilled(*db, QStringLiteral("suppliers"));
    const qint64 bill = test::insertFilled(*db, QStringLiteral("bills"));
    // silentUpdate touches columns whose change must not be queued. countedUpdate moves such a
    // column together with a watched one, which proves that the unwatched column does not hide the
    // other.
    struct Case {
        const char *entity;
        qint64 id;
        const char *silentUpdate;
        const char *countedUpdate;
    };
    const Case cases[] = {
        {"product", product, "UPDATE products SET stock = stock + 5 WHERE id = ?",
         "UPDATE products SET stock = stock + 1, name = 'Renamed' WHERE id = ?"},
        {"supplier", supplier, "UPDATE suppliers SET credit_days = 45 WHERE id = ?",
         "UPDATE suppliers SET credit_days = 60, name = 'Renamed' WHERE id = ?"},
        {"sale", bill,
         "UPDATE bills SET received_amount = 10, balance_amount = 5, advance_paid = 1, payment_status = 'PARTIAL', "
         "payment_date = '2026-04-02' WHERE id = ?",
         "UPDATE bills SET received_amount = 20, customer_name = 'Renamed' WHERE id = ?"},
    };
    for (const Case &c : cases) {
        const QString entity = QString::fromLatin1(c.entity);
        // Inserting the row left it pending, so it is reset here to make a later return to pending
        // visible.
        markSynced(entity, c.id);
        exec(QString::fromLatin1(c.silentUpdate), {c.id});
        EXPECT_EQ(queueRow(entity, c.id).value(QStringLiteral("status")).toString(), QStringLiteral("synced"))
            << c.entity;
        // Read after the silent update, so the expected increase of one belongs to the counted
        // update alone.
        const qint64 revision = queueRow(entity, c.id).value(QStringLiteral("revision")).toLongLong();
        exec(QString::fromLatin1(c.countedUpdate), {c.id});
        EXPECT_EQ(queueRow(entity, c.id).value(QStringLiteral("status")).toString(), QStringLiteral("pending"))
            << c.entity;
        EXPECT_EQ(queueRow(entity, c.id).value(QStringLiteral("revision")).toLongLong(), revision + 1);
    }
}

TEST_F(OutboxSchemaTest, SameValueRecordsNothingAndNullToValueRecordsAChange)
{
    const qint64 id = insert(QStringLiteral("customers"),
                             values({{"name", QStringLiteral("Arun")}, {"mobile", QStringLiteral("98")}}));
    markSynced(QStringLiteral("customer"), id);
    // The statement writes name but leaves its value as it was, so the trigger has to compare old
    // and new values and not merely notice which column was assigned.
    exec(QStringLiteral("UPDATE customers SET name = 'Arun' WHERE id = ?"), {id});
    EXPECT_EQ(queueRow(QStringLiteral("customer"), id).value(QStringLiteral("status")).toString(),
              QStringLiteral("synced"));
    exec(QStringLiteral("UPDATE customers SET email = 'a@b.in' WHERE id = ?"), {id});
    EXPECT_EQ(queueRow(QStringLiteral("customer"), id).value(QStringLiteral("status")).toString(),
              QStringLiteral("pending"));
}

TEST_F(OutboxSchemaTest, DeletionsAndEditsKeepReviewAndConflict)
{
    // Holds the status a queue row starts in, the statement run on its customer, and the status
    // and message expected afterwards.
    struct Case {
        const char *startStatus;
        const char *action;
        const char *status;
        const char *message;
    };
    // A deletion turns synced into review but leaves conflict standing, and writes its message in
    // both cases. An edit leaves review and conflict for someone to settle, yet brings a discarded
    // row back to pending; edits do not touch the message.
    const Case cases[] = {
        {"synced", "DELETE FROM customers WHERE id = ?", "review", "Local deletion requires review"},
        {"conflict", "DELETE FROM customers WHERE id = ?", "conflict", "Local deletion requires review"},
        {"review", "UPDATE customers SET name = 'Other' WHERE id = ?", "review", "kept"},
        {"conflict", "UPDATE customers SET name = 'Other' WHERE id = ?", "conflict", "kept"},
        {"discarded", "UPDATE customers SET name = 'Other' WHERE id = ?", "pending", "kept"},
    };
    for (const Case &c : cases) {
        const qint64 id = insert(QStringLiteral("customers"),
                                 values({{"name", QStringLiteral("Arun")}, {"mobile", QStringLiteral("98")}}));
        // The start state is written straight into the queue. Revision 4 is a known base, so one
        // recorded change gives 5 in each case, even where the status stays the same.
        exec(QStringLiteral("UPDATE offline_sync_queue SET status = ?, message = 'kept', revision = 4 "
                            "WHERE entity = 'customer' AND local_id = ?"),
             {QString::fromLatin1(c.startStatus), id});
        exec(QString::fromLatin1(c.action), {id});
        // The queue row outlives the customer, so it can still be read after a DELETE.
        const Row row = queueRow(QStringLiteral("customer"), id);
        EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QString::fromLatin1(c.status)) << c.action;
        EXPECT_EQ(row.value(QStringLiteral("message")).toString(), QString::fromLatin1(c.message)) << c.action;
        EXPECT_EQ(row.value(QStringLiteral("revision")).toLongLong(), 5);
    }
}

TEST_F(OutboxSchemaTest, ChildRowsRependOnlyAnExistingParentRow)
{
    const qint64 bill = test::insertFilled(*db, QStringLiteral("bills"));
    // Removes the entry made by the bill's own insert, leaving a bill that the outbox does not
    // know.
    exec(QStringLiteral("DELETE FROM offline_sync_queue WHERE entity = 'sale' AND local_id = ?"), {bill});
    test::insertFilled(*db, QStringLiteral("bill_items"), values({{"bill_id", bill}}));
    // The child trigger may update a parent's queue row but must not create one.
    EXPECT_TRUE(queueRow(QStringLiteral("sale"), bill).isEmpty());

    const qint64 other = test::insertFilled(*db, QStringLiteral("bills"));
    markSynced(QStringLiteral("sale"), other);
    test::insertFilled(*db, QStringLiteral("bill_items"), values({{"bill_id", other}}));
    const Row row = queueRow(QStringLiteral("sale"), other);
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    // The bill's insert gave revision 1 and its one new item adds 1.
    EXPECT_EQ(row.value(QStringLiteral("revision")).toLongLong(), 2);
}

TEST_F(OutboxSchemaTest, NothingIsRecordedWhileADownloadIsApplied)
{
    // Maps a table name to the id of a row made while tracking is on. Being keyed by table, it
    // lets the child loop skip tables already filled as entities.
    QHash<QString, qint64> ids;
    for (const SyncEntity &entity : SyncEntityMap::entities()) {
        if (db->tableExists(entity.table) && entity.name != QStringLiteral("esavai"))
            ids.insert(entity.table, test::insertFilled(*db, entity.table));
    }
    for (const SyncChildTable &child : SyncEntityMap::childTables()) {
        if (!ids.contains(child.table))
            ids.insert(child.table, test::insertFilled(*db, child.table));
    }
    // With all rows synced, a trigger that still fired would show up as a pending status, a higher
    // revision or an extra entry in the snapshot.
    exec(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced'"));
    const QString before = text(QStringLiteral("SELECT group_concat(entity || local_id || revision || status, ';') "
                                               "FROM offline_sync_queue"));
    // The flag is data in the meta row, read by the triggers when they fire; they stay in place
    // and need not be dropped for a download.
    exec(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1 WHERE id = 1"));
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        const QString table = SqlReader::quoteIdentifier(it.key());
        // For each table a new row is inserted, then the older row is updated and deleted, so all
        // three kinds of write happen under the flag.
        test::insertFilled(*db, it.key());
        const QStringList columns = db->tableColumns(it.key());
        const QString column = SqlReader::quoteIdentifier(columns.last());
        exec(QStringLiteral("UPDATE %1 SET %2 = %2 || '' WHERE id = ?").arg(table, column), {it.value()});
        exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {it.value()});
    }
    // Tracking resumes before the comparison, which shows that nothing written under the flag is
    // queued afterwards.
    exec(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0 WHERE id = 1"));
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(entity || local_id || revision || status, ';') "
                                  "FROM offline_sync_queue")),
              before);
}

TEST_F(OutboxSchemaTest, MonthlyTargetsReachTheSyncedCopyOnce)
{
    exec(QStringLiteral("INSERT INTO dashboard_monthly_targets (year_month, branch, sales_target) "
                        "VALUES ('2026-04', 'Head Office', 50000)"));
    // The insert was mirrored into dashboard_target_sync, and the queue refers to the id of that
    // copy, not to the source table.
    const qint64 id = number(QStringLiteral("SELECT id FROM dashboard_target_sync WHERE year_month = '2026-04'"));
    EXPECT_DOUBLE_EQ(db->scalar(QStringLiteral("SELECT sales_target FROM dashboard_target_sync")).toDouble(), 50000.0);
    EXPECT_EQ(queueRow(QStringLiteral("target"), id).value(QStringLiteral("revision")).toLongLong(), 1);

    // Same value as before, so neither the copy nor the queue may count a change.
    exec(QStringLiteral("UPDATE dashboard_monthly_targets SET sales_target = 50000"));
    EXPECT_EQ(queueRow(QStringLiteral("target"), id).value(QStringLiteral("revision")).toLongLong(), 1);
    // Now the copy is written and the source must follow. If the mirrored write came back as
    // another change, the revision would be 3; the expected 2 shows that it counts once.
    exec(QStringLiteral("UPDATE dashboard_target_sync SET sales_target = 65000"));
    EXPECT_DOUBLE_EQ(db->scalar(QStringLiteral("SELECT sales_target FROM dashboard_monthly_targets")).toDouble(),
                     65000.0);
    EXPECT_EQ(queueRow(QStringLiteral("target"), id).value(QStringLiteral("revision")).toLongLong(), 2);
}

TEST_F(OutboxSchemaTest, MetaWithoutTheDownloadFlagRebuildsEveryTrigger)
{
    // An outbox of the earliest layout: triggers without the silencing test.
    auto file = Database::open(test::testHome() + QStringLiteral("/early.db"));
    file->transaction([&](Transaction &txn) {
        SchemaCreation::createDB(txn, DatabaseHelper::kSchemaVersion);
        // This meta table has no applying_download column, so the pass must add it before the flag
        // can be set further down.
        txn.execute(QStringLiteral("CREATE TABLE offline_sync_meta (id INTEGER PRIMARY KEY CHECK(id = 1), "
                                   "device_id TEXT NOT NULL, endpoint TEXT NOT NULL DEFAULT '')"));
        txn.execute(QStringLiteral("INSERT INTO offline_sync_meta (id, device_id) VALUES (1, 'old')"));
        txn.execute(QStringLiteral("CREATE TABLE offline_sync_queue (entity TEXT NOT NULL, local_id INTEGER NOT NULL, "
                                   "revision INTEGER NOT NULL DEFAULT 1, baseline INTEGER NOT NULL DEFAULT 0, "
                                   "status TEXT NOT NULL DEFAULT 'pending', server_id INTEGER, server_version TEXT, "
                                   "message TEXT NOT NULL DEFAULT '', reconcile INTEGER NOT NULL DEFAULT 0, "
                                   "inflight TEXT, inflight_revision INTEGER, PRIMARY KEY(entity, local_id))"));
        // This trigger queues a customer without looking at any flag. If it survived the pass, the
        // insert below would leave one queue row where zero is expected.
        txn.execute(QStringLiteral("CREATE TRIGGER offline_customer_insert AFTER INSERT ON customers BEGIN "
                                   "INSERT OR IGNORE INTO offline_sync_queue (entity, local_id) "
                                   "VALUES ('customer', NEW.id); END"));
    });
    // The pass has to upgrade the existing tables in place: the stored device id stays 'old' while
    // missing columns are added and the trigger is replaced.
    SchemaOpenPass::ensureSchemaOnOpen(*file);
    EXPECT_EQ(file->scalar(QStringLiteral("SELECT device_id FROM offline_sync_meta")).toString(),
              QStringLiteral("old"));
    test::execute(*file, QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1"));
    test::insertFilled(*file, QStringLiteral("customers"));
    EXPECT_EQ(file->scalar(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue")).toLongLong(), 0);
    for (const char *column : {"download_proof", "download_historical", "download_version", "attempt_sequence"})
        EXPECT_TRUE(file->columnSet(QStringLiteral("offline_sync_queue")).contains(QString::fromLatin1(column)));
}

// A column added after a table's UPDATE trigger was made is watched too.
TEST_F(OutboxSchemaTest, FileUpgradedFromVersion50WatchesEveryColumnItEndsWith)
{
    const QString path = test::testHome() + QStringLiteral("/v50.db");
    test::buildVersionFile(path, 50);
    auto file = Database::open(path);
    // The outbox step makes the triggers; later steps and the open-time pass
    // add columns to tables that already have them.
    QHash<QString, QStringList> upgraded;
    file->transaction([&](Transaction &txn) {
        // The upgrade is split after the step to 51 so that the columns present when the triggers
        // were made can be noted before later steps add more.
        SchemaMigration::runUpgradeSteps(txn, 50, 51);
        for (const SyncEntity &entity : SyncEntityMap::entities())
            upgraded.insert(entity.table, txn.tableColumns(entity.table));
        SchemaMigration::runUpgradeSteps(txn, 51, DatabaseHelper::kSchemaVersion);
        // The steps are called directly here, so the test records the reached version itself
        // before the open-time pass runs.
        txn.setUserVersion(DatabaseHelper::kSchemaVersion);
    });
    SchemaOpenPass::ensureSchemaOnOpen(*file);

    QString table;
    QString added;
    for (const SyncEntity &entity : SyncEntityMap::entities()) {
        if (entity.name == QStringLiteral("esavai") || !file->tableExists(entity.table))
            continue;
        const QString name = QStringLiteral("offline_%1_update").arg(SyncEntityMap::triggerStem(entity.name));
        const QStringList columns = file->tableColumns(entity.table);
        // SQLite keeps a trigger's CREATE text in sqlite_master, so comparing it with SQL
        // generated from the final columns reveals a trigger still built from an older column
        // list.
        EXPECT_EQ(file->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {name}).toString(),
                  OfflineSyncTriggers::entityUpdateSql(entity, columns))
            << name.toStdString();
        for (const QString &column : columns) {
            // Picks the first late column that should be watched. If a table had a and b in the
            // snapshot and now has a, b and c, c is taken unless it is ignored on update. Tables
            // with no columns in the snapshot are passed over, since all of theirs would look new.
            if (added.isEmpty() && !upgraded.value(entity.table).isEmpty() &&
                !upgraded.value(entity.table).contains(column) && !entity.ignoredOnUpdate.contains(column)) {
                table = entity.table;
                added = column;
            }
        }
    }
    // A column the pass added after the upgrade step had made the trigger.
    ASSERT_FALSE(added.isEmpty());
    const qint64 row = test::insertFilled(*file, table);
    // Clears the entries left by filling the row, including any for other rows made along the way,
    // so the final count sees just the update.
    test::execute(*file, QStringLiteral("UPDATE offline_sync_queue SET status = 'synced'"));
    // The column's type is not known in advance, and an unchanged value would record nothing, so
    // the CASE forces a difference: NULL becomes 7, 'ab' becomes 'abx' and 3 becomes 4.
    test::execute(*file,
                  QStringLiteral("UPDATE %1 SET %2 = CASE WHEN %2 IS NULL THEN 7 "
                                 "WHEN typeof(%2) = 'text' THEN %2 || 'x' ELSE %2 + 1 END WHERE id = ?")
                      .arg(SqlReader::quoteIdentifier(table), SqlReader::quoteIdentifier(added)),
                  {row});
    // Exactly one pending row means the late column set off the trigger and no other entry was
    // disturbed.
    EXPECT_EQ(
        file->scalar(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE status = 'pending'")).toLongLong(),
        1)
        << table.toStdString() << "." << added.toStdString();
}

} // namespace
} // namespace erp
