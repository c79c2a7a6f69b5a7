/*
 * Tests the stock movement list, which joins stored stock_history rows with rows derived from sale
 * lines whose issue was not recorded there. The tests write bills, lines and history straight into
 * the tables and read them back through page and totals. The sign of movement_id tells the two
 * kinds apart: a derived row carries its bill line's id negated. The first test settles which
 * lines are derived, the second the order, filters and totals, and the last that the database uses
 * the index for the issue lookup.
 */
#include "database/products/stock_movement_store.h"
#include "database/schema/report_indexes.h"
#include "models/products/inventory_stock_rules.h"
#include "support/masters_fixture.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

class StockMovementStoreTest : public MastersTest {
protected:
    // The purchase price matters to the derived rows, which take their unit cost from it.
    static qint64 product(const QString &name, double purchasePrice)
    {
        return erp::test::insert(db(), QStringLiteral("products"),
                                 {{QStringLiteral("name"), name},
                                  {QStringLiteral("purchase_price"), purchasePrice},
                                  {QStringLiteral("category"), QStringLiteral("Cat ") + name},
                                  {QStringLiteral("sku"), QStringLiteral("SKU-") + name}});
    }

    // The job card decides whether a bill's lines can be derived: with null or 0 they are, with a
    // real id such as 9 they are not.
    static qint64 bill(const QString &number, const QString &date, const QVariant &jobCard = QVariant())
    {
        return erp::test::insert(db(), QStringLiteral("bills"),
                                 {{QStringLiteral("bill_number"), number},
                                  {QStringLiteral("bill_type"), QStringLiteral("GST")},
                                  {QStringLiteral("bill_date"), date},
                                  {QStringLiteral("service_job_card_id"), jobCard}});
    }

    // Product and quantity are variants so that a test can store a line with no product, or a
    // quantity with any sign.
    static qint64 line(qint64 billId, const QVariant &productId, const QVariant &quantity)
    {
        return erp::test::insert(db(), QStringLiteral("bill_items"),
                                 {{QStringLiteral("bill_id"), billId},
                                  {QStringLiteral("product_id"), productId},
                                  {QStringLiteral("product_name"), QStringLiteral("line")},
                                  {QStringLiteral("quantity"), quantity}});
    }

    // The reference type is written only together with a reference id, so a row without one can
    // never pass for the issue row of a bill. The stock columns are stored as 0, which keeps them
    // distinct from the nulls of a derived row.
    static qint64 history(const QVariant &productId, const QString &type, const QVariant &quantity, const QString &date,
                          const QString &notes = {}, const QVariant &referenceId = QVariant(),
                          const QVariant &unitCost = 0.0)
    {
        return erp::test::insert(db(), QStringLiteral("stock_history"),
                                 {{QStringLiteral("product_id"), productId},
                                  {QStringLiteral("entry_type"), type},
                                  {QStringLiteral("quantity_change"), quantity},
                                  {QStringLiteral("stock_before"), 0},
                                  {QStringLiteral("stock_after"), 0},
                                  {QStringLiteral("unit_cost"), unitCost},
                                  {QStringLiteral("reference_type"),
                                   referenceId.isNull() ? QVariant() : QVariant(QStringLiteral("SALES_BILL"))},
                                  {QStringLiteral("reference_id"), referenceId},
                                  {QStringLiteral("reference_number"), QStringLiteral("REF")},
                                  {QStringLiteral("entry_date"), date},
                                  {QStringLiteral("notes"), notes}});
    }

    // A page of 1000 is far larger than the data of these tests, so one call returns the whole
    // list.
    static Rows rows(const StockMovementQuery &query = {}) { return StockMovementStore(db()).page(query, 0, 1000); }

    static QList<qint64> ids(const StockMovementQuery &query = {})
    {
        QList<qint64> list;
        for (const Row &row : rows(query))
            list << row.value(QStringLiteral("movement_id")).toLongLong();
        return list;
    }
};

