/*
 * Draws a tabular report on landscape A4 pages: a header and a numbered footer on each page,
 * summary boxes and a count line on the first, and a table that runs on with its heading row
 * repeated. A Geometry is worked out from the report before anything is drawn, because the footer
 * needs the total number of pages from page one. pageCount() stops there, while render() goes on
 * to draw with those measures and write() wraps render() into PDF bytes. Heights used in Geometry
 * and steps taken by the drawing functions are written out separately, so a change to one needs
 * the same change in the other.
 */
#include "services/printing/landscape_report_pdf.h"

#include "services/printing/a4_pdf_writer.h"
#include "services/printing/pdf_fonts.h"
#include "utils/erp_error.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

// Lengths in this file are in points on the unscaled sheet; render() scales the painter to the
// device. With the margins taken off, 793.89 points of width are left for content.
constexpr qreal kPageWidth = 841.89;
constexpr qreal kPageHeight = 595.28;
constexpr qreal kMargin = 24;
constexpr qreal kBoxWidth = 115;
constexpr qreal kBoxPadding = 7;
constexpr qreal kBoxGap = 8;
constexpr qreal kCellPadding = 4;
constexpr qreal kHeadingPoints = 7;
constexpr qreal kCellPoints = 6.5;

// Fonts are whole pixel sizes, so text is drawn at twice its size on a
// half-scaled painter: 6.5-point cells keep their size.
QFont fontOf(qreal points, bool bold)
{
    // The doubled size must be a whole number, so sizes move in steps of half a point: 6.5 becomes
    // 13 exactly, while 6.3 would also round to 13 and come out as 6.5.
    return PdfFonts::font(static_cast<int>(std::lround(points * 2)), bold);
}

qreal lineHeight(qreal points, bool bold)
{
    // Measured on the doubled font and halved, which gives the height in page points that
    // drawText() really takes up.
    return QFontMetricsF(fontOf(points, bold)).height() / 2;
}

void drawText(QPainter &painter, const QRectF &rect, const QString &text, qreal points, bool bold,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop, const QColor &color = Qt::black)
{
    const QFont font = fontOf(points, bold);
    const QRectF doubled(rect.x() * 2, rect.y() * 2, rect.width() * 2, rect.height() * 2);
    // Text too wide for its rectangle is cut with an ellipsis instead of wrapping. Fixed row and
    // box heights rely on this, since each text then needs just one line.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, doubled.width());
    // Scale, font and pen must not leak to the caller. drawTableRow() draws its column dividers
    // between calls to this function and relies on its own grey pen and full scale still being in
    // force.
    painter.save();
    painter.scale(0.5, 0.5);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(doubled, static_cast<int>(alignment), shown);
    painter.restore();
}

// Where everything stands; the same numbers count the pages and draw them.
struct Geometry {
    explicit Geometry(const LandscapeReport &report)
    {
        // Mirrors the steps in drawHeader(): three lines with gaps of 3 and 4 between them, then
        // 12 points of space before the body.
        header = lineHeight(20, true) + 3 + lineHeight(14, true) + 4 + lineHeight(9, false) + 12;
        footer = 6 + lineHeight(8, false);
        const qreal contentWidth = kPageWidth - 2 * kMargin;
        // n boxes need n widths but only n - 1 gaps, hence the extra gap added to the content
        // width. Here (793.89 + 8) / 123 is about 6.5, so six boxes fit in a row.
        const int perRow = std::max(1, static_cast<int>((contentWidth + kBoxGap) / (kBoxWidth + kBoxGap)));
        // Rounds up, so a partly filled row counts in full: 7 boxes at 6 per row give (7 + 5) / 6
        // = 2 rows.
        const int boxRows = (static_cast<int>(report.summary.size()) + perRow - 1) / perRow;
        boxHeight = 2 * kBoxPadding + lineHeight(7, false) + 2 + lineHeight(9, true);
        summary = boxRows * boxHeight + std::max(0, boxRows - 1) * kBoxGap + 14 + lineHeight(10, true) + 8;
        headingRow = 2 * kCellPadding + lineHeight(kHeadingPoints, true);
        row = 2 * kCellPadding + lineHeight(kCellPoints, false);
        bodyTop = kMargin + header;
        bodyBottom = kPageHeight - kMargin - footer;
        // The cast drops any part of a row that would not fit. The minimum of one row means every
        // page takes at least one, and it keeps the page count below from dividing by zero.
        firstPageRows = std::max(1, static_cast<int>((bodyBottom - bodyTop - summary - headingRow) / row));
        otherPageRows = std::max(1, static_cast<int>((bodyBottom - bodyTop - headingRow) / row));
        const auto count = static_cast<int>(report.rows.size());
        // Rows beyond the first page are divided among the others, rounding up. With 20 rows on
        // the first page and 30 on the others, 50 rows need 1 + (30 + 29) / 30 = 2 pages and 51
        // need 3. A report without rows still has one page.
        pages = count <= firstPageRows ? 1 : 1 + (count - firstPageRows + otherPageRows - 1) / otherPageRows;
    }

