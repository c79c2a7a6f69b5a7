/*
 * Works out a line's taxable amount and tax in whole paise, then adds lines up into document
 * totals. The sums stay in integers until the end, so no fractions build up and the grand total
 * equals the sum of the line totals.
 */
#include "models/server/server_document_totals.h"

#include "utils/money.h"

#include <cmath>

namespace erp {

ServerLineFigures ServerLineFigures::of(qint64 quantity, double rate, double gstPercentage, GstSplit split)
{
    ServerLineFigures figures;
    // A line that does not fit gives all zeros, so a caller asks fits() to tell it from a real
    // zero.
    if (!fits(quantity, rate))
        return figures;
    figures.taxable = Money::toPaise(double(quantity) * rate);
    // The tax is charged on the taxable amount as sent.
    const double tax = Money::fromPaise(figures.taxable) * gstPercentage / 100.0;
    if (split == GstSplit::igst) {
        figures.igst = Money::toPaise(tax);
    } else if (split == GstSplit::cgstSgst) {
        // Each half is rounded on its own: 100.05 at 18% has tax 18.009, so 9.00 twice makes
        // 18.00, while IGST gives 18.01.
        figures.cgst = Money::toPaise(tax / 2.0);
        figures.sgst = figures.cgst;
    }
    figures.total = figures.taxable + figures.cgst + figures.sgst + figures.igst;
    return figures;
}

bool ServerLineFigures::fits(qint64 quantity, double rate)
{
    const double amount = double(quantity) * rate;
    return std::isfinite(amount) && std::fabs(amount) <= kMaximumLineAmount;
}

ServerDocumentTotals ServerDocumentTotals::sum(const QList<ServerLineFigures> &lines)
{
    qint64 subtotal = 0;
    qint64 cgst = 0;
    qint64 sgst = 0;
    qint64 igst = 0;
    for (const ServerLineFigures &line : lines) {
        subtotal += line.taxable;
        cgst += line.cgst;
        sgst += line.sgst;
        igst += line.igst;
    }
    ServerDocumentTotals totals;
    totals.subtotal = Money::fromPaise(subtotal);
    totals.cgst = Money::fromPaise(cgst);
    totals.sgst = Money::fromPaise(sgst);
    totals.igst = Money::fromPaise(igst);
    totals.gstTotal = Money::fromPaise(cgst + sgst + igst);
    totals.grandTotal = Money::fromPaise(subtotal + cgst + sgst + igst);
    return totals;
}

} // namespace erp
