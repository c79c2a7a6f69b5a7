#pragma once

#include "models/sales/bill_item.h"
#include "models/sales/labour_item.h"
#include "models/sales/sale_tax_heads.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace erp {

// The figures of a bill under entry, derived from its lines each time they
// are needed: nothing is cached. "GST" is a tax invoice; any other type is a
// plain bill whose tax figures are 0. The grand total is the same either way.
// The heads (IGST, or CGST and SGST halves) follow the sale's place of supply.
class BillFigures {
public:
    static inline const QString kGst = QStringLiteral("GST");
    static inline const QString kNonGst = QStringLiteral("NON_GST");

    BillFigures(const QList<BillItem> &items, const QList<LabourItem> &labour, const QString &billType,
                const QString &receivedText, const SaleTaxHeads &heads = {});

    bool isGstBill() const { return m_gstBill; }
    double subtotal() const { return m_subtotal; }
    const SaleTaxHeads &heads() const { return m_heads; }
    bool isInterState() const { return m_gstBill && m_heads.isInterState(); }
    double cgst() const { return isInterState() ? 0.0 : m_gst / 2.0; }
    double sgst() const { return cgst(); }
    double igst() const { return isInterState() ? m_gst : 0.0; }
    double gstTotal() const { return cgst() + sgst() + igst(); }
    double grandTotal() const { return m_grandTotal; }
    double received() const { return m_received; }
    // Grand total less received, never below 0 (0 once paid).
    double balance() const;
    // "PAID", "PARTIAL" or "DUE".
    QString paymentStatus() const;
    // Received is compared with the grand total in whole paise, so the total
    // typed as shown is accepted and one paisa more is not.
    bool receivedExceedsTotal() const;

    // An amount as the screen shows it: "₹" and two decimals, rounded half
    // away from zero.
    static QString shown(double amount);

    // The received field's text, trimmed: a decimal number; unparsable text
    // and negative values are 0.
    static double parseReceived(const QString &text);

    // The bills record handed to the sale posting (the store adds the number,
    // the customer snapshot and the id).
    QVariantMap record(const QString &branch, const QDateTime &billDate, const QString &paymentMode) const;

private:
    QString m_billType;
    bool m_gstBill;
    double m_subtotal = 0.0;
    SaleTaxHeads m_heads;
    double m_gst = 0.0;
    double m_grandTotal = 0.0;
    double m_received = 0.0;
};

} // namespace erp
