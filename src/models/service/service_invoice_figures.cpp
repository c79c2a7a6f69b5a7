/*
 * Turns one copy of the page's state into invoice totals, check messages and the maps for the
 * document and the database rows. The constructor adds up the totals once, and the total-level
 * getters work from those sums, while the per-line methods go back to the lines. A line's amount
 * passes through lineGross, discountedGross, lineTaxable and lineGst in that order. The row
 * builders do not run the checks, so a caller that saves has to ask linesError() and
 * receivedExceedsTotal() itself.
 */
#include "models/service/service_invoice_figures.h"

#include "models/sales/bill_line_tax.h"
#include "models/sales/document_number_rules.h"
#include "models/sales/gst_invoice_validation.h"
#include "models/service/service_invoice_lines.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

double lineNumber(const QVariantMap &line, const QString &key)
{
    return Lenient::toDouble(line.value(key));
}

// The two decimals are fixed, so half of a 5% page rate reads "2.50%".
QString rateLabel(const QString &tax, double rate)
{
    return tax + QLatin1Char(' ') + QString::number(Money::roundPaise(rate), 'f', 2) + QLatin1Char('%');
}

} // namespace

ServiceInvoiceFigures::ServiceInvoiceFigures(State state) : m_state(std::move(state))
{
    for (int index = 0; index < m_state.lines.size(); ++index)
        m_subtotal += lineGross(index);
    m_discount = numberValue(m_state.discountText);
    m_received = numberValue(m_state.receivedText);
    // A second loop is needed because lineTaxable and lineGst reach discountedGross, which reads
    // m_subtotal and m_discount. Merged into the first loop, the early lines would be discounted
    // against a partial subtotal.
    for (int index = 0; index < m_state.lines.size(); ++index) {
        m_taxable += lineTaxable(index);
        m_gst += lineGst(index);
    }
    if (!isGst())
        m_gst = 0.0;
}

// The index must lie within lines(). The rate includes GST, so 2 at 590 gives 1180 with the tax
// inside and no discount taken off yet.
double ServiceInvoiceFigures::lineGross(int index) const
{
    const QVariantMap &line = m_state.lines.at(index);
    return lineNumber(line, QStringLiteral("qty")) * lineNumber(line, QStringLiteral("rate"));
}

double ServiceInvoiceFigures::discountedGross(int index) const
{
    // Covers an invoice without lines or with only zero amounts. It also protects the division
    // below and keeps the upper bound of std::clamp from falling under its lower one.
    if (m_subtotal <= 0)
        return 0.0;
    const double spread = std::clamp(m_discount, 0.0, m_subtotal);
    // Every line shrinks by the same factor. With lines of 600 and 400 and a discount of 100, the
    // factor is 0.9 and the lines become 540 and 360, which together lose exactly the 100.
    return std::max(0.0, lineGross(index) * (1.0 - spread / m_subtotal));
}

double ServiceInvoiceFigures::itemGstRate(int index) const
{
    if (!isGst())
        return 0.0;
    const QVariant own = m_state.lines.at(index).value(QStringLiteral("gst_percentage"));
    // The choice depends on whether the line holds a number, not on its size, so a line's own rate
    // of 0 is not replaced by the page rate.
    return Lenient::isNumber(own) ? own.toDouble() : m_state.pageRate;
}

double ServiceInvoiceFigures::lineTaxable(int index) const
{
    const double gross = discountedGross(index);
    const double rate = itemGstRate(index);
    return BillLineTax::gstBillTaxable(gross, rate);
}

// Takes the tax as what remains of the discounted gross after the taxable part, so for a taxed
// line the two add back to the amount charged, however the taxable part was worked out.
double ServiceInvoiceFigures::lineGst(int index) const
{
    return itemGstRate(index) > 0 ? discountedGross(index) - lineTaxable(index) : 0.0;
}

double ServiceInvoiceFigures::cgst() const
{
    // Half of the summed GST, not a sum of the per-line halves; sgst() returns the same half, so a
    // GST of 180 shows as 90 and 90.
    return isGst() && m_state.gstType == kCgstSgst ? m_gst / 2.0 : 0.0;
}

