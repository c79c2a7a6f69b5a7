#include "database/products/product_consolidation_store.h"
#include "database/sync/sync_rows.h"
#include "models/users/actor.h"
#include "support/sales_fixture.h"
#include "support/test_writes.h"

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using Hashes = ProductConsolidationStore::Hashes;

const QString kEvidence = QString(64, QLatin1Char('e'));

Actor signedIn(qint64 userId = 5)
{
    Actor actor;
    actor.userId = userId;
    return actor;
}

class ProductConsolidationStoreTest : public SalesDatabaseTest {
protected:
    struct Confirmed {
        Hashes products;
        Hashes ledgers;
    };
    Confirmed confirm(const QList<qint64> &members)
    {
        return db->transaction([&](Transaction &txn) {
            return Confirmed{ProductConsolidationStore::productHashes(txn, members),
                             ProductConsolidationStore::ledgerHashes(txn, members)};
        });
    }
    void commit(qint64 canonical, const Confirmed &confirmed, const QString &key = QStringLiteral("rec-1"),
                const QString &evidence = kEvidence, const Actor &actor = signedIn())
    {
        db->transaction([&](Transaction &txn) {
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
    const std::vector<Case> cases{
        {"blank key", [&] { commit(b, both, QStringLiteral("  ")); }},
        {"nobody signed in", [&] { commit(b, both, QStringLiteral("rec-1"), kEvidence, signedIn(0)); }},
        {"one product", [&] { commit(a, onlyA); }},
        {"canonical not a member", [&] { commit(other, both); }},
        {"hash maps differ",
         [&] {
             commit(b, Confirmed{both.products, confirm({a, other}).ledgers});
         }},
        {"evidence hash not hex", [&] { commit(b, both, QStringLiteral("rec-1"), QString(64, QLatin1Char('E'))); }},
    };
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
    EXPECT_EQ(stockOf(canonical), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT canonical_product_id FROM product_identity_aliases "
                                    "WHERE source_product_id = ?"),
                     {member}),
              canonical);
    const Row exclusion = db->rawQuery(QStringLiteral("SELECT * FROM stock_history")).value(0);
    EXPECT_EQ(exclusion.value(QStringLiteral("product_id")).toLongLong(), member);
    EXPECT_EQ(exclusion.value(QStringLiteral("entry_type")).toString(), QStringLiteral("RECONCILIATION"));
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
    commit(canonical, confirmed);
    EXPECT_EQ(number(QStringLiteral("SELECT total_changes()")), changes);
    EXPECT_EQ(failureOf([&] { commit(canonical, confirmed, QStringLiteral("rec-1"), QString(64, QLatin1Char('f'))); }),
              QStringLiteral("Reconciliation key already has different evidence"));
    EXPECT_EQ(count("stock_history"), 1);
}

TEST_F(ProductConsolidationStoreTest, RefusesMembersThatAreNotAsConfirmedOrNotQuiet)
{
    struct Case {
        const char *name;
        // Makes canonical and member, answers them after the confirmation
        // and any change made after it.
        std::function<std::pair<qint64, qint64>(Confirmed &)> setUp;
        QString failure;
    };
    const auto pair = [&](qint64 canonicalStock, qint64 memberStock) {
        return std::pair{addProduct(QStringLiteral("Keep"), canonicalStock),
                         addProduct(QStringLiteral("Merge"), memberStock)};
    };
    const std::vector<Case> cases{
        {"renamed after confirmation",
         [&](Confirmed &confirmed) {
             const auto [keep, merge] = pair(0, 0);
             confirmed = confirm({keep, merge});
             execute(*db, QStringLiteral("UPDATE products SET name = 'Renamed' WHERE id = ?"), {merge});
             return std::pair{keep, merge};
         },
         QStringLiteral("Product or movement history changed; rebuild reconciliation")},
        {"moved after confirmation",
         [&](Confirmed &confirmed) {
             const auto [keep, merge] = pair(0, 0);
             confirmed = confirm({keep, merge});
             insertFilled(*db, QStringLiteral("stock_history"), map({{"product_id", keep}}));
             return std::pair{keep, merge};
         },
         QStringLiteral("Product or movement history changed; rebuild reconciliation")},
        {"negative member stock",
         [&](Confirmed &confirmed) {
             const auto [keep, merge] = pair(0, -2);
             confirmed = confirm({keep, merge});
             return std::pair{keep, merge};
         },
         QStringLiteral("Invalid inventory member")},
        {"canonical stock",
         [&](Confirmed &confirmed) {
             const auto [keep, merge] = pair(4, 0);
             confirmed = confirm({keep, merge});
             return std::pair{keep, merge};
         },
         QStringLiteral("Canonical stock differs from confirmed quantity; reconcile server first")},
        {"serial of a member",
         [&](Confirmed &confirmed) {
             const auto [keep, merge] = pair(0, 1);
             addSerial(merge, QStringLiteral("SN-%1").arg(merge));
             confirmed = confirm({keep, merge});
             return std::pair{keep, merge};
         },
         QStringLiteral("Serialized stock requires separate reconciliation")},
        {"member of another consolidation",
         [&](Confirmed &confirmed) {
             const auto [keep, merge] = pair(0, 0);
             const qint64 elsewhere = addProduct(QStringLiteral("Elsewhere"), 0);
             makeAlias(merge, elsewhere);
             confirmed = confirm({keep, merge});
             return std::pair{keep, merge};
         },
         QStringLiteral("Product already belongs to another reconciliation")},
        {"unsent return",
         [&](Confirmed &confirmed) {
             const auto [keep, merge] = pair(0, 0);
             const qint64 note = insertFilled(*db, QStringLiteral("document_returns"),
                                              map({{"kind", QStringLiteral("sale")},
                                                   {"settlement", QStringLiteral("credit")},
                                                   {"total_paise", 100},
                                                   {"due_reduction_paise", 100},
                                                   {"credit_paise", 0},
                                                   {"refund_paise", 0}}));
             insertFilled(*db, QStringLiteral("document_return_lines"),
                          map({{"return_id", note}, {"product_id", merge}, {"quantity", 1}}));
             confirmed = confirm({keep, merge});
             return std::pair{keep, merge};
         },
         QStringLiteral("Stock return must sync before consolidation")},
    };
    int n = 0;
    for (const Case &c : cases) {
        Confirmed confirmed;
        const auto [keep, merge] = c.setUp(confirmed);
        const QString key = QStringLiteral("rec-%1").arg(++n);
        EXPECT_EQ(failureOf([&] { commit(keep, confirmed, key); }), c.failure) << c.name;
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
