/*
 * Exercises the merging of duplicate products into one canonical product, which is done in two
 * steps. confirm() first takes hashes of the member products and of their movement ledgers;
 * commit() then hands these back with an evidence hash and a key, and the store refuses if the
 * data has changed in between. A successful commit zeroes a duplicate's stock with a history row,
 * records an alias to the canonical product, and can be repeated under the same key without
 * effect. The refusal tests also check that nothing is recorded.
 */
#include "database/products/product_consolidation_store.h"
#include "support/product_identity_rows.h"
#include "support/sales_fixture.h"
#include "support/test_writes.h"

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using Hashes = ProductConsolidationStore::Hashes;

// The store accepts 64 lowercase hex digits here. A letter within a to f passes that check, while
// the capital 'E' used below does not.
const QString kEvidence = QString(64, QLatin1Char('e'));

class ProductConsolidationStoreTest : public SalesDatabaseTest {
protected:
    struct Confirmed {
        Hashes products;
        Hashes ledgers;
    };
    // Both sets of hashes are read within one transaction, so they describe the same state of the
    // members.
    Confirmed confirm(const QList<qint64> &members)
    {
        return db->transaction([&](Transaction &txn) {
            return Confirmed{ProductConsolidationStore::productHashes(txn, members),
                             ProductConsolidationStore::ledgerHashes(txn, members)};
        });
    }
    // The defaults form a valid request, so that a test can spoil one argument at a time.
    void commit(qint64 canonical, const Confirmed &confirmed, const QString &key = QStringLiteral("rec-1"),
                const QString &evidence = kEvidence, const Actor &actor = productActor())
    {
        db->transaction([&](Transaction &txn) {
            // The ledger hashes go before the product hashes, the reverse of the order in
            // Confirmed. Both have the same type, so the compiler would not notice a swap.
            ProductConsolidationStore::commit(txn, actor, canonical, confirmed.ledgers, confirmed.products, evidence,
                                              key);
        });
    }
    qint64 number(const QString &sql, const QVariantList &args = {}) const
    {
        return db->scalar(sql, args).toLongLong();
    }
};

TEST_F(ProductConsolidationStoreTest, IncompleteEvidenceIsRefused)
{
    const qint64 a = addProduct(QStringLiteral("A"), 0);
    const qint64 b = addProduct(QStringLiteral("B"), 0);
    const qint64 other = addProduct(QStringLiteral("C"), 0);
    const Confirmed both = confirm({a, b});
    const Confirmed onlyA = confirm({a});
    struct Case {
        const char *name;
        std::function<void()> action;
    };
    // Each case breaks one condition of an otherwise valid commit. In "hash maps differ" both maps
    // have two members, {a, b} and {a, other}, so comparing their sizes would not be enough.
    const std::vector<Case> cases{
        {"blank key", [&] { commit(b, both, QStringLiteral("  ")); }},
        {"nobody signed in", [&] { commit(b, both, QStringLiteral("rec-1"), kEvidence, productActor(0)); }},
        {"one product", [&] { commit(a, onlyA); }},
        {"canonical not a member", [&] { commit(other, both); }},
        {"hash maps differ",
         [&] {
             commit(b, Confirmed{both.products, confirm({a, other}).ledgers});
         }},
        {"evidence hash not hex", [&] { commit(b, both, QStringLiteral("rec-1"), QString(64, QLatin1Char('E'))); }},
    };
    // The refusals share one message, so the case name is what identifies a failing one.
    for (const Case &c : cases)
        EXPECT_EQ(failureOf(c.action), QStringLiteral("Incomplete confirmed reconciliation evidence")) << c.name;
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM product_reconciliations")), 0);
}

