/*
 * Checks the rules behind product lists, the new product form, stock adjustments and serial number
 * warranties by calling them directly with typed or stored text. The form turns its texts into
 * either a refusal sentence or a product, and the serial rules read column maps, with today passed
 * in where a warranty is judged. Many of the checks run through tables of cases, and the tests
 * share no changing state.
 */
#include "models/products/inventory_list_rules.h"
#include "models/products/inventory_stock_rules.h"
#include "models/products/new_product_form.h"
#include "models/products/product_serial_rules.h"
#include "models/products/stock_adjustment_input.h"

#include <gtest/gtest.h>

using namespace erp;

namespace {

// A given category replaces the filter name in the title; without one the word Category itself is
// shown. Total Products gets the bare title and an empty chip.
TEST(InventoryListRulesTest, TitleAndChipNameTheOpeningFilter)
{
    struct Case {
        const char *filter;
        std::optional<QString> category;
        const char *title;
        const char *chip;
    };
    const Case cases[] = {
        {"Total Products", std::nullopt, "Product / Item", ""},
        {"Low Stock", std::nullopt, "Product / Item • Low Stock", "Low Stock"},
        {"Category", QStringLiteral("Cables"), "Product / Item • Cables", "Category: Cables"},
        {"Category", std::nullopt, "Product / Item • Category", "Category"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(InventoryListRules::pageTitle(QString::fromUtf8(c.filter), c.category), QString::fromUtf8(c.title));
        EXPECT_EQ(InventoryListRules::chipText(QString::fromUtf8(c.filter), c.category), QString::fromUtf8(c.chip));
    }
    // Low means at or below the minimum, so with a minimum of 0 a product is low once it runs out,
    // and a negative stock is low as well.
    EXPECT_TRUE(InventoryStockRules::lowStock(0, 0));
    EXPECT_TRUE(InventoryStockRules::lowStock(-2, 0));
    EXPECT_TRUE(InventoryStockRules::lowStock(5, 5));
    EXPECT_FALSE(InventoryStockRules::lowStock(6, 5));
}

// A blank name is refused, so tests of the other fields start from a valid one.
NewProductForm::Texts named(const QString &name)
{
    NewProductForm::Texts texts;
    texts.name = name;
    return texts;
}

TEST(NewProductFormTest, RefusesWithTheFieldsSentenceAndReadsTheRest)
{
    // The pointer to member lets one loop type into a different field for each case.
    struct Case {
        QString NewProductForm::Texts::*field;
        const char *typed;
        const char *refusal;
    };
    // An empty refusal means the form is accepted: GST may be blank or exactly 100, and a minimum
    // stock of -1 passes although a negative opening stock does not. The text nan needs refusing
    // as a non-number, because a NaN compares false with both bounds and tests for below 0 or
    // above 100 would let it through.
    const Case cases[] = {
        {&NewProductForm::Texts::name, "   ", "Please enter Spare / Product Name"},
        {&NewProductForm::Texts::gstPercentage, "100.5", "GST must be between 0 and 100%"},
        {&NewProductForm::Texts::gstPercentage, "-1", "GST must be between 0 and 100%"},
        {&NewProductForm::Texts::gstPercentage, "18%", "GST Percentage must be a number."},
        {&NewProductForm::Texts::gstPercentage, "nan", "GST Percentage must be a number."},
        {&NewProductForm::Texts::purchasePrice, "1,200", "Purchase Price must be a number."},
        {&NewProductForm::Texts::salePrice, "abc", "Sale Price must be a number."},
        {&NewProductForm::Texts::openingStock, "-3", "Stock cannot be negative"},
        {&NewProductForm::Texts::openingStock, "2.5", "Opening Stock must be a whole number."},
        {&NewProductForm::Texts::minimumStock, "x", "Minimum Stock Alert must be a whole number."},
        {&NewProductForm::Texts::gstPercentage, "100", ""},
        {&NewProductForm::Texts::gstPercentage, "  ", ""},
        {&NewProductForm::Texts::minimumStock, "-1", ""},
    };
    for (const Case &c : cases) {
        NewProductForm::Texts texts = named(QStringLiteral("Cable"));
        texts.*c.field = QString::fromUtf8(c.typed);
        const NewProductForm::Result result = NewProductForm::read(texts);
        EXPECT_EQ(result.refusal, QString::fromUtf8(c.refusal)) << c.typed;
        // A product is present exactly when there is no refusal.
        EXPECT_EQ(result.product.has_value(), result.refusal.isEmpty()) << c.typed;
    }

    NewProductForm::Texts texts = named(QStringLiteral("  Cable 2m "));
    texts.category = QStringLiteral(" Cables ");
    // White space inside the barcode is removed too, the tab included, while the name keeps its
    // inner space.
    texts.barcode = QStringLiteral(" 89 01\t23 ");
    texts.gstPercentage = QStringLiteral(" 18 ");
    texts.salePrice = QStringLiteral("120.50");
    texts.openingStock = QStringLiteral("+4");
    texts.minimumStock = QStringLiteral("-1");
    // Dereferences the result unchecked, so these texts must be ones the form accepts.
    const Product product = *NewProductForm::read(texts).product;
    EXPECT_EQ(product.name, QStringLiteral("Cable 2m"));
    EXPECT_EQ(product.category, QStringLiteral("Cables"));
    EXPECT_EQ(product.barcode, QStringLiteral("890123"));
    // Unit and purchase price were not set above; they come out as NOS and 0.
    EXPECT_EQ(product.unit, QStringLiteral("NOS"));
    EXPECT_DOUBLE_EQ(product.gstPercentage, 18.0);
    EXPECT_DOUBLE_EQ(product.salePrice, 120.5);
    EXPECT_DOUBLE_EQ(product.purchasePrice, 0.0);
    EXPECT_EQ(product.stock, 4);
    EXPECT_EQ(product.minimumStock, -1);
    EXPECT_FALSE(product.id.has_value());
}

// Text that is not a whole number reads as 0, and a change of 0 cannot be saved, so bad input is
// stopped without a separate error value.
TEST(StockAdjustmentInputTest, ReadsSignedWholeNumbersAndBlocksNegativeResults)
{
    // The fourth text starts with the typographic minus sign, not the ASCII hyphen, and must still
    // read as -3.
    const std::pair<const char *, qint64> cases[] = {{"1", 1},   {"+5", 5}, {" -2 ", -2}, {"−3", -3},
                                                     {"2.5", 0}, {"ab", 0}, {"", 0},      {"--1", 0}};
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(StockAdjustmentInput::quantity(QString::fromUtf8(typed)), expected) << typed;
    // Stock may fall to exactly 0 (3 − 3) but not to -1 (3 − 4).
    EXPECT_TRUE(StockAdjustmentInput::canSave(3, -3));
    EXPECT_FALSE(StockAdjustmentInput::canSave(3, -4));
    EXPECT_FALSE(StockAdjustmentInput::canSave(3, 0));
    // The default reason must stay the fourth entry; indexOf would give -1 if it were not in the
    // list.
    EXPECT_EQ(StockAdjustmentInput::reasons().indexOf(StockAdjustmentInput::kDefaultReason), 3);
}

// Months and end date are QVariant so that a test can pass a number, text or an unset value.
QVariantMap serial(const QVariant &months, const QVariant &end, const QString &status = QStringLiteral("AVAILABLE"))
{
    return {{QStringLiteral("warranty_months"), months},
            {QStringLiteral("warranty_end_date"), end},
            {QStringLiteral("status"), status}};
}

// Months decide before the date does: zero, unset or unreadable months mean no warranty, whatever
// end date is stored.
TEST(ProductSerialRulesTest, WarrantyStateFollowsMonthsEndDateAndToday)
{
    const QDate end(2026, 1, 31);
    const QString stored = QStringLiteral("2026-01-31T00:00:00.000");
    // The end date is the last covered day: 31 January is still active, 1 February is expired.
    EXPECT_EQ(ProductSerialRules::warrantyStatus(serial(12, stored), end), QStringLiteral("ACTIVE"));
    EXPECT_EQ(ProductSerialRules::warrantyStatus(serial(12, stored), end.addDays(1)), QStringLiteral("EXPIRED"));
    EXPECT_EQ(ProductSerialRules::warrantyStatus(serial(QStringLiteral(" 12 "), QString()), end),
              QStringLiteral("DATE MISSING"));
    EXPECT_EQ(ProductSerialRules::warrantyStatus(serial(0, stored), end.addYears(5)), QStringLiteral("NO WARRANTY"));
    EXPECT_EQ(ProductSerialRules::warrantyStatus(serial(QVariant(), stored), end), QStringLiteral("NO WARRANTY"));
    EXPECT_EQ(ProductSerialRules::warrantyStatus(serial(QStringLiteral("twelve"), stored), end),
              QStringLiteral("NO WARRANTY"));
    EXPECT_EQ(ProductSerialRules::warrantyEndDisplay(serial(12, stored)), QStringLiteral("31-01-2026"));
    EXPECT_EQ(ProductSerialRules::warrantyEndDisplay(serial(12, QStringLiteral("soon"))), QStringLiteral("—"));
}

// Unreadable text is shown unchanged and empty text as a dash. The warranty end display above
// differs: there the unreadable text gives a dash.
TEST(ProductSerialRulesTest, DisplayDatesAreDayMonthYear)
{
    const std::pair<const char *, const char *> cases[] = {
        {"2025-03-07 10:22:00", "07-03-2025"},
        {"2025-03-07T00:00:00.000", "07-03-2025"},
        {" 2025-03-07 ", "07-03-2025"},
        {"20250307", "07-03-2025"},
        {"", "—"},
        {"07/03/2025", "07/03/2025"},
    };
    for (const auto &[stored, shown] : cases)
        EXPECT_EQ(ProductSerialRules::formatDisplayDate(QString::fromUtf8(stored)), QString::fromUtf8(shown)) << stored;
}

TEST(ProductSerialRulesTest, CountsFiltersAndReconciliation)
{
    QList<QVariantMap> rows = {
        {{QStringLiteral("status"), QStringLiteral("AVAILABLE")},
         {QStringLiteral("serial_number"), QStringLiteral("SN-A1")}},
        {{QStringLiteral("status"), QStringLiteral(" AVAILABLE ")},
         {QStringLiteral("serial_number"), QStringLiteral("SN-A2")}},
        {{QStringLiteral("status"), QStringLiteral("SOLD")}, {QStringLiteral("customer_name"), QStringLiteral("Asha")}},
        {{QStringLiteral("status"), QStringLiteral("available")},
         {QStringLiteral("serial_number"), QStringLiteral("sn-a4")}},
    };
    // Statuses are trimmed but compared with case, so the padded AVAILABLE counts and the
    // lower-case one does not. That row is in the total alone, which is why 2 + 1 + 0 falls short
    // of 4.
    const ProductSerialRules::Counts counts = ProductSerialRules::count(rows);
    EXPECT_EQ(counts.total, 4);
    EXPECT_EQ(counts.available, 2);
    EXPECT_EQ(counts.sold, 1);
    EXPECT_EQ(counts.service, 0);
    EXPECT_EQ(ProductSerialRules::reconciliationText(3, counts),
              QStringLiteral("MISMATCH: Stock is 3, but available serials are 2."));
    EXPECT_EQ(ProductSerialRules::reconciliationText(2, counts),
              QStringLiteral("MATCH: Stock and available serial count are both 2."));
    // Without serials the text says so, rather than calling a stock of 5 a mismatch.
    EXPECT_EQ(ProductSerialRules::reconciliationText(5, {}),
              QStringLiteral("No serial records found. This product may not use serial tracking."));

    // Search text and status must both match: three rows have serials containing sn-a, but none of
    // them is sold.
    int shown = 0;
    for (const QVariantMap &row : rows)
        shown += ProductSerialRules::matches(row, QStringLiteral("sn-a"), ProductSerialRules::kSold) ? 1 : 0;
    EXPECT_EQ(shown, 0);
    // The search also covers the customer name and ignores case.
    EXPECT_TRUE(ProductSerialRules::matches(rows.at(2), QStringLiteral("asha"), ProductSerialRules::kSold));
    EXPECT_TRUE(ProductSerialRules::matches(rows.at(3), QStringLiteral("sn-a4"), ProductSerialRules::kAll));
    // Even with no search text, the lower-case status does not pass as available, in line with the
    // count above.
    EXPECT_FALSE(ProductSerialRules::matches(rows.at(3), QString(), ProductSerialRules::kAvailable));

    // The flag matters for a positive number of months: 6 needs it, 0 passes without it, and -1 is
    // refused even with it.
    EXPECT_FALSE(ProductSerialRules::canSaveWarranty(6, false));
    EXPECT_TRUE(ProductSerialRules::canSaveWarranty(0, false));
    EXPECT_FALSE(ProductSerialRules::canSaveWarranty(-1, true));
    EXPECT_TRUE(ProductSerialRules::canSaveWarranty(6, true));
}

} // namespace