double ServiceInvoiceFigures::igst() const
{
    return isGst() && m_state.gstType == kIgst ? m_gst : 0.0;
}

double ServiceInvoiceFigures::advanceApplied() const
{
    const double total = grandTotal();
    if (m_state.jobCardAdvance <= Money::kTolerance || total <= Money::kTolerance)
        return 0.0;
    // The advance is capped at the invoice total: 1500 against a total of 1180 applies 1180, and
    // the other 320 is not counted as paid. Amounts within the tolerance were treated as nothing
    // above.
    return std::min(m_state.jobCardAdvance, total);
}

double ServiceInvoiceFigures::balance() const
{
    // An overpayment shows a balance of 0 instead of a negative one; receivedExceedsTotal() is
    // what reports it.
    return std::max(0.0, grandTotal() - paid());
}

QString ServiceInvoiceFigures::paymentStatusFromAmount() const
{
    const double amount = paid();
    // Tested first, so an invoice with a total of 0 and nothing paid is "Unpaid", although 0 would
    // also satisfy the "Paid" comparison below.
    if (amount <= 0)
        return QStringLiteral("Unpaid");
    return amount >= grandTotal() ? QStringLiteral("Paid") : QStringLiteral("Partially Paid");
}

QString ServiceInvoiceFigures::cgstLabel() const
{
    return rateLabel(QStringLiteral("CGST"), m_state.pageRate / 2.0);
}

QString ServiceInvoiceFigures::sgstLabel() const
{
    return rateLabel(QStringLiteral("SGST"), m_state.pageRate / 2.0);
}

QString ServiceInvoiceFigures::igstLabel() const
{
    return rateLabel(QStringLiteral("IGST"), m_state.pageRate);
}

std::optional<QString> ServiceInvoiceFigures::gstLineError() const
{
    for (const QVariantMap &line : m_state.lines) {
        // Passes the line's own rate and not the page rate that itemGstRate falls back to. A line
        // can therefore have computed figures and still be judged as lacking a rate.
        const std::optional<QString> error =
            GstInvoiceValidation::itemError(m_state.billType, RowValue::text(line, QStringLiteral("hsn_code")),
                                            line.value(QStringLiteral("gst_percentage")));
        if (error)
            return RowValue::text(line, QStringLiteral("description")) + QStringLiteral(": ") + *error;
    }
    return std::nullopt;
}

std::optional<QString> ServiceInvoiceFigures::quantityOrDiscountError() const
{
    // The stored line keeps a whole quantity; a fraction or a line of 0
    // would bill something other than what the page shows.
    for (const QVariantMap &line : m_state.lines) {
        const double quantity = lineNumber(line, QStringLiteral("qty"));
        // Written as a negation so that NaN fails as well. A quantity of 2.5 is refused because
        // its floor is 2.
        if (!(quantity > 0) || std::floor(quantity) != quantity)
            return RowValue::text(line, QStringLiteral("description")) +
                   QStringLiteral(": quantity must be a whole number above 0.");
    }
    // The stored discount must be the one the figures used.
    if (Money::toPaise(m_discount) < 0)
        return QStringLiteral("Discount cannot be negative.");
    // Above the subtotal, discountedGross limits the spread while m_discount keeps the typed
    // value: 1200 on items of 1000 would take off 1000 but be stored as 1200. Comparing in paise
    // keeps tiny floating-point differences from refusing a full discount.
    if (Money::toPaise(m_discount) > Money::toPaise(m_subtotal))
        return QStringLiteral("Discount cannot exceed the items total.");
    return std::nullopt;
}

std::optional<QString> ServiceInvoiceFigures::linesError() const
{
    if (std::optional<QString> error = gstLineError())
        return error;
    return quantityOrDiscountError();
}

bool ServiceInvoiceFigures::receivedExceedsTotal() const
{
    return paid() > grandTotal() + Money::kTolerance;
}

