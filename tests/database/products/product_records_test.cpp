/*
 * Covers the product record from insert to stock adjustment, with warranties, serial lookup and
 * the speed of the barcode check. Barcodes and units are normalised on their way in, and barcodes
 * are compared without blanks or case. Stock adjustments return the new stock and write a history
 * row, and for a merged product they act on the one it was merged into. Most tests make a change
 * through ProductStore and then read the tables with plain SQL, so normalising done while reading
 * cannot hide a wrong stored value.
 */
#include "database/products/product_store.h"
#include "support/legacy_alias.h"
#include "support/masters_fixture.h"
#include "support/test_writes.h"

#include "database/customers/customer_entry_store.h"
#include "database/products/product_identity_store.h"
#include "database/schema/store_table_schema.h"
#include "models/products/product.h"
#include "utils/erp_error.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

// Leaves the id unset, as for a product not yet stored.
Product newProduct(const QString &name, const QString &barcode = {}, const QString &unit = QStringLiteral("NOS"))
{
    Product p;
    p.name = name;
    p.barcode = barcode;
    p.unit = unit;
    return p;
}

class ProductRecordsTest : public MastersTest {
protected:
    static Product stored(qint64 id)
    {
        return Product::fromMap(db().rawQuery(QStringLiteral("SELECT * FROM products WHERE id = ?"), {id}).first());
    }
    static void mergeInto(qint64 alias, qint64 canonical)
    {
        // The alias still holds stock, as only a file from before the guards can.
        erp::test::insertLegacyAlias(db(), alias, canonical);
    }
    static qint64 historyCount() { return count(QStringLiteral("SELECT COUNT(*) FROM stock_history")); }
    // Catches only the named error type. Another type passes through and fails the test, so each
    // use checks the type as well as the message.
    template <typename Error> static QString refusal(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const Error &e) {
            return e.toString();
        }
        return QStringLiteral("(accepted)");
    }
};

TEST_F(ProductRecordsTest, InsertNormalisesBarcodeAndUnitAndRefusesTakenBarcodes)
{
    Product cable = newProduct(QStringLiteral("Cable"), QStringLiteral(" ab 12 "), QStringLiteral(" pcs "));
    // insertProduct also writes the cleaned barcode back into the product it was given, so the
    // caller's copy agrees with the row.
    const qint64 id = ProductStore(helper().database()).insertProduct(cable);
    // Blanks are removed but the case stays as typed.
    EXPECT_EQ(cable.barcode, QStringLiteral("ab12"));
    EXPECT_EQ(stored(id).barcode, QStringLiteral("ab12"));
    EXPECT_EQ(stored(id).unit, QStringLiteral("NOS"));

    // A plural, another spelling and an empty unit. Empty becomes NOS and is not refused.
    const std::pair<const char *, const char *> units[] = {{"meters", "METER"}, {"liter", "LITRE"}, {"", "NOS"}};
    for (const auto &[typed, canonical] : units) {
        Product p = newProduct(QStringLiteral("Unit %1").arg(QLatin1String(typed)), {}, QLatin1String(typed));
        EXPECT_EQ(stored(ProductStore(helper().database()).insertProduct(p)).unit, QLatin1String(canonical));
    }

    // Loses its blank to become AB12, which clashes with the stored ab12 because case does not
    // count.
    Product clash = newProduct(QStringLiteral("Other"), QStringLiteral("A B12"));
    EXPECT_EQ(refusal<StateError>([&] { ProductStore(helper().database()).insertProduct(clash); }),
              QStringLiteral("Bad state: Barcode AB12 is already linked to Cable."));
    Product badUnit = newProduct(QStringLiteral("Rope"), {}, QStringLiteral("2KG"));
    EXPECT_EQ(refusal<ArgumentError>([&] { ProductStore(helper().database()).insertProduct(badUnit); }),
              QStringLiteral("Invalid argument(s): Enter a unit using letters, numbers or spaces (maximum 24 "
                             "characters)."));
    // The cable and the three unit products; neither refused insert left a row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products")), 4);

    // Blank barcodes never clash.
    Product blank1 = newProduct(QStringLiteral("Blank 1"), QStringLiteral("  "));
    // Two products without a barcode can exist side by side, since an empty barcode is not treated
    // as taken.
    Product blank2 = newProduct(QStringLiteral("Blank 2"));
    ProductStore(helper().database()).insertProduct(blank1);
    ProductStore(helper().database()).insertProduct(blank2);
    EXPECT_NO_THROW(ProductStore(helper().database()).ensureProductBarcodeAvailable(QStringLiteral(" \t ")));
}

