/*
 * Checks the database triggers that keep product aliases flat, unchangeable and free of stock and
 * serials of their own. The schema tests compare sqlite_master before and after the ensure
 * functions run, also around a rebuild of the serial table. The guard tests start from one
 * existing alias and run plain SQL that must either be refused with a given message or pass. The
 * last test removes the triggers, indexes and reconciliation table and expects an upgrade and the
 * next open to restore them. Three of the triggers depend on product_serials, so they appear only
 * once that table exists.
 */
#include "database/products/product_consolidation_store.h"
#include "database/products/product_identity_store.h"
#include "database/schema/core_schema.h"
#include "database/schema/product_record_schema.h"
#include "database/schema/schema_migration.h"
#include "database/schema/schema_open_pass.h"
#include "database/sync/sync_fixture.h"
#include "support/sales_fixture.h"
#include "support/test_environment.h"
#include "support/test_writes.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// Puts the whole schema into one text, so that two states can be compared at once. Sorting by type
// and name makes the order of creation irrelevant, and including the SQL reveals a definition that
// changed under the same name.
QString schemaText(const SqlReader &db)
{
    QStringList lines;
    const Rows rows = db.rawQuery(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    for (const Row &row : rows) {
        lines << row.value(QStringLiteral("type")).toString() + QLatin1Char(' ') +
                     row.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
                     row.value(QStringLiteral("sql")).toString();
    }
    return lines.join(QLatin1Char('\n'));
}

// Finds the alias guards by the start of their name. The two product_reconciliation triggers do
// not match and are checked separately, and a new guard with this prefix must also be added to the
// lists below.
QStringList aliasTriggers(const SqlReader &db)
{
    QStringList names;
    const Rows rows = db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                                 "AND name LIKE 'product_alias%' ORDER BY name"));
    for (const Row &row : rows)
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

const QStringList kWithoutSerials{
    QStringLiteral("product_alias_flat_insert"), QStringLiteral("product_alias_immutable_delete"),
    QStringLiteral("product_alias_immutable_update"), QStringLiteral("product_alias_stock_guard")};
// Must stay below kWithoutSerials, because globals within a file are initialised from top to
// bottom and this list is built from the other.
const QStringList kAll = kWithoutSerials + QStringList{QStringLiteral("product_alias_serial_guard"),
                                                       QStringLiteral("product_alias_serial_insert"),
                                                       QStringLiteral("product_alias_serial_update")};

// Needed because kAll has the stock guard ahead of the serial guards, while the query returns
// names in alphabetical order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

TEST(ProductIdentitySchema, RepeatsWithoutChangeAndAddsSerialGuardsOnceSerialsExist)
{
    auto db = Database::open(test::testHome() + QStringLiteral("/guards.db"));
    db->transaction([&](Transaction &txn) { CoreSchema::createSalesCoreTables(txn); });
    // The first half of the test means nothing if the serial table is already there, so this stops
    // the test at once.
    ASSERT_FALSE(db->tableExists(QStringLiteral("product_serials")));

    db->transaction([&](Transaction &txn) { ProductRecordSchema::ensureConsolidation(txn); });
    EXPECT_EQ(aliasTriggers(*db), sorted(kWithoutSerials));
    const QString first = schemaText(*db);
    // total_changes counts the rows written over this connection. It would reveal a second run
    // that rewrites data while leaving the schema text the same.
    const qint64 changes = db->scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
    db->transaction([&](Transaction &txn) { ProductRecordSchema::ensureConsolidation(txn); });
    EXPECT_EQ(schemaText(*db), first);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT total_changes()")).toLongLong(), changes);

    // The table is added after the aliases were set up, so the next call has to notice it and add
    // the three missing guards to the four that exist.
    db->transaction([&](Transaction &txn) { CoreSchema::createProductSerialTable(txn); });
    db->transaction([&](Transaction &txn) { ProductRecordSchema::ensureIdentityAliases(txn); });
    EXPECT_EQ(aliasTriggers(*db), sorted(kAll));
    const QString withSerials = schemaText(*db);
    db->transaction([&](Transaction &txn) { ProductRecordSchema::ensureIdentityAliases(txn); });
    EXPECT_EQ(schemaText(*db), withSerials);
}

