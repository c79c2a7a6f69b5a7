#pragma once

#include "models/gst/gst_return_tables.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace erp {

// One GSTR-1 table as every paper carries it (a section of the register
// CSV, a sheet of the workbook, a table of the PDF): its title, its sheet's
// name, the header and the rows, then a row of totals. Cells are texts,
// amounts (doubles, from column `firstAmount` on) or, in `dateColumn`, the
// stored date.
struct GstPaperTable {
    QString title;
    QString sheet;
    QStringList header;
    qsizetype firstAmount = 0;
    qsizetype dateColumn = -1;
    QList<QVariantList> rows;
    // Empty when the table has no totals row.
    QVariantList totals;
};

class GstReturnPapers {
public:
    // Tables 4, 5, 7, 8, 9B, 12 and 13, in that order.
    static QList<GstPaperTable> tables(const GstReturnTables &tables, const QList<GstHsnRow> &hsn);
};

} // namespace erp
