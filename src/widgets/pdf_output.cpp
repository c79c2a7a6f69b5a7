/*
 * Passes a finished document to a print or save dialog, preferring one set from outside. Otherwise
 * it creates the system dialog on first use and keeps it for later calls.
 */
#include "widgets/pdf_output.h"

#include "widgets/pdf_file_save.h"
#include "widgets/system_file_dialogs.h"
#include "widgets/system_print_dialog_service.h"

namespace erp {

PdfOutput::PdfOutput(QWidget *anchor) : m_anchor(anchor) {}

// Defined here because destroying the owned dialogs needs their complete types, and the header
// only declares FileDialogs.
PdfOutput::~PdfOutput() = default;

void PdfOutput::print(const QString &jobName, const QByteArray &pdf, const PrintDialogService::Renderer &render,
                      const QPageLayout &sheet)
{
    PrintDialogService *dialog = m_printDialog;
    if (!dialog) {
        if (!m_systemPrint)
            m_systemPrint = std::make_unique<SystemPrintDialogService>(m_anchor.data());
        dialog = m_systemPrint.get();
    }
    dialog->printDocument(jobName, pdf, render, sheet);
}

void PdfOutput::save(const QString &suggestedName, const std::function<QByteArray()> &build)
{
    FileDialogs *files = m_fileDialogs;
    if (!files) {
        if (!m_systemFiles)
            m_systemFiles = std::make_unique<SystemFileDialogs>(m_anchor.data());
        files = m_systemFiles.get();
    }
    // The check holds its own guarded pointer, which turns null when the widget is destroyed. With
    // no anchor, nothing is written.
    const QPointer<QWidget> anchor = m_anchor;
    PdfFileSave::save(*files, suggestedName, build, [anchor] { return !anchor.isNull(); });
}

} // namespace erp