// Builds the tax part shared by pdfItems and billItemRows, so the printed and the stored line
// carry the same amounts. "total" is the discounted gross with GST inside, not quantity times
// rate.
QVariantMap ServiceInvoiceFigures::taxColumns(int index) const
{
    const BillLineTax::Heads heads =
        BillLineTax::split(lineTaxable(index), discountedGross(index) - lineTaxable(index), m_state.gstType == kIgst);
    QVariantMap columns;
    columns.insert(QStringLiteral("taxable_amount"), heads.taxable);
    columns.insert(QStringLiteral("gst_percentage"), itemGstRate(index));
    columns.insert(QStringLiteral("cgst"), m_state.gstType == kCgstSgst ? heads.cgst : 0.0);
    columns.insert(QStringLiteral("sgst"), m_state.gstType == kCgstSgst ? heads.sgst : 0.0);
    columns.insert(QStringLiteral("igst"), heads.igst);
    columns.insert(QStringLiteral("total"), discountedGross(index));
    return columns;
}

QList<QVariantMap> ServiceInvoiceFigures::pdfItems() const
{
    QList<QVariantMap> items;
    for (int index = 0; index < m_state.lines.size(); ++index) {
        const QVariantMap &line = m_state.lines.at(index);
        QVariantMap item = taxColumns(index);
        item.insert(QStringLiteral("product_id"), line.value(QStringLiteral("product_id")));
        item.insert(QStringLiteral("product_name"), RowValue::text(line, QStringLiteral("description")));
        item.insert(QStringLiteral("unit"), RowValue::text(line, QStringLiteral("unit"), QStringLiteral("NOS")));
        item.insert(QStringLiteral("hsn_code"), RowValue::text(line, QStringLiteral("hsn_code")));
        item.insert(QStringLiteral("serial_numbers"), ServiceInvoiceLines::serialValue(line));
        item.insert(QStringLiteral("quantity"), lineNumber(line, QStringLiteral("qty")));
        // The same quantity goes out under both "quantity" and "qty"; a change to one has to be
        // made to the other.
        item.insert(QStringLiteral("qty"), lineNumber(line, QStringLiteral("qty")));
        item.insert(QStringLiteral("rate"), lineNumber(line, QStringLiteral("rate")));
        items.append(item);
    }
    return items;
}

QList<QVariantMap> ServiceInvoiceFigures::billItemRows(qint64 billId) const
{
    QList<QVariantMap> rows;
    for (int index = 0; index < m_state.lines.size(); ++index) {
        const QVariantMap &line = m_state.lines.at(index);
        QVariantMap row = taxColumns(index);
        row.insert(QStringLiteral("bill_id"), billId);
        // A labour line has no product behind it, so its product_id is stored as null.
        row.insert(QStringLiteral("product_id"),
                   ServiceInvoiceLines::isLabour(line) ? QVariant() : line.value(QStringLiteral("product_id")));
        row.insert(QStringLiteral("product_name"), RowValue::text(line, QStringLiteral("description")));
        row.insert(QStringLiteral("unit"), RowValue::text(line, QStringLiteral("unit"), QStringLiteral("NOS")));
        row.insert(QStringLiteral("hsn_code"), RowValue::text(line, QStringLiteral("hsn_code")));
        // The cast drops any fraction: 2.5 would be stored as 2 beside a total worked out for 2.5.
        // quantityOrDiscountError() has to pass before these rows are written.
        row.insert(QStringLiteral("quantity"), static_cast<qint64>(lineNumber(line, QStringLiteral("qty"))));
        row.insert(QStringLiteral("rate"), lineNumber(line, QStringLiteral("rate")));
        rows.append(row);
    }
    return rows;
}

