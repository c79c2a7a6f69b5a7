#include "services/spreadsheet/gst_two_b_file.h"

#include "models/gst/gst_two_b_import.h"
#include "services/spreadsheet/xlsx_workbook_reader.h"
#include "utils/erp_error.h"

#include <QFile>
#include <QStringDecoder>

namespace erp {

GstRows GstTwoBFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError(QStringLiteral("The file cannot be read."));
    if (file.size() > kMaxFileBytes)
        throw FormatError(QStringLiteral("The file is larger than 20 MiB."));
    // Read one byte past the limit, in case the file grew after the check.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        throw FormatError(QStringLiteral("The file is larger than 20 MiB."));
    if (file.error() != QFileDevice::NoError)
        throw FormatError(QStringLiteral("The file cannot be read."));
    return rowsOf(path, bytes);
}

GstRows GstTwoBFile::rowsOf(const QString &fileName, const QByteArray &bytes)
{
    if (bytes.size() > kMaxFileBytes)
        throw FormatError(QStringLiteral("The file is larger than 20 MiB."));
    if (fileName.toLower().endsWith(QLatin1String(".xlsx"))) {
        XlsxWorkbookReader workbook(bytes);
        return GstTwoBImport::normalize2BTable(workbook.firstNonEmptySheet());
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return GstTwoBImport::normalize2BTable(GstTwoBImport::parseCsv(text));
}

} // namespace erp
