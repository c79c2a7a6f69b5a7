/*
 * Asks ProductMergeStore to merge pairs of products and checks which of three ways each request
 * ends: merged at once, kept for review with its reasons, or refused with an exception. A merge
 * leaves an alias row, a reconciliation row and a request row holding the evidence, while the
 * product rows stay as they were. A review leaves the request row alone, and a refusal leaves
 * nothing. The last test follows the alias into later stock changes, which land on the product
 * that was kept.
 */
#include "database/products/product_merge_store.h"
#include "database/products/product_store.h"
#include "support/product_identity_rows.h"
#include "support/sales_fixture.h"
#include "support/test_writes.h"
#include "utils/json_writer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace erp::test {
namespace {

// Counts the traces a request leaves and takes snapshots of the products, so a test can compare
// the state before and after.
class ProductMergeStoreTest : public SalesDatabaseTest {
protected:
    // The source is the product merged away and the target the one that stays; swapping them asks
    // for a different merge.
    QString merge(qint64 source, qint64 target, const Actor &actor = productActor())
    {
        return ProductMergeStore::request(*db, actor, source, target);
    }
    qint64 number(const QString &sql, const QVariantList &args = {}) const
    {
        return db->scalar(sql, args).toLongLong();
    }
    // The table may not exist until a request has been stored, so a missing table counts as no
    // requests.
    qint64 requestCount() const
    {
        return db->tableExists(QStringLiteral("product_merge_requests"))
                   ? number(QStringLiteral("SELECT COUNT(*) FROM product_merge_requests"))
                   : 0;
    }
    qint64 reconciliationCount() const
    {
        return db->tableExists(QStringLiteral("product_reconciliations"))
                   ? number(QStringLiteral("SELECT COUNT(*) FROM product_reconciliations"))
                   : 0;
    }
    // Covers every column of every product in id order, so one comparison of texts shows whether
    // anything in the table changed.
    QString productsText() const
    {
        QStringList rows;
        for (const Row &row : db->rawQuery(QStringLiteral("SELECT * FROM products ORDER BY id")))
            rows << JsonWriter::text(JsonWriter::value(row));
        return rows.join(QLatin1Char('\n'));
    }
};

TEST_F(ProductMergeStoreTest, RefusesAPairThatIsNotTwoProductsOrAnActorNotSignedIn)
{
    const qint64 a = addProduct(QStringLiteral("Cable"), 0);
    const qint64 b = addProduct(QStringLiteral("Cable 2"), 0);
    // One product twice, an id of 0 on either side, a negative id, and a valid pair with user 0.
    // All five are refused with the same message.
    const std::vector<std::tuple<qint64, qint64, qint64>> cases{{a, a, 5}, {0, b, 5}, {a, 0, 5}, {-a, b, 5}, {a, b, 0}};
    for (const auto &[source, target, user] : cases) {
        EXPECT_EQ(failureOf([&] { merge(source, target, productActor(user)); }),
                  QStringLiteral("Confirm two different products before merging."))
            << source << " " << target << " " << user;
    }
    EXPECT_EQ(requestCount(), 0);
}

TEST_F(ProductMergeStoreTest, TwoQuietDuplicatesMergeOnceWithTheirEvidence)
{
    const qint64 target = addProduct(QStringLiteral("HDMI Cable"), 0);
    const qint64 source = addProduct(QStringLiteral("HDMI cable (dup)"), 0);
    // The checks below expect the target first, both in the quantities and in the evidence, so the
    // order of the two ids is settled here.
    ASSERT_LT(target, source);
    const QString before = productsText();

    EXPECT_EQ(merge(source, target), QStringLiteral("MERGED"));

    EXPECT_EQ(number(QStringLiteral("SELECT canonical_product_id FROM product_identity_aliases "
                                    "WHERE source_product_id = ?"),
                     {source}),
              target);
    ASSERT_EQ(reconciliationCount(), 1);
    const Row rec = db->rawQuery(QStringLiteral("SELECT * FROM product_reconciliations")).first();
    const QString key = rec.value(QStringLiteral("reconciliation_key")).toString();
    // The key is merge- followed by 64 hex digits. Cutting off those first six characters leaves
    // the hash, which has to equal evidence_hash and, further down, the hash of the stored
    // evidence.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^merge-[a-f0-9]{64}$")).match(key).hasMatch()) << key.toStdString();
    EXPECT_EQ(rec.value(QStringLiteral("evidence_hash")).toString(), key.mid(6));
    EXPECT_EQ(rec.value(QStringLiteral("canonical_product_id")).toLongLong(), target);
    EXPECT_EQ(rec.value(QStringLiteral("cost_basis")).toString(), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(rec.value(QStringLiteral("reason")).toString(),
              QStringLiteral("User-confirmed zero-stock duplicate merge"));
    EXPECT_EQ(rec.value(QStringLiteral("actor_id")).toLongLong(), 5);
    // Compared as values and not through toLongLong, which would turn a missing column into 0 and
    // let it pass.
    for (const char *column : {"physical_quantity", "combined_ledger_quantity", "count_variance"})
        EXPECT_EQ(rec.value(QString::fromLatin1(column)), QVariant(qint64(0))) << column;
    // Maps each product id to its stock before the merge: with ids 1 and 2 the text is
    // {"1":0,"2":0}.
    EXPECT_EQ(rec.value(QStringLiteral("before_quantities")).toString(),
              QStringLiteral("{\"%1\":0,\"%2\":0}").arg(target).arg(source));
    // Both stocks were zero, so nothing moved and no history row may appear.
    EXPECT_EQ(count("stock_history"), 0);
    // The outbox row of the source is kept but no longer pending, so the product merged away is
    // not left waiting for upload.
    const Row outbox = db->rawQuery(QStringLiteral("SELECT status, message FROM offline_sync_queue "
                                                   "WHERE entity = 'product' AND local_id = ?"),
                                    {source})
                           .first();
    EXPECT_EQ(outbox.value(QStringLiteral("status")).toString(), QStringLiteral("consolidated"));
    EXPECT_EQ(outbox.value(QStringLiteral("message")).toString(),
              QStringLiteral("Stock identity consolidated; original frozen master requests retained for audit"));

    // The evidence the user confirmed: both rows as they were, then the pair.
    const Row request = db->rawQuery(QStringLiteral("SELECT * FROM product_merge_requests")).first();
    const QString evidence = request.value(QStringLiteral("evidence")).toString();
    // The ordered type keeps the keys as they stand in the text. The plain json type sorts them,
    // which would hide a changed order and give another hash.
    const auto parsed = nlohmann::ordered_json::parse(evidence.toStdString());
    std::vector<std::string> keys;
    for (const auto &item : parsed.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"products", "source_id", "target_id", "same_product_confirmed",
                                              "stock_not_added"}));
    EXPECT_EQ(parsed.at("products").at(0).at("id"), target);
    EXPECT_EQ(parsed.at("products").at(1).at("name"), "HDMI cable (dup)");
    EXPECT_EQ(parsed.at("products").at(0).begin().key(), "unit"); // table order, not sorted
    // Hashing the evidence again after parsing gives the same value as the key, so the stored text
    // is enough to prove what was confirmed.
    EXPECT_EQ(JsonWriter::sha256Hex(parsed), key.mid(6));
    EXPECT_EQ(request.value(QStringLiteral("status")).toString(), QStringLiteral("MERGED"));
    EXPECT_EQ(request.value(QStringLiteral("reason")).toString(), QString());
    // The merge is recorded beside the products; neither row is altered or deleted.
    EXPECT_EQ(productsText(), before);

