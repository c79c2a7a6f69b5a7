// The cost of goods the reports count: a unit bought on a GST purchase from a
// registered supplier costs its price without the GST the shop claims as
// input credit; a unit bought without claimable GST keeps its full price.
// Purchases and the sale are saved through the program's own stores.
#include "database/products/inventory_report_store.h"
#include "database/reports/report_bill_read.h"
#include "database/reports/report_party_store.h"
#include "database/reports/report_store.h"
#include "database/reports/report_table_store.h"
#include "database/returns/return_store.h"
#include "database/schema/return_schema.h"
#include "database/schema/schema_migration.h"
#include "database/sqlite/transaction.h"
#include "support/purchase_fixture.h"
#include "utils/all_branches.h"

namespace erp::test {
namespace {

// The shop's month: March 2027.
const QDate kMonthDay(2027, 3, 20);

class ReportGoodsCostTest : public PurchaseDatabaseTest {
protected:
    void SetUp() override
    {
        PurchaseDatabaseTest::SetUp();
        ReportStore::prepare(*db);
    }

    ReportFilter month() const
    {
        ReportFilter filter;
        filter.branch = QStringLiteral("All Branches");
        filter.period = QStringLiteral("Month");
        filter.today = kMonthDay;
        filter.defaultBranch = QStringLiteral("Head Office");
        filter.firstActiveBranch = QStringLiteral("Head Office");
        return filter;
    }

    // A purchase line as the purchase screen stores it: the rate includes
    // the line's GST, split into CGST and SGST halves.
    static QVariantMap taxedLine(qint64 product, qint64 quantity, double rate, double gstRate)
    {
        const double total = rate * static_cast<double>(quantity);
        const double taxable = total * 100.0 / (100.0 + gstRate);
        const double tax = taxable * gstRate / 100.0;
        QVariantMap item = line(product, quantity, rate);
        item.insert(QStringLiteral("gst_percentage"), gstRate);
        item.insert(QStringLiteral("taxable_amount"), taxable);
        item.insert(QStringLiteral("cgst"), tax / 2);
        item.insert(QStringLiteral("sgst"), tax / 2);
        item.insert(QStringLiteral("igst"), 0.0);
        item.insert(QStringLiteral("total"), total);
        return item;
    }

    qint64 purchase(const QString &number, const QString &gstin, const QVariantMap &item)
    {
        QVariantMap header = bill(item.value(QStringLiteral("total")).toDouble(), 0.0, QStringLiteral("Cash"), number);
        header.insert(QStringLiteral("purchase_date"), QStringLiteral("2027-03-02"));
        header.insert(QStringLiteral("supplier_gstin"), gstin);
        const double tax =
            item.value(QStringLiteral("cgst")).toDouble() + item.value(QStringLiteral("sgst")).toDouble();
        header.insert(QStringLiteral("cgst"), tax / 2);
        header.insert(QStringLiteral("sgst"), tax / 2);
        header.insert(QStringLiteral("gst_total"), tax);
        header.insert(QStringLiteral("subtotal"), item.value(QStringLiteral("total")).toDouble() - tax);
        return save(header, {item});
    }

    ProfitLossFigures profitLoss() { return ReportStore(*db).profitLoss(month()); }

