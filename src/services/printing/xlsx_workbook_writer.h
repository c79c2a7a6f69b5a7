#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace erp {

// The bytes of an .xlsx workbook with sheets of plain values: a numeric
// QVariant becomes a number cell, anything else a text cell (never a
// formula, so a text like "=1+1" stays text). Built on libxlsxwriter.
class XlsxWorkbookWriter {
public:
    using SheetRow = QList<QVariant>;
    // Throws GeneralError when the workbook cannot be built.
    static QByteArray write(const QString &sheetName, const QList<SheetRow> &rows);

    struct Sheet {
        QString name;
        QList<SheetRow> rows;
    };
    // The sheets in the order given, and no others.
    static QByteArray write(const QList<Sheet> &sheets);
};

} // namespace erp
