#include "services/printing/xlsx_sheet_xml.h"

#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"

#include <algorithm>
#include <charconv>

namespace erp {

namespace {

using Column = XlsxWorkbookWriter::Column;

// The longest text a cell may hold.
constexpr qsizetype kMaxCellText = 32767;
// Fitted columns stay readable on screen: no wider than this many characters.
constexpr qsizetype kMaxFittedWidth = 60;
// A workbook's own limits.
constexpr qsizetype kMaxRows = 1048576;
constexpr qsizetype kMaxColumns = 16384;

[[noreturn]] void fail()
{
    throw GeneralError(QStringLiteral("Could not create Excel file."));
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

// Each column's width in characters, two more than its widest cell.
QList<double> fittedWidths(const XlsxWorkbookWriter::Sheet &content)
{
    QList<qsizetype> widths;
    for (const XlsxWorkbookWriter::SheetRow &row : content.rows) {
        if (widths.size() < row.size())
            widths.resize(row.size(), 0);
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], shownWidth(row.at(c), columnOf(content, c)));
    }
    QList<double> fitted;
    fitted.reserve(widths.size());
    // Two characters of room, as a spreadsheet's own fitting leaves.
    for (const qsizetype width : widths)
        fitted.append(static_cast<double>(std::min(width, kMaxFittedWidth) + 2));
    return fitted;
}

// A width in characters as the file stores it: whole pixels of the default
// font's 7-pixel digit plus 5 pixels of padding, in 1/256ths of a digit.
double storedWidth(double characters)
{
    constexpr double kDigit = 7.0;
    constexpr double kPadding = 5.0;
    const auto pixels = static_cast<quint16>(characters * kDigit + 0.5);
    return static_cast<quint16>((pixels + kPadding) / kDigit * 256.0) / 256.0;
}

void appendInt(std::string &out, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// The sheet's used range: its first and last written cells.
struct Extent {
    qsizetype firstRow = -1;
    qsizetype lastRow = -1;
    int firstColumn = 0;
    int lastColumn = 0;

    void add(qsizetype row, int column)
    {
        if (firstRow < 0) {
            firstRow = lastRow = row;
            firstColumn = lastColumn = column;
            return;
        }
        firstRow = std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
        firstColumn = std::min(firstColumn, column);
        lastColumn = std::max(lastColumn, column);
    }
};

void appendCell(std::string &out, int column, qsizetype row)
{
    XlsxSheetXml::appendColumnName(out, column);
    appendInt(out, row + 1);
}

// The cells of one row, or nothing when none is written.
void appendRow(std::string &out, const XlsxWorkbookWriter::Sheet &content, qsizetype r, Extent &extent)
{
    const XlsxWorkbookWriter::SheetRow &row = content.rows.at(r);
    const bool header = content.header && r == 0;
    const std::size_t rowStart = out.size();
    bool written = false;
    for (qsizetype c = 0; c < row.size(); ++c) {
        const QVariant &value = row.at(c);
        const auto column = static_cast<int>(c);
        const auto openCell = [&](int style) {
            if (r >= kMaxRows || c >= kMaxColumns)
                fail();
            if (!written) {
                out += "<row r=\"";
                appendInt(out, r + 1);
                out += "\">";
                written = true;
            }
            out += "<c r=\"";
            appendCell(out, column, r);
            out += '"';
            if (style != XlsxSheetXml::Plain) {
                out += " s=\"";
                appendInt(out, style);
                out += '"';
            }
            extent.add(r, column);
        };
        if (isDate(value)) {
            openCell(header ? XlsxSheetXml::Header : XlsxSheetXml::Day);
            out += "><v>";
            XlsxSheetXml::appendNumber(out, XlsxSheetXml::dayNumber(value.toDate()));
            out += "</v></c>";
        } else if (Lenient::isNumber(value)) {
            const bool money = columnOf(content, c) == Column::Money;
            openCell(header ? XlsxSheetXml::Header : (money ? XlsxSheetXml::Money : XlsxSheetXml::Plain));
            out += "><v>";
            XlsxSheetXml::appendNumber(out, money ? MoneyText::workbook(value.toDouble()) : value.toDouble());
            out += "</v></c>";
        } else {
            const QByteArray text = Lenient::toText(value).left(kMaxCellText).toUtf8();
            // A text cut at a NUL ends there, and an empty one is no cell.
            const qsizetype length = qstrnlen(text.constData(), text.size());
            if (length == 0)
                continue;
            openCell(header ? XlsxSheetXml::Header : XlsxSheetXml::Plain);
            // Spaces, tabs and line ends at either end are kept by asking so.
            const auto spacing = [](char end) { return end == ' ' || end == '\t' || end == '\n'; };
            out += spacing(text.front()) || spacing(text.at(length - 1))
                       ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                       : " t=\"inlineStr\"><is><t>";
            XlsxSheetXml::appendText(out, text.left(length));
            out += "</t></is></c>";
        }
    }
    if (written)
        out += "</row>";
    else
        out.resize(rowStart);
}

} // namespace

double XlsxSheetXml::dayNumber(const QDate &day)
{
    const int year = day.year();
    const int month = day.month();
    const int date = day.day();
    constexpr int kEpoch = 1900;
    constexpr int kNorm = 300;
    if (year == 1899 && month == 12 && date == 31)
        return 0;
    // Days since the start, adding the leap days of the years between as
    // the spreadsheet counts them (whole divisions, also before 1900).
    const int range = year - kEpoch;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int days = 0;
    for (int i = 0; i < month - 1; ++i)
        days += monthDays[i];
    days += date;
    days += range * 365;
    days += range / 4;
    days -= range / 100;
    days += (range + kNorm) / 400;
    days -= leap ? 1 : 0;
    // The 29th of February 1900 the spreadsheet counts.
    if (days > 59)
        ++days;
    return days;
}

void XlsxSheetXml::appendNumber(std::string &out, double value)
{
    char digits[40];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16).ptr;
    // In capitals ("1E+20", "INF"), as spreadsheets write them.
    std::transform(digits, end, digits, [](char d) { return d >= 'a' && d <= 'z' ? char(d - 'a' + 'A') : d; });
    out.append(digits, end);
}

