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

// The widest line of a text, found without splitting it (most have one).
qsizetype widestLine(const QString &text)
{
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

// The characters of money shown with two decimals (MoneyText::fixed2) of
// an amount already rounded to paise.
qsizetype moneyWidth(double rounded)
{
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, 2).ptr;
    return end - digits;
}

// A text's characters as element content, escaped as XlsxSheetXml::Escape
// says; `Char` is a byte of UTF-8 or a UTF-16 unit below 128.
template <typename Char>
void appendEscaped(std::string &out, const Char *begin, const Char *end, XlsxSheetXml::Escape escape)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const Char *at = begin; at != end; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        switch (c) {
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
            out += escape == XlsxSheetXml::Escape::Attribute ? "&quot;" : "\"";
            break;
        case 0:
            return;
        default:
            if (escape == XlsxSheetXml::Escape::CellText && c < 0x20 && c != '\t' && c != '\n') {
                out += "_x00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
                out += '_';
            } else {
                out += static_cast<char>(c);
            }
        }
    }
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

// A text cell's opening, content and end; false (nothing written) for an
// empty text or one starting with a NUL.
template <typename OpenCell> bool appendTextCell(std::string &out, const QString &full, const OpenCell &openCell)
{
    const QString text = full.size() > kMaxCellText ? full.left(kMaxCellText) : full;
    // Nearly every text is ASCII: written from its own characters; any
    // other goes through UTF-8.
    qsizetype length = 0;
    while (length < text.size() && text.at(length).unicode() != 0 && text.at(length).unicode() < 0x80)
        ++length;
    const bool ascii = length == text.size() || text.at(length).unicode() == 0;
    QByteArray utf8;
    if (!ascii) {
        utf8 = text.toUtf8();
        // A text cut at a NUL ends there.
        length = qstrnlen(utf8.constData(), utf8.size());
    }
    if (length == 0)
        return false;
    openCell();
    const auto at = [&](qsizetype i) { return ascii ? static_cast<char>(text.at(i).unicode()) : utf8.at(i); };
    // Spaces, tabs and line ends at either end are kept by asking so.
    const auto spacing = [](char end) { return end == ' ' || end == '\t' || end == '\n'; };
    out += spacing(at(0)) || spacing(at(length - 1)) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                                     : " t=\"inlineStr\"><is><t>";
    if (ascii)
        appendEscaped(out, text.utf16(), text.utf16() + length, XlsxSheetXml::Escape::CellText);
    else
        appendEscaped(out, utf8.constData(), utf8.constData() + length, XlsxSheetXml::Escape::CellText);
    out += "</t></is></c>";
    return true;
}

// The cells of one row, or nothing when none is written; with `widths`,
// each column's widest shown cell so far.
void appendRow(std::string &out, const XlsxWorkbookWriter::Sheet &content, qsizetype r, Extent &extent,
               QList<qsizetype> *widths)
{
    const XlsxWorkbookWriter::SheetRow &row = content.rows.at(r);
    const bool header = content.header && r == 0;
    const std::size_t rowStart = out.size();
    bool written = false;
    if (widths && widths->size() < row.size())
        widths->resize(row.size(), 0);
    for (qsizetype c = 0; c < row.size(); ++c) {
        const QVariant &value = row.at(c);
        const auto column = static_cast<int>(c);
        int style = XlsxSheetXml::Plain;
        const auto openCell = [&] {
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
        qsizetype width = 0;
        if (isDate(value)) {
            style = header ? XlsxSheetXml::Header : XlsxSheetXml::Day;
            openCell();
            out += "><v>";
            XlsxSheetXml::appendNumber(out, XlsxSheetXml::dayNumber(value.toDate()));
            out += "</v></c>";
            width = 10;
        } else if (Lenient::isNumber(value)) {
            const bool money = columnOf(content, c) == Column::Money;
            const double number = money ? MoneyText::workbook(value.toDouble()) : value.toDouble();
            style = header ? XlsxSheetXml::Header : (money ? XlsxSheetXml::Money : XlsxSheetXml::Plain);
            openCell();
            out += "><v>";
            XlsxSheetXml::appendNumber(out, number);
            out += "</v></c>";
            if (widths)
                width = money ? moneyWidth(number) : QString::number(value.toDouble(), 'g', 15).size();
        } else {
            const QString text = Lenient::toText(value);
            style = header ? XlsxSheetXml::Header : XlsxSheetXml::Plain;
            appendTextCell(out, text, openCell);
            if (widths)
                width = widestLine(text);
        }
        if (widths)
            (*widths)[c] = std::max(widths->at(c), width);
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
    appendEscaped(out, utf8.cbegin(), utf8.cend(), escape);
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

std::string XlsxSheetXml::of(const XlsxWorkbookWriter::Sheet &content, bool first, const Body &body)
{
    // Rows go out in pieces of about this size.
    constexpr std::size_t kPiece = 256 * 1024;
    std::string cells;
    cells.reserve(kPiece + 64 * 1024);
    Extent extent;
    QList<qsizetype> shown;
    for (qsizetype r = 0; r < content.rows.size(); ++r) {
        appendRow(cells, content, r, extent, content.fitColumns ? &shown : nullptr);
        if (cells.size() >= kPiece) {
            body(cells.data(), cells.size());
            cells.clear();
        }
    }
    if (shown.size() > kMaxColumns)
        fail();
    const bool anyCell = extent.firstRow >= 0;
    if (anyCell)
        cells += "</sheetData>";
    cells += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
             "footer=\"0.3\"/></worksheet>";
    body(cells.data(), cells.size());

    std::string out;
    out.reserve(1024 + static_cast<std::size_t>(shown.size()) * 64);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><dimension ref=\"";
    if (!anyCell) {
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
    if (!shown.isEmpty()) {
        out += "<cols>";
        for (qsizetype c = 0; c < shown.size(); ++c) {
            out += "<col min=\"";
            appendInt(out, c + 1);
            out += "\" max=\"";
            appendInt(out, c + 1);
            out += "\" width=\"";
            // Two characters of room, as a spreadsheet's own fitting leaves.
            appendNumber(out, storedWidth(static_cast<double>(std::min(shown.at(c), kMaxFittedWidth) + 2)));
            out += "\" customWidth=\"1\"/>";
        }
        out += "</cols>";
    }
    out += anyCell ? "<sheetData>" : "<sheetData/>";
    return out;
}

} // namespace erp
