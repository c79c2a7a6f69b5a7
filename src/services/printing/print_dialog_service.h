#pragma once

#include <QByteArray>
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

    // Opens the print dialog for an A4 job named jobName and, when the user
    // confirms, prints the document. `pdf` holds the finished document;
    // `render` draws the same pages on the chosen printer without laying them
    // out again. Returns when the dialog is done: true when the user printed,
    // false when the dialog was cancelled. Failures of the printer reach the
    // caller.
    virtual bool printDocument(const QString &jobName, const QByteArray &pdf, const Renderer &render) = 0;
};

} // namespace erp
