/*
 * Asks for a path, then builds the document and writes it through a temporary file that replaces
 * the target on commit.
 */
#include "widgets/pdf_file_save.h"

#include "platform/file_dialogs.h"
#include "utils/erp_error.h"

#include <QSaveFile>

namespace erp {

bool PdfFileSave::save(FileDialogs &fileDialogs, const QString &suggestedName, const std::function<QByteArray()> &build,
                       const std::function<bool()> &stillShown)
{
    const std::optional<QString> path = fileDialogs.saveFile(QStringLiteral("Save PDF"), suggestedName,
                                                             {{QStringLiteral("PDF"), {QStringLiteral("pdf")}}});
    // Checked before build runs, so a cancelled dialog costs no document and a page that is gone
    // is not asked for one.
    if (!path || !stillShown())
        return false;
    write(*path, build());
    return true;
}

void PdfFileSave::write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw GeneralError(file.errorString());
}

} // namespace erp
