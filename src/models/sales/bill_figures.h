#pragma once

#include "models/sales/bill_item.h"
#include "models/sales/labour_item.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace erp {

// The figures of a bill under entry, derived from its lines each time they
// are needed: nothing is cached. "GST" is a tax invoice; any other type is a
// plain bill whose tax figures are 0. The grand total is the same either way.
class BillFigures {
public:
    static inline const QString kGst = QStringLiteral("GST");
    static inline const QString kNonGst = QStringLiteral("NON_GST");

    BillFigures(const QList<BillItem> &items, const QList<LabourItem> &labour, const QString &billType,
                const QString &receivedText);

    bool isGstBill() const { return m_gstBill; }
    double subtotal() const { return m_subtotal; }
    double cgst() const { return m_cgst; }
    double sgst() const { return m_cgst; }
    double gstTotal() const { return m_cgst + m_cgst; }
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
    double m_cgst = 0.0;
    double m_grandTotal = 0.0;
    double m_received = 0.0;
};

} // namespace erp
