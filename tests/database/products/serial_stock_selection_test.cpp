/*
 * Tests the decision whether a quantity and a choice of serial ids may be issued from a product's
 * stock. The first test gives the rule hand-made stock and serial rows, and its table of cases
 * pins down what is accepted. The load tests build products, serials and a merged product in the
 * database and check what load collects or how it fails. The last test holds acceptsIssue, which
 * works without the loaded rows, to the answers of accepts.
 */
#include "support/sales_fixture.h"

#include "database/products/serial_stock_selection.h"

namespace erp::test {
namespace {

TEST(SerialStockSelectionRuleTest, AcceptsOnlyChoicesThatFitTheStock)
{
    // The rows carry nothing but an id, so the rule is tested on ids and counts alone.
    auto serials = [](std::initializer_list<qint64> ids) {
        Rows rows;
        for (const qint64 id : ids)
            rows << QVariantMap{{QStringLiteral("id"), id}};
        return rows;
    };
    struct Case {
        qint64 stock;
        Rows free;
        qint64 quantity;
        QList<qint64> chosen;
        bool accepted;
    };
    const Rows threeOfFive = serials({11, 12, 13});
    const Rows fourOfTwo = serials({21, 22, 23, 24});
    // Units without a free serial are untracked, and only those may leave without a serial being
    // chosen. Stock 5 with 3 free serials leaves 2 untracked, so issuing 4 needs at least 4 - 2 =
    // 2 serials, while issuing 2 needs none. With stock 2 and 4 free serials nothing is untracked,
    // so each unit needs its own serial.
    const QList<Case> cases{
        {5, threeOfFive, 4, {11, 12}, true},
        {5, threeOfFive, 4, {11, 12, 13}, true},
        {5, threeOfFive, 4, {11}, false},
        {5, threeOfFive, 4, {}, false},
        {5, threeOfFive, 6, {11, 12, 13}, false},
        {5, threeOfFive, 2, {}, true},
        {5, threeOfFive, 1, {11, 12}, false}, // more serials than units
        {5, threeOfFive, 2, {11, 11}, false}, // the same serial twice
        {5, threeOfFive, 2, {11, 99}, false}, // not a free serial of the product
        {2, fourOfTwo, 2, {21, 22}, true},
        {2, fourOfTwo, 2, {21}, false},
        {2, fourOfTwo, 3, {21, 22, 23}, false},
        {4, {}, 4, {}, true},
        {4, {}, 1, {}, true},
        {4, {}, 0, {}, false},
        {4, {}, -1, {}, false},
    };
    for (const Case &c : cases) {
        const SerialStockSelection selection(c.stock, c.free);
        EXPECT_EQ(selection.accepts(c.quantity, c.chosen), c.accepted)
            << "stock " << c.stock << " quantity " << c.quantity << " chosen " << c.chosen.size();
    }
    // 5 - 3 gives 2 untracked units; 2 - 4 would be negative and is held at 0.
    EXPECT_EQ(SerialStockSelection(5, threeOfFive).untracked(), 2);
    EXPECT_EQ(SerialStockSelection(2, fourOfTwo).untracked(), 0);
    // With no untracked unit, issuing 1 without a serial is refused, and validate reports the
    // refusal as a failure with the kChanged text.
    EXPECT_EQ(failureOf([&] { SerialStockSelection(2, fourOfTwo).validate(1, {}); }), SerialStockSelection::kChanged);
}

class SerialStockSelectionLoadTest : public SalesDatabaseTest {};

// Asking by the merged product's id must give the same answer as asking by its owner's: the
// owner's stock of 6, not 9 or the sum of both, and the free serials of both products in one list.
TEST_F(SerialStockSelectionLoadTest, ListsFreeIdentifiableSerialsOfTheStockOwner)
{
    const qint64 canonical = addProduct(QStringLiteral("Camera"), 6);
    const qint64 alias = addProduct(QStringLiteral("Camera old code"), 9);
    const qint64 other = addProduct(QStringLiteral("DVR"), 1);
    const qint64 bySerial = addSerial(canonical, QStringLiteral("SN-1"));
    const qint64 byBarcode = addSerial(canonical, QString(), QStringLiteral("BC-7"));
    // With both texts blank this unit cannot be told from others, so it is not listed as a serial.
    // It still counts in the stock, which is why 6 - 3 listed serials leaves 3 untracked.
    addSerial(canonical, QStringLiteral("  "), QStringLiteral(" "));
    addSerial(canonical, QStringLiteral("SN-SOLD"), QString(), QStringLiteral("SOLD"));
    const qint64 ofAlias = addSerial(alias, QStringLiteral("OLD-1"));
    addSerial(other, QStringLiteral("DVR-1"));
    makeLegacyAlias(alias, canonical);

    for (const qint64 asked : {canonical, alias}) {
        const SerialStockSelection selection =
            db->transaction([&](Transaction &txn) { return SerialStockSelection::load(txn, asked); },
                            Database::TransactionMode::Deferred);
        EXPECT_EQ(selection.stock, 6) << "stock is the owner's";
        QList<qint64> ids;
        for (const Row &row : selection.serials)
            ids << row.value(QStringLiteral("id")).toLongLong();
        EXPECT_EQ(ids, (QList<qint64>{bySerial, byBarcode, ofAlias}));
        EXPECT_EQ(selection.untracked(), 3);
    }
}

TEST_F(SerialStockSelectionLoadTest, MissingProductIsNoLongerAvailable)
{
    // An id that finds no product and an id that cannot be a reference at all fail with different
    // texts, so callers can tell the two apart.
    EXPECT_EQ(failureOf([&] { SerialStockSelection::load(*db, 404); }),
              QStringLiteral("Product is no longer available."));
    EXPECT_EQ(failureOf([&] { SerialStockSelection::load(*db, 0); }), QStringLiteral("Invalid product reference"));
}

// Posting decides with counts and the chosen ids only; the decision must be
// the one the loaded rows give, for every shape of stock, free serials and
// choice, including blank, sold and merged products' serials.
TEST_F(SerialStockSelectionLoadTest, TargetedCheckDecidesAsTheLoadedRows)
{
    const qint64 camera = addProduct(QStringLiteral("Camera"), 5);
    const qint64 oldCode = addProduct(QStringLiteral("Camera old code"), 0);
    const qint64 dvr = addProduct(QStringLiteral("DVR"), 9);
    const qint64 a = addSerial(camera, QStringLiteral("SN-A"));
    const qint64 b = addSerial(camera, QString(), QStringLiteral("BC-B"));
    const qint64 blank = addSerial(camera, QStringLiteral(" "), QStringLiteral(" "));
    const qint64 sold = addSerial(camera, QStringLiteral("SN-SOLD"), QString(), QStringLiteral("SOLD"));
    const qint64 merged = addSerial(oldCode, QStringLiteral("OLD-1"));
    const qint64 foreign = addSerial(dvr, QStringLiteral("DVR-1"));
    makeLegacyAlias(oldCode, camera);

    // The choices mix ids that can be issued with ones that cannot: a repeated id, a blank serial,
    // a sold one, another product's and an unknown id. {merged, b} names its ids in the reverse of
    // the order they were added.
    const QList<QList<qint64>> choices{{},      {a},    {b},       {merged},   {a, b},      {a, b, merged}, {a, a},
                                       {blank}, {sold}, {foreign}, {a, blank}, {merged, b}, {404}};
    // Three serials are free and identifiable: a, b and merged. The stocks lie below, at and above
    // that number, giving 0, 0, 0, 1, 2 and 5 untracked units. At stock 4, for example, a quantity
    // of 3 is accepted with {a, b} but not with {a}.
    for (const qint64 stock : {qint64(0), qint64(2), qint64(3), qint64(4), qint64(5), qint64(8)}) {
        // Only the stock column changes between rounds, so the rows must be loaded again after the
        // update; otherwise accepts would judge by the previous stock.
        test::rawUpdate(*db, QStringLiteral("UPDATE products SET stock = ? WHERE id = ?"), {stock, camera});
        const SerialStockSelection loaded = SerialStockSelection::load(*db, camera);
        const QList<qint64> pool = SerialStockSelection::serialPool(*db, camera);
        for (const qint64 quantity : {qint64(-1), qint64(0), qint64(1), qint64(2), qint64(3), qint64(4), qint64(6)}) {
            for (const QList<qint64> &chosen : choices) {
                // The stock is passed in here, while loaded read it from the table, so both sides
                // must be given the same value. The message names the combination because one
                // failure could come from any of 546.
                EXPECT_EQ(SerialStockSelection::acceptsIssue(*db, pool, stock, quantity, chosen),
                          loaded.accepts(quantity, chosen))
                    << "stock " << stock << " quantity " << quantity << " chosen " << chosen.size();
            }
        }
    }
}

} // namespace
} // namespace erp::test