TEST_F(ProductRecordsTest, ProductUnitIsNormalised)
{
    // Plain SQL skips the normalising done by insertProduct, so these units are stored just as
    // written and productUnit has to clean them when it reads.
    erp::test::execute(db(), QStringLiteral("INSERT INTO products (id, name, unit) VALUES (1, 'Wire', 'metre'), "
                                            "(2, 'Bolt', ' Box '), (3, 'Odd', '')"));
    struct Case {
        qint64 id;
        const char *unit;
    };
    // An empty unit and a product that does not exist both give NOS, so a caller cannot tell the
    // two apart.
    const Case cases[] = {{1, "METER"}, {2, "BOX"}, {3, "NOS"}, {404, "NOS"}};
    db().transaction([&](Transaction &txn) {
        for (const Case &c : cases)
            EXPECT_EQ(ProductStore::productUnit(txn, c.id), QString::fromUtf8(c.unit)) << c.id;
    });
}

TEST_F(ProductRecordsTest, UpdateKeepsItsOwnBarcodeButNotAnothers)
{
    Product cable = newProduct(QStringLiteral("Cable"), QStringLiteral("AB12"));
    // The update finds its row by this id, and the barcode check uses it to leave the product
    // itself out.
    cable.id = ProductStore(helper().database()).insertProduct(cable);
    Product plug = newProduct(QStringLiteral("Plug"), QStringLiteral("PL-1"));
    plug.id = ProductStore(helper().database()).insertProduct(plug);

    cable.barcode = QStringLiteral(" ab 12 ");
    cable.stock = 9;
    // Returns the number of rows changed. Unlike an edit of the barcode alone, this writes the
    // whole record, stock included.
    EXPECT_EQ(ProductStore(helper().database()).updateProduct(cable), 1);
    EXPECT_EQ(stored(*cable.id).barcode, QStringLiteral("ab12"));
    EXPECT_EQ(stored(*cable.id).stock, 9);

    plug.barcode = QStringLiteral("AB12");
    // The clash is found before anything is written, so the plug keeps PL-1.
    EXPECT_EQ(refusal<StateError>([&] { ProductStore(helper().database()).updateProduct(plug); }),
              QStringLiteral("Bad state: Barcode AB12 is already linked to Cable."));
    EXPECT_EQ(stored(*plug.id).barcode, QStringLiteral("PL-1"));

    // The second argument is the product allowed to hold the barcode: for the cable AB12 is its
    // own, for the plug it is taken.
    EXPECT_NO_THROW(
        ProductStore(helper().database()).ensureProductBarcodeAvailable(QStringLiteral("AB 12"), *cable.id));
    EXPECT_THROW(ProductStore(helper().database()).ensureProductBarcodeAvailable(QStringLiteral("AB 12"), *plug.id),
                 StateError);
}

TEST_F(ProductRecordsTest, MergedProductsAreHiddenLockedAndPassTheirStockOn)
{
    // Stock and cost differ between the two products, so the checks below can tell which one was
    // used.
    const qint64 alias = addProduct(QStringLiteral("Cable (old)"), QString(), 4, 10.0);
    const qint64 canonical = addProduct(QStringLiteral("Cable"), QString(), 3, 12.5);
    EXPECT_EQ(ProductStore(helper().database()).getProducts().size(), 2); // no alias table yet: everything listed

    mergeInto(alias, canonical);
    const QList<Product> visible = ProductStore(helper().database()).getProducts();
    ASSERT_EQ(visible.size(), 1);
    EXPECT_EQ(visible.first().id, canonical);

    // Read by plain SQL, since getProducts no longer lists it. It is unchanged, and the update is
    // refused all the same.
    Product edited = stored(alias);
    EXPECT_EQ(refusal<StateError>([&] { ProductStore(helper().database()).updateProduct(edited); }),
              QStringLiteral("Bad state: Product was consolidated. Refresh Product / Item before editing."));

    // The adjustment names the alias but moves the canonical stock from 3 to 5. The 4 still
    // standing on the alias is neither added nor changed.
    EXPECT_EQ(
        ProductStore(helper().database()).adjustProductStock(alias, 2, QStringLiteral("Found in store"), QString()), 5);
    EXPECT_EQ(stored(canonical).stock, 5);
    EXPECT_EQ(stored(alias).stock, 4);
    const Row history = db().rawQuery(QStringLiteral("SELECT * FROM stock_history")).first();
    EXPECT_EQ(history.value(QStringLiteral("product_id")), canonical);
    // The cost is taken from the canonical product, 12.5, and not the 10 of the alias.
    EXPECT_DOUBLE_EQ(history.value(QStringLiteral("unit_cost")).toDouble(), 12.5);
}

