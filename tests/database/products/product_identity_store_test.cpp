/*
 * Checks how a product reference leads to the product that holds its stock. stockOwner resolves
 * one id, visibleProducts returns a condition that hides aliases from lists, and
 * combineStockDeltas adds up changes per owner. Every test starts with products 5, 7 and 9 and no
 * alias table, so both the state without the table and the state with it can be tested. Broken
 * mappings must end in an error rather than book stock on a wrong product.
 */
#include "database/products/product_identity_store.h"
#include "database/schema/core_schema.h"
#include "database/schema/product_record_schema.h"
#include "database/sqlite/database.h"
#include "support/legacy_alias.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using Deltas = ProductIdentityStore::StockDeltas;

class ProductIdentityStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Database::open(test::testHome() + QStringLiteral("/identity.db"));
        db->transaction([&](Transaction &txn) { CoreSchema::createSalesCoreTables(txn); });
        for (int id : {5, 7, 9})
            erp::test::execute(*db, QStringLiteral("INSERT INTO products (id, name) VALUES (?, ?)"),
                               {id, QStringLiteral("Product %1").arg(id)});
    }

    void addAlias(qint64 source, qint64 canonical)
    {
        // Creates the alias table on first use, which keeps it absent in tests that add no alias.
        // Repeating the call is harmless.
        db->transaction([&](Transaction &txn) { ProductRecordSchema::ensureIdentityAliases(txn); });
        erp::test::execute(
            *db,
            QStringLiteral("INSERT INTO product_identity_aliases (source_product_id, canonical_product_id, "
                           "reconciliation_key, identity_evidence_hash, created_at) VALUES (?, ?, ?, ?, ?)"),
            {source, canonical, QStringLiteral("key"), QString(64, QLatin1Char('a')),
             QStringLiteral("2026-04-01T10:00:00.000")});
    }

    Deltas combine(const Deltas &input)
    {
        return db->transaction([&](Transaction &txn) { return ProductIdentityStore::combineStockDeltas(txn, input); });
    }

    std::unique_ptr<Database> db;
};

// Catches StateError only. Any other exception leaves the helper and fails the test, so the kind
// of error is checked along with its message.
QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const StateError &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

TEST_F(ProductIdentityStoreTest, RefusesNonPositiveIdsWithOrWithoutAliasTable)
{
    // The round without the table must come first, because the table stays once it is created. Ids
    // are refused in both, so the check does not depend on aliases being in use.
    for (bool withTable : {false, true}) {
        if (withTable)
            db->transaction([&](Transaction &txn) { ProductRecordSchema::ensureIdentityAliases(txn); });
        for (qint64 id : {0, -3}) {
            EXPECT_EQ(failureOf([&] { ProductIdentityStore::stockOwner(*db, id); }),
                      QStringLiteral("Invalid product reference"))
                << "id " << id << " table " << withTable;
        }
    }
}

TEST_F(ProductIdentityStoreTest, WithoutAliasTableEveryProductOwnsItsStock)
{
    EXPECT_EQ(ProductIdentityStore::stockOwner(*db, 42), 42); // no such product: not tested here
    // A condition that always holds lets callers place the result after WHERE without asking
    // whether aliases exist.
    EXPECT_EQ(ProductIdentityStore::visibleProducts(*db), QStringLiteral("1=1"));
    EXPECT_EQ(combine({{5, 3}, {9, 4}}), (Deltas{{5, 3}, {9, 4}}));
}

TEST_F(ProductIdentityStoreTest, AliasStockLandsOnCanonicalProductAndAliasIsHidden)
{
    addAlias(5, 9);
    EXPECT_EQ(ProductIdentityStore::stockOwner(*db, 5), 9);
    EXPECT_EQ(ProductIdentityStore::stockOwner(*db, 9), 9);
    EXPECT_EQ(ProductIdentityStore::stockOwner(*db, 7), 7);

    const QString where = ProductIdentityStore::visibleProducts(*db);
    const Rows visible =
        db->rawQuery(QStringLiteral("SELECT id FROM products WHERE ") + where + QStringLiteral(" ORDER BY id"));
    QList<qint64> ids;
    for (const Row &row : visible)
        ids << row.value(QStringLiteral("id")).toLongLong();
    EXPECT_EQ(ids, (QList<qint64>{7, 9}));
}

TEST_F(ProductIdentityStoreTest, BrokenAliasesNeedReview)
{
    addAlias(5, 9);
    // The alias 5 onto 9 now points at a product that is gone.
    erp::test::execute(*db, QStringLiteral("DELETE FROM products WHERE id = 9"));
    EXPECT_EQ(failureOf([&] { ProductIdentityStore::stockOwner(*db, 5); }),
              QStringLiteral("Invalid product identity mapping; review required"));

    // A chained alias (written around the usual guards) is refused as well.
    erp::test::execute(*db, QStringLiteral("INSERT INTO products (id, name) VALUES (9, 'Back')"));
    // Gives the chain 5 to 9 to 7. It is refused rather than followed to 7.
    test::insertLegacyAlias(*db, 9, 7);
    EXPECT_EQ(failureOf([&] { ProductIdentityStore::stockOwner(*db, 5); }),
              QStringLiteral("Invalid product identity mapping; review required"));
    // The change for 7 is fine by itself, but the broken alias 5 fails the whole call, so no
    // partial result is returned.
    EXPECT_EQ(failureOf([&] {
                  combine({{7, 1}, {5, 1}});
              }),
              QStringLiteral("Invalid product identity mapping; review required"));
}

TEST_F(ProductIdentityStoreTest, CombinesChangesPerOwnerInOrderOfFirstAppearance)
{
    addAlias(5, 9);
    struct Case {
        Deltas input;
        Deltas expected;
    };
    // With 5 as an alias of 9, changes of 3 and 4 become 7 on product 9, while 2 and -2 cancel out
    // and the entry disappears. In the last case 7 comes first with -1, then 9 with 2 + 1 = 3,
    // placed where its alias 5 first appeared.
    const std::vector<Case> cases = {
        {{{5, 3}, {9, 4}}, {{9, 7}}},
        {{{5, 2}, {9, -2}}, {}},
        {{}, {}},
        {{{7, 0}}, {}},
        {{{7, -1}, {5, 2}, {9, 1}}, {{7, -1}, {9, 3}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(combine(c.input), c.expected);
}

TEST_F(ProductIdentityStoreTest, EnsureSchemaIsRepeatable)
{
    db->transaction([&](Transaction &txn) { ProductRecordSchema::ensureIdentityAliases(txn); });
    addAlias(5, 9);
    // Runs against a table that already holds a row, which must survive.
    db->transaction([&](Transaction &txn) { ProductRecordSchema::ensureIdentityAliases(txn); });
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM product_identity_aliases")).toLongLong(), 1);
    // The order of the columns matters too, since an INSERT without a column list fills them by
    // position.
    EXPECT_EQ(db->tableColumns(QStringLiteral("product_identity_aliases")),
              (QStringList{QStringLiteral("source_product_id"), QStringLiteral("canonical_product_id"),
                           QStringLiteral("reconciliation_key"), QStringLiteral("identity_evidence_hash"),
                           QStringLiteral("created_at")}));
}

} // namespace
} // namespace erp