    qreal header = 0;
    qreal footer = 0;
    qreal boxHeight = 0;
    qreal summary = 0;
    qreal headingRow = 0;
    qreal row = 0;
    qreal bodyTop = 0;
    qreal bodyBottom = 0;
    int firstPageRows = 0;
    int otherPageRows = 0;
    int pages = 1;
};

void drawHeader(QPainter &painter, const LandscapeReport &report)
{
    const qreal width = kPageWidth - 2 * kMargin;
    qreal y = kMargin;
    drawText(painter, QRectF(kMargin, y, width, lineHeight(20, true)), report.businessName, 20, true);
    y += lineHeight(20, true) + 3;
    drawText(painter, QRectF(kMargin, y, width, lineHeight(14, true)), report.title, 14, true);
    y += lineHeight(14, true) + 4;
    drawText(painter, QRectF(kMargin, y, width, lineHeight(9, false)), report.generatedLine, 9, false);
}

void drawFooter(QPainter &painter, int page, int pages)
{
    const qreal height = lineHeight(8, false);
    // Anchored to the bottom margin rather than to the table, so it stands at the same height on
    // each page.
    drawText(painter, QRectF(kMargin, kPageHeight - kMargin - height, kPageWidth - 2 * kMargin, height),
             QStringLiteral("Page %1 of %2").arg(page).arg(pages), 8, false, Qt::AlignRight | Qt::AlignTop);
}

qreal drawSummary(QPainter &painter, const LandscapeReport &report, const Geometry &geometry, qreal y)
{
    const qreal right = kPageWidth - kMargin;
    qreal x = kMargin;
    for (const LandscapeReport::SummaryBox &box : report.summary) {
        // Wraps when the next box would pass the right margin: the seventh would end at 877,
        // beyond 817.89. The 0.01 allows for rounding in the repeated additions, so a box that
        // fits exactly is not pushed down.
        if (x + kBoxWidth > right + 0.01) {
            x = kMargin;
            y += geometry.boxHeight + kBoxGap;
        }
        painter.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(x, y, kBoxWidth, geometry.boxHeight), 4, 4);
        const qreal inner = kBoxWidth - 2 * kBoxPadding;
        drawText(painter, QRectF(x + kBoxPadding, y + kBoxPadding, inner, lineHeight(7, false)), box.label, 7, false,
                 Qt::AlignLeft | Qt::AlignTop, QColor(0x61, 0x61, 0x61));
        drawText(painter,
                 QRectF(x + kBoxPadding, y + kBoxPadding + lineHeight(7, false) + 2, inner, lineHeight(9, true)),
                 box.value, 9, true);
        x += kBoxWidth + kBoxGap;
    }
    y += geometry.boxHeight + 14;
    drawText(painter, QRectF(kMargin, y, kPageWidth - 2 * kMargin, lineHeight(10, true)), report.countLine, 10, true);
    // The returned position is where the heading row, or the text for an empty report, starts.
    return y + lineHeight(10, true) + 8;
}

