#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace erp {

// The bytes of an .xlsx workbook of named sheets of plain values, in the
// order given and nothing else: a numeric QVariant becomes a number cell,
// anything else a text cell (never a formula, so a text like "=1+1" stays
// text); no cell carries a style. Built on libxlsxwriter.
class XlsxWorkbookWriter {
public:
    using SheetRow = QList<QVariant>;
    struct Sheet {
        QString name;
        QList<SheetRow> rows;
    };
    // Throws GeneralError when the workbook cannot be built.
    static QByteArray write(const QString &sheetName, const QList<SheetRow> &rows);
    static QByteArray write(const QList<Sheet> &sheets);
};

} // namespace erp
