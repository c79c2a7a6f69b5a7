#pragma once

#include "models/service/service_invoice_header.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// Every figure of a service invoice, worked out from the page's state each
// time it is asked. Line rates include GST: a flat discount is spread over
// the lines in proportion to their amounts, then GST is extracted from each
// line at its own rate (the page rate when the line has none). A bill other
// than "GST" carries no tax. Amounts stay at full precision; screens round
// them only to show them.
class ServiceInvoiceFigures {
public:
    static inline const QString kGst = QStringLiteral("GST");
    static inline const QString kNonGst = QStringLiteral("Non-GST");
    static inline const QString kCgstSgst = QStringLiteral("CGST + SGST");
    static inline const QString kIgst = QStringLiteral("IGST");

    struct State {
        QList<QVariantMap> lines;
        QString billType = kGst;
        QString gstType = kCgstSgst;
        double pageRate = 18.0;
        QString discountText;
        QString receivedText;
        double jobCardAdvance = 0.0;
    };

    explicit ServiceInvoiceFigures(State state);

    bool isGst() const { return m_state.billType == kGst; }
    const QList<QVariantMap> &lines() const { return m_state.lines; }

    double subtotal() const { return m_subtotal; }
    // As typed (0 when not a number); the spread uses it limited to 0..subtotal.
    double discount() const { return m_discount; }
    double lineGross(int index) const;
    double discountedGross(int index) const;
    double itemGstRate(int index) const;
    double lineTaxable(int index) const;
    double lineGst(int index) const;
    double taxableAmount() const { return m_taxable; }
    double gstAmount() const { return m_gst; }
    double grandTotal() const { return m_taxable + m_gst; }
    double cgst() const;
    double sgst() const { return cgst(); }
    double igst() const;
    double advanceApplied() const;
    double receivedNow() const { return m_received; }
    double paid() const { return advanceApplied() + m_received; }
    double balance() const;
    // "Unpaid", "Paid" or "Partially Paid" from the amounts (no tolerance).
    QString paymentStatusFromAmount() const;
    // The tax rows of the totals, labelled with the page rate: "CGST 9.00%".
    QString cgstLabel() const;
    QString sgstLabel() const;
    QString igstLabel() const;

    // The first reason the lines or the discount cannot be previewed or
    // saved: a GST line without HSN/SAC or rate, a quantity that is not a
    // whole number above 0, a discount below 0 or above the items total.
    std::optional<QString> linesError() const;
    std::optional<QString> gstLineError() const;
    std::optional<QString> quantityOrDiscountError() const;
    // Paid exceeds the grand total by more than 0.01.
    bool receivedExceedsTotal() const;

    // Item maps of the invoice document and the `bill_items` rows of a save.
    QList<QVariantMap> pdfItems() const;
    QList<QVariantMap> billItemRows(qint64 billId) const;
    // The invoice document of the preview ("PREVIEW") and of the saved bill.
    QVariantMap pdfBill(const ServiceInvoiceHeader &header,
                        const QString &billNumber = QStringLiteral("PREVIEW")) const;
    // The `bills` row written by a save; received amounts start at 0 (the
    // advance and the receipt bring them in step).
    QVariantMap billRow(const ServiceInvoiceHeader &header, const QString &billNumber, qint64 customerId) const;

    // The trimmed text as a decimal; 0 when it is not a number.
    static double numberValue(const QString &text);
    // "YYYY-YY", 1 April to 31 March.
    static QString financialYear(const QDate &date);

private:
    QVariantMap taxColumns(int index) const;

    State m_state;
    double m_subtotal = 0.0;
    double m_discount = 0.0;
    double m_taxable = 0.0;
    double m_gst = 0.0;
    double m_received = 0.0;
};

} // namespace erp
