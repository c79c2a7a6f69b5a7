/*
 * Reads the typed texts of a new product into a Product, or gives back the sentence that refuses
 * them. The two number helpers throw Refused at the first unreadable field, and read turns that
 * into a result, so the exception stays inside this code. The order of the checks decides which
 * sentence the user sees when several fields are wrong.
 */
#include "models/products/new_product_form.h"

#include "models/products/product_entry_rules.h"

#include <cmath>

namespace erp {

namespace {

struct Refused {
    QString sentence;
};

double decimal(const QString &text, const QString &label)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw Refused{label + QStringLiteral(" must be a number.")};
    return value;
}

qint64 whole(const QString &text, const QString &label)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    // "2.5" fails here, as does a number too large for 64 bits; nothing is rounded or cut.
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok)
        throw Refused{label + QStringLiteral(" must be a whole number.")};
    return value;
}

} // namespace

NewProductForm::Result NewProductForm::read(const Texts &texts)
{
    const QString name = texts.name.trimmed();
    if (name.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter Spare / Product Name")};
    try {
        const double gst = decimal(texts.gstPercentage, QStringLiteral("GST Percentage"));
        // Both ends are allowed, and NaN cannot reach this test because decimal has already
        // refused it.
        if (gst < 0.0 || gst > 100.0)
            return {std::nullopt, QStringLiteral("GST must be between 0 and 100%")};
        Product product;
        product.purchasePrice = decimal(texts.purchasePrice, QStringLiteral("Purchase Price"));
        product.salePrice = decimal(texts.salePrice, QStringLiteral("Sale Price"));
        product.stock = whole(texts.openingStock, QStringLiteral("Opening Stock"));
        product.minimumStock = whole(texts.minimumStock, QStringLiteral("Minimum Stock Alert"));
        // Tested after both stock fields are read, so an unreadable minimum is reported before a
        // negative opening stock.
        if (product.stock < 0)
            return {std::nullopt, QStringLiteral("Stock cannot be negative")};
        product.gstPercentage = gst;
        product.name = name;
        product.unit = texts.unit;
        product.category = texts.category.trimmed();
        product.sku = texts.sku.trimmed();
        product.barcode = ProductEntryRules::normalizeBarcode(texts.barcode);
        product.hsnCode = texts.hsnCode.trimmed();
        product.supplier = texts.supplier.trimmed();
        return {product, QString()};
    } catch (const Refused &refused) {
        return {std::nullopt, refused.sentence};
    }
}

} // namespace erp