TEST_F(ProductConsolidationStoreTest, ExcludesMemberStockOnceAndRepeatsAsANoOp)
{
    const qint64 canonical = addProduct(QStringLiteral("Camera"), 0);
    const qint64 member = addProduct(QStringLiteral("Camera old"), 3);
    const Confirmed confirmed = confirm({member, canonical});
    commit(canonical, confirmed);

    EXPECT_EQ(stockOf(member), 0);
    // The three units are not added to the canonical product: they are treated as a second record
    // of the same goods, and adding them would count the goods twice.
    EXPECT_EQ(stockOf(canonical), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT canonical_product_id FROM product_identity_aliases "
                                    "WHERE source_product_id = ?"),
                     {member}),
              canonical);
    const Row exclusion = db->rawQuery(QStringLiteral("SELECT * FROM stock_history")).value(0);
    EXPECT_EQ(exclusion.value(QStringLiteral("product_id")).toLongLong(), member);
    EXPECT_EQ(exclusion.value(QStringLiteral("entry_type")).toString(), QStringLiteral("RECONCILIATION"));
    // The movement explains the whole drop from 3 to 0, so the member's history still agrees with
    // its stock.
    EXPECT_EQ(exclusion.value(QStringLiteral("quantity_change")).toLongLong(), -3);
    EXPECT_EQ(exclusion.value(QStringLiteral("stock_before")).toLongLong(), 3);
    EXPECT_EQ(exclusion.value(QStringLiteral("stock_after")).toLongLong(), 0);
    EXPECT_EQ(exclusion.value(QStringLiteral("reference_type")).toString(), QStringLiteral("DUPLICATE_EXCLUSION"));
    EXPECT_TRUE(exclusion.value(QStringLiteral("reference_id")).isNull());
    EXPECT_EQ(exclusion.value(QStringLiteral("reference_number")).toString(), QStringLiteral("rec-1"));
    EXPECT_EQ(exclusion.value(QStringLiteral("notes")).toString(),
              QStringLiteral("Overlapping stock record excluded; physical stock retained in product %1. Cost unknown; "
                             "no purchase or cash movement.")
                  .arg(canonical));
    // Stock from before the merge is kept as JSON keyed by product id. The canonical product comes
    // first here although confirm() was given the member first.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT before_quantities FROM product_reconciliations")).toString(),
              QStringLiteral("{\"%1\":0,\"%2\":3}").arg(canonical).arg(member));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT status FROM offline_sync_queue WHERE entity = 'product' AND "
                                        "local_id = ?"),
                         {member})
                  .toString(),
              QStringLiteral("consolidated"));

    // The same commit again (hashes as confirmed before) changes nothing;
    // other evidence under the same key is refused.
    const qint64 changes = number(QStringLiteral("SELECT total_changes()"));
    // The hashes are stale by now, since the first commit added a movement to the member's ledger.
    // The repeat therefore has to be recognised by its key before hashes are compared, or it would
    // be refused as changed.
    commit(canonical, confirmed);
    // SQLite's total_changes() counts the rows written on this connection, so an equal value rules
    // out even a rewrite with the same values.
    EXPECT_EQ(number(QStringLiteral("SELECT total_changes()")), changes);
    // The evidence is well formed, 64 times 'f', so the refusal comes from the clash with the
    // stored key and not from the format check.
    EXPECT_EQ(failureOf([&] { commit(canonical, confirmed, QStringLiteral("rec-1"), QString(64, QLatin1Char('f'))); }),
              QStringLiteral("Reconciliation key already has different evidence"));
    EXPECT_EQ(count("stock_history"), 1);
}

TEST_F(ProductConsolidationStoreTest, RefusesMembersThatAreNotAsConfirmedOrNotQuiet)
{
    using Step = std::function<void(qint64 keep, qint64 merge)>;
    const Step nothing = [](qint64, qint64) {};
    // What beforeConfirmation does is covered by the hashes, so such a case must be refused for
    // the state itself. What afterConfirmation does makes the hashes stale.
    struct Case {
        const char *name;
        qint64 keepStock;
        qint64 mergeStock;
        Step beforeConfirmation;
        Step afterConfirmation;
        QString failure;
    };
    const std::vector<Case> cases{
        {"renamed after confirmation", 0, 0, nothing,
         [&](qint64, qint64 merge) {
             execute(*db, QStringLiteral("UPDATE products SET name = 'Renamed' WHERE id = ?"), {merge});
         },
         QStringLiteral("Product or movement history changed; rebuild reconciliation")},
        {"moved after confirmation", 0, 0, nothing,
         [&](qint64 keep, qint64) {
             insertFilled(*db, QStringLiteral("stock_history"), map({{"product_id", keep}}));
         },
         QStringLiteral("Product or movement history changed; rebuild reconciliation")},
        {"negative member stock", 0, -2, nothing, nothing, QStringLiteral("Invalid inventory member")},
        {"canonical stock", 4, 0, nothing, nothing,
         QStringLiteral("Canonical stock differs from confirmed quantity; reconcile server first")},
        {"serial of a member", 0, 1,
         [&](qint64, qint64 merge) { addSerial(merge, QStringLiteral("SN-%1").arg(merge)); }, nothing,
         QStringLiteral("Serialized stock requires separate reconciliation")},
        {"member of another consolidation", 0, 0,
         [&](qint64, qint64 merge) { makeAlias(merge, addProduct(QStringLiteral("Elsewhere"), 0)); }, nothing,
         QStringLiteral("Product already belongs to another reconciliation")},
        {"unsent return", 0, 0, [&](qint64, qint64 merge) { addUnsyncedReturnLine(*db, merge); }, nothing,
         QStringLiteral("Stock return must sync before consolidation")},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The cases share one database, so each gets new products and its own key; otherwise an
        // earlier case could cause the refusal of a later one.
        const qint64 keep = addProduct(QStringLiteral("Keep"), c.keepStock);
        const qint64 merge = addProduct(QStringLiteral("Merge"), c.mergeStock);
        c.beforeConfirmation(keep, merge);
        const Confirmed confirmed = confirm({keep, merge});
        c.afterConfirmation(keep, merge);
        const QString key = QStringLiteral("rec-%1").arg(++n);
        EXPECT_EQ(failureOf([&] { commit(keep, confirmed, key); }), c.failure) << c.name;
        // Looks for the exact pair, because one case gives the merged product an alias to
        // "Elsewhere" beforehand, and that alias would be counted if only the source were matched.
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM product_identity_aliases WHERE source_product_id = ? "
                                        "AND canonical_product_id = ?"),
                         {merge, keep}),
                  0)
            << c.name;
    }
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM product_reconciliations")), 0);
}

} // namespace
} // namespace erp::test
