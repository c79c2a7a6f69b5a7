#include "widgets/system_print_dialog_service.h"

#include <QDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

namespace erp {

SystemPrintDialogService::SystemPrintDialogService(QWidget *parent) : m_parent(parent) {}

bool SystemPrintDialogService::printDocument(const QString &jobName, const QByteArray &pdf, const Renderer &render,
                                             const QPageLayout &sheet)
{
    Q_UNUSED(pdf);
    QPrinter printer(QPrinter::HighResolution);
    prepare(printer, jobName, sheet);
    QPrintDialog dialog(&printer, m_parent.data());
    dialog.setWindowTitle(jobName);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Accepting puts the queue's own default paper back (A4 on most), which
    // would scale an A5 receipt or turn a landscape report: the job keeps
    // the document's sheet on the printer the user chose.
    prepare(printer, jobName, sheet);
    print(printer, render);
    return true;
}

void SystemPrintDialogService::prepare(QPrinter &printer, const QString &jobName, const QPageLayout &sheet)
{
    printer.setDocName(jobName);
    if (!printer.setPageLayout(sheet)) {
        // Some drivers refuse a layout whole but take its size and turn.
        printer.setPageSize(sheet.pageSize());
        printer.setPageOrientation(sheet.orientation());
    }
    printer.setFullPage(true);
}

void SystemPrintDialogService::print(QPrinter &printer, const Renderer &render)
{
    // The dialog may have put the printer back to its own margins.
    printer.setFullPage(true);
    render(printer);
}

} // namespace erp
