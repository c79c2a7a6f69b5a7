/*
 * Adds up a bill's amounts and tax from its typed rows, and builds the matching row maps for
 * storage. Both methods skip unnamed rows and test the tax type against the same constant, so
 * totals and stored rows stay in step.
 */
#include "models/purchases/purchase_totals.h"

#include <algorithm>

namespace erp {

PurchaseTotals PurchaseTotals::of(const QList<PurchaseLine> &lines, const QString &gstType, const QString &paidText)
{
    PurchaseTotals totals;
    const bool igst = gstType == kIgst;
    for (const PurchaseLine &line : lines) {
        if (!line.isNamed())
            continue;
        const double taxable = line.taxableAmount();
        const double g = line.gstPercentage();
        totals.subtotal += taxable;
        if (igst) {
            totals.igst += taxable * g / 100;
        } else {
            // Every type other than IGST lands here and halves the tax: 1000 at 18 percent gives
            // 90 CGST and 90 SGST.
            totals.cgst += taxable * g / 100 / 2;
            totals.sgst += taxable * g / 100 / 2;
        }
    }
    totals.gstTotal = totals.cgst + totals.sgst + totals.igst;
    totals.grandTotal = totals.subtotal + totals.gstTotal;
    totals.paidAmount = PurchaseLine::readDecimal(paidText).value_or(0.0);
    totals.balanceDue = std::max(0.0, totals.grandTotal - totals.paidAmount);
    return totals;
}

QList<QVariantMap> PurchaseTotals::lineMaps(const QList<PurchaseLine> &lines, const QString &gstType)
{
    QList<QVariantMap> maps;
    for (const PurchaseLine &line : lines) {
        if (!line.isNamed())
            continue;
        QVariantMap map = line.toMap();
        // For other types the tax figures stay as toMap gave them.
        if (gstType == kIgst) {
            map.insert(QStringLiteral("cgst"), 0.0);
            map.insert(QStringLiteral("sgst"), 0.0);
            map.insert(QStringLiteral("igst"), line.gstAmount());
        }
        maps.append(map);
    }
    return maps;
}

} // namespace erp