// Shows the payment as the page has it: the advance and the receipt count as paid, and the status
// is the one in the header. billRow differs here, so these amounts should not be copied into a
// saved row.
QVariantMap ServiceInvoiceFigures::pdfBill(const ServiceInvoiceHeader &header, const QString &billNumber) const
{
    QVariantMap bill;
    bill.insert(QStringLiteral("bill_number"), billNumber);
    bill.insert(QStringLiteral("invoice_number"), billNumber);
    bill.insert(QStringLiteral("bill_date"), Timestamp::of(header.invoiceDate));
    bill.insert(QStringLiteral("bill_type"), m_state.billType);
    bill.insert(QStringLiteral("customer_name"), header.customerName.trimmed());
    bill.insert(QStringLiteral("customer_mobile"), header.customerMobile.trimmed());
    bill.insert(QStringLiteral("customer_address"), header.customerAddress.trimmed());
    bill.insert(QStringLiteral("customer_gst"), header.customerGst.trimmed());
    bill.insert(QStringLiteral("subtotal"), m_subtotal);
    bill.insert(QStringLiteral("discount"), m_discount);
    bill.insert(QStringLiteral("taxable_amount"), m_taxable);
    bill.insert(QStringLiteral("gst_percentage"), isGst() ? m_state.pageRate : 0.0);
    bill.insert(QStringLiteral("cgst"), cgst());
    bill.insert(QStringLiteral("sgst"), cgst());
    bill.insert(QStringLiteral("igst"), igst());
    bill.insert(QStringLiteral("gst_total"), m_gst);
    bill.insert(QStringLiteral("grand_total"), grandTotal());
    bill.insert(QStringLiteral("advance_paid"), paid());
    bill.insert(QStringLiteral("received_amount"), paid());
    bill.insert(QStringLiteral("balance_amount"), balance());
    bill.insert(QStringLiteral("payment_status"), header.paymentStatus);
    bill.insert(QStringLiteral("payment_mode"), header.paymentMode);
    bill.insert(QStringLiteral("branch"), header.branch);
    bill.insert(QStringLiteral("financial_year"), financialYear(header.invoiceDate.date()));
    return bill;
}

QVariantMap ServiceInvoiceFigures::billRow(const ServiceInvoiceHeader &header, const QString &billNumber,
                                           qint64 customerId) const
{
    const QString date = Timestamp::of(header.invoiceDate);
    QVariantMap bill;
    bill.insert(QStringLiteral("bill_number"), billNumber);
    bill.insert(QStringLiteral("customer_id"), customerId);
    bill.insert(QStringLiteral("customer_name"), header.customerName.trimmed());
    bill.insert(QStringLiteral("customer_mobile"), header.customerMobile.trimmed());
    bill.insert(QStringLiteral("customer_address"), header.customerAddress.trimmed());
    bill.insert(QStringLiteral("customer_gst"), header.customerGst.trimmed());
    bill.insert(QStringLiteral("bill_date"), date);
    bill.insert(QStringLiteral("bill_type"), m_state.billType);
    bill.insert(QStringLiteral("gst_type"), m_state.gstType);
    bill.insert(QStringLiteral("gst_percentage"), isGst() ? m_state.pageRate : 0.0);
    bill.insert(QStringLiteral("subtotal"), m_subtotal);
    bill.insert(QStringLiteral("discount"), m_discount);
    bill.insert(QStringLiteral("taxable_amount"), m_taxable);
    bill.insert(QStringLiteral("cgst"), cgst());
    bill.insert(QStringLiteral("sgst"), cgst());
    bill.insert(QStringLiteral("igst"), igst());
    bill.insert(QStringLiteral("gst_total"), m_gst);
    bill.insert(QStringLiteral("grand_total"), grandTotal());
    bill.insert(QStringLiteral("advance_paid"), 0.0);
    bill.insert(QStringLiteral("received_amount"), 0.0);
    // The balance is the full total and the status "DUE" to match the zero received amounts above;
    // balance() would already subtract the advance and the receipt.
    bill.insert(QStringLiteral("balance_amount"), grandTotal());
    bill.insert(QStringLiteral("payment_status"), QStringLiteral("DUE"));
    bill.insert(QStringLiteral("payment_mode"), header.paymentMode);
    // Although the amounts start at 0, the invoice date is recorded as payment date when an
    // advance or a receipt is present. Otherwise the column stays null.
    bill.insert(QStringLiteral("payment_date"), advanceApplied() + m_received > 0 ? QVariant(date) : QVariant());
    bill.insert(QStringLiteral("branch"), header.branch);
    bill.insert(QStringLiteral("financial_year"), financialYear(header.invoiceDate.date()));
    bill.insert(QStringLiteral("service_job_card_id"), header.jobCardId);
    return bill;
}

double ServiceInvoiceFigures::numberValue(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString ServiceInvoiceFigures::financialYear(const QDate &date)
{
    return DocumentNumberRules::financialYearFor(date);
}

} // namespace erp
