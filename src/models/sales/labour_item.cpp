/*
 * Gives a service line the same tax treatment as a product line, but takes the HSN code and GST
 * rate from its own fields, having no product to fall back on. record derives the taxable value
 * and the tax from the total and has BillLineTax::split assign the heads.
 */
#include "models/sales/labour_item.h"

#include "models/sales/bill_line_tax.h"

namespace erp {

double LabourItem::total() const
{
    return rate * quantity;
}

double LabourItem::taxableAmount(bool gstBill) const
{
    return gstBill ? BillLineTax::gstBillTaxable(total(), gstPercentage) : total();
}

double LabourItem::gstAmount() const
{
    return BillLineTax::gst(total(), gstPercentage);
}

QVariantMap LabourItem::record(bool gstBill, bool interState) const
{
    // 1.5 x 1180 at 18 % gives 1770: 1500 taxable and 270 tax, as 135 CGST and 135 SGST within a
    // state.
    const BillLineTax::Heads heads =
        BillLineTax::split(taxableAmount(gstBill), gstBill ? gstAmount() : 0.0, interState);
    QVariantMap row;
    // The key is present with a null value, as no product stands behind the line.
    row.insert(QStringLiteral("product_id"), QVariant());
    row.insert(QStringLiteral("product_name"), description);
    row.insert(QStringLiteral("item_type"), QStringLiteral("Service"));
    row.insert(QStringLiteral("hsn_code"), hsnCode);
    row.insert(QStringLiteral("quantity"), quantity);
    row.insert(QStringLiteral("rate"), rate);
    row.insert(QStringLiteral("taxable_amount"), heads.taxable);
    row.insert(QStringLiteral("gst_percentage"), gstBill ? gstPercentage : 0.0);
    row.insert(QStringLiteral("cgst"), heads.cgst);
    row.insert(QStringLiteral("sgst"), heads.sgst);
    row.insert(QStringLiteral("igst"), heads.igst);
    row.insert(QStringLiteral("total"), total());
    return row;
}

} // namespace erp