    // Decided once: the pair again answers from its row, the reverse pair
    // names a product that is now an alias.
    EXPECT_EQ(merge(source, target, productActor(9)), QStringLiteral("MERGED"));
    EXPECT_EQ(reconciliationCount(), 1);
    EXPECT_EQ(requestCount(), 1);
    EXPECT_EQ(failureOf([&] { merge(target, source); }), QStringLiteral("Refresh the current merged products first."));
    EXPECT_EQ(requestCount(), 1);

    // Goes around the store with plain SQL, and both the update and the delete are still refused.
    EXPECT_EQ(failureOf([&] { execute(*db, QStringLiteral("UPDATE product_reconciliations SET reason = 'x'")); }),
              QStringLiteral("Stock reconciliation history is immutable"));
    EXPECT_EQ(failureOf([&] { execute(*db, QStringLiteral("DELETE FROM product_reconciliations")); }),
              QStringLiteral("Stock reconciliation history is immutable"));
}

TEST_F(ProductMergeStoreTest, AnythingButTheQuietCaseIsKeptForReviewAndChangesNothing)
{
    // Writes the unit by SQL so that it stays as given; insertProduct would store pcs as NOS.
    const auto unit = [&](qint64 id, const char *value) {
        execute(*db, QStringLiteral("UPDATE products SET unit = ? WHERE id = ?"), {QString::fromLatin1(value), id});
    };
    struct Case {
        const char *name;
        // Creates the products when its case is reached, so each case begins with a pair of its
        // own. The first id is the source, the second the target.
        std::function<std::pair<qint64, qint64>()> pair;
        QString reason;
    };
    // Each case breaks one condition of the quiet merge, except the first, which breaks three: the
    // reasons are then joined with semicolons in the order units, stock, serials.
    const std::vector<Case> cases{
        {"units, stock and serial",
         [&] {
             const qint64 a = addProduct(QStringLiteral("A"), 2);
             const qint64 b = addProduct(QStringLiteral("B"), 0);
             unit(b, "PCS");
             addSerial(b, QStringLiteral("SN-B"));
             return std::pair{a, b};
         },
         QStringLiteral("Products use different measurement units; Stock quantities and movement overlap need "
                        "reconciliation; Serial history needs reconciliation")},
        {"negative stock of the target",
         [&] {
             // Braces evaluate from left to right, so C gets the lower id. Negative stock needs
             // reconciling just as positive stock does.
             return std::pair{addProduct(QStringLiteral("C"), 0), addProduct(QStringLiteral("D"), -1)};
         },
         QStringLiteral("Stock quantities and movement overlap need reconciliation")},
        {"server identity",
         [&] {
             const qint64 a = addProduct(QStringLiteral("E"), 0);
             // A server id on one of the two products is enough to stop the merge; the other has
             // none.
             execute(*db,
                     QStringLiteral("UPDATE offline_sync_queue SET server_id = 77 WHERE entity = 'product' "
                                    "AND local_id = ?"),
                     {a});
             return std::pair{a, addProduct(QStringLiteral("F"), 0)};
         },
         QStringLiteral("Server product identities need reconciliation")},
        {"upload in flight",
         [&] {
             // The target is created first here, so its id is the lower one, unlike in the cases
             // above.
             const qint64 b = addProduct(QStringLiteral("H"), 0);
             // Even an empty JSON object marks an upload as under way, and the reason given is the
             // same as for a known server id.
             execute(*db,
                     QStringLiteral("UPDATE offline_sync_queue SET inflight = '{}' WHERE entity = 'product' "
                                    "AND local_id = ?"),
                     {b});
             return std::pair{addProduct(QStringLiteral("G"), 0), b};
         },
         QStringLiteral("Server product identities need reconciliation")},
    };
    for (const Case &c : cases) {
        const auto [source, target] = c.pair();
        // Taken after the case has built its products and before the request, so a difference can
        // only come from the request itself.
        const QString before = productsText();
        const qint64 queued =
            number(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE status = 'pending'"));
        EXPECT_EQ(merge(source, target), QStringLiteral("REVIEW")) << c.name;
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT reason FROM product_merge_requests WHERE source_id = ? AND "
                                            "target_id = ?"),
                             {source, target})
                      .toString(),
                  c.reason)
            << c.name;
        EXPECT_EQ(productsText(), before) << c.name;
        // The number of pending uploads stays the same: a review neither queues the products again
        // nor takes them out of the queue.
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE status = 'pending'")), queued)
            << c.name;
        // Asking again does not turn a review into a merge.
        EXPECT_EQ(merge(source, target), QStringLiteral("REVIEW")) << c.name;
    }
    // Checked once after all the cases, so a single alias, reconciliation or history row from any
    // of them fails the test.
    EXPECT_EQ(reconciliationCount(), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM product_identity_aliases")), 0);
    EXPECT_EQ(count("stock_history"), 0);
}

