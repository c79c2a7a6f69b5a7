#pragma once

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace erp {

// Every wide report on A4 landscape pages (841.89 × 595.28 points): blocks of
// text, summary boxes and tables flowing down the pages, an optional header
// drawn at the top of every page and an optional "Page n of m" footer. A
// table's heading row starts every page it continues on; its rows never split
// across pages, and a long cell wraps within its column.
class A4LandscapeReport {
public:
    // The simple report: a bold title and one line under it on the first
    // page, then one table, with 2 cm margins.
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

    struct Text {
        QString text;
        qreal points = 9;
        bool bold = false;
    };
    struct Column {
        QString title;
        // Relative width.
        double weight = 1;
        // Its heading and cells against the right edge (amounts).
        bool alignRight = false;
    };
    struct Box {
        QString label;
        QString value;
    };
    struct Block {
        enum class Kind { Line, Space, Strip, Boxes, Grid };
        Kind kind = Kind::Space;
        // Line: one line of text; Strip: texts spread across one bordered box.
        QList<Text> texts;
        // Space: its height in points.
        qreal height = 0;
        // Boxes: label over value in small bordered boxes, row after row.
        QList<Box> boxes;
        // Grid: a table.
        QList<Column> columns;
        QList<QStringList> rows;
        qreal headingPoints = 8;
        qreal cellPoints = 8;
        // Grid: the share of the text width the table takes, from the left.
        qreal share = 1;

        static Block line(const QString &text, qreal points, bool bold = false);
        static Block space(qreal height);
        static Block strip(const QList<Text> &texts);
        static Block boxRow(const QList<Box> &boxes);
        static Block grid(const QList<Column> &columns, const QList<QStringList> &rows, qreal headingPoints,
                          qreal cellPoints, qreal share = 1);
    };
    struct Document {
        // The PDF's own title.
        QString title;
        qreal margin = 24;
        // Lines and spaces at the top of every page.
        QList<Block> header;
        bool pageNumbers = true;
        qreal footerPoints = 8;
        QList<Block> body;
    };

    // The finished PDF.
    static QByteArray pdf(const Table &table);
    static QByteArray pdf(const Document &document);
    // A4 landscape: the sheet the report is laid out on and printed on.
    static QPageLayout sheet();
    // Draws the report on any paged device (a printer), scaled to its sheet;
    // answers the number of pages.
    static int render(QPagedPaintDevice &device, const Table &table);
    static int render(QPagedPaintDevice &device, const Document &document);
    static int pageCount(const Document &document);
    // The document a simple report is drawn as.
    static Document document(const Table &table);
};

} // namespace erp
