/*
 * Recomputes an invoice in two passes over its lines. The first adds up the gross, which must be
 * complete before the discount can be turned into a common factor; the second applies that factor,
 * splits the tax and sums the totals. The money received is then checked against the new grand
 * total and sets the balance and the status.
 */
#include "models/sales/invoice_recalculation.h"

#include "models/sales/bill_line_tax.h"
#include "utils/erp_error.h"
#include "utils/money.h"

#include <algorithm>

namespace erp {

QString InvoiceRecalculation::paymentStatus(double received, double grandTotal)
{
    if (received > 0.0)
        return received >= grandTotal - Money::kTolerance ? QStringLiteral("PAID") : QStringLiteral("PARTIAL");
    return QStringLiteral("DUE");
}

InvoiceRecalculation::Totals InvoiceRecalculation::calculate(const Bill &bill, QList<Line> &lines)
{
    if (lines.isEmpty())
        throw StateError(kNoItems);
    const bool gstBill = bill.billType == QLatin1String("GST");
    const bool interState = gstBill && bill.gstType == QLatin1String("IGST");

    double gross = 0.0;
    for (const Line &line : lines)
        gross += static_cast<double>(line.quantity) * line.rate;
    // std::clamp needs lo <= hi; a negative gross still limits to 0 first.
    const double discount = std::max(0.0, std::min(bill.discount, gross));
    // A discount of 100 on a gross of 1000 gives 0.9, so a line of 590 becomes 531. A gross of 0
    // keeps the factor at 1 and avoids dividing by zero.
    const double factor = gross > 0.0 ? 1.0 - discount / gross : 1.0;

    Totals totals;
    for (Line &line : lines) {
        const double g = gstBill ? line.gstPercentage : 0.0;
        line.gstPercentage = g;
        line.total = static_cast<double>(line.quantity) * line.rate * factor;
        // The tax is what remains of the line total after the taxable part, so the two add up to
        // the total again.
        const BillLineTax::Heads heads =
            BillLineTax::split(BillLineTax::gstBillTaxable(line.total, g),
                               line.total - BillLineTax::gstBillTaxable(line.total, g), interState);
        line.taxableAmount = heads.taxable;
        line.igst = heads.igst;
        line.cgst = heads.cgst;
        line.sgst = heads.sgst;
        totals.taxableAmount += line.taxableAmount;
        totals.cgst += line.cgst;
        totals.sgst += line.sgst;
        totals.igst += line.igst;
        totals.grandTotal += line.total;
    }

    // The lines have already been rewritten here, so a caller that catches this error holds the
    // new figures.
    if (bill.received > totals.grandTotal + Money::kTolerance)
        throw StateError(kBelowReceived);

    // With a job card the subtotal is the gross, before the discount and with tax included;
    // otherwise it is the discounted value without tax.
    totals.subtotal = bill.hasJobCard ? gross : totals.taxableAmount;
    totals.discount = discount;
    totals.gstTotal = totals.cgst + totals.sgst + totals.igst;
    totals.balanceAmount = std::max(0.0, totals.grandTotal - bill.received);
    totals.paymentStatus = paymentStatus(bill.received, totals.grandTotal);
    return totals;
}

} // namespace erp
