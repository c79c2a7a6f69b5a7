#pragma once

#include "models/purchases/purchase_line.h"

#include <QList>
#include <QString>

namespace erp {

// The bill totals of a purchase bill or order, from its rows as typed. Only
// named rows count: they are the rows the save stores, so the stored totals
// always match the stored lines. Amounts are not rounded.
class PurchaseTotals {
public:
    static inline const QString kCgstSgst = QStringLiteral("CGST + SGST");
    static inline const QString kIgst = QStringLiteral("IGST");

    static PurchaseTotals of(const QList<PurchaseLine> &lines, const QString &gstType, const QString &paidText);

    // The line maps the stores take: named rows only, in table order; for an
    // IGST bill each carries its GST as IGST and no CGST or SGST.
    static QList<QVariantMap> lineMaps(const QList<PurchaseLine> &lines, const QString &gstType);

    double subtotal = 0.0;
    double cgst = 0.0;
    double sgst = 0.0;
    double igst = 0.0;
    double gstTotal = 0.0;
    double grandTotal = 0.0;
    // The given payment text read as a number; 0 when blank or unreadable.
    double paidAmount = 0.0;
    // What is left to pay, never below 0.
    double balanceDue = 0.0;
};

} // namespace erp
