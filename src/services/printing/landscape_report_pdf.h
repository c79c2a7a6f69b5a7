#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace erp {

// A report as printed on A4 landscape pages: the same header on every page
// (business name, title, "Generated: dd-MM-yyyy"), "Page n of m" at the
// foot of every page, then summary boxes, a count line and a text table whose
// heading row starts each page it continues on.
struct LandscapeReport {
    struct Column {
        QString title;
        // Relative width.
        double weight = 1;
    };
    struct SummaryBox {
        QString label;
        QString value;
    };

    QString businessName;
    QString title;
    // Already worded ("Generated: 18-12-2026").
    QString generatedLine;
    QList<SummaryBox> summary;
    QString countLine;
    QList<Column> columns;
    // One text per column.
    QList<QStringList> rows;
    // Printed in place of the table when there are no rows.
    QString emptyText;
};

class LandscapeReportPdf {
public:
    // The pages are laid out first, so every footer knows the page count.
    static QByteArray write(const LandscapeReport &report);
    // Draws the report on the device's pages; answers the number of pages.
    static int render(const LandscapeReport &report, QPagedPaintDevice &device);
    // How many pages the report takes.
    static int pageCount(const LandscapeReport &report);
};

} // namespace erp
