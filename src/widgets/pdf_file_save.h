#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace erp {

class FileDialogs;

// Saving a document as a PDF file: the save dialog with one "PDF" type, then
// the document built and written whole (a failed write leaves no partial
// file).
class PdfFileSave {
public:
    // False when the user cancelled or `stillShown` says the page is gone by
    // the time the dialog closes. Throws when building or writing fails.
    static bool save(FileDialogs &fileDialogs, const QString &suggestedName, const std::function<QByteArray()> &build,
                     const std::function<bool()> &stillShown);
    // Writes the bytes whole to the path or not at all; throws on failure.
    static void write(const QString &path, const QByteArray &bytes);
};

} // namespace erp