TEST_F(ProductMergeStoreTest, UnsentStockWorkOfEitherProductRefusesTheMergeWithoutARequestRow)
{
    struct Case {
        const char *name;
        bool targetSide;
        bool baseline;
        QString failure;
    };
    const std::vector<Case> cases{
        {"pending sale of the source", false, false,
         QStringLiteral("New stock transaction must sync before consolidation")},
        {"pending sale of the target", true, false,
         QStringLiteral("New stock transaction must sync before consolidation")},
        {"baseline sale of the source", false, true, QStringLiteral("<no failure>")},
    };
    for (const Case &c : cases) {
        const qint64 target = addProduct(QStringLiteral("Target %1").arg(QString::fromLatin1(c.name)), 0);
        const qint64 source = addProduct(QStringLiteral("Source %1").arg(QString::fromLatin1(c.name)), 0);
        const qint64 bill = insertFilled(*db, QStringLiteral("bills"));
        // Puts the chosen product on a bill whose sale is waiting in the outbox. Both products
        // have zero stock, so it is this unsent sale that blocks the merge.
        insertFilled(*db, QStringLiteral("bill_items"),
                     map({{"bill_id", bill}, {"product_id", c.targetSide ? target : source}}));
        if (c.baseline) {
            // A queued sale marked as baseline does not hold back the merge, although the bill
            // line is the same.
            execute(*db,
                    QStringLiteral("UPDATE offline_sync_queue SET baseline = 1 WHERE entity = 'sale' AND "
                                   "local_id = ?"),
                    {bill});
        }
        // The database is shared by the cases, so the count is compared with its value just before
        // the request: unchanged after a refusal, one higher after the baseline case.
        const qint64 requests = requestCount();
        EXPECT_EQ(failureOf([&] { merge(source, target); }), c.failure) << c.name;
        EXPECT_EQ(requestCount(), requests + (c.baseline ? 1 : 0)) << c.name;
    }
}

TEST_F(ProductMergeStoreTest, AfterAMergeTheMergedAwayProductMovesTheCanonicalStock)
{
    const qint64 target = addProduct(QStringLiteral("2MP Camera"), 0);
    const qint64 source = addProduct(QStringLiteral("2MP Cam"), 0);
    ASSERT_EQ(merge(source, target), QStringLiteral("MERGED"));

    // Both movements name the merged product. The target goes from 0 to 5 here and to 3 with the
    // sale of 2, while the source stays at 0.
    EXPECT_EQ(ProductStore(*db).adjustProductStock(source, 5, QStringLiteral("Found in store"), QString()), 5);
    sell({productLine(source, QStringLiteral("2MP Cam"), 2)}, billValues(QStringLiteral("GST"), 200.0));
    EXPECT_EQ(stockOf(target), 3);
    EXPECT_EQ(stockOf(source), 0);
    // Both history rows, the adjustment and the sale, belong to the target, so its history
    // explains its stock.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM stock_history WHERE product_id = ?"), {source}), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM stock_history WHERE product_id = ?"), {target}), 2);
}

} // namespace
} // namespace erp::test
