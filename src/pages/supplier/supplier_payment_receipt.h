#pragma once

#include "widgets/pdf_output.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

namespace erp {

class PrintDialogService;

// The receipt of one supplier payment on the payment page: the "Supplier
// Payment Receipt" dialog, the A4 PDF saved into Downloads under the receipt
// number, and printing. The supplier and the bill's number are read from the
// page when each one starts.
class SupplierPaymentReceipt {
public:
    using PurchaseNumberOf = std::function<QString(const QVariantMap &payment)>;

    SupplierPaymentReceipt(QWidget *page, QVariantMap supplier, PurchaseNumberOf purchaseNumberOf);

    void setPrintDialog(PrintDialogService *printDialog) { m_output.setPrintDialog(printDialog); }

    // Opens the dialog; returns when it closes.
    void show(const QVariantMap &payment);
    void savePdf(const QVariantMap &payment);
    void print(const QVariantMap &payment);

private:
    QByteArray build(const QVariantMap &payment) const;

    QPointer<QWidget> m_page;
    QVariantMap m_supplier;
    PurchaseNumberOf m_purchaseNumberOf;
    PdfOutput m_output;
};

} // namespace erp
