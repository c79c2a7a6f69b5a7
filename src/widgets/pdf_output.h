#pragma once

#include "services/printing/print_dialog_service.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace erp {

class FileDialogs;

// Where a screen's finished PDF goes: the print dialog, or a file the user
// picks. The system's dialogs unless a test gives its own.
class PdfOutput {
public:
    explicit PdfOutput(QWidget *anchor);
    ~PdfOutput();

    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }
    void setFileDialogs(FileDialogs *fileDialogs) { m_fileDialogs = fileDialogs; }

    // On A4 portrait unless the document gives its own sheet.
    void print(const QString &jobName, const QByteArray &pdf, const PrintDialogService::Renderer &render,
               const QPageLayout &sheet = PrintDialogService::sheet(QPageSize::A4));
    // Nothing when the user cancels the save dialog.
    void save(const QString &suggestedName, const std::function<QByteArray()> &build);

private:
    QPointer<QWidget> m_anchor;
    PrintDialogService *m_printDialog = nullptr;
    FileDialogs *m_fileDialogs = nullptr;
    std::unique_ptr<PrintDialogService> m_systemPrint;
    std::unique_ptr<FileDialogs> m_systemFiles;
};

} // namespace erp