    // Two routers at 1180 incl. 18% GST from a registered supplier (a router
    // costs 1000 without the claimed GST), one sold at 1770 on 2027-03-10;
    // the purchase's id.
    qint64 buyTwoRoutersAndSellOne()
    {
        const qint64 router = addProduct(QStringLiteral("Router"), 0, 1180.0);
        const qint64 registered =
            purchase(QStringLiteral("SUP-1"), QStringLiteral("29AABCK5678D1ZB"), taxedLine(router, 2, 1180.0, 18));
        QVariantMap values = billValues(QStringLiteral("GST"), 1770.0, 0.0, 1770.0, QStringLiteral("2027-03-10"));
        values.insert(QStringLiteral("gst_total"), 270.0);
        values.insert(QStringLiteral("subtotal"), 1500.0);
        sell({productLine(router, QStringLiteral("Router"), 1, 1770.0)}, values);
        return registered;
    }
};

// Three products bought in March 2027 and partly sold on one GST bill:
//   Router: 10 at Rs 1180 incl. 18% GST from Metro Traders, GSTIN
//     29AABCK5678D1ZB: taxable 10000, GST 1800 (claimed as ITC), so a
//     router costs 1180 x 10000 / 11800 = 1000.
//   Cable: 20 at Rs 50 on a purchase without GST: a cable costs 50.
//   Charger: 5 at Rs 590 incl. 18% GST from a supplier with no GSTIN: the
//     GST cannot be claimed, so a charger costs its full 590.
// Sold on 2027-03-10: 4 routers at 1770, 10 cables at 94.40, 1 charger at
// 885, all 18% GST inclusive: grand total 7080 + 944 + 885 = 8909, GST
// 1080 + 144 + 135 = 1359, revenue without GST 8909 - 1359 = 7550.
// Product cost: 4 x 1000 + 10 x 50 + 1 x 590 = 4000 + 500 + 590 = 5090
// (the GST-inclusive prices would give 4720 + 500 + 590 = 5810).
// Gross profit: 7550 - 5090 = 2460.
// Stock left: 6 routers x 1000 + 10 cables x 50 + 4 chargers x 590
// = 6000 + 500 + 2360 = 8860 (7080 + 500 + 2360 = 9940 at the prices paid).
TEST_F(ReportGoodsCostTest, GrossProfitAndStockCountGoodsWithoutClaimedGst)
{
    const qint64 router = addProduct(QStringLiteral("Router"), 0, 1180.0);
    const qint64 cable = addProduct(QStringLiteral("Cable"), 0, 50.0);
    const qint64 charger = addProduct(QStringLiteral("Charger"), 0, 590.0);
    const qint64 registered =
        purchase(QStringLiteral("SUP-1"), QStringLiteral("29AABCK5678D1ZB"), taxedLine(router, 10, 1180.0, 18));
    purchase(QStringLiteral("SUP-2"), QString(), line(cable, 20, 50.0));
    purchase(QStringLiteral("SUP-3"), QString(), taxedLine(charger, 5, 590.0, 18));

    QVariantMap values = billValues(QStringLiteral("GST"), 8909.0, 0.0, 8909.0, QStringLiteral("2027-03-10"));
    values.insert(QStringLiteral("gst_total"), 1359.0);
    values.insert(QStringLiteral("subtotal"), 7550.0);
    sell({productLine(router, QStringLiteral("Router"), 4, 1770.0),
          productLine(cable, QStringLiteral("Cable"), 10, 94.4),
          productLine(charger, QStringLiteral("Charger"), 1, 885.0)},
         values);

    const ProfitLossFigures sold = profitLoss();
    EXPECT_NEAR(sold.salesRevenue, 7550.0, 0.005);
    EXPECT_NEAR(sold.gstCollected, 1359.0, 0.005);
    EXPECT_NEAR(sold.salesProductCost, 5090.0, 0.005);
    EXPECT_NEAR(sold.grossProfit(), 2460.0, 0.005);

    // Every reader of the bills counts that cost: the bills read from their
    // base rows, from the kept figures, and the SALES tab.
    EXPECT_NEAR(ReportStore::billSums(ReportBillRead(*db).read(month())).salesCost, 5090.0, 0.005);
    EXPECT_NEAR(ReportStore::billSums(ReportBillRead(*db).readKept(month())).salesCost, 5090.0, 0.005);
    EXPECT_NEAR(ReportTableStore(*db).bills(month()).figures().salesProductCost, 5090.0, 0.005);
    // The CUSTOMER PROFIT tab, from the kept figures and from the bills read.
    const ReportBillRows bills = ReportStore(*db).readPeriodBills(month());
    for (const CustomerProfitReport &customers :
         {ReportPartyStore(*db).customerProfit(month()), ReportPartyStore(*db).customerProfit(month(), &bills)}) {
        EXPECT_NEAR(customers.revenue, 7550.0, 0.005);
        EXPECT_NEAR(customers.cost, 5090.0, 0.005);
        EXPECT_NEAR(customers.grossProfit, 2460.0, 0.005);
    }

    // The inventory report and the valuation report value the stock alike.
    EXPECT_NEAR(ReportTableStore(*db).inventory().stockCostValue, 8860.0, 0.005);
    const InventoryReportTotals stock = InventoryReportStore(*db).totals({QStringLiteral("ALL"), QString(), true});
    EXPECT_NEAR(stock.costValue, 8860.0, 0.005);
    EXPECT_NEAR(stock.purchaseValue, 9940.0, 0.005);
    const Rows rows = InventoryReportStore(*db).page({}, 0, 10);
    ASSERT_EQ(rows.size(), 3);
    for (const Row &row : rows) {
        const double unit = row.value(QStringLiteral("name")) == QStringLiteral("Router")  ? 1000.0
                            : row.value(QStringLiteral("name")) == QStringLiteral("Cable") ? 50.0
                                                                                           : 590.0;
        EXPECT_NEAR(row.value(QStringLiteral("cost_of_goods")).toDouble(), unit, 0.005)
            << row.value(QStringLiteral("name")).toString().toStdString();
    }

    // The registered supplier's GSTIN cleared on the purchase: its GST is no
    // longer claimed, and the routers sold cost their full 1180 (the
    // teardown checks the kept bill figures followed).
    execute(*db, QStringLiteral("UPDATE purchase_bills SET supplier_gstin = '' WHERE id = ?"), {registered});
    EXPECT_NEAR(profitLoss().salesProductCost, 5810.0, 0.005);
    EXPECT_NEAR(ReportTableStore(*db).inventory().stockCostValue, 9940.0, 0.005);
}

// A later arrival of the same product at the same price from a purchase
// without claimable GST prices only the units sold after it.
TEST_F(ReportGoodsCostTest, EachSaleAsksThePurchaseThatPricedIt)
{
    const qint64 router = addProduct(QStringLiteral("Router"), 0, 1180.0);
    purchase(QStringLiteral("SUP-1"), QStringLiteral("29AABCK5678D1ZB"), taxedLine(router, 2, 1180.0, 18));
    QVariantMap values = billValues(QStringLiteral("GST"), 1770.0, 0.0, 1770.0, QStringLiteral("2027-03-10"));
    values.insert(QStringLiteral("gst_total"), 270.0);
    values.insert(QStringLiteral("subtotal"), 1500.0);
    sell({productLine(router, QStringLiteral("Router"), 1, 1770.0)}, values);
    EXPECT_NEAR(profitLoss().salesProductCost, 1000.0, 0.005);

    purchase(QStringLiteral("SUP-2"), QString(), line(router, 2, 1180.0));
    EXPECT_NEAR(profitLoss().salesProductCost, 1000.0, 0.005);
    sell({productLine(router, QStringLiteral("Router"), 1, 1770.0)}, values);
    // 1000 for the first router, the full 1180 for the second.
    EXPECT_NEAR(profitLoss().salesProductCost, 2180.0, 0.005);
}

// A sale return takes back the cost of goods its units were sold at.
// Bought: 10 routers at 1180 incl. 18% GST from a registered supplier (a
// router costs 1000 without the claimed GST), 20 cables at 50 without GST.
// Sold on 2027-03-10: 2 routers and 4 cables: cost 2 x 1000 + 4 x 50 = 2200.
// One router returned on 2027-03-15: its cost 1000 comes off, product cost
// 2200 - 1000 = 1200 (at the prices paid, 2560 - 1180 = 1380; taking the
// return off at its price paid would give 2200 - 1180 = 1020).
TEST_F(ReportGoodsCostTest, ASaleReturnTakesBackItsCostOfGoods)
{
    const qint64 router = addProduct(QStringLiteral("Router"), 0, 1180.0);
    const qint64 cable = addProduct(QStringLiteral("Cable"), 0, 50.0);
    purchase(QStringLiteral("SUP-1"), QStringLiteral("29AABCK5678D1ZB"), taxedLine(router, 10, 1180.0, 18));
    purchase(QStringLiteral("SUP-2"), QString(), line(cable, 20, 50.0));
    QVariantMap values = billValues(QStringLiteral("GST"), 3917.6, 0.0, 3917.6, QStringLiteral("2027-03-10"));
    values.insert(QStringLiteral("gst_total"), 597.6);
    values.insert(QStringLiteral("subtotal"), 3320.0);
    const qint64 sold = sell({productLine(router, QStringLiteral("Router"), 2, 1770.0),
                              productLine(cable, QStringLiteral("Cable"), 4, 94.4)},
                             values)
                            .document.value(QStringLiteral("id"))
                            .toLongLong();
    EXPECT_NEAR(profitLoss().salesProductCost, 2200.0, 0.005);

    db->transaction([](Transaction &txn) { ReturnSchema::ensure(txn); });
    ReturnPostRequest request;
    request.actor.userId = 1;
    request.actor.branchScope = AllBranches::kName;
    request.authorize = [] {};
    request.date = QDateTime::fromString(QStringLiteral("2027-03-15T10:00:00.000"), Qt::ISODateWithMs);
    request.lines = {
        {db->scalar(QStringLiteral("SELECT id FROM bill_items WHERE bill_id = ? AND product_id = ?"), {sold, router})
             .toLongLong(),
         1,
         {}}};
    request.paymentMode = QStringLiteral("Cash");
    request.reason = QStringLiteral("Damaged");
    request.requestKey = QStringLiteral("return-key-router-000000001");
    request.settlement = ReturnSettlement::immediateRefund;
    request.sourceId = sold;
    ReturnStore::post(*db, request);

    EXPECT_NEAR(profitLoss().salesProductCost, 1200.0, 0.005);
    EXPECT_NEAR(ReportTableStore(*db).bills(month()).figures().salesProductCost, 1200.0, 0.005);
    EXPECT_NEAR(ReportPartyStore(*db).customerProfit(month()).cost, 1200.0, 0.005);
}

// A file of the version before the kept arrivals kept its bill figures at
// the price paid: the router sold at 1180. Its upgrade fills the arrivals
// from the stored purchases and counts the bill again: 1000.
TEST_F(ReportGoodsCostTest, TheUpgradeFillsTheArrivalsAndCountsKeptBillsAgain)
{
    const qint64 registered = buyTwoRoutersAndSellOne();

    db->transaction([](Transaction &txn) {
        const Rows triggers = txn.rawQuery(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'goods_cost_arrivals_%'"));
        ASSERT_EQ(triggers.size(), 9);
        for (const Row &trigger : triggers)
            txn.execute(QStringLiteral("DROP TRIGGER %1").arg(trigger.value(QStringLiteral("name")).toString()));
        txn.execute(QStringLiteral("DROP TABLE goods_cost_arrivals"));
        txn.execute(QStringLiteral("DROP TABLE goods_cost_pending"));
        txn.execute(QStringLiteral("UPDATE report_bill_figures SET cost = 1180"));
    });

    db->transaction([](Transaction &txn) { SchemaMigration::runUpgradeSteps(txn, 64, 65); });
    EXPECT_NEAR(profitLoss().salesProductCost, 1000.0, 0.005);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM goods_cost_arrivals")).toLongLong(), 1);
    // And the purchase is watched again.
    execute(*db, QStringLiteral("UPDATE purchase_bills SET supplier_gstin = '' WHERE id = ?"), {registered});
    EXPECT_NEAR(profitLoss().salesProductCost, 1180.0, 0.005);
}

// A write to the purchase that priced a unit sold moves its cost; the
// teardown checks the kept arrivals and bill figures against the plain rule.
// Bought: 2 routers at 1180 incl. 18% GST (tax 360) from a registered
// supplier, a router at 1180 x 2000 / 2360 = 1000; one sold at cost 1000.
struct PurchaseChange {
    const char *what;
    const char *sql; // over the purchase's id
    double cost;     // the router sold, after it
};

class PurchaseChangeTest : public ReportGoodsCostTest, public ::testing::WithParamInterface<PurchaseChange> {};

TEST_P(PurchaseChangeTest, MovesTheCostOfTheUnitsItPriced)
{
    const qint64 registered = buyTwoRoutersAndSellOne();
    ASSERT_NEAR(profitLoss().salesProductCost, 1000.0, 0.005);

    execute(*db, QString::fromLatin1(GetParam().sql), {registered});
    EXPECT_NEAR(profitLoss().salesProductCost, GetParam().cost, 0.005);
    EXPECT_NEAR(ReportStore::billSums(ReportBillRead(*db).readKept(month())).salesCost, GetParam().cost, 0.005);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, PurchaseChangeTest,
    ::testing::Values(
        PurchaseChange{"cancelled", "UPDATE purchase_bills SET bill_status = 'CANCELLED' WHERE id = ?", 1180.0},
        PurchaseChange{"lines without GST", "UPDATE purchase_items SET cgst = 0, sgst = 0 WHERE purchase_bill_id = ?",
                       1180.0},
        // Tax 90 of 2360: a router at 1180 x 2270 / 2360 = 1135.
        PurchaseChange{"less GST on the line",
                       "UPDATE purchase_items SET cgst = 45, sgst = 45 WHERE purchase_bill_id = ?", 1135.0},
        PurchaseChange{"arrival removed",
                       "DELETE FROM stock_history WHERE reference_id = ? AND entry_type = 'PURCHASE'", 1180.0},
        PurchaseChange{"arrival at another cost",
                       "UPDATE stock_history SET unit_cost = 1100 WHERE reference_id = ? AND entry_type = 'PURCHASE'",
                       1180.0},
        PurchaseChange{"purchase removed", "DELETE FROM purchase_bills WHERE id = ?", 1180.0},
        PurchaseChange{"the same saved again", "UPDATE purchase_bills SET gst_total = gst_total WHERE id = ?", 1000.0}),
    [](const ::testing::TestParamInfo<PurchaseChange> &change) {
        QString name = QString::fromLatin1(change.param.what);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

} // namespace
} // namespace erp::test