TEST_F(ProductRecordsTest, StockAdjustmentRefusesNegativeStockAndWritesOneHistoryRow)
{
    const qint64 id = addProduct(QStringLiteral("Cable"), QString(), 3, 40.0);
    // 3 - 5 would leave -2, so the adjustment is refused with no change to the stock and no
    // history row.
    EXPECT_EQ(refusal<GeneralError>([&] {
                  ProductStore(helper().database()).adjustProductStock(id, -5, QStringLiteral("Damaged"), QString());
              }),
              QStringLiteral("Exception: Stock cannot become negative. Current stock: 3, Adjustment: -5."));
    EXPECT_EQ(stored(id).stock, 3);
    EXPECT_EQ(historyCount(), 0);

    // A quantity of zero, a reason of blanks only, and an id with no product.
    const std::pair<std::function<void()>, QString> refused[] = {
        {[&] { ProductStore(helper().database()).adjustProductStock(id, 0, QStringLiteral("Count"), QString()); },
         QStringLiteral("Exception: Stock adjustment quantity cannot be zero.")},
        {[&] { ProductStore(helper().database()).adjustProductStock(id, 1, QStringLiteral("   "), QString()); },
         QStringLiteral("Exception: Stock adjustment reason is required.")},
        {[&] { ProductStore(helper().database()).adjustProductStock(999, 1, QStringLiteral("Count"), QString()); },
         QStringLiteral("Exception: Product / Item was not found.")},
    };
    for (const auto &[action, message] : refused)
        EXPECT_EQ(refusal<GeneralError>(action), message);
    // An id of 0 is refused as an invalid reference, with another error type than the unknown id
    // 999.
    EXPECT_EQ(refusal<StateError>([&] {
                  ProductStore(helper().database()).adjustProductStock(0, 1, QStringLiteral("Count"), QString());
              }),
              QStringLiteral("Bad state: Invalid product reference"));

    // Going down to exactly zero is allowed: 3 - 3 gives 0.
    EXPECT_EQ(ProductStore(helper().database())
                  .adjustProductStock(id, -3, QStringLiteral(" Damaged "), QStringLiteral(" box torn ")),
              0);
    EXPECT_EQ(stored(id).stock, 0);
    const Rows history = db().rawQuery(QStringLiteral("SELECT * FROM stock_history"));
    // One row, although five adjustments were refused before it.
    ASSERT_EQ(history.size(), 1);
    const Row &row = history.first();
    EXPECT_EQ(row.value(QStringLiteral("entry_type")), QStringLiteral("ADJUSTMENT"));
    EXPECT_EQ(row.value(QStringLiteral("quantity_change")), -3);
    EXPECT_EQ(row.value(QStringLiteral("stock_before")), 3);
    EXPECT_EQ(row.value(QStringLiteral("stock_after")), 0);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("unit_cost")).toDouble(), 40.0);
    EXPECT_EQ(row.value(QStringLiteral("reference_type")), QStringLiteral("MANUAL_ADJUSTMENT"));
    EXPECT_TRUE(row.value(QStringLiteral("reference_id")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("reference_number")), QString());
    // Reason and note are trimmed, then joined with a dash.
    EXPECT_EQ(row.value(QStringLiteral("notes")), QStringLiteral("Manual stock adjustment: Damaged - box torn"));

    // A blank note drops the dash as well, so the text ends with the reason.
    ProductStore(helper().database()).adjustProductStock(id, 2, QStringLiteral("Recount"), QStringLiteral("  "));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT notes FROM stock_history ORDER BY id DESC LIMIT 1")),
              QStringLiteral("Manual stock adjustment: Recount"));
}

