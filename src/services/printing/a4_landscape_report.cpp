#include "services/printing/a4_landscape_report.h"

#include "services/printing/pdf_fonts.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <numeric>

namespace erp {

namespace {

// A4 landscape in points, and 2 cm.
constexpr qreal kPageWidth = 841.89;
constexpr qreal kPageHeight = 595.28;
constexpr qreal kMargin = 56.69;
constexpr qreal kCellPad = 3;
constexpr int kTitlePoints = 18;
constexpr int kSubtitlePoints = 10;
constexpr int kTablePoints = 8;
constexpr qreal kFooterHeight = 16;

struct Layout {
    QList<qreal> x;
    QList<qreal> width;
};

Layout columnsOf(const A4LandscapeReport::Table &table)
{
    const qsizetype count = table.headers.size();
    QList<double> weights = table.widths;
    weights.resize(count, 1.0);
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    Layout layout;
    qreal x = kMargin;
    for (qsizetype i = 0; i < count; ++i) {
        const qreal w = (kPageWidth - 2 * kMargin) * (total > 0 ? weights.at(i) / total : 1.0 / count);
        layout.x.append(x);
        layout.width.append(w);
        x += w;
    }
    return layout;
}

// Height of one row: one line unless a cell is wider than its column.
qreal rowHeight(const QFontMetricsF &metrics, const Layout &layout, const QStringList &cells)
{
    qreal height = metrics.height();
    for (qsizetype i = 0; i < cells.size() && i < layout.width.size(); ++i) {
        const qreal room = layout.width.at(i) - 2 * kCellPad;
        if (metrics.horizontalAdvance(cells.at(i)) <= room)
            continue;
        const QRectF needed =
            metrics.boundingRect(QRectF(0, 0, room, 10000), Qt::TextWordWrap | Qt::TextWrapAnywhere, cells.at(i));
        height = std::max(height, needed.height());
    }
    return height + 2 * kCellPad;
}

void drawRow(QPainter &painter, const QFontMetricsF &metrics, const Layout &layout, const QStringList &cells, qreal y,
             qreal height, bool heading)
{
    if (heading)
        painter.fillRect(QRectF(kMargin, y, kPageWidth - 2 * kMargin, height), QColor(0xE0, 0xE0, 0xE0));
    painter.setPen(QColor(0x9E, 0x9E, 0x9E));
    painter.drawLine(QPointF(kMargin, y + height), QPointF(kPageWidth - kMargin, y + height));
    painter.setPen(Qt::black);
    // A row of one line's height had every cell fit when it was measured.
    const bool oneLine = height <= metrics.height() + 2 * kCellPad;
    for (qsizetype i = 0; i < cells.size() && i < layout.width.size(); ++i) {
        const QString &text = cells.at(i);
        if (text.isEmpty())
            continue;
        const qreal room = layout.width.at(i) - 2 * kCellPad;
        // Most cells fit on one line: drawn at a point, without a text layout.
        if (oneLine || metrics.horizontalAdvance(text) <= room) {
            painter.drawText(QPointF(layout.x.at(i) + kCellPad, y + kCellPad + metrics.ascent()), text);
            continue;
        }
        const QRectF cell(layout.x.at(i) + kCellPad, y + kCellPad, room, height - 2 * kCellPad);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    }
}

// The rows of each page, as [first, end) pairs.
QList<std::pair<qsizetype, qsizetype>> paginate(const QList<qreal> &heights, qreal headingHeight, qreal firstTop,
                                                qreal bottom)
{
    QList<std::pair<qsizetype, qsizetype>> pages;
    qsizetype first = 0;
    qreal y = firstTop + headingHeight;
    for (qsizetype i = 0; i < heights.size(); ++i) {
        // A row taller than a page still goes on a page of its own.
        if (y + heights.at(i) > bottom && i > first) {
            pages.append({first, i});
            first = i;
            y = kMargin + headingHeight;
        }
        y += heights.at(i);
    }
    pages.append({first, heights.size()});
    return pages;
}

} // namespace

void A4LandscapeReport::render(QPagedPaintDevice &device, const Table &table)
{
    QPainter painter(&device);
    const qreal scale = std::min(device.width() / kPageWidth, device.height() / kPageHeight);
    painter.scale(scale, scale);

    const QFont titleFont = PdfFonts::font(kTitlePoints, true);
    const QFont subtitleFont = PdfFonts::font(kSubtitlePoints);
    const QFont cellFont = PdfFonts::font(kTablePoints);
    const QFont headingFont = PdfFonts::font(kTablePoints, true);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const QFontMetricsF cellMetrics(cellFont);
    const Layout layout = columnsOf(table);

    const qreal headingHeight = rowHeight(QFontMetricsF(headingFont), layout, table.headers);
    QList<qreal> heights;
    heights.reserve(table.rows.size());
    for (const QStringList &row : table.rows)
        heights.append(rowHeight(cellMetrics, layout, row));
    const qreal firstTop = kMargin + titleMetrics.height() + 4 + subtitleMetrics.height() + 10;
    const qreal bottom = kPageHeight - kMargin - (table.pageNumbers ? kFooterHeight : 0);
    const auto pages = paginate(heights, headingHeight, firstTop, bottom);

    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0)
            device.newPage();
        qreal y = kMargin;
        if (page == 0) {
            painter.setFont(titleFont);
            painter.drawText(QRectF(kMargin, y, kPageWidth - 2 * kMargin, titleMetrics.height()),
                             Qt::AlignLeft | Qt::AlignTop, table.title);
            y += titleMetrics.height() + 4;
            painter.setFont(subtitleFont);
            painter.drawText(QRectF(kMargin, y, kPageWidth - 2 * kMargin, subtitleMetrics.height()),
                             Qt::AlignLeft | Qt::AlignTop, table.subtitle);
            y = firstTop;
        }
        painter.setFont(headingFont);
        drawRow(painter, QFontMetricsF(headingFont), layout, table.headers, y, headingHeight, true);
        y += headingHeight;
        painter.setFont(cellFont);
        for (qsizetype i = pages.at(page).first; i < pages.at(page).second; ++i) {
            drawRow(painter, cellMetrics, layout, table.rows.at(i), y, heights.at(i), false);
            y += heights.at(i);
        }
        if (table.pageNumbers) {
            painter.setFont(subtitleFont);
            painter.drawText(
                QRectF(kMargin, kPageHeight - kMargin - kFooterHeight + 4, kPageWidth - 2 * kMargin, kFooterHeight),
                Qt::AlignRight | Qt::AlignTop, QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size()));
        }
    }
}

QByteArray A4LandscapeReport::pdf(const Table &table)
{
    // Fonts first: a missing font file stops here, before a page is begun.
    PdfFonts::families();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setResolution(72);
        writer.setTitle(table.title);
        writer.setCreator(QStringLiteral("BRIVANE ZURI ERP"));
        render(writer, table);
    }
    return bytes;
}

} // namespace erp
