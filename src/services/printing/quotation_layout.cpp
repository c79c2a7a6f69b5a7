/*
 * Draws a quotation from top to bottom while a Flow cursor tracks the height used and starts new
 * pages. Sections take a painter that may be null: with null they only return their height, with a
 * painter they draw and return the same height, and Flow::block() uses this to settle the page
 * break before drawing. Table rows bypass block() because a break among them must repeat the
 * heading row. Coordinates are points on an A4 sheet, scaled to the device once in render().
 */
#include "services/printing/quotation_layout.h"

#include "services/printing/pdf_fonts.h"
#include "services/printing/pdf_text_block.h"
#include "utils/erp_error.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <functional>

namespace erp {

namespace {

constexpr qreal kLeft = QuotationLayout::kMargin;
constexpr qreal kContentWidth = QuotationLayout::kPageWidth - 2 * QuotationLayout::kMargin;
// Lowest y that content should reach: 841.89 - 28 = 813.89.
constexpr qreal kBottom = QuotationLayout::kPageHeight - QuotationLayout::kMargin;
constexpr int kBaseSize = 10;
constexpr int kCellSize = 9;
constexpr qreal kCellPadX = 4;
constexpr qreal kCellPadY = 4;
constexpr qreal kTotalsWidth = 230;
constexpr qreal kAddressWidth = 260;

QFont font(int size, bool bold = false)
{
    return PdfFonts::font(size, bold);
}

// Places the blocks under one another and returns their total height. A null painter runs the same
// sums without drawing, so measuring and drawing cannot drift apart.
qreal stack(QPainter *painter, const QList<PdfTextBlock> &blocks, qreal x, qreal top, qreal width)
{
    qreal y = top;
    for (const PdfTextBlock &block : blocks) {
        const qreal height = block.height(width);
        if (painter)
            block.draw(*painter, QRectF(x, y, width, height));
        y += height;
    }
    return y - top;
}

// Where the next block goes; a block that does not fit on the rest of the
// page starts the next one unless it already stands at the top.
class Flow {
public:
    Flow(QPainter &painter, QPagedPaintDevice &device) : m_painter(painter), m_device(device) {}

    // Top of the next item, in points. Code that draws outside block() must advance it itself, as
    // the table loop does.
    qreal y = QuotationLayout::kMargin;
    int pages = 1;