TEST_F(StockMovementStoreTest, SaleLinesWithoutTheirIssueRowAreDerivedOncePerBillAndProduct)
{
    const qint64 a = product(QStringLiteral("A"), 40.0);
    const qint64 b = product(QStringLiteral("B"), 7.5);
    const qint64 issued = bill(QStringLiteral("B-1"), QStringLiteral("2025-03-01"));
    // Two lines of one product on one bill, 2 + 1 units, are covered by the single history row of
    // -3 below. The match is by bill and product, not line by line.
    const qint64 issuedLine1 = line(issued, a, 2);
    const qint64 issuedLine2 = line(issued, a, 1);
    const qint64 otherNotes = line(issued, b, -3);
    history(a, QStringLiteral("SALE"), -3, QStringLiteral("2025-03-01"), QStringLiteral("Sales Bill stock issued"),
            issued);
    // The notes end in a space here. That alone keeps the row from counting as the issue of bill
    // B-1, although type, product and bill all fit.
    history(b, QStringLiteral("SALE"), -3, QStringLiteral("2025-03-01"), QStringLiteral("Sales Bill stock issued "),
            issued);
    const qint64 jobCardBill = bill(QStringLiteral("B-2"), QStringLiteral("2025-03-02"), 9);
    const qint64 jobCardLine = line(jobCardBill, a, 1);
    const qint64 zeroCardBill = bill(QStringLiteral("B-3"), QStringLiteral("2025-03-03"), 0);
    const qint64 zeroCardLine = line(zeroCardBill, b, 4);
    const qint64 noProduct = line(zeroCardBill, QVariant(), 1);
    // No bill has this id, so the line has no bill number or date to show and must not be listed.
    const qint64 orphan = line(zeroCardBill + 50, a, 1);

    const QList<qint64> listed = ids();
    // One matching issue row hides both lines of A; B's row with other notes
    // leaves its line derived (listed twice in all).
    EXPECT_FALSE(listed.contains(-issuedLine1));
    EXPECT_FALSE(listed.contains(-issuedLine2));
    EXPECT_TRUE(listed.contains(-otherNotes));
    EXPECT_TRUE(listed.contains(-zeroCardLine));
    for (const qint64 none : {jobCardLine, noProduct, orphan})
        EXPECT_FALSE(listed.contains(-none)) << none;
    // Two history rows plus two derived ones, for otherNotes and zeroCardLine.
    EXPECT_EQ(listed.size(), 4);

    // The position found in listed is used on a second read, which works because nothing is
    // written in between and the order is the same on each read.
    const Row derived = rows().at(listed.indexOf(-otherNotes));
    EXPECT_EQ(derived.value(QStringLiteral("entry_type")).toString(), QStringLiteral("SALE"));
    // A derived row does not know the stock around it, so both values are null and not a
    // misleading 0.
    EXPECT_TRUE(derived.value(QStringLiteral("stock_before")).isNull());
    EXPECT_TRUE(derived.value(QStringLiteral("stock_after")).isNull());
    EXPECT_EQ(derived.value(QStringLiteral("reference_number")).toString(), QStringLiteral("B-1"));
    EXPECT_DOUBLE_EQ(derived.value(QStringLiteral("unit_cost")).toDouble(), 7.5);
    // A line stored negative still goes out.
    EXPECT_EQ(InventoryStockRules::movementQuantity(derived.value(QStringLiteral("quantity_change"))), -3);
    EXPECT_EQ(derived.value(QStringLiteral("notes")).toString(), QStringLiteral("Sales Bill stock movement"));
}