QList<qreal> columnEdges(const LandscapeReport &report)
{
    double total = 0;
    for (const LandscapeReport::Column &column : report.columns)
        total += column.weight;
    // The braces make a list holding the left margin as its single element; parentheses would pick
    // the constructor that takes a size. There is one more edge than there are columns.
    QList<qreal> edges{kMargin};
    const qreal width = kPageWidth - 2 * kMargin;
    for (const LandscapeReport::Column &column : report.columns)
        edges.append(edges.last() + (total > 0 ? width * column.weight / total : 0));
    return edges;
}

void drawTableRow(QPainter &painter, const QList<qreal> &edges, const QStringList &cells, qreal y, qreal height,
                  bool heading)
{
    if (heading) {
        painter.fillRect(QRectF(edges.first(), y, edges.last() - edges.first(), height), QColor(0xE0, 0xE0, 0xE0));
    }
    painter.setPen(QPen(QColor(0xBD, 0xBD, 0xBD), 0.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(edges.first(), y, edges.last() - edges.first(), height));
    for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
        if (i > 0)
            painter.drawLine(QPointF(edges.at(i), y), QPointF(edges.at(i), y + height));
        const QRectF cell(edges.at(i) + kCellPadding, y + kCellPadding,
                          edges.at(i + 1) - edges.at(i) - 2 * kCellPadding, height - 2 * kCellPadding);
        // value() gives an empty text past the end of the list, so a row with too few cells leaves
        // blanks. Cells beyond the last column are not drawn.
        drawText(painter, cell, cells.value(i), heading ? kHeadingPoints : kCellPoints, heading);
    }
}

} // namespace

int LandscapeReportPdf::pageCount(const LandscapeReport &report)
{
    return Geometry(report).pages;
}

int LandscapeReportPdf::render(const LandscapeReport &report, QPagedPaintDevice &device)
{
    const Geometry geometry(report);
    QPainter painter;
    if (!painter.begin(&device))
        throw GeneralError(QStringLiteral("Could not start drawing the report"));
    // The smaller ratio keeps the proportions and fits the whole sheet: on 3508 by 2480 device
    // pixels both ratios are close to 4.166. Drawing starts at the device's top left corner, so
    // spare room falls to the right or below.
    const qreal scale = std::min(device.width() / kPageWidth, device.height() / kPageHeight);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);

    QStringList headings;
    for (const LandscapeReport::Column &column : report.columns)
        headings << column.title;
    const QList<qreal> edges = columnEdges(report);

    // Carries on across pages, so each page continues with the row after the last one drawn.
    qsizetype next = 0;
    for (int page = 1; page <= geometry.pages; ++page) {
        // Starting the painter already opens the first page; asking for a new one there would
        // leave a blank sheet in front.
        if (page > 1)
            device.newPage();
        drawHeader(painter, report);
        drawFooter(painter, page, geometry.pages);
        qreal y = geometry.bodyTop;
        if (page == 1) {
            y = drawSummary(painter, report, geometry, y);
            // Without rows the message takes the place of the table, heading row included.
            // Geometry counts one page in this case, so leaving the loop agrees with the number in
            // the footer.
            if (report.rows.isEmpty()) {
                drawText(painter, QRectF(kMargin, y, kPageWidth - 2 * kMargin, lineHeight(9, false)), report.emptyText,
                         9, false);
                break;
            }
        }
        drawTableRow(painter, edges, headings, y, geometry.headingRow, true);
        y += geometry.headingRow;
        // Capped at the number of rows, since the final page is usually not full.
        const qsizetype last =
            std::min(report.rows.size(), next + (page == 1 ? geometry.firstPageRows : geometry.otherPageRows));
        for (; next < last; ++next) {
            drawTableRow(painter, edges, report.rows.at(next), y, geometry.row, false);
            y += geometry.row;
        }
    }
    painter.end();
    return geometry.pages;
}

QByteArray LandscapeReportPdf::write(const LandscapeReport &report)
{
    // The page count from render() is dropped here; callers who need it can ask pageCount(), which
    // requires no device.
    return A4PdfWriter::writeLandscape(report.title, [&report](QPagedPaintDevice &device) { render(report, device); });
}

} // namespace erp
