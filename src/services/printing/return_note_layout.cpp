/*
 * Lays out text lines around one optional table and prints them in two passes. plan() measures
 * each item and gives it a page and a top position without touching a device; render() then draws
 * from that plan, page by page. Knowing the pages before drawing lets the footer print a total
 * such as "1/3". Margin, table, lines and footer must be set before render(), which leaves them
 * unchanged.
 */
#include "services/printing/return_note_layout.h"

#include "services/printing/pdf_fonts.h"
#include "services/printing/pdf_text_block.h"
#include "utils/erp_error.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <numeric>

namespace erp {

namespace {

constexpr qreal kPageWidth = 595.28;
constexpr qreal kPageHeight = 841.89;
constexpr qreal kCellPad = 5;
constexpr qreal kFooterGap = 8;

} // namespace

// One thing on a page: a text line, or a table row (heading or data).
struct ReturnNoteLayout::Placed {
    enum class Kind { text, heading, row } kind;
    // Row number for a data row, -1 for a heading; for a text line, a position counted through
    // m_before and on into m_after.
    qsizetype index;
    qreal top;
    qreal height;
};

// Lines collect above the table until setTable() is called and below it from then on.
void ReturnNoteLayout::addLine(const QString &text, const QFont &font, qreal gapBefore)
{
    (m_hasTable ? m_after : m_before).append({text, font, gapBefore});
}

void ReturnNoteLayout::setTable(const QStringList &headings, const QList<qreal> &widths, const QList<QStringList> &rows,
                                qreal gapBefore)
{
    m_tableGap = gapBefore;
    m_headings = headings;
    m_widths = widths;
    m_rows = rows;
    m_hasTable = true;
}

void ReturnNoteLayout::setFooter(const QString &left)
{
    m_footer = left;
}

qreal ReturnNoteLayout::contentWidth() const
{
    return kPageWidth - 2 * m_margin;
}

// Column widths are shares of the content width: shares 3 and 1 give three quarters and one
// quarter. m_widths needs an entry for each cell and a sum above zero.
qreal ReturnNoteLayout::rowHeight(const QStringList &cells, bool heading) const
{
    const qreal total = std::accumulate(m_widths.cbegin(), m_widths.cend(), 0.0);
    qreal height = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // Wraps at the width inside the padding, matching the rectangle drawRow() draws into.
        const qreal width = contentWidth() * m_widths[i] / total - 2 * kCellPad;
        const PdfTextBlock block(cells[i], PdfFonts::font(8, heading));
        height = std::max(height, block.height(width));
    }
    return height + 2 * kCellPad;
}

void ReturnNoteLayout::drawRow(QPainter &painter, const QStringList &cells, bool heading, qreal top, qreal height) const
{
    const qreal total = std::accumulate(m_widths.cbegin(), m_widths.cend(), 0.0);
    qreal x = m_margin;
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const qreal width = contentWidth() * m_widths[i] / total;
        painter.drawRect(QRectF(x, top, width, height));
        const PdfTextBlock block(cells[i], PdfFonts::font(8, heading), heading ? Qt::AlignHCenter : Qt::AlignLeft);
        block.draw(painter, QRectF(x + kCellPad, top + kCellPad, width - 2 * kCellPad, height - 2 * kCellPad));
        x += width;
    }
}