TEST_F(StockMovementStoreTest, TypesDatesSearchAndCardsFollowTheShownRows)
{
    const qint64 a = product(QStringLiteral("Alpha"), 10.0);
    const qint64 sale = history(a, QStringLiteral("sale"), -2, QStringLiteral("2025-05-10T23:59:00"));
    // A SALE with a positive, fractional quantity: the totals below take the direction from the
    // sign, not from the type, and drop the fraction.
    const qint64 saleUpper = history(a, QStringLiteral("SALE"), 2.7, QStringLiteral("2025-05-10 08:00"), {}, {}, 3.0);
    const qint64 salesReturn = history(a, QStringLiteral("SALES_RETURN"), 1, QStringLiteral("2025-05-11"));
    const qint64 unreadable = history(a, QStringLiteral("ADJUSTMENT"), 0, QStringLiteral("10-05-2025"));
    // SQLite's date functions read a bare number as a Julian day, and 2460806 falls on 2025-05-10,
    // the very day filtered below. The row must therefore be turned away for its form, not for its
    // value.
    const qint64 number = history(a, QStringLiteral("ADJUSTMENT"), 5, QStringLiteral("2460806"));
    // The id a + 1 belongs to no product, so this stands for a movement whose product was deleted.
    // It must stay in the list all the same.
    const qint64 gone = history(a + 1, QStringLiteral("PURCHASE"), 4, QStringLiteral("2025-05-09"), {}, {}, 2.5);
    const qint64 derivedBill = bill(QStringLiteral("INV-9"), QStringLiteral("2025-05-10"));
    const qint64 derivedLine = line(derivedBill, a, 1);

    // The search text comes last here because few calls need it, while it is the first field of
    // the query struct; the lambda puts the values in the struct's order.
    auto query = [](const QString &type, std::optional<QDate> from = {}, std::optional<QDate> to = {},
                    const QString &search = {}) {
        return StockMovementQuery{search, type, from, to};
    };

    // Read a page at a time, history and derived rows interleave in one order.
    QList<qint64> paged;
    // Offsets 0 to 18 reach well past the seven rows. A row repeated or lost where stored and
    // derived rows meet would make the joined pages differ from the single read.
    for (int offset = 0; offset < 20; offset += 2) {
        for (const Row &row : StockMovementStore(db()).page(query(QStringLiteral("ALL")), offset, 2))
            paged << row.value(QStringLiteral("movement_id")).toLongLong();
    }
    EXPECT_EQ(paged, ids(query(QStringLiteral("ALL"))));
    // This is the order of the date texts, descending: "2460806" comes before "2025-05-11", T
    // sorts after a space, a bare date comes after the same date with a time, and "10-05-2025" is
    // last.
    EXPECT_EQ(paged, (QList<qint64>{number, salesReturn, sale, saleUpper, -derivedLine, gone, unreadable}));

    // "Sale" is any letter case plus the derived rows; the rest only in "ALL".
    EXPECT_EQ(ids(query(QStringLiteral("SALE"))), (QList<qint64>{sale, saleUpper, -derivedLine}));
    EXPECT_TRUE(ids(query(QStringLiteral("ALL"))).contains(salesReturn));
    // Six history rows and one derived row; without dates, the two with unreadable dates are
    // included.
    EXPECT_EQ(ids(query(QStringLiteral("ALL"))).size(), 7);

    // One day from = to: the whole day, whatever the time; texts that are not
    // ISO dates (a day number too) are hidden once a date is set.
    const QDate day(2025, 5, 10);
    EXPECT_EQ(ids(query(QStringLiteral("ALL"), day, day)), (QList<qint64>{sale, saleUpper, -derivedLine}));
    // With only a start date the range has no end, so the readable rows stay while the two without
    // an ISO date drop out.
    const QList<qint64> fromOnly = ids(query(QStringLiteral("ALL"), QDate(2000, 1, 1)));
    EXPECT_FALSE(fromOnly.contains(unreadable));
    EXPECT_FALSE(fromOnly.contains(number));
    EXPECT_TRUE(fromOnly.contains(gone));

    // A movement of a deleted product cannot be found by a product's name.
    EXPECT_FALSE(ids(query(QStringLiteral("ALL"), {}, {}, QStringLiteral(" ALPHA "))).contains(gone));
    // The derived row shows its bill's number as the reference, so "inv-9" finds INV-9 in any
    // letter case.
    EXPECT_TRUE(ids(query(QStringLiteral("ALL"), {}, {}, QStringLiteral("inv-9"))).contains(-derivedLine));

    // Cards: 2.7 counts as 2, 0 in neither, the value |q| × unit cost.
    const StockMovementTotals day10 = StockMovementStore(db()).totals(query(QStringLiteral("ALL"), day, day));
    // Three rows fall on this day: -2, 2.7 and the derived line of 1 going out. That makes 2 in, 2
    // + 1 = 3 out and a net of -1. The value adds up without signs: 6 for the 2.7 row, 0 for the
    // row without a cost and 10 from Alpha's purchase price, 16 in all.
    EXPECT_EQ(day10.stockIn, 2);
    EXPECT_EQ(day10.stockOut, 3);
    EXPECT_EQ(day10.net, -1);
    EXPECT_EQ(day10.transactions, 3);
    EXPECT_DOUBLE_EQ(day10.value, 2 * 3.0 + 2 * 0.0 + 1 * 10.0);
    // No row has this type, so the totals are taken over nothing and must still come out as zeros
    // that can be shown as money.
    const StockMovementTotals none = StockMovementStore(db()).totals(query(QStringLiteral("SERVICE")));
    EXPECT_EQ(none.transactions + none.stockIn + none.stockOut + none.net, 0);
    EXPECT_EQ(InventoryStockRules::money(none.value), QStringLiteral("₹0.00"));
}

TEST_F(StockMovementStoreTest, TheIssueIndexIsBuiltOnce)
{
    db().transaction([](Transaction &txn) { ReportIndexes::ensure(txn); });
    EXPECT_TRUE(StockMovementStore::hasIndex(db()));
    // EXPLAIN QUERY PLAN tells how SQLite would run the query without running it, so this checks
    // that the index is chosen and not merely present. The conditions name reference type, bill
    // and product, the columns that tie an issue row to a sale line. With a single table, the
    // first plan row is enough.
    const QString plan = db().rawQuery(QStringLiteral("EXPLAIN QUERY PLAN SELECT 1 FROM stock_history WHERE "
                                                      "reference_type = 'SALES_BILL' AND reference_id = 1 AND "
                                                      "product_id = 2"))
                             .value(0)
                             .value(QStringLiteral("detail"))
                             .toString();
    EXPECT_TRUE(plan.contains(QStringLiteral("idx_stock_history_reference_product"))) << plan.toStdString();
}

} // namespace
