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

namespace {

// The statement's sheet: the first, in workbook order, whose header names a
// GSTIN and an invoice number column. The portal's workbook opens with a
// read-me sheet and a summary and has its invoices on the "B2B" sheet.
GstTwoBImport::Table invoiceSheet(XlsxWorkbookReader &workbook)
{
    return workbook.firstSheetWhere(
        GstTwoBImport::namesInvoiceColumns,
        QStringLiteral("The workbook has no sheet with GSTIN and invoice number headers in its first 20 rows."));
}

} // namespace

GstRows GstTwoBFile::rowsOf(const QString &fileName, const QByteArray &bytes)
{
    if (bytes.size() > kMaxFileBytes)
        throw FormatError(QStringLiteral("The file is larger than 20 MiB."));
    GstRows rows;
    if (fileName.toLower().endsWith(QLatin1String(".xlsx"))) {
        XlsxWorkbookReader workbook(bytes);
        rows = GstTwoBImport::normalize2BTable(invoiceSheet(workbook));
        // The suppliers' credit and debit notes lie on a sheet of their own.
        const QStringList names = workbook.sheetNames();
        for (int i = 0; i < names.size(); ++i) {
            if (GstTwoBImport::isNotesSheet(names.at(i))) {
                rows += GstTwoBImport::normalize2BNotes(workbook.sheet(i));
                break;
            }
        }
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        rows = GstTwoBImport::normalize2BTable(GstTwoBImport::parseCsv(text));
    }
    // An import of nothing would show every purchase as missing from the
    // statement, as if the supplier had filed none of them.
    if (rows.isEmpty())
        throw FormatError(QStringLiteral("The file has no invoice rows under GSTIN and invoice number headers."));
    return rows;
}

} // namespace erp
