#pragma once

#include "services/printing/print_dialog_service.h"

#include <QPointer>
#include <QWidget>

class QPrinter;

namespace erp {

// The print dialog of the operating system: an A4 portrait job on the whole
// sheet; the document is drawn on the printer the user confirms.
class SystemPrintDialogService : public PrintDialogService {
public:
    explicit SystemPrintDialogService(QWidget *parent = nullptr);

    bool printDocument(const QString &jobName, const QByteArray &pdf, const Renderer &render) override;

    // Sets up a printer for a job: its name, A4 portrait, no margins, the
    // paint area the whole sheet.
    static void prepare(QPrinter &printer, const QString &jobName);
    // Draws the document on a prepared printer (after the dialog).
    static void print(QPrinter &printer, const Renderer &render);

private:
    QPointer<QWidget> m_parent;
};

} // namespace erp
