#include "services/printing/xlsx_workbook_writer.h"

#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>

namespace erp {

namespace {

using Column = XlsxWorkbookWriter::Column;

// The longest text a cell may hold.
constexpr qsizetype kMaxCellText = 32767;
// Fitted columns stay readable on screen: no wider than this many characters.
constexpr qsizetype kMaxFittedWidth = 60;

[[noreturn]] void fail()
{
    throw GeneralError(QStringLiteral("Could not create Excel file."));
}

// The workbook's few cell formats, made once.
struct Formats {
    lxw_format *header = nullptr;
    lxw_format *money = nullptr;
    lxw_format *date = nullptr;
};

bool makeFormats(lxw_workbook *workbook, Formats &formats)
{
    formats = {workbook_add_format(workbook), workbook_add_format(workbook), workbook_add_format(workbook)};
    if (!formats.header || !formats.money || !formats.date)
        return false;
    format_set_bold(formats.header);
    format_set_num_format(formats.money, "0.00");
    format_set_num_format(formats.date, "dd-mm-yyyy");
    return true;
}

Column columnOf(const XlsxWorkbookWriter::Sheet &sheet, qsizetype column)
{
    return sheet.columns.value(column, Column::General);
}

bool isDate(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QDate && value.toDate().isValid();
}

// The characters a cell shows, for fitting its column.
qsizetype shownWidth(const QVariant &value, Column column)
{
    if (isDate(value))
        return 10;
    if (Lenient::isNumber(value))
        return column == Column::Money ? MoneyText::fixed2(value.toDouble()).size()
                                       : QString::number(value.toDouble(), 'g', 15).size();
    // The widest line, found without splitting the text (most have one).
    const QString text = Lenient::toText(value);
    qsizetype widest = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        widest = std::max(widest, (end < 0 ? text.size() : end) - start);
        if (end < 0)
            return widest;
        start = end + 1;
    }
}

bool fitColumns(lxw_worksheet *sheet, const XlsxWorkbookWriter::Sheet &content)
{
    QList<qsizetype> widths;
    for (const XlsxWorkbookWriter::SheetRow &row : content.rows) {
        if (widths.size() < row.size())
            widths.resize(row.size(), 0);
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], shownWidth(row.at(c), columnOf(content, c)));
    }
    for (qsizetype c = 0; c < widths.size(); ++c) {
        // Two characters of room, as a spreadsheet's own fitting leaves.
        const double width = static_cast<double>(std::min(widths[c], kMaxFittedWidth) + 2);
        const auto column = static_cast<lxw_col_t>(c);
        if (worksheet_set_column(sheet, column, column, width, nullptr) != LXW_NO_ERROR)
            return false;
    }
    return true;
}

// Rows are written in order: the constant-memory mode flushes each row.
bool writeRow(lxw_worksheet *sheet, const XlsxWorkbookWriter::Sheet &content, qsizetype r, const Formats &formats)
{
    const XlsxWorkbookWriter::SheetRow &row = content.rows.at(r);
    lxw_format *rowFormat = content.header && r == 0 ? formats.header : nullptr;
    for (qsizetype c = 0; c < row.size(); ++c) {
        const QVariant &value = row.at(c);
        const auto rowIndex = static_cast<lxw_row_t>(r);
        const auto column = static_cast<lxw_col_t>(c);
        lxw_error error = LXW_NO_ERROR;
        if (isDate(value)) {
            const QDate day = value.toDate();
            lxw_datetime stamp{day.year(), day.month(), day.day(), 0, 0, 0};
            error = worksheet_write_datetime(sheet, rowIndex, column, &stamp, rowFormat ? rowFormat : formats.date);
        } else if (Lenient::isNumber(value)) {
            const bool money = columnOf(content, c) == Column::Money;
            error = worksheet_write_number(sheet, rowIndex, column,
                                           money ? MoneyText::workbook(value.toDouble()) : value.toDouble(),
                                           rowFormat ? rowFormat : (money ? formats.money : nullptr));
        } else {
            const QByteArray text = Lenient::toText(value).left(kMaxCellText).toUtf8();
            if (!text.isEmpty())
                error = worksheet_write_string(sheet, rowIndex, column, text.constData(), rowFormat);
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
    Formats formats;
    bool ok = makeFormats(workbook, formats);
    for (const Sheet &content : sheets) {
        const QByteArray name = content.name.toUtf8();
        lxw_worksheet *sheet = ok ? workbook_add_worksheet(workbook, name.constData()) : nullptr;
        ok = sheet != nullptr;
        if (ok && content.header && !content.rows.isEmpty())
            worksheet_freeze_panes(sheet, 1, 0);
        if (ok && content.fitColumns)
            ok = fitColumns(sheet, content);
        for (qsizetype r = 0; ok && r < content.rows.size(); ++r)
            ok = writeRow(sheet, content, r, formats);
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
