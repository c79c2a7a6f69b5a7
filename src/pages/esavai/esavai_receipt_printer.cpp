/*
 * Turns a counter bill into receipt PDF bytes and hands them to a print dialog, with a callback
 * that draws the same receipt on a paged device. A dialog set from outside is used first;
 * otherwise a system one is made on the first print and kept for later ones.
 */
#include "pages/esavai/esavai_receipt_printer.h"

#include "services/printing/esavai_receipt.h"
#include "services/printing/print_dialog_service.h"
#include "widgets/screen_failure.h"
#include "widgets/system_print_dialog_service.h"

namespace erp {

EsavaiReceiptPrinter::EsavaiReceiptPrinter(QWidget *anchor) : m_anchor(anchor) {}

EsavaiReceiptPrinter::~EsavaiReceiptPrinter() = default;

void EsavaiReceiptPrinter::print(const QVariantMap &bill, const QList<QVariantMap> &items,
                                 const QString &headOfficeTown)
{
    try {
        PrintDialogService *dialog = m_printDialog;
        if (!dialog) {
            if (!m_system)
                m_system = std::make_unique<SystemPrintDialogService>(m_anchor.data());
            dialog = m_system.get();
        }
        const QByteArray pdf = EsavaiReceipt::pdf(bill, items, headOfficeTown);
        // The callback holds its own copies of the bill, items and town, so it does not lean on
        // the caller's references.
        dialog->printDocument(
            EsavaiReceipt::jobName(bill), pdf,
            [bill, items, headOfficeTown](QPagedPaintDevice &device) {
                EsavaiReceipt::render(device, bill, items, headOfficeTown);
            },
            EsavaiReceipt::sheet());
    } catch (const std::exception &error) {
        if (m_anchor)
            ScreenFailure::show(m_anchor, QStringLiteral("Could not print receipt: "), error);
    }
}

} // namespace erp