void XlsxSheetXml::appendText(std::string &out, const QByteArray &utf8, Escape escape)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += escape == Escape::Attribute ? "&quot;" : "\"";
            break;
        case 0:
            return;
        default:
            if (escape == Escape::CellText && byte < 0x20 && byte != '\t' && byte != '\n') {
                out += "_x00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
                out += '_';
            } else {
                out += c;
            }
        }
    }
}

void XlsxSheetXml::appendColumnName(std::string &out, int column)
{
    char letters[4];
    int used = 0;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters[used++] = static_cast<char>('A' + (n - 1) % 26);
    while (used > 0)
        out += letters[--used];
}

std::string XlsxSheetXml::of(const XlsxWorkbookWriter::Sheet &content, bool first)
{
    const QList<double> widths = content.fitColumns ? fittedWidths(content) : QList<double>();
    if (widths.size() > kMaxColumns)
        fail();
    std::string cells;
    // About 40 bytes a cell.
    qsizetype cellCount = 0;
    for (const XlsxWorkbookWriter::SheetRow &row : content.rows)
        cellCount += row.size();
    cells.reserve(static_cast<std::size_t>(cellCount) * 40 + 64);
    Extent extent;
    for (qsizetype r = 0; r < content.rows.size(); ++r)
        appendRow(cells, content, r, extent);

    std::string out;
    out.reserve(cells.size() + 1024 + static_cast<std::size_t>(widths.size()) * 64);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><dimension ref=\"";
    if (extent.firstRow < 0) {
        out += "A1";
    } else {
        appendCell(out, extent.firstColumn, extent.firstRow);
        if (extent.firstRow != extent.lastRow || extent.firstColumn != extent.lastColumn) {
            out += ':';
            appendCell(out, extent.lastColumn, extent.lastRow);
        }
    }
    out += "\"/><sheetViews><sheetView ";
    if (first)
        out += "tabSelected=\"1\" ";
    // The header row stays in view while the rest scrolls.
    if (content.header && !content.rows.isEmpty())
        out += "workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
               "state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView>";
    else
        out += "workbookViewId=\"0\"/>";
    out += "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!widths.isEmpty()) {
        out += "<cols>";
        for (qsizetype c = 0; c < widths.size(); ++c) {
            out += "<col min=\"";
            appendInt(out, c + 1);
            out += "\" max=\"";
            appendInt(out, c + 1);
            out += "\" width=\"";
            appendNumber(out, storedWidth(widths.at(c)));
            out += "\" customWidth=\"1\"/>";
        }
        out += "</cols>";
    }
    if (cells.empty()) {
        out += "<sheetData/>";
    } else {
        out += "<sheetData>";
        out += cells;
        out += "</sheetData>";
    }
    out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
           "footer=\"0.3\"/></worksheet>";
    return out;
}

} // namespace erp
