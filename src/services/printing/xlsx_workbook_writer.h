#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace erp {

// The bytes of an .xlsx workbook of named sheets of plain values, in the
// order given and nothing else: a numeric QVariant becomes a number cell, a
// QDate a date cell shown "dd-mm-yyyy", anything else a text cell (never a
// formula, so a text like "=1+1" stays text). A sheet is unstyled unless it
// asks for a header, fitted columns or money columns. The package's XML is
// written here and deflated as it is made (XlsxSheetXml, ZipPackageWriter).
class XlsxWorkbookWriter {
public:
    using SheetRow = QList<QVariant>;
    // How the numbers of a column are stored and shown.
    enum class Column {
        General,
        // Rounded to paise, shown with two decimals.
        Money,
    };
    struct Sheet {
        QString name;
        QList<SheetRow> rows;
        // The first row is a header: bold, and kept in view while the rest
        // scrolls.
        bool header = false;
        // Each column as wide as its widest cell, the header's included.
        bool fitColumns = false;
        // By column from the first; a column not listed is General.
        QList<Column> columns = {};
    };
    // Throws GeneralError when the workbook cannot be built.
    static QByteArray write(const QString &sheetName, const QList<SheetRow> &rows);
    static QByteArray write(const QList<Sheet> &sheets);
};

} // namespace erp
