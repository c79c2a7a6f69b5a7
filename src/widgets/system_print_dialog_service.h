#pragma once

#include "services/printing/print_dialog_service.h"

#include <QPointer>
#include <QWidget>

class QPrinter;

namespace erp {

// The print dialog of the operating system: a job on the whole sheet of the
// document's size and orientation; the document is drawn on the printer the
// user confirms.
class SystemPrintDialogService : public PrintDialogService {
public:
    explicit SystemPrintDialogService(QWidget *parent = nullptr);

    using PrintDialogService::printDocument;
    bool printDocument(const QString &jobName, const QByteArray &pdf, const Renderer &render,
                       const QPageLayout &sheet) override;

    // Sets up a printer for a job: its name, the sheet (A4 portrait unless
    // given), no margins, the paint area the whole sheet. A printer without
    // that paper keeps its own, and the document is scaled onto it.
    static void prepare(QPrinter &printer, const QString &jobName,
                        const QPageLayout &sheet = PrintDialogService::sheet(QPageSize::A4));
    // Draws the document on a prepared printer (after the dialog).
    static void print(QPrinter &printer, const Renderer &render);

private:
    QPointer<QWidget> m_parent;
};

} // namespace erp
