#include "services/printing/xlsx_workbook_writer.h"

#include "utils/erp_error.h"
#include "utils/money.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace erp {

namespace {

// The longest text a cell may hold.
constexpr qsizetype kMaxCellText = 32767;

[[noreturn]] void fail()
{
    throw GeneralError(QStringLiteral("Could not create Excel file."));
}

// Rows are written in order: the constant-memory mode flushes each row.
bool writeRow(lxw_worksheet *sheet, qsizetype r, const XlsxWorkbookWriter::SheetRow &row)
{
    for (qsizetype c = 0; c < row.size(); ++c) {
        const QVariant &value = row.at(c);
        const auto rowIndex = static_cast<lxw_row_t>(r);
        const auto column = static_cast<lxw_col_t>(c);
        lxw_error error = LXW_NO_ERROR;
        if (Lenient::isNumber(value)) {
            error = worksheet_write_number(sheet, rowIndex, column, value.toDouble(), nullptr);
        } else {
            const QByteArray text = Lenient::toText(value).left(kMaxCellText).toUtf8();
            if (!text.isEmpty())
                error = worksheet_write_string(sheet, rowIndex, column, text.constData(), nullptr);
        }
        if (error != LXW_NO_ERROR)
            return false;
    }
    return true;
}

} // namespace

QByteArray XlsxWorkbookWriter::write(const QString &sheetName, const QList<SheetRow> &rows)
{
    return write(QList<Sheet>{{sheetName, rows}});
}

QByteArray XlsxWorkbookWriter::write(const QList<Sheet> &sheets)
{
    // libxlsxwriter writes to a file only; a private folder holds it.
    QTemporaryDir folder;
    if (!folder.isValid())
        fail();
    const QString path = folder.filePath(QStringLiteral("workbook.xlsx"));
    const QByteArray pathBytes = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray tmp = QFile::encodeName(folder.path());
    options.tmpdir = const_cast<char *>(tmp.constData());
    lxw_workbook *workbook = workbook_new_opt(pathBytes.constData(), &options);
    if (!workbook)
        fail();
    bool ok = true;
    for (const Sheet &content : sheets) {
        const QByteArray name = content.name.toUtf8();
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, name.constData());
        ok = ok && sheet != nullptr;
        for (qsizetype r = 0; ok && r < content.rows.size(); ++r)
            ok = writeRow(sheet, r, content.rows.at(r));
    }
    const lxw_error closed = workbook_close(workbook);
    if (!ok || closed != LXW_NO_ERROR)
        fail();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail();
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        fail();
    return bytes;
}

} // namespace erp
