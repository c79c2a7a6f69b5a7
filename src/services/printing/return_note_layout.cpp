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
constexpr qreal kMargin = 28;
constexpr qreal kContentWidth = kPageWidth - 2 * kMargin;
constexpr qreal kCellPad = 5;
constexpr qreal kFooterGap = 8;

} // namespace

// One thing on a page: a text line, or a table row (heading or data).
struct ReturnNoteLayout::Placed {
    enum class Kind { text, heading, row } kind;
    qsizetype index;
    qreal top;
    qreal height;
};

void ReturnNoteLayout::addLine(const QString &text, const QFont &font, qreal gapBefore)
{
    (m_hasTable ? m_after : m_before).append({text, font, gapBefore});
}

void ReturnNoteLayout::setTable(const QStringList &headings, const QList<qreal> &widths, const QList<QStringList> &rows)
{
    m_headings = headings;
    m_widths = widths;
    m_rows = rows;
    m_hasTable = true;
}

void ReturnNoteLayout::setFooter(const QString &left)
{
    m_footer = left;
}

qreal ReturnNoteLayout::rowHeight(const QStringList &cells, bool heading) const
{
    const qreal total = std::accumulate(m_widths.cbegin(), m_widths.cend(), 0.0);
    qreal height = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const qreal width = kContentWidth * m_widths[i] / total - 2 * kCellPad;
        const PdfTextBlock block(cells[i], PdfFonts::font(8, heading));
        height = std::max(height, block.height(width));
    }
    return height + 2 * kCellPad;
}

void ReturnNoteLayout::drawRow(QPainter &painter, const QStringList &cells, bool heading, qreal top, qreal height) const
{
    const qreal total = std::accumulate(m_widths.cbegin(), m_widths.cend(), 0.0);
    qreal x = kMargin;
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const qreal width = kContentWidth * m_widths[i] / total;
        painter.drawRect(QRectF(x, top, width, height));
        const PdfTextBlock block(cells[i], PdfFonts::font(8, heading), heading ? Qt::AlignHCenter : Qt::AlignLeft);
        block.draw(painter, QRectF(x + kCellPad, top + kCellPad, width - 2 * kCellPad, height - 2 * kCellPad));
        x += width;
    }
}

QList<QList<ReturnNoteLayout::Placed>> ReturnNoteLayout::plan() const
{
    const qreal footerHeight = PdfTextBlock(QStringLiteral("1/1"), PdfFonts::font(8)).height(kContentWidth);
    const qreal bottom = kPageHeight - kMargin - footerHeight - kFooterGap;
    QList<QList<Placed>> pages(1);
    qreal y = kMargin;
    const auto place = [&](Placed::Kind kind, qsizetype index, qreal gap, qreal height) {
        if (y > kMargin && y + gap + height > bottom) {
            pages.append(QList<Placed>());
            y = kMargin;
            gap = 0;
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
              PdfTextBlock(m_before[i].text, m_before[i].font).height(kContentWidth));
    if (m_hasTable) {
        // The heading never stands alone at the foot of a page.
        const qreal headingHeight = rowHeight(m_headings, true);
        const qreal firstRow = m_rows.isEmpty() ? 0 : rowHeight(m_rows.first(), false);
        if (y > kMargin && y + headingHeight + firstRow > bottom) {
            pages.append(QList<Placed>());
            y = kMargin;
        }
        place(Placed::Kind::heading, -1, 0, headingHeight);
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            place(Placed::Kind::row, i, 0, rowHeight(m_rows[i], false));
    }
    for (qsizetype i = 0; i < m_after.size(); ++i)
        place(Placed::Kind::text, m_before.size() + i, m_after[i].gapBefore,
              PdfTextBlock(m_after[i].text, m_after[i].font).height(kContentWidth));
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
        if (p > 0 && !device.newPage())
            throw GeneralError(QStringLiteral("Could not start a new page of the return note"));
        painter.resetTransform();
        painter.scale(scale, scale);
        for (const Placed &item : pages[p]) {
            if (item.kind == Placed::Kind::text) {
                const Line &line =
                    item.index < m_before.size() ? m_before[item.index] : m_after[item.index - m_before.size()];
                PdfTextBlock(line.text, line.font).draw(painter, QRectF(kMargin, item.top, kContentWidth, item.height));
            } else if (item.kind == Placed::Kind::heading) {
                drawRow(painter, m_headings, true, item.top, item.height);
            } else {
                drawRow(painter, m_rows[item.index], false, item.top, item.height);
            }
        }
        const PdfTextBlock left(m_footer, footerFont);
        const PdfTextBlock right(QStringLiteral("%1/%2").arg(p + 1).arg(pages.size()), footerFont, Qt::AlignRight);
        const qreal height = left.height(kContentWidth);
        const qreal top = kPageHeight - kMargin - height;
        left.draw(painter, QRectF(kMargin, top, kContentWidth / 2, height));
        right.draw(painter, QRectF(kMargin + kContentWidth / 2, top, kContentWidth / 2, height));
    }
    painter.end();
    return static_cast<int>(pages.size());
}

} // namespace erp