QList<QList<ReturnNoteLayout::Placed>> ReturnNoteLayout::plan() const
{
    // Room for one footer line and the gap above it is taken off every page. A hidden footer gives
    // the space back, so with a margin of 56.69 the bottom lies at 841.89 - 56.69 = 785.20.
    const qreal footerHeight =
        m_showFooter ? PdfTextBlock(QStringLiteral("1/1"), PdfFonts::font(8)).height(contentWidth()) + kFooterGap : 0;
    const qreal bottom = kPageHeight - m_margin - footerHeight;
    QList<QList<Placed>> pages(1);
    qreal y = m_margin;
    const auto place = [&](Placed::Kind kind, qsizetype index, qreal gap, qreal height) {
        // The gap counts in the fit test but is dropped at the top of a new page. An item already
        // at the top stays there however tall it is, since another page would offer no more room.
        if (y > m_margin && y + gap + height > bottom) {
            pages.append(QList<Placed>());
            y = m_margin;
            gap = 0;
            // A row carried over needs the heading above it again, and y has to move past that
            // heading before the row is placed.
            if (kind == Placed::Kind::row) {
                const qreal headingHeight = rowHeight(m_headings, true);
                pages.last().append({Placed::Kind::heading, -1, y, headingHeight});
                y += headingHeight;
            }
        }
        y += gap;
        pages.last().append({kind, index, y, height});
        y += height;
    };
    for (qsizetype i = 0; i < m_before.size(); ++i)
        place(Placed::Kind::text, i, m_before[i].gapBefore,
              PdfTextBlock(m_before[i].text, m_before[i].font).height(contentWidth()));
    if (m_hasTable) {
        // The heading never stands alone at the foot of a page.
        const qreal headingHeight = rowHeight(m_headings, true);
        const qreal firstRow = m_rows.isEmpty() ? 0 : rowHeight(m_rows.first(), false);
        qreal gap = m_tableGap;
        // Breaks ahead of time when heading and first row do not fit together, because place()
        // tests only one item at a time.
        if (y > m_margin && y + gap + headingHeight + firstRow > bottom) {
            pages.append(QList<Placed>());
            y = m_margin;
            gap = 0;
        }
        place(Placed::Kind::heading, -1, gap, headingHeight);
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            place(Placed::Kind::row, i, 0, rowHeight(m_rows[i], false));
    }
    // Indexes continue after m_before: with four lines above the table, index 5 is the second line
    // below it.
    for (qsizetype i = 0; i < m_after.size(); ++i)
        place(Placed::Kind::text, m_before.size() + i, m_after[i].gapBefore,
              PdfTextBlock(m_after[i].text, m_after[i].font).height(contentWidth()));
    return pages;
}

int ReturnNoteLayout::render(QPagedPaintDevice &device) const
{
    const QList<QList<Placed>> pages = plan();
    QPainter painter;
    if (!painter.begin(&device))
        throw GeneralError(QStringLiteral("Could not draw the return note"));
    const qreal scale = std::min(device.width() / kPageWidth, device.height() / kPageHeight);
    const QFont footerFont = PdfFonts::font(8);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // begin() already opened the first page, so a new one is requested only from the second
        // on.
        if (p > 0 && !device.newPage())
            throw GeneralError(QStringLiteral("Could not start a new page of the return note"));
        // scale() multiplies into the current transform, so without the reset the second page
        // would be scaled twice.
        painter.resetTransform();
        painter.scale(scale, scale);
        for (const Placed &item : pages[p]) {
            if (item.kind == Placed::Kind::text) {
                const Line &line =
                    item.index < m_before.size() ? m_before[item.index] : m_after[item.index - m_before.size()];
                PdfTextBlock(line.text, line.font)
                    .draw(painter, QRectF(m_margin, item.top, contentWidth(), item.height));
            } else if (item.kind == Placed::Kind::heading) {
                drawRow(painter, m_headings, true, item.top, item.height);
            } else {
                drawRow(painter, m_rows[item.index], false, item.top, item.height);
            }
        }
        if (!m_showFooter)
            continue;
        const PdfTextBlock left(m_footer, footerFont);
        const PdfTextBlock right(QStringLiteral("%1/%2").arg(p + 1).arg(pages.size()), footerFont, Qt::AlignRight);
        const qreal height = left.height(contentWidth());
        const qreal top = kPageHeight - m_margin - height;
        left.draw(painter, QRectF(m_margin, top, contentWidth() / 2, height));
        right.draw(painter, QRectF(m_margin + contentWidth() / 2, top, contentWidth() / 2, height));
    }
    painter.end();
    return static_cast<int>(pages.size());
}

} // namespace erp
