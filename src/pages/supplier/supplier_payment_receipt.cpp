/*
 * Shows one supplier payment in a modal dialog and turns it into a PDF, either saved or sent to
 * the printer. The dialog reads its text straight from the payment row; its buttons call savePdf
 * and print, which have SupplierPaymentReceiptPdf draw the document. Both ask the callback for the
 * bill's number at that moment, while the supplier row is the copy taken at construction. The page
 * is held weakly and tested before it serves as a parent or shows a message, and standard
 * exceptions from saving or printing end as an error message on it.
 */
#include "pages/supplier/supplier_payment_receipt.h"

#include "models/purchases/supplier_account_rules.h"
#include "services/printing/supplier_payment_receipt_pdf.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

// An empty callback is accepted here, but calling it later throws std::bad_function_call, which
// savePdf and print report like other failures.
SupplierPaymentReceipt::SupplierPaymentReceipt(QWidget *page, QVariantMap supplier, PurchaseNumberOf purchaseNumberOf)
    : m_page(page), m_supplier(std::move(supplier)), m_purchaseNumberOf(std::move(purchaseNumberOf)), m_output(page)
{}

// Lets exceptions through; savePdf calls it inside its try block.
QByteArray SupplierPaymentReceipt::build(const QVariantMap &payment) const
{
    return SupplierPaymentReceiptPdf::pdf(payment, m_supplier, m_purchaseNumberOf(payment));
}

void SupplierPaymentReceipt::show(const QVariantMap &payment)
{
    // The page pointer turns null once the page is destroyed, and then there is no window to open
    // the dialog over.
    if (!m_page)
        return;
    QDialog dialog(m_page);
    dialog.setObjectName(QStringLiteral("payment-receipt-dialog"));
    dialog.setWindowTitle(QStringLiteral("Supplier Payment Receipt"));
    dialog.setFixedWidth(500);
    auto *layout = new QVBoxLayout(&dialog);
    // Returns the label so that the number and the amount can be styled after they are added.
    // Labels appear in the order of the calls, and wrapping keeps long text inside the fixed
    // width.
    const auto line = [&](const QString &name, const QString &text) {
        auto *label = new QLabel(text, &dialog);
        label->setObjectName(name);
        label->setWordWrap(true);
        layout->addWidget(label);
        return label;
    };
    auto *number = line(QStringLiteral("receipt-number"), RowValue::text(payment, QStringLiteral("receipt_number")));
    ThemePalette::applyFont(number, ThemeFont::DialogTitle, true);
    line(QStringLiteral("receipt-date"),
         QStringLiteral("Date: ") + AppDate::displayStored(payment.value(QStringLiteral("payment_date"))));
    line(QStringLiteral("receipt-branch"),
         QStringLiteral("Branch: ") + RowValue::text(payment, QStringLiteral("branch")));
    line(QStringLiteral("receipt-mode"),
         QStringLiteral("Payment Mode: ") + RowValue::text(payment, QStringLiteral("payment_mode")));
    // A payment without a reference gets no line at all, rather than a bare "Reference: ".
    const QString reference = RowValue::text(payment, QStringLiteral("reference_number"));
    if (!reference.isEmpty())
        line(QStringLiteral("receipt-reference"), QStringLiteral("Reference: ") + reference);
    auto *amount = line(QStringLiteral("receipt-amount"),
                        QStringLiteral("Amount: ") +
                            MoneyText::screen(Lenient::toDouble(payment.value(QStringLiteral("amount")))));
    ThemePalette::applyFont(amount, ThemeFont::MetricValue, true);
    amount->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Success)));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto button = [&](const QString &name, const QString &text) {
        auto *pushButton = new QPushButton(text, &dialog);
        pushButton->setObjectName(name);
        // Push buttons in a QDialog are auto-default unless told otherwise, so without this Enter
        // could trigger Print.
        pushButton->setAutoDefault(false);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    // Print and Save PDF leave the dialog open.
    QObject::connect(button(QStringLiteral("receipt-print"), QStringLiteral("Print")), &QPushButton::clicked, &dialog,
                     [this, payment] { print(payment); });
    // The payment is captured by value, so the handler does not depend on the caller's row.
    QObject::connect(button(QStringLiteral("receipt-save-pdf"), QStringLiteral("Save PDF")), &QPushButton::clicked,
                     &dialog, [this, payment] { savePdf(payment); });
    QObject::connect(button(QStringLiteral("receipt-close"), QStringLiteral("Close")), &QPushButton::clicked, &dialog,
                     &QDialog::accept);
    layout->addLayout(buttons);
    // Runs a nested event loop until the dialog closes. The button handlers run inside it and use
    // this object, so it must outlive the call.
    dialog.exec();
}

void SupplierPaymentReceipt::savePdf(const QVariantMap &payment)
{
    try {
        // The PDF is built completely before save is entered, so a failure while drawing never
        // reaches the saving step.
        const SupplierPaymentReceiptPdf::Saved saved = SupplierPaymentReceiptPdf::save(payment, build(payment));
        if (m_page)
            SnackBar::showSuccess(m_page, QStringLiteral("PDF saved to %1: %2").arg(saved.folderLabel, saved.fileName));
    } catch (const std::exception &error) {
        if (m_page)
            SnackBar::showError(m_page, ScreenFailure::text(QStringLiteral("Could not save payment PDF: "), error));
    }
}

void SupplierPaymentReceipt::print(const QVariantMap &payment)
{
    try {
        // Looked up once and used for both the finished PDF and the paint function, so the two
        // name the same bill.
        const QString purchaseNumber = m_purchaseNumberOf(payment);
        const QByteArray pdf = SupplierPaymentReceiptPdf::pdf(payment, m_supplier, purchaseNumber);
        // A local copy lets the paint function capture the supplier by value instead of reaching
        // through this object, so it stays usable however long the output keeps it.
        const QVariantMap supplier = m_supplier;
        m_output.print(SupplierPaymentReceiptPdf::fileName(payment), pdf,
                       [payment, supplier, purchaseNumber](QPagedPaintDevice &device) {
                           SupplierPaymentReceiptPdf::render(device, payment, supplier, purchaseNumber);
                       });
    } catch (const std::exception &error) {
        if (m_page)
            SnackBar::showError(m_page,
                                ScreenFailure::text(QStringLiteral("Could not print payment receipt: "), error));
    }
}

} // namespace erp
