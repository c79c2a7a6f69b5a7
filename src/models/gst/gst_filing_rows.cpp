/*
 * Converts rows keyed by column name into typed bills, purchases and lines. Each `fromRow` copies
 * the stored values first and calls `classify` last, because the flags and normalised texts are
 * derived from those fields and don't follow later changes to them. Lines take their own path
 * through `lineOf`, which reads amounts as numbers at once and has nothing to classify. The list
 * functions at the end apply these converters row by row.
 */
#include "models/gst/gst_filing_rows.h"

#include "models/gst/gst_filing_rules.h"
#include "models/reports/report_row_rules.h"
#include "utils/money.h"

namespace erp {

namespace {

QVariant valueOf(const QVariantMap &row, const char *column)
{
    return row.value(QString::fromLatin1(column));
}

double numberOf(const QVariantMap &row, const char *column)
{
    return ReportRowRules::n(valueOf(row, column));
}

// Bill and purchase lines share every column but the one holding the parent's id, so the caller
// names that one.
GstLine lineOf(const QVariantMap &row, const char *parentColumn)
{
    GstLine line;
    line.parentId = ReportRowRules::id(valueOf(row, parentColumn));
    const QVariant name = valueOf(row, "product_name");
    // A missing name is passed as none, not as empty text, so that `hasProductName` can tell the
    // two apart; messages then say "Item" for a missing name.
    line.setTexts(Lenient::isPresent(name) ? std::optional<QString>(GstFilingRules::text(name)) : std::nullopt,
                  GstFilingRules::text(valueOf(row, "hsn_code")));
    line.unit = GstFilingRules::text(valueOf(row, "unit")).trimmed();
    line.quantity = numberOf(row, "quantity");
    line.taxable = numberOf(row, "taxable_amount");
    line.rate = numberOf(row, "gst_percentage");
    line.cgst = numberOf(row, "cgst");
    line.sgst = numberOf(row, "sgst");
    line.igst = numberOf(row, "igst");
    line.total = numberOf(row, "total");
    return line;
}

// The result has one entry per row in the same order; cancelled and non-GST rows are kept, only
// flagged.
template <typename T, typename Convert> QList<T> converted(const GstRows &rows, Convert convert)
{
    QList<T> typed;
    typed.reserve(rows.size());
    for (const QVariantMap &row : rows)
        typed.append(convert(row));
    return typed;
}

} // namespace

GstBill GstBill::fromRow(const QVariantMap &row)
{
    GstBill bill;
    bill.id = ReportRowRules::id(valueOf(row, "id"));
    bill.billNumber = valueOf(row, "bill_number");
    bill.billType = valueOf(row, "bill_type");
    bill.branch = valueOf(row, "branch");
    bill.customerName = valueOf(row, "customer_name");
    bill.customerGst = valueOf(row, "customer_gst");
    bill.billDate = valueOf(row, "bill_date");
    bill.grandTotal = valueOf(row, "grand_total");
    bill.billStatus = valueOf(row, "bill_status");
    bill.placeOfSupply = valueOf(row, "place_of_supply");
    // Must stay after the assignments above: it reads `billStatus`, `billType` and `customerGst`.
    bill.classify();
    return bill;
}

void GstBill::classify()
{
    cancelled = !ReportRowRules::active(billStatus);
    gst = GstFilingRules::isGstBillType(billType);
    normalize();
}

// Kept apart from `classify` for rows built in code, which set their own flags and need only the
// GSTIN derived. Call it again whenever `customerGst` changes.
void GstBill::normalize()
{
    gstin = GstFilingRules::normalizeGstin(customerGst);
}

void GstPurchase::classify()
{
    cancelled = !ReportRowRules::active(billStatus);
    // The stored type decides when there is one; the GST total counts only when the type is blank.
    // A blank type with a GST total of 90 is a GST purchase, while any type other than "GST" with
    // the same total is not.
    gst = GstFilingRules::isGstPurchaseType(billType, gstTotal);
    gstin = GstFilingRules::normalizeGstin(supplierGstin);
    invoiceNumber = GstFilingRules::normalizeInvoiceNumber(supplierInvoiceNumber);
}

void GstLine::setTexts(std::optional<QString> name, const QString &hsnText)
{
    // Read before the name is moved out on the next line.
    hasProductName = name.has_value();
    productName = name ? std::move(*name) : QString();
    // Trimming turns a code of spaces into "", which the HSN/SAC checks then treat as missing.
    hsn = hsnText.trimmed();
}

GstPurchase GstPurchase::fromRow(const QVariantMap &row)
{
    GstPurchase purchase;
    purchase.id = ReportRowRules::id(valueOf(row, "id"));
    purchase.purchaseNumber = valueOf(row, "purchase_number");
    purchase.purchaseDate = valueOf(row, "purchase_date");
    purchase.branch = valueOf(row, "branch");
    purchase.supplierName = valueOf(row, "supplier_name");
    purchase.supplierGstin = valueOf(row, "supplier_gstin");
    purchase.supplierInvoiceNumber = valueOf(row, "supplier_invoice_number");
    purchase.billType = valueOf(row, "bill_type");
    purchase.gstTotal = valueOf(row, "gst_total");
    purchase.grandTotal = valueOf(row, "grand_total");
    purchase.billStatus = valueOf(row, "bill_status");
    purchase.classify();
    return purchase;
}

GstLine GstLine::fromBillItem(const QVariantMap &row)
{
    return lineOf(row, "bill_id");
}

GstLine GstLine::fromPurchaseItem(const QVariantMap &row)
{
    return lineOf(row, "purchase_bill_id");
}

GstBills GstTypedRows::bills(const GstRows &rows)
{
    return converted<GstBill>(rows, GstBill::fromRow);
}

GstPurchases GstTypedRows::purchases(const GstRows &rows)
{
    return converted<GstPurchase>(rows, GstPurchase::fromRow);
}

GstLines GstTypedRows::billItems(const GstRows &rows)
{
    return converted<GstLine>(rows, GstLine::fromBillItem);
}

GstLines GstTypedRows::purchaseItems(const GstRows &rows)
{
    return converted<GstLine>(rows, GstLine::fromPurchaseItem);
}

} // namespace erp
