/*
 * Builds a quotation line from a stored row and gives the line its key. Each value goes through a
 * lenient reader, so a row with missing entries still yields a line.
 */
#include "models/sales/quotation_line.h"

#include "models/products/product_unit.h"
#include "utils/money.h"

namespace erp {

QuotationLine QuotationLine::fromItemMap(const QVariantMap &item)
{
    QuotationLine line;
    // The id is set only when present, because key() falls back to the product name for an empty
    // id.
    const QVariant id = item.value(QStringLiteral("product_id"));
    if (Lenient::isPresent(id))
        line.productId = Lenient::toInt(id);
    line.productName = Lenient::toText(item.value(QStringLiteral("product_name")));
    line.hsnCode = Lenient::toText(item.value(QStringLiteral("hsn_code")));
    line.unit = ProductUnit::normalize(item.value(QStringLiteral("unit")));
    const QVariant quantity = item.value(QStringLiteral("quantity"));
    // The reader is skipped for an absent quantity, so it becomes 1; a stored 0 counts as present
    // or not as Lenient::isPresent() decides.
    line.quantity = Lenient::isPresent(quantity) ? Lenient::toInt(quantity) : 1;
    line.rate = Lenient::toDouble(item.value(QStringLiteral("rate")));
    line.gstPercentage = Lenient::toDouble(item.value(QStringLiteral("gst_percentage")));
    const QVariant type = item.value(QStringLiteral("item_type"));
    line.itemType = Lenient::isPresent(type) ? Lenient::toText(type) : kProduct;
    return line;
}

QString QuotationLine::key() const
{
    return productId ? QString::number(*productId) : productName;
}

} // namespace erp
