/*
 * Converts a product to and from a row map keyed by column name. fromMap is strict about integers
 * and most texts, throwing ArgumentError on a wrong type, but reads the unit and the three decimal
 * figures leniently. toMap writes the same keys, so a renamed or added column has to change in
 * both.
 */
#include "models/products/product.h"

#include "utils/erp_error.h"
#include "utils/money.h"

namespace erp {

namespace {

std::optional<qint64> integer(const QVariantMap &row, const QString &key)
{
    const QVariant value = row.value(key);
    // Returning nothing instead of 0 lets fromMap leave the id unset, while the two stock fields
    // turn the same answer into 0 with value_or.
    if (!Lenient::isPresent(value))
        return std::nullopt;
    if (!Lenient::isInteger(value))
        throw ArgumentError(QStringLiteral("Product %1 must be an integer.").arg(key));
    return value.toLongLong();
}

QString text(const QVariantMap &row, const QString &key)
{
    const QVariant value = row.value(key);
    if (!Lenient::isPresent(value))
        return {};
    // The stored type itself must be a string: a number 123 in the name column throws and is not
    // turned into "123".
    if (value.metaType().id() != QMetaType::QString)
        throw ArgumentError(QStringLiteral("Product %1 must be text.").arg(key));
    return value.toString();
}

} // namespace

Product Product::fromMap(const QVariantMap &row)
{
    Product product;
    product.id = integer(row, QStringLiteral("id"));
    const QVariant unit = row.value(QStringLiteral("unit"));
    // Assigned only when present, so a missing unit keeps the "NOS" the class starts with; calling
    // text() here would replace it with an empty string. The value is converted with toString and
    // its type is not checked.
    if (Lenient::isPresent(unit))
        product.unit = unit.toString();
    product.name = text(row, QStringLiteral("name"));
    product.category = text(row, QStringLiteral("category"));
    product.sku = text(row, QStringLiteral("sku"));
    product.barcode = text(row, QStringLiteral("barcode"));
    product.hsnCode = text(row, QStringLiteral("hsn_code"));
    product.purchasePrice = Lenient::toDouble(row.value(QStringLiteral("purchase_price")));
    product.salePrice = Lenient::toDouble(row.value(QStringLiteral("sale_price")));
    product.gstPercentage = Lenient::toDouble(row.value(QStringLiteral("gst_percentage")));
    product.stock = integer(row, QStringLiteral("stock")).value_or(0);
    product.minimumStock = integer(row, QStringLiteral("minimum_stock")).value_or(0);
    product.supplier = text(row, QStringLiteral("supplier"));
    return product;
}

QVariantMap Product::toMap() const
{
    // An unset id still gets its key, holding a null variant, so the map has the same keys for new
    // and stored products.
    return {
        {QStringLiteral("id"), id ? QVariant(*id) : QVariant()},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("name"), name},
        {QStringLiteral("category"), category},
        {QStringLiteral("sku"), sku},
        {QStringLiteral("barcode"), barcode},
        {QStringLiteral("hsn_code"), hsnCode},
        {QStringLiteral("purchase_price"), purchasePrice},
        {QStringLiteral("sale_price"), salePrice},
        {QStringLiteral("gst_percentage"), gstPercentage},
        {QStringLiteral("stock"), stock},
        {QStringLiteral("minimum_stock"), minimumStock},
        {QStringLiteral("supplier"), supplier},
    };
}

} // namespace erp