// An older file whose serial table still needs its rebuild may already carry
// the guards from an upgrade step; the rebuild must not trip over them and the
// guards must sit on the new table afterwards.
TEST(ProductIdentitySchema, SerialTableRebuildKeepsTheGuards)
{
    auto db = Database::open(test::testHome() + QStringLiteral("/rebuild.db"));
    db->transaction([&](Transaction &txn) {
        CoreSchema::createSalesCoreTables(txn);
        // The old layout: serial_number is NOT NULL, so a unit known only by its barcode could not
        // be stored. One row is added below so that the rebuild has data to carry over.
        txn.execute(QStringLiteral("CREATE TABLE product_serials (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "product_id INTEGER NOT NULL, serial_number TEXT NOT NULL UNIQUE, barcode TEXT, "
                                   "purchase_bill_id INTEGER, purchase_item_id INTEGER, purchase_number TEXT, "
                                   "branch TEXT, purchase_date TEXT, status TEXT, sale_bill_id INTEGER, "
                                   "sale_bill_number TEXT, customer_id INTEGER, customer_name TEXT, "
                                   "service_job_card_id INTEGER, service_job_card_number TEXT, "
                                   "warranty_months INTEGER, warranty_start_date TEXT, warranty_end_date TEXT, "
                                   "created_at TEXT)"));
        txn.execute(QStringLiteral("INSERT INTO products (id, name) VALUES (1, 'Camera'), (2, 'Camera old')"));
        txn.execute(QStringLiteral("INSERT INTO product_serials (product_id, serial_number) VALUES (1, 'SN-1')"));
        ProductRecordSchema::ensureConsolidation(txn);
    });
    ASSERT_EQ(aliasTriggers(*db), sorted(kAll));

    EXPECT_TRUE(CoreSchema::ensureProductSerialAllowsBarcodeOnly(*db).isEmpty());
    EXPECT_EQ(aliasTriggers(*db), sorted(kAll));
    // Product 1 owns SN-1, so making 2 an alias of 1 must fail. This shows more than the trigger
    // names do: the serial survived the rebuild and the guard reads the table that now holds it.
    EXPECT_EQ(test::failureOf([&] {
                  test::execute(*db,
                                QStringLiteral("INSERT INTO product_identity_aliases VALUES "
                                               "(2, 1, 'k', ?, '2026-04-01T10:00:00.000')"),
                                {QString(64, QLatin1Char('a'))});
              }),
              QStringLiteral("Serialized product requires separate reconciliation"));
}

class ProductIdentityGuardTest : public test::SalesDatabaseTest {
protected:
    void SetUp() override
    {
        SalesDatabaseTest::SetUp();
        // The products cover the states the guards tell apart: a canonical product with 4 in
        // stock, an empty alias, two empty unrelated products and one with 3 in stock. The alias
        // is made last and with stock 0, because a source with stock would be refused.
        canonical = addProduct(QStringLiteral("Camera"), 4);
        alias = addProduct(QStringLiteral("Camera old"), 0);
        spare = addProduct(QStringLiteral("DVR"), 0);
        stocked = addProduct(QStringLiteral("Cable"), 3);
        plain = addProduct(QStringLiteral("Lens"), 0);
        makeAlias(alias, canonical);
    }

    void insertAlias(qint64 source, qint64 target)
    {
        // Plain SQL instead of a store, so that a refusal can only come from the database itself.
        test::execute(
            *db,
            QStringLiteral("INSERT INTO product_identity_aliases (source_product_id, canonical_product_id, "
                           "reconciliation_key, identity_evidence_hash, created_at) VALUES (?, ?, 'k', ?, ?)"),
            {source, target, QString(64, QLatin1Char('b')), QStringLiteral("2026-04-02T10:00:00.000")});
    }

    qint64 canonical = 0;
    qint64 alias = 0;
    qint64 spare = 0;
    qint64 stocked = 0;
    qint64 plain = 0;
};

TEST_F(ProductIdentityGuardTest, RefusesEveryChangeThatWouldBreakTheAliasRules)
{
    const QString immutable = QStringLiteral("Product identity history is immutable");
    const QString flat = QStringLiteral("Canonical product cannot be an alias");
    const QString reconcile = QStringLiteral("Reconcile source stock before alias activation");
    const QString serialised = QStringLiteral("Serialized product requires separate reconciliation");
    const QString noSerials = QStringLiteral("Consolidated stock cannot add unreviewed serial identities");
    // Makes spare a serialised product for the two serialised cases and also provides the serial
    // that a later case tries to move.
    const qint64 freeSerial = addSerial(spare, QStringLiteral("SN-DVR"));
    struct Case {
        const char *name;
        std::function<void()> action;
        QString refusal;
    };
    // The flat rule is tried from both ends: an alias used as a target, and a canonical product
    // used as a source. Source 4040 does not exist and gets the stock refusal, so a missing
    // product does not pass as one with zero stock.
    const std::vector<Case> cases{
        {"update alias row",
         [&] { test::execute(*db, QStringLiteral("UPDATE product_identity_aliases SET reconciliation_key = 'x'")); },
         immutable},
        {"delete alias row", [&] { test::execute(*db, QStringLiteral("DELETE FROM product_identity_aliases")); },
         immutable},
        {"alias onto an alias", [&] { insertAlias(plain, alias); }, flat},
        {"canonical made an alias", [&] { insertAlias(canonical, plain); }, flat},
        {"source with stock", [&] { insertAlias(stocked, plain); }, reconcile},
        {"missing source", [&] { insertAlias(4040, plain); }, reconcile},
        {"serialised source", [&] { insertAlias(spare, plain); }, serialised},
        {"serialised target", [&] { insertAlias(plain, spare); }, serialised},
        {"alias stock change",
         [&] { test::execute(*db, QStringLiteral("UPDATE products SET stock = 2 WHERE id = ?"), {alias}); },
         QStringLiteral("Use canonical product stock")},
        {"serial of the alias", [&] { addSerial(alias, QStringLiteral("SN-A")); }, noSerials},
        {"serial of the canonical product", [&] { addSerial(canonical, QStringLiteral("SN-C")); }, noSerials},
        {"serial moved to the canonical product",
         [&] {
             // A serial can also reach the canonical product by an update of an existing row,
             // which a guard on inserts alone would let through.
             test::execute(*db, QStringLiteral("UPDATE product_serials SET product_id = ? WHERE id = ?"),
                           {canonical, freeSerial});
         },
         noSerials},
    };
    // All cases share one database, so a statement that got through could disturb the next ones.
    // The checks after the loop confirm that there is still one alias and that its stock is still
    // 0.
    for (const Case &c : cases)
        EXPECT_EQ(test::failureOf(c.action), c.refusal) << c.name;
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM product_identity_aliases")).toLongLong(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {alias}).toLongLong(), 0);
}

