#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <functional>

class QPagedPaintDevice;

namespace erp {

// The bridge to the system print dialog. The engine hands it a finished
// document; the screens give it the real dialog, the tests a double that
// records the call.
class PrintDialogService {
public:
    // Draws the whole document on a device whose paint area is the sheet.
    using Renderer = std::function<void(QPagedPaintDevice &)>;

    virtual ~PrintDialogService();

    // A sheet of that size and orientation without margins, in points.
    static QPageLayout sheet(QPageSize::PageSizeId size, QPageLayout::Orientation orientation = QPageLayout::Portrait);

    // An A4 portrait job: most documents are laid out on that sheet.
    bool printDocument(const QString &jobName, const QByteArray &pdf, const Renderer &render)
    {
        return printDocument(jobName, pdf, render, sheet(QPageSize::A4));
    }
    // Opens the print dialog for a job named jobName, set up with the
    // document's own sheet (an A5 receipt asks the printer for A5, so it is
    // not scaled onto A4 where the printer has A5), and, when the user
    // confirms, prints the document. `pdf` holds the finished document;
    // `render` draws the same pages on the chosen printer without laying them
    // out again. Returns when the dialog is done: true when the user printed,
    // false when the dialog was cancelled. Failures of the printer reach the
    // caller.
    virtual bool printDocument(const QString &jobName, const QByteArray &pdf, const Renderer &render,
                               const QPageLayout &sheet) = 0;
};

} // namespace erp
