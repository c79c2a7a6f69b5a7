/*
 * Finds the product a purchase line means, or creates it, and answers its id. The tests run in a
 * fixed order, given id, barcode, name, then SKU, and the first hit ends the search. Reads and the
 * insert share the caller's transaction, so a product created for one line is found by a later
 * line with the same name instead of being created twice.
 */
#include "database/purchases/purchase_product_store.h"

#include "models/customers/customer_entry_rules.h"
#include "models/products/product_entry_rules.h"
#include "models/products/product_unit.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace erp {

namespace {

std::optional<qint64> firstId(const Rows &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("id")).toLongLong();
}

} // namespace

qint64 PurchaseProductStore::integer(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    if (Lenient::isNumber(value)) {
        const double number = value.toDouble();
        const int type = value.metaType().id();
        // Casting NaN or infinity to an integer is undefined in C++, hence 0 for them. Integer
        // types are read directly below, since a double loses exactness above 2^53.
        if (type == QMetaType::Double || type == QMetaType::Float)
            return std::isfinite(number) ? static_cast<qint64>(number) : 0;
        return value.toLongLong();
    }
    bool ok = false;
    const qint64 parsed = value.toString().toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

qint64 PurchaseProductStore::resolveProductId(Transaction &txn, const QVariantMap &line, const QVariantMap &bill)
{
    // A positive id is taken as given, without a lookup; 0, negative and unreadable ids fall
    // through to the search.
    const qint64 givenId = integer(line.value(QStringLiteral("product_id")));
    if (givenId > 0)
        return givenId;

    const QString barcode = ProductEntryRules::normalizeBarcode(RowValue::text(line, QStringLiteral("barcode")));
    if (!barcode.isEmpty()) {
        // Spaces and letter case in the stored barcode are ignored, so a stored "89 01 ab" matches
        // "8901AB". Among duplicates the lowest id wins.
        const auto found = firstId(txn.rawQuery(QStringLiteral("SELECT id FROM products "
                                                               "WHERE TRIM(COALESCE(barcode, '')) <> '' "
                                                               "AND LOWER(REPLACE(barcode, ' ', '')) = LOWER(?) "
                                                               "ORDER BY id ASC LIMIT 1"),
                                                {barcode}));
        if (found)
            return *found;
    }

    const QString name = CustomerEntryRules::cleanName(RowValue::text(line, QStringLiteral("product_name")));
    if (name.isEmpty())
        throw GeneralError(QStringLiteral("Every purchase item needs a product name."));
    // Stored names may carry stray blanks or mixed case, which SQL cannot
    // fold the same way; only id and name are read for the comparison.
    const QString nameKey = ProductEntryRules::nameKey(name);
    for (const Row &row : txn.rawQuery(QStringLiteral("SELECT id, name FROM products ORDER BY id ASC"))) {
        if (ProductEntryRules::nameKey(RowValue::text(row, QStringLiteral("name"))) == nameKey)
            return row.value(QStringLiteral("id")).toLongLong();
    }

    // Comes after the name, so when the name fits one product and the SKU another, the name
    // decides.
    const QString sku = CustomerEntryRules::cleanName(RowValue::text(line, QStringLiteral("sku")));
    if (!sku.isEmpty()) {
        const auto found = firstId(
            txn.rawQuery(QStringLiteral("SELECT id FROM products WHERE LOWER(TRIM(sku)) = ? ORDER BY id ASC LIMIT 1"),
                         {sku.toLower()}));
        if (found)
            return *found;
    }

    const QString category = CustomerEntryRules::cleanName(RowValue::text(line, QStringLiteral("category")));
    // The new product starts with stock 0 whatever quantity the line carries, and a negative
    // minimum is raised: -5 is stored as 0.
    const QVariantMap row{
        // Stored canonical like every other write of a unit, so stock and
        // lines of this product compare by one spelling.
        {QStringLiteral("unit"), ProductUnit::normalize(line.value(QStringLiteral("unit")))},
        {QStringLiteral("name"), name},
        {QStringLiteral("category"), category.isEmpty() ? QStringLiteral("General") : category},
        {QStringLiteral("sku"), sku},
        {QStringLiteral("barcode"), barcode},
        {QStringLiteral("hsn_code"), CustomerEntryRules::cleanName(RowValue::text(line, QStringLiteral("hsn_code")))},
        {QStringLiteral("purchase_price"), Lenient::toDouble(line.value(QStringLiteral("purchase_rate")))},
        {QStringLiteral("sale_price"), Lenient::toDouble(line.value(QStringLiteral("sale_price")))},
        {QStringLiteral("gst_percentage"), Lenient::toDouble(line.value(QStringLiteral("gst_percentage")))},
        {QStringLiteral("stock"), 0},
        {QStringLiteral("minimum_stock"), std::max<qint64>(0, integer(line.value(QStringLiteral("minimum_stock"))))},
        {QStringLiteral("supplier"), RowValue::text(bill, QStringLiteral("supplier_name"))},
    };
    // With Abort a broken constraint ends in an error rather than replacing an existing product.
    return txn.insert(QStringLiteral("products"), txn.knownColumnsOnly(QStringLiteral("products"), row),
                      ConflictAlgorithm::Abort);
}

} // namespace erp
