#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace erp {

// A tabular report on A4 landscape pages with 2 cm margins: a bold title, one
// line under it, then a table whose heading row repeats on every page and
// whose rows never split across pages. Long cells wrap within their column.
class A4LandscapeReport {
public:
    struct Table {
        QString title;
        QString subtitle;
        QStringList headers;
        // Relative widths, one per column.
        QList<double> widths;
        QList<QStringList> rows;
        // "Page n of m" at the foot of each page.
        bool pageNumbers = false;
    };

    // The finished PDF.
    static QByteArray pdf(const Table &table);
    // Draws the report on any paged device (a printer), scaled to its sheet.
    static void render(QPagedPaintDevice &device, const Table &table);
};

} // namespace erp
