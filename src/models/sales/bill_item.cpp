/*
 * Works out a product line's amounts from its current quantity, rate and GST rate, and packs them
 * into a row map. Amounts are computed anew on every call, so a field changed after construction
 * shows in the next result. For the row, the taxable value and the tax are found first and
 * BillLineTax::split then shares the tax among the heads.
 */
#include "models/sales/bill_item.h"

#include "models/products/product_unit.h"
#include "models/sales/bill_line_tax.h"

namespace erp {

BillItem::BillItem(Product product_, qint64 quantity_, double rate_, const std::optional<QString> &unit_)
    : product(std::move(product_)), quantity(quantity_), rate(rate_)
{
    // Reads the member, not the parameter product_, which has been moved from by now.
    unit = ProductUnit::normalize(unit_.value_or(product.unit));
}

QString BillItem::effectiveHsn() const
{
    return hsnCode.value_or(product.hsnCode);
}

double BillItem::effectiveGst() const
{
    // An override of 0 still counts as set, so it replaces the product's rate.
    return gstPercentage.value_or(product.gstPercentage);
}

double BillItem::total() const
{
    return rate * static_cast<double>(quantity);
}

double BillItem::taxableAmount(bool gstBill) const
{
    return gstBill ? BillLineTax::gstBillTaxable(total(), effectiveGst()) : total();
}

double BillItem::gstAmount() const
{
    // Ignores the bill type; record passes 0 instead on a non-GST bill. 2 x 590 at 18 % gives
    // 1180, of which 1000 is taxable and 180 is tax.
    return BillLineTax::gst(total(), effectiveGst());
}

QVariantMap BillItem::record(bool gstBill, bool interState) const
{
    const BillLineTax::Heads heads =
        BillLineTax::split(taxableAmount(gstBill), gstBill ? gstAmount() : 0.0, interState);
    QVariantMap row;
    row.insert(QStringLiteral("product_id"), product.id ? QVariant(*product.id) : QVariant());
    row.insert(QStringLiteral("product_name"), product.name);
    row.insert(QStringLiteral("item_type"), QStringLiteral("Product"));
    row.insert(QStringLiteral("unit"), unit);
    row.insert(QStringLiteral("hsn_code"), effectiveHsn());
    row.insert(QStringLiteral("quantity"), quantity);
    row.insert(QStringLiteral("rate"), rate);
    row.insert(QStringLiteral("taxable_amount"), heads.taxable);
    row.insert(QStringLiteral("gst_percentage"), gstBill ? effectiveGst() : 0.0);
    row.insert(QStringLiteral("cgst"), heads.cgst);
    row.insert(QStringLiteral("sgst"), heads.sgst);
    row.insert(QStringLiteral("igst"), heads.igst);
    row.insert(QStringLiteral("total"), total());
    return row;
}

} // namespace erp
