#pragma once

#include "services/printing/xlsx_workbook_writer.h"

#include <QByteArray>
#include <QDate>
#include <QList>

#include <cstddef>
#include <functional>
#include <string>

namespace erp {

// One worksheet part of an .xlsx package, handed on in pieces as its rows
// are made: cells as inline texts, numbers and day numbers, rows in order.
// The cell styles are the package's fixed ones (see XlsxWorkbookWriter).
class XlsxSheetXml {
public:
    // The style indexes the package's style part defines.
    enum Style { Plain = 0, Header = 1, Money = 2, Day = 3 };

    // The part for one sheet, `first` for the sheet shown on opening: its
    // rows and end are handed to `body` in pieces as they are made, and
    // what goes before them (the used range, view and widths) is returned
    // last. Throws GeneralError when the sheet has more rows or columns
    // than a workbook holds.
    using Body = std::function<void(const char *data, std::size_t size)>;
    static std::string of(const XlsxWorkbookWriter::Sheet &sheet, bool first, const Body &body);

    // A day as the spreadsheet's day number (days from its 1900 start,
    // counting the 29th of February 1900 it wrongly believes in).
    static double dayNumber(const QDate &day);
    // A number as the package stores it: 16 significant digits, shortest.
    static void appendNumber(std::string &out, double value);
    // How a text is written: a cell's text has its control characters as
    // "_xHHHH_"; any text has its XML specials escaped ("&", "<", ">", and
    // the double quote in an attribute), and ends at a NUL, as a C string.
    enum class Escape { CellText, Content, Attribute };
    static void appendText(std::string &out, const QByteArray &utf8, Escape escape = Escape::CellText);
    // Column 0 is "A", 26 is "AA".
    static void appendColumnName(std::string &out, int column);
};

} // namespace erp