TEST_F(ProductIdentityGuardTest, LeavesEveryOtherChangeAlone)
{
    // Marks the limits of the guards: an alias may be renamed, may have its stock written as long
    // as the value stays zero, and may share its canonical product with other aliases.
    const std::vector<std::pair<const char *, std::function<void()>>> allowed{
        {"alias renamed",
         [&] { test::execute(*db, QStringLiteral("UPDATE products SET name = 'Old cam' WHERE id = ?"), {alias}); }},
        {"alias stock written unchanged",
         [&] { test::execute(*db, QStringLiteral("UPDATE products SET stock = 0.0 WHERE id = ?"), {alias}); }},
        {"canonical stock change",
         [&] { test::execute(*db, QStringLiteral("UPDATE products SET stock = 9 WHERE id = ?"), {canonical}); }},
        {"serial of another product", [&] { addSerial(spare, QStringLiteral("SN-OK")); }},
        {"a second alias of the same canonical product",
         [&] { insertAlias(addProduct(QStringLiteral("Cam v3"), 0), canonical); }},
    };
    // failureOf returns this fixed text when nothing is thrown, so an unexpected refusal shows its
    // own message in the test output.
    for (const auto &[name, action] : allowed)
        EXPECT_EQ(test::failureOf(action), QStringLiteral("<no failure>")) << name;
    // Stock went from 4 to 9, so the update really took effect and was not just accepted.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {canonical}).toLongLong(), 9);
}

class ProductIdentityOpenTest : public test::SyncFixture {
protected:
    // Takes the file back to a layout from before consolidation existed.
    void forgetConsolidation()
    {
        // The triggers are dropped without IF EXISTS, so this fails if one of them is missing. The
        // second call in the test below thus also requires the upgrade to have restored both
        // reconciliation triggers. The indexes are dropped leniently, and the alias table itself
        // stays.
        for (const QString &name : kAll + QStringList{QStringLiteral("product_reconciliation_immutable_update"),
                                                      QStringLiteral("product_reconciliation_immutable_delete")})
            exec(QStringLiteral("DROP TRIGGER %1").arg(name));
        for (const QString &name : kIndexes)
            exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
        exec(QStringLiteral("DROP TABLE product_reconciliations"));
    }
    void expectConsolidation(const char *when)
    {
        EXPECT_EQ(aliasTriggers(*db), sorted(kAll)) << when;
        EXPECT_TRUE(db->tableExists(QStringLiteral("product_reconciliations"))) << when;
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                                        "('product_reconciliation_immutable_update', "
                                        "'product_reconciliation_immutable_delete')")),
                  2)
            << when;
        for (const QString &name : kIndexes)
            EXPECT_TRUE(db->indexExists(name)) << when << " " << name.toStdString();
    }

    // One list serves both the removal and the check, so an index added here is covered by both.
    const QStringList kIndexes{QStringLiteral("idx_bill_items_product"), QStringLiteral("idx_purchase_items_product"),
                               QStringLiteral("idx_service_job_card_parts_product"),
                               QStringLiteral("idx_document_return_lines_product"),
                               QStringLiteral("idx_offline_sync_server")};
};

TEST_F(ProductIdentityOpenTest, AnOlderFileGetsTheGuardsOnUpgradeAndOnTheNextOpen)
{
    expectConsolidation("new file");

    forgetConsolidation();
    // After the upgrade step only the guards and the table are checked. The indexes are expected
    // back after the open pass, where the full check runs.
    db->transaction([](Transaction &txn) { SchemaMigration::runUpgradeSteps(txn, 54, 55); });
    EXPECT_EQ(aliasTriggers(*db), sorted(kAll)) << "upgrade";
    EXPECT_TRUE(db->tableExists(QStringLiteral("product_reconciliations"))) << "upgrade";

    // Removes everything again, since otherwise the open pass would find the work of the upgrade
    // and prove nothing.
    forgetConsolidation();
    SchemaOpenPass::ensureSchemaOnOpen(*db);
    expectConsolidation("next open");
}

} // namespace
} // namespace erp