    bool fits(qreal height) const { return y + height <= kBottom; }
    void newPage()
    {
        if (!m_device.newPage())
            throw GeneralError(QStringLiteral("Could not start a new page of the quotation"));
        ++pages;
        y = QuotationLayout::kMargin;
    }
    // Measures at top 0, then draws at y, so draw must return a height that does not depend on
    // top. The check against the top margin keeps a block taller than a page from leaving an empty
    // page before it.
    void block(const std::function<qreal(QPainter *, qreal)> &draw, qreal gapAfter)
    {
        if (!fits(draw(nullptr, 0)) && y > QuotationLayout::kMargin)
            newPage();
        y += draw(&m_painter, y) + gapAfter;
    }

private:
    QPainter &m_painter;
    QPagedPaintDevice &m_device;
};

} // namespace

QuotationLayout::QuotationLayout(Document document) : m_document(std::move(document)) {}

int QuotationLayout::render(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        throw GeneralError(QStringLiteral("Could not start drawing the quotation"));
    // The smaller ratio keeps the proportions and fits the whole sheet on the device. At 1200 dpi
    // an A4 page is about 9921 pixels wide, so one point becomes about 16.67 pixels.
    const qreal scale = std::min(device.width() / kPageWidth, device.height() / kPageHeight);
    painter.scale(scale, scale);
    painter.setPen(QPen(Qt::black, 0.6));

    Flow flow(painter, device);
    flow.block(
        [this](QPainter *p, qreal top) {
            return stack(p, {PdfTextBlock(m_document.businessName, font(24, true))}, kLeft, top, kContentWidth);
        },
        3);
    flow.block(
        [](QPainter *p, qreal top) {
            return stack(p, {PdfTextBlock(QStringLiteral("QUOTATION"), font(18, true))}, kLeft, top, kContentWidth);
        },
        12);
    flow.block([this](QPainter *p, qreal top) { return details(p, top); }, 18);

    const qreal headingHeight = rowHeight(m_document.columns, true);
    const qreal firstHeight = m_document.rows.isEmpty() ? 0 : rowHeight(m_document.rows.first(), false);
    // Tests heading and first row together so that the heading does not end a page alone; without
    // rows the heading is tested by itself.
    if (!flow.fits(headingHeight + firstHeight))
        flow.newPage();
    drawRow(painter, m_document.columns, true, flow.y, headingHeight);
    flow.y += headingHeight;
    for (const QStringList &row : m_document.rows) {
        const qreal height = rowHeight(row, false);
        if (!flow.fits(height)) {
            // newPage() resets y, so the heading has to be drawn and counted before the row takes
            // its position.
            flow.newPage();
            drawRow(painter, m_document.columns, true, flow.y, headingHeight);
            flow.y += headingHeight;
        }
        drawRow(painter, row, false, flow.y, height);
        flow.y += height;
    }
    // Spacing added here counts in the next block's fit test, and newPage() discards it if that
    // block moves to a fresh page.
    flow.y += 18;

    flow.block([this](QPainter *p, qreal top) { return totals(p, top); }, 0);
    if (!m_document.notes.isEmpty()) {
        flow.y += 12;
        flow.block([this](QPainter *p, qreal top) { return notes(p, top); }, 0);
    }
    flow.y += 30;
    flow.block(
        [](QPainter *p, qreal top) {
            return stack(p, {PdfTextBlock(kClosingLine, font(kBaseSize))}, kLeft, top, kContentWidth);
        },
        0);

    if (!painter.end())
        throw GeneralError(QStringLiteral("Could not finish drawing the quotation"));
    return flow.pages;
}

// Sets two columns of 263.64 points side by side, 12 points apart, and returns the height of the
// taller one. Fields tested with isEmpty() add no line when empty, so the text below closes up.
qreal QuotationLayout::details(QPainter *painter, qreal top) const
{
    const Document &doc = m_document;
    const qreal half = kContentWidth / 2 - 6;
    QList<PdfTextBlock> left{
        PdfTextBlock(QStringLiteral("Quotation No: ") + doc.number, font(kBaseSize)),
        PdfTextBlock(QStringLiteral("Date: ") + doc.date, font(kBaseSize)),
        PdfTextBlock(QStringLiteral("Branch: ") + doc.branch, font(kBaseSize)),
    };
    if (!doc.branchPhone.isEmpty())
        left << PdfTextBlock(QStringLiteral("Mobile: ") + doc.branchPhone, font(kBaseSize));
    if (!doc.branchGstin.isEmpty())
        left << PdfTextBlock(QStringLiteral("GSTIN: ") + doc.branchGstin, font(kBaseSize));
    qreal leftHeight = stack(painter, left, kLeft, top, half) + 2;
    leftHeight += stack(painter, {PdfTextBlock(doc.branchAddress, font(8))}, kLeft, top + leftHeight,
                        std::min(half, kAddressWidth));

    QList<PdfTextBlock> right{
        PdfTextBlock(QStringLiteral("Customer: ") + doc.customerName, font(kBaseSize), Qt::AlignRight),
        PdfTextBlock(QStringLiteral("Mobile: ") + doc.customerMobile, font(kBaseSize), Qt::AlignRight),
    };
    if (!doc.customerGst.isEmpty())
        right << PdfTextBlock(QStringLiteral("GSTIN: ") + doc.customerGst, font(kBaseSize), Qt::AlignRight);
    if (!doc.placeOfSupply.isEmpty())
        right << PdfTextBlock(QStringLiteral("Place of Supply: ") + doc.placeOfSupply, font(kBaseSize), Qt::AlignRight);
    const qreal rightHeight = stack(painter, right, kLeft + kContentWidth - half, top, half);
    return std::max(leftHeight, rightHeight);
}

// A block of 230 points at the right edge, each row split evenly between label and value. The
// grand total is recognised only by being last in the list, which gives it the rule above and bold
// type.
qreal QuotationLayout::totals(QPainter *painter, qreal top) const
{
    const qreal x = kLeft + kContentWidth - kTotalsWidth;
    qreal y = top;
    for (qsizetype i = 0; i < m_document.totals.size(); ++i) {
        const bool grand = i == m_document.totals.size() - 1;
        if (grand) {
            y += 3;
            if (painter)
                painter->drawLine(QPointF(x, y), QPointF(x + kTotalsWidth, y));
        }
        const QFont rowFont = font(kBaseSize, grand);
        const PdfTextBlock label(m_document.totals.at(i).first, rowFont);
        const PdfTextBlock value(m_document.totals.at(i).second, rowFont, Qt::AlignRight);
        const qreal height = std::max(label.height(kTotalsWidth / 2), value.height(kTotalsWidth / 2));
        y += 3;
        if (painter) {
            label.draw(*painter, QRectF(x, y, kTotalsWidth / 2, height));
            value.draw(*painter, QRectF(x + kTotalsWidth / 2, y, kTotalsWidth / 2, height));
        }
        y += height + 3;
    }
    return y - top;
}

qreal QuotationLayout::notes(QPainter *painter, qreal top) const
{
    return stack(painter,
                 {PdfTextBlock(QStringLiteral("Notes / Terms"), font(kBaseSize, true)),
                  PdfTextBlock(m_document.notes, font(kBaseSize))},
                 kLeft, top, kContentWidth);
}

QList<qreal> QuotationLayout::columnWidths() const
{
    // "#", then the item name takes what the fixed columns leave.
    const QList<qreal> fixed =
        m_document.columns.size() == 7 ? QList<qreal>{24, 0, 60, 60, 75, 40, 80} : QList<qreal>{24, 0, 70, 90, 95};
    // Seven columns leave 539.28 - 339 = 200.28 points for the name, five leave 539.28 - 279 =
    // 260.28. A column count other than seven takes the five-column widths.
    qreal used = 0;
    for (qreal width : fixed)
        used += width;
    QList<qreal> widths = fixed;
    widths[1] = kContentWidth - used;
    return widths;
}

// Loops over the widths, not the cells: value(i) gives an empty string past the end, so a short
// row still gets its full set of boxes. Text is measured at the padded width that drawRow() uses;
// with another width it could wrap into more lines than the height allows.
qreal QuotationLayout::rowHeight(const QStringList &cells, bool heading) const
{
    const QList<qreal> widths = columnWidths();
    qreal tallest = 0;
    for (qsizetype i = 0; i < widths.size(); ++i)
        tallest =
            std::max(tallest, PdfTextBlock(cells.value(i), font(kCellSize, heading)).height(widths[i] - 2 * kCellPadX));
    return tallest + 2 * kCellPadY;
}

void QuotationLayout::drawRow(QPainter &painter, const QStringList &cells, bool heading, qreal top, qreal height) const
{
    const QList<qreal> widths = columnWidths();
    qreal x = kLeft;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const QRectF cell(x, top, widths[i], height);
        // The fill goes first, or it would cover the border.
        if (heading)
            painter.fillRect(cell, QColor(235, 235, 235));
        painter.setPen(QPen(Qt::black, 0.6));
        painter.drawRect(cell);
        // Names read from the left, figures from the right.
        const Qt::Alignment alignment = i == 1 || heading ? Qt::AlignLeft : Qt::AlignRight;
        const PdfTextBlock text(cells.value(i), font(kCellSize, heading), alignment);
        const qreal width = widths[i] - 2 * kCellPadX;
        text.draw(painter, QRectF(x + kCellPadX, top + kCellPadY, width, text.height(width)));
        x += widths[i];
    }
}

} // namespace erp
