/*
 * Renames products through ProductNameStore and checks the stored name, the history row and the
 * outbox revision. A rename passes the name the user last saw along with the new one, so a screen
 * that is out of date is refused instead of overwriting a newer name. Accepted names are trimmed
 * first; a refusal or an unchanged name leaves no history.
 */
#include "database/products/product_merge_store.h"
#include "database/products/product_name_store.h"
#include "support/product_identity_rows.h"
#include "support/sales_fixture.h"
#include "support/test_writes.h"

#include <gtest/gtest.h>

namespace erp::test {
namespace {

class ProductNameStoreTest : public SalesDatabaseTest {
protected:
    QString nameOf(qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT name FROM products WHERE id = ?"), {id}).toString();
    }
    // The history table may not exist before the first rename, which reads as no history. The id
    // is left out of the columns so that a whole row can be compared with a map.
    Rows history() const
    {
        if (!db->tableExists(QStringLiteral("product_name_history")))
            return {};
        return db->rawQuery(
            QStringLiteral("SELECT product_id, old_name, new_name, actor_id FROM product_name_history ORDER BY id"));
    }
    // The revision of the product's outbox row, which rises when a change is queued.
    qint64 pending(qint64 id) const
    {
        return db
            ->scalar(
                QStringLiteral("SELECT revision FROM offline_sync_queue WHERE entity = 'product' AND local_id = ?"),
                {id})
            .toLongLong();
    }
};

TEST_F(ProductNameStoreTest, StoresTheTrimmedNameWithItsHistory)
{
    const qint64 id = addProduct(QStringLiteral("Cable"), 1);
    const qint64 revision = pending(id);
    // The seen name comes before the id and the new name after it; the two texts are easily
    // swapped.
    ProductNameStore::rename(*db, productActor(), QStringLiteral("Cable"), id, QStringLiteral("  Cable 2m  "));
    EXPECT_EQ(nameOf(id), QStringLiteral("Cable 2m"));
    const Rows rows = history();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], map({{"product_id", id},
                            {"old_name", QStringLiteral("Cable")},
                            {"new_name", QStringLiteral("Cable 2m")},
                            {"actor_id", qint64(5)}}));
    EXPECT_GT(pending(id), revision) << "the outbox queues the renamed product";

    // The same name again writes nothing.
    const qint64 changes = db->scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
    ProductNameStore::rename(*db, productActor(), QStringLiteral("Cable 2m"), id, QStringLiteral(" Cable 2m"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT total_changes()")).toLongLong(), changes);
    EXPECT_EQ(history().size(), 1);
}

TEST_F(ProductNameStoreTest, RefusesBadNamesStaleScreensAndMergedProducts)
{
    const qint64 id = addProduct(QStringLiteral("Router"), 0);
    const qint64 canonical = addProduct(QStringLiteral("Router AC"), 0);
    const qint64 alias = addProduct(QStringLiteral("Router (dup)"), 0);
    // A real merge makes the alias, and its name can then no longer be changed.
    ASSERT_EQ(ProductMergeStore::request(*db, productActor(), alias, canonical), QStringLiteral("MERGED"));
    const QString badName = QStringLiteral("Enter a product name (1–200 characters).");
    // 200 code points outside the basic plane are 400 UTF-16 units and still fit.
    const QString twoHundredWide = QString::fromUcs4(std::u32string(200, U'\U0001F4F7').c_str());
    // The seen field is the name the screen showed, which has to match the stored one.
    struct Case {
        const char *name;
        qint64 product;
        QString seen;
        QString newName;
        qint64 actor;
        QString failure;
    };
    // A blank name is empty once trimmed, and a missing user gets the same message as a bad name.
    // A deleted product is reported like a changed one.
    const std::vector<Case> cases{
        {"201 characters", id, QStringLiteral("Router"), QString(201, QLatin1Char('x')), 5, badName},
        {"blanks", id, QStringLiteral("Router"), QStringLiteral("   "), 5, badName},
        {"nobody signed in", id, QStringLiteral("Router"), QStringLiteral("Router N"), 0, badName},
        {"an alias", alias, QStringLiteral("Router (dup)"), QStringLiteral("Router X"), 5,
         QStringLiteral("Open the current merged product before renaming.")},
        {"changed meanwhile", id, QStringLiteral("Router old"), QStringLiteral("Router X"), 5,
         QStringLiteral("Product changed. Refresh and try again.")},
        {"gone", 4040, QStringLiteral("Router"), QStringLiteral("Router X"), 5,
         QStringLiteral("Product changed. Refresh and try again.")},
        {"200 wide characters", canonical, QStringLiteral("Router AC"), twoHundredWide, 5,
         QStringLiteral("<no failure>")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            failureOf([&] { ProductNameStore::rename(*db, productActor(c.actor), c.seen, c.product, c.newName); }),
            c.failure)
            << c.name;
    }
    EXPECT_EQ(nameOf(id), QStringLiteral("Router"));
    EXPECT_EQ(nameOf(alias), QStringLiteral("Router (dup)"));
    EXPECT_EQ(nameOf(canonical), twoHundredWide);
    // The single row comes from the 200 wide characters, the one case that is accepted.
    EXPECT_EQ(history().size(), 1);
}

} // namespace
} // namespace erp::test
