/*
 * Checks manual stock adjustments at the quantity limit and at the ends of the 64-bit integer
 * range. Each refused case gets its own product with a chosen starting stock and must leave the
 * tables unchanged; the accepted ones check the new stock that is returned.
 */
#include "database/boundaries/refusal_check.h"
#include "database/products/product_store.h"
#include "support/sales_fixture.h"

#include <limits>

namespace erp::test {
namespace {

class StockBoundsTest : public SalesDatabaseTest {};

TEST_F(StockBoundsTest, ManualAdjustmentsBeyondTheQuantityLimitOrTheIntegerRangeAreRefused)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    // Plain arithmetic would overflow in several cases: kMin has no positive counterpart, and
    // neither kMax + 1 nor kMin - 1 fits in qint64. The case just past the limit is 999,999,999 +
    // 2 = 1,000,000,001.
    const struct {
        const char *name;
        // Stock before the adjustment, which may itself lie outside the limit.
        qint64 stock;
        qint64 change;
        QString text;
    } cases[] = {
        {"1e15 in", 10, 1000000000000000LL,
         QStringLiteral("Exception: Stock adjustment quantity cannot be more than 1,000,000,000.")},
        {"1e15 out", 10, -1000000000000000LL,
         QStringLiteral("Exception: Stock adjustment quantity cannot be more than 1,000,000,000.")},
        {"largest integer in", 10, kMax,
         QStringLiteral("Exception: Stock adjustment quantity cannot be more than 1,000,000,000.")},
        {"smallest integer out", 10, kMin,
         QStringLiteral("Exception: Stock adjustment quantity cannot be more than 1,000,000,000.")},
        {"past the limit", 999999999, 2, QStringLiteral("Exception: Stock cannot be more than 1,000,000,000.")},
        {"onto a stored largest integer", kMax, 1,
         QStringLiteral("Exception: Stock cannot be more than 1,000,000,000.")},
        {"off a stored smallest integer", kMin, -1,
         QStringLiteral("Exception: Stock cannot become negative. Current stock: %1, Adjustment: -1.").arg(kMin)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 product = addProduct(QStringLiteral("Camera %1").arg(QString::fromLatin1(c.name)), c.stock);
        expectRefusedUnchanged(
            *db, [&] { ProductStore(*db).adjustProductStock(product, c.change, QStringLiteral("Count"), {}); }, c.text);
    }
    // Up to the limit itself, and down from a stored stock far above it.
    const qint64 filled = addProduct(QStringLiteral("Cable"), 999999999);
    // 999,999,999 + 1 reaches the limit exactly, so the limit itself is allowed.
    EXPECT_EQ(ProductStore(*db).adjustProductStock(filled, 1, QStringLiteral("Count"), {}), 1000000000);
    const qint64 overstocked = addProduct(QStringLiteral("Clip"), kMax);
    // The result is still far above the limit, yet it is accepted because the change lowers the
    // stock. The change is also the largest size allowed for one adjustment.
    EXPECT_EQ(ProductStore(*db).adjustProductStock(overstocked, -1000000000, QStringLiteral("Count"), {}),
              kMax - 1000000000);
}

} // namespace
} // namespace erp::test