// The end date keeps the day of the start date where the target month has it and otherwise falls
// back to that month's last day. The updates go to one serial in turn, each replacing the dates of
// the one before.
TEST_F(ProductRecordsTest, WarrantyEndsOnTheSameDayOrTheLastDayOfAShorterMonth)
{
    const qint64 product = addProduct(QStringLiteral("Laptop"));
    const qint64 serial = erp::test::insert(
        db(), QStringLiteral("product_serials"),
        {{QStringLiteral("product_id"), product}, {QStringLiteral("serial_number"), QStringLiteral("SN-1")}});
    struct Case {
        int months;
        const char *start;
        const char *storedStart;
        const char *storedEnd;
    };
    // One year from 29 February 2024 ends on the 28th, as 2025 has no 29th; one month from 31
    // January gives the 28th in 2026 and the 29th in the leap year 2024. Fourteen months from
    // November 2025 pass two year ends and reach January 2027. The start keeps its time of day,
    // while the end falls at midnight. With zero months the start date is not read at all, and
    // both dates are stored empty.
    const Case cases[] = {
        {12, "2024-02-29", "2024-02-29T00:00:00.000", "2025-02-28T00:00:00.000"},
        {1, "2026-01-31", "2026-01-31T00:00:00.000", "2026-02-28T00:00:00.000"},
        {1, " 2024-01-31T15:30:00 ", "2024-01-31T15:30:00.000", "2024-02-29T00:00:00.000"},
        {14, "2025-11-30", "2025-11-30T00:00:00.000", "2027-01-30T00:00:00.000"},
        {0, "not a date", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ProductStore(helper().database()).updateSerialWarranty(serial, c.months, QLatin1String(c.start)), 1)
            << c.start;
        const Row row = ProductStore(helper().database()).getProductSerials(product).first();
        EXPECT_EQ(row.value(QStringLiteral("warranty_months")), c.months);
        EXPECT_EQ(row.value(QStringLiteral("warranty_start_date")), QLatin1String(c.storedStart)) << c.start;
        EXPECT_EQ(row.value(QStringLiteral("warranty_end_date")), QLatin1String(c.storedEnd)) << c.start;
    }

    EXPECT_EQ(refusal<GeneralError>([&] {
                  ProductStore(helper().database()).updateSerialWarranty(serial, -1, QStringLiteral("2026-01-01"));
              }),
              QStringLiteral("Exception: Warranty months cannot be negative."));
    // With months given the date must be readable, and day before month is not accepted.
    EXPECT_EQ(refusal<GeneralError>([&] {
                  ProductStore(helper().database()).updateSerialWarranty(serial, 3, QStringLiteral("31-01-2026"));
              }),
              QStringLiteral("Exception: A valid warranty start date is required."));
    // An unknown serial is no error; the result is 0 rows changed.
    EXPECT_EQ(ProductStore(helper().database()).updateSerialWarranty(serial + 100, 12, QStringLiteral("2026-01-01")),
              0);
}

TEST_F(ProductRecordsTest, SerialMapTakesTheProductOfTheNewestPurchaseLine)
{
    const qint64 older = addProduct(QStringLiteral("Old Router"));
    const qint64 newer = addProduct(QStringLiteral("New Router"));
    // All lines share one bill number, so the order in which they are inserted is what makes one
    // newer than another.
    auto line = [](qint64 productId, const QVariant &serial) {
        erp::test::insert(db(), QStringLiteral("purchase_items"),
                          {{QStringLiteral("purchase_bill_id"), 1},
                           {QStringLiteral("product_id"), productId},
                           {QStringLiteral("product_name"), QStringLiteral("Router")},
                           {QStringLiteral("serial_number"), serial}});
    };
    line(older, QStringLiteral("SN-1"));
    // Trimmed, this is the same serial as on the line before, so the later product takes it.
    line(newer, QStringLiteral(" SN-1 "));
    line(older, QStringLiteral("SN-2"));
    // Blank and NULL serials give no entry in the map.
    line(newer, QStringLiteral("   "));
    line(newer, QVariant());
    line(999, QStringLiteral("SN-3")); // no such product

    const QMap<QString, Product> map = ProductStore(helper().database()).getProductSerialMap();
    // QMap keeps its keys sorted, so the list can be compared in a fixed order. SN-3 is absent
    // because its product does not exist.
    EXPECT_EQ(map.keys(), (QStringList{QStringLiteral("SN-1"), QStringLiteral("SN-2")}));
    EXPECT_EQ(map.value(QStringLiteral("SN-1")).id, newer);
    EXPECT_EQ(map.value(QStringLiteral("SN-2")).name, QStringLiteral("Old Router"));
}

TEST_F(ProductRecordsTest, BarcodeCheckUsesTheCompactBarcodeIndex)
{
    // Creates the indexes the barcode check relies on; without one, each check would have to read
    // the whole products table.
    db().transaction([&](Transaction &txn) { StoreTableSchema::ensureCustomerIndexes(txn); });
    db().transaction([](Transaction &txn) {
        for (int i = 0; i < 2000; ++i) {
            txn.insert(QStringLiteral("products"), {{QStringLiteral("name"), QStringLiteral("P%1").arg(i)},
                                                    {QStringLiteral("barcode"), QStringLiteral("BC%1").arg(i)}});
        }
    });
    // Set up after the 2000 inserts, ahead of the two checks it is meant to measure.
    erp::test::FullScanCounter scans(db());
    // Matches BC1999, the last row inserted, so a scan from the start would pass nearly all of
    // them. The free barcode after it would need a full scan to be ruled out.
    EXPECT_THROW(ProductStore(helper().database()).ensureProductBarcodeAvailable(QStringLiteral("bc 1999")),
                 StateError);
    EXPECT_NO_THROW(ProductStore(helper().database()).ensureProductBarcodeAvailable(QStringLiteral("BC-NEW")));
    // Leaves room for a few steps elsewhere, while one scan of the products would take about 2000.
    EXPECT_LT(scans.steps(), 10);
}

} // namespace
