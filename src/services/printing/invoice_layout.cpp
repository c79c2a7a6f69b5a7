/*
 * Lays a finished invoice out on a paged device, section by section from the letterhead to the
 * signature box. Each section is a method that takes a painter or null and a top position and
 * returns its height, so one piece of code both measures and draws. Flow holds the shared cursor,
 * asks a section for its height, starts a page when needed and then has it drawn. The item table
 * is the exception: it drives the cursor itself so that it can break between rows. Positions are
 * in page units, which render() scales to the device before anything is drawn.
 */
#include "services/printing/invoice_layout.h"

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

constexpr qreal kLeft = 25;
constexpr qreal kTop = 25;
constexpr qreal kRight = 25;
constexpr qreal kBottom = 30;
constexpr qreal kContentWidth = InvoiceLayout::kPageWidth - kLeft - kRight;
constexpr qreal kFooterGap = 8;
constexpr int kDefaultTextSize = 10;
constexpr qreal kPadX = 8;
constexpr qreal kPadY = 6;
constexpr qreal kRowGap = 3;
constexpr qreal kCellPadX = 4;
constexpr qreal kCellPadY = 5;
constexpr qreal kGridLine = 0.6;
constexpr qreal kBoxLine = 1;

QFont font(int size, bool bold = false)
{
    return PdfFonts::font(size, bold);
}

// Clearing the brush keeps rectangles as outlines; a filled one would cover text already drawn.
// The pen is shared painter state, so the drawing code sets its width again before its own lines.
void setLine(QPainter &painter, qreal width)
{
    painter.setPen(QPen(Qt::black, width));
    painter.setBrush(Qt::NoBrush);
}

// Draws (when painting) and measures a stack of text blocks of one width.
qreal stack(QPainter *painter, const QList<PdfTextBlock> &blocks, qreal x, qreal top, qreal width, qreal spacing)
{
    qreal y = top;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // Spacing goes between blocks and not after the last: heights 10 and 12 with spacing 3
        // measure 25.
        if (i > 0)
            y += spacing;
        // The height is worked out the same way with and without a painter, so the measured stack
        // and the drawn one agree.
        const qreal height = blocks[i].height(width);
        if (painter)
            blocks[i].draw(*painter, QRectF(x, y, width, height));
        y += height;
    }
    return y - top;
}

// A label at the left and its value right-aligned in the rest of the width.
qreal labelValueRow(QPainter *painter, const QString &label, const QString &value, const QFont &labelFont,
                    const QFont &valueFont, qreal x, qreal top, qreal width)
{
    const PdfTextBlock labelBlock(label, labelFont);
    // The label gets its natural width plus one point of slack, but at most half the row, so a
    // long label wraps and still leaves room for the value. In a row of 244, a label of 60 takes
    // 61 and the value gets 244 - 61 - 6 = 177; a very long label takes 122 and leaves 116.
    const qreal labelWidth = std::min(labelBlock.naturalWidth() + 1, width / 2);
    const qreal valueWidth = width - labelWidth - 6;
    const PdfTextBlock valueBlock(value, valueFont, Qt::AlignRight);
    const qreal labelHeight = labelBlock.height(labelWidth);
    const qreal valueHeight = valueBlock.height(valueWidth);
    if (painter) {
        labelBlock.draw(*painter, QRectF(x, top, labelWidth, labelHeight));
        valueBlock.draw(*painter, QRectF(x + width - valueWidth, top, valueWidth, valueHeight));
    }
    // The taller side decides, so a wrapped label or value pushes the next row down.
    return std::max(labelHeight, valueHeight);
}

// The page cursor: where the next block goes, and the footer on each page.
class Flow {
public:
    // The painter must already be active and scaled, because the constructor draws the first
    // page's footer.
    Flow(QPainter &painter, QPagedPaintDevice &device, const QString &footer)
        : m_painter(painter), m_device(device), m_footer(footer, font(8), Qt::AlignHCenter)
    {
        // The footer is measured first, since its height sets where the body ends. A footer 10
        // high keeps 30 + 10 + 8 = 48 points free at the bottom of each page.
        const qreal footerHeight = m_footer.height(kContentWidth);
        m_footerTop = InvoiceLayout::kPageHeight - kBottom - footerHeight;
        m_bodyBottom = m_footerTop - kFooterGap;
        startPage();
    }

    qreal y = kTop;
    // The device opens on its first page, so counting starts at 1.
    int pages = 1;

    qreal bodyBottom() const { return m_bodyBottom; }
    bool atTop() const { return y <= kTop; }
    // A block that ends exactly on the body's bottom edge still fits.
    bool fits(qreal height) const { return y + height <= m_bodyBottom; }

    void newPage()
    {
        // The count and the cursor change only after the device has really started the page.
        if (!m_device.newPage())
            throw GeneralError(QStringLiteral("Could not start a new page of the invoice"));
        ++pages;
        startPage();
    }

    // A block that does not fit in the space left starts the next page,
    // unless it already stands at the top of one.
    void keepWhole(qreal height)
    {
        // Without the atTop() test, a block taller than the body would leave an empty page before
        // it and still not fit on the next one.
        if (!fits(height) && !atTop())
            newPage();
    }

    void block(const std::function<qreal(QPainter *, qreal)> &draw, qreal gapAfter)
    {
        // The first call has no painter and only measures, before the cursor may move to a new
        // page. The height must therefore not depend on the top passed in.
        keepWhole(draw(nullptr, 0));
        // The gap is added after the block and takes no part in the fit test. From y 100, a block
        // of 50 with a gap of 12 leaves the cursor at 162.
        y += draw(&m_painter, y) + gapAfter;
    }

private:
    void startPage()
    {
        // Runs once for each page, so the footer is in place before any body content and the
        // cursor is back at the top margin.
        setLine(m_painter, kBoxLine);
        m_footer.draw(m_painter, QRectF(kLeft, m_footerTop, kContentWidth, m_footer.height(kContentWidth)));
        y = kTop;
    }

    QPainter &m_painter;
    QPagedPaintDevice &m_device;
    PdfTextBlock m_footer;
    qreal m_footerTop = 0;
    qreal m_bodyBottom = 0;
};

} // namespace

InvoiceLayout::InvoiceLayout(InvoiceDocument document) : m_document(std::move(document)) {}

int InvoiceLayout::render(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        throw GeneralError(QStringLiteral("Could not start drawing the invoice"));
    // One factor for both directions keeps the proportions, and the smaller one keeps the page
    // within the sheet: ratios of 2.0 across and 2.5 down give 2.0.
    const qreal scale = std::min(device.width() / kPageWidth, device.height() / kPageHeight);
    painter.scale(scale, scale);
    setLine(painter, kBoxLine);

    // Has to follow the scaling, or the first footer would be drawn in device units.
    Flow flow(painter, device, m_document.footer);
    flow.block([this](QPainter *p, qreal top) { return header(p, top); }, 12);
    flow.block([this](QPainter *p, qreal top) { return billInformation(p, top); }, 12);

    // The table breaks between rows; each page it continues on starts with
    // the heading row.
    const qreal headingHeight = rowHeight(m_document.columns, true);
    // The heading is kept together with the first row so that it does not stand alone at the foot
    // of a page. An invoice without lines needs room for the heading only.
    const qreal firstRowHeight = m_document.lines.isEmpty() ? 0 : rowHeight(m_document.lines.first().cells, false);
    flow.keepWhole(headingHeight + firstRowHeight);
    drawRow(painter, m_document.columns, true, flow.y, headingHeight);
    flow.y += headingHeight;
    for (const InvoiceDocument::Line &line : m_document.lines) {
        const qreal height = rowHeight(line.cells, false);
        // The test comes before drawing, so a row is not split over two pages. On a new page the
        // heading is drawn first and its height added, and the row follows below it.
        if (!flow.fits(height)) {
            flow.newPage();
            drawRow(painter, m_document.columns, true, flow.y, headingHeight);
            flow.y += headingHeight;
        }
        drawRow(painter, line.cells, false, flow.y, height);
        flow.y += height;
    }
    // This may carry the cursor past the body's end; the next block then fails its fit test and
    // opens a new page.
    flow.y += 12;

    flow.block([this](QPainter *p, qreal top) { return totalsSummary(p, top); }, 10);
    flow.block([this](QPainter *p, qreal top) { return paymentSummary(p, top); }, 10);
    flow.block([this](QPainter *p, qreal top) { return amountInWords(p, top); }, 18);
    flow.block([this](QPainter *p, qreal top) { return paymentAndSignature(p, top); }, 6);

    // Ending explicitly lets a failure be reported; left to the destructor, it would pass
    // unnoticed.
    if (!painter.end())
        throw GeneralError(QStringLiteral("Could not finish drawing the invoice"));
    return flow.pages;
}

qreal InvoiceLayout::header(QPainter *painter, qreal top) const
{
    const InvoiceDocument &doc = m_document;
    // The lines for branch, mobile, e-mail and GSTIN join the stack only when filled, so a blank
    // one leaves no gap in the letterhead.
    QList<PdfTextBlock> lines{PdfTextBlock(doc.businessName, font(22, true), Qt::AlignHCenter)};
    if (!doc.branchName.isEmpty())
        lines << PdfTextBlock(doc.branchName, font(12, true), Qt::AlignHCenter);
    lines << PdfTextBlock(doc.address, font(8), Qt::AlignHCenter);
    if (!doc.phone.isEmpty())
        lines << PdfTextBlock(QStringLiteral("Mobile: ") + doc.phone, font(8), Qt::AlignHCenter);
    if (!doc.email.isEmpty())
        lines << PdfTextBlock(QStringLiteral("Email: ") + doc.email, font(8), Qt::AlignHCenter);
    if (!doc.gstin.isEmpty())
        lines << PdfTextBlock(QStringLiteral("GSTIN: ") + doc.gstin, font(8, true), Qt::AlignHCenter);
    qreal y = top + stack(painter, lines, kLeft, top, kContentWidth, 1);

    y += 10;
    const PdfTextBlock title(doc.title, font(13, true));
    // The 36 is the box padding, 18 on each side. A title 99 wide gets 100 for its text and a box
    // of 136; a longer one is capped so that the box stays within the content width, and wraps.
    const qreal titleWidth = std::min(title.naturalWidth() + 1, kContentWidth - 36);
    const qreal titleHeight = title.height(titleWidth);
    // Half of the width left over goes to the left of the box, which centres it. The height adds 7
    // above and 7 below the text.
    const QRectF box(kLeft + (kContentWidth - titleWidth - 36) / 2, y, titleWidth + 36, titleHeight + 14);
    if (painter) {
        setLine(*painter, kBoxLine);
        painter->drawRect(box);
        title.draw(*painter, QRectF(box.left() + 18, box.top() + 7, titleWidth, titleHeight));
    }
    y += box.height() + 10;
    if (painter) {
        setLine(*painter, kBoxLine);
        painter->drawLine(QPointF(kLeft, y), QPointF(kLeft + kContentWidth, y));
    }
    // y is an absolute position here, so the top is taken off again to return a height, with the
    // thickness of the rule included.
    return y + kBoxLine - top;
}

qreal InvoiceLayout::billInformation(QPainter *painter, qreal top) const
{
    const InvoiceDocument &doc = m_document;
    // The two boxes share the width 3 to 2 after the 8 points between them are set aside.
    const qreal leftWidth = (kContentWidth - 8) * 3 / 5;
    const qreal rightWidth = (kContentWidth - 8) * 2 / 5;
    const qreal rightX = kLeft + leftWidth + 8;

    QList<PdfTextBlock> customer{PdfTextBlock(QStringLiteral("BILL TO"), font(10, true)),
                                 PdfTextBlock(doc.customerName, font(9, true))};
    if (!doc.customerAddress.isEmpty())
        customer << PdfTextBlock(doc.customerAddress, font(8));
    if (!doc.customerMobile.isEmpty())
        customer << PdfTextBlock(QStringLiteral("Mobile: ") + doc.customerMobile, font(8));
    if (!doc.customerGstin.isEmpty())
        customer << PdfTextBlock(QStringLiteral("GSTIN: ") + doc.customerGstin, font(8));
    for (const QString &line : doc.supplyLines)
        customer << PdfTextBlock(line, font(8));
    // Measured at position 0, 0, because the height depends on the text and the width alone. The
    // width has to be the one used for drawing further down, or lines would wrap differently from
    // what was measured.
    const qreal leftHeight = stack(nullptr, customer, 0, 0, leftWidth - 2 * kPadX, 3) + 2 * kPadY;

    // Called once to measure and once to draw. The gap is put before each row but the first, so an
    // empty list has no height.
    auto infoRows = [&](QPainter *p, qreal rowsTop) {
        qreal y = rowsTop;
        for (qsizetype i = 0; i < doc.billInfo.size(); ++i) {
            if (i > 0)
                y += kRowGap;
            y += labelValueRow(p, doc.billInfo[i].label, doc.billInfo[i].value, font(8, true), font(8), rightX + kPadX,
                               y, rightWidth - 2 * kPadX);
        }
        return y - rowsTop;
    };
    const qreal rightHeight = infoRows(nullptr, 0) + 2 * kPadY;
    // Both boxes take the height of the taller side, so their bottom edges line up.
    const qreal height = std::max(leftHeight, rightHeight);
    if (painter) {
        setLine(*painter, kBoxLine);
        painter->drawRect(QRectF(kLeft, top, leftWidth, height));
        painter->drawRect(QRectF(rightX, top, rightWidth, height));
        stack(painter, customer, kLeft + kPadX, top + kPadY, leftWidth - 2 * kPadX, 3);
        infoRows(painter, top + kPadY);
    }
    return height;
}

QList<qreal> InvoiceLayout::columnWidths() const
{
    // Every column but Product is sized for its longest usual text; Product
    // takes what is left.
    QList<qreal> widths =
        m_document.gst ? QList<qreal>{26, 0, 44, 56, 62, 62, 38, 68} : QList<qreal>{32, 0, 70, 90, 100};
    // Product holds 0 at this point and adds nothing to the sum. The other columns take 356 on a
    // GST invoice (26 + 44 + 56 + 62 + 62 + 38 + 68) and 292 on a plain one, and Product gets the
    // rest of the content width.
    qreal fixed = 0;
    for (qreal width : widths)
        fixed += width;
    widths[1] = kContentWidth - fixed;
    return widths;
}

qreal InvoiceLayout::rowHeight(const QStringList &cells, bool heading) const
{
    // The loop follows the widths and not the cells: a missing cell measures as empty text, and
    // cells beyond the last column are ignored. The font and the inner width must be those of
    // drawRow(). A tallest text of 18 gives a row of 28.
    const QList<qreal> widths = columnWidths();
    const QFont cellFont = font(7, heading);
    qreal tallest = 0;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const QString text = cells.value(i);
        tallest = std::max(tallest, PdfTextBlock(text, cellFont, Qt::AlignHCenter).height(widths[i] - 2 * kCellPadX));
    }
    return tallest + 2 * kCellPadY;
}

void InvoiceLayout::drawRow(QPainter &painter, const QStringList &cells, bool heading, qreal top, qreal height) const
{
    const QList<qreal> widths = columnWidths();
    const QFont cellFont = font(7, heading);
    qreal x = kLeft;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const QRectF cell(x, top, widths[i], height);
        setLine(painter, kGridLine);
        painter.drawRect(cell);
        const PdfTextBlock text(cells.value(i), cellFont, Qt::AlignHCenter);
        const qreal textWidth = widths[i] - 2 * kCellPadX;
        const qreal textHeight = text.height(textWidth);
        // Centres each text vertically in the shared row height: a text 8 high in a row of 28
        // starts 10 below the top.
        text.draw(painter, QRectF(x + kCellPadX, top + (height - textHeight) / 2, textWidth, textHeight));
        x += widths[i];
    }
}

qreal InvoiceLayout::totalsSummary(QPainter *painter, qreal top) const
{
    // The box is 260 wide and ends at the right edge of the content, which leaves 244 inside the
    // padding for labels and values.
    const qreal width = 260;
    const qreal x = kLeft + kContentWidth - width;
    const qreal inner = width - 2 * kPadX;
    qreal y = top + kPadY;
    for (const InvoiceDocument::Row &row : m_document.totals)
        y += labelValueRow(painter, row.label, row.value, font(8), font(8), x + kPadX, y, inner) + kRowGap;
    // The cursor moves outside the painter checks, so the space around the rule is counted when
    // measuring too.
    y += 2;
    if (painter) {
        setLine(*painter, 0.8);
        painter->drawLine(QPointF(x + kPadX, y), QPointF(x + width - kPadX, y));
    }
    y += 4;
    y += labelValueRow(painter, m_document.grandTotal.label, m_document.grandTotal.value, font(12, true),
                       font(12, true), x + kPadX, y, inner);
    y += kPadY;
    // The frame comes last because its height is known only once the rows have been placed.
    if (painter) {
        setLine(*painter, kBoxLine);
        painter->drawRect(QRectF(x, top, width, y - top));
    }
    return y - top;
}

qreal InvoiceLayout::paymentSummary(QPainter *painter, qreal top) const
{
    struct Line {
        QString label;
        QString value;
        int size;
        bool bold;
    };
    // Each row has its own size and weight, and labelValueRow() gets that font for both sides, so
    // label and value match.
    const QList<Line> lines{
        {QStringLiteral("Payment Mode"), m_document.paymentMode, kDefaultTextSize, false},
        {QStringLiteral("Received Payment"), m_document.receivedPayment, 9, false},
        {QStringLiteral("Balance Amount"), m_document.balanceAmount, 9, true},
    };
    qreal y = top + kPadY;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            y += kRowGap;
        const QFont rowFont = font(lines[i].size, lines[i].bold);
        y += labelValueRow(painter, lines[i].label, lines[i].value, rowFont, rowFont, kLeft + kPadX, y,
                           kContentWidth - 2 * kPadX);
    }
    y += kPadY;
    if (painter) {
        setLine(*painter, kBoxLine);
        painter->drawRect(QRectF(kLeft, top, kContentWidth, y - top));
    }
    return y - top;
}

qreal InvoiceLayout::amountInWords(QPainter *painter, qreal top) const
{
    const PdfTextBlock words(QStringLiteral("Amount in Words: ") + m_document.amountInWords, font(9, true));
    // Passing one block through stack() measures and, with a painter, draws in the same call. The
    // padding is added afterwards, 6 above and 6 below.
    const qreal height = stack(painter, {words}, kLeft + kPadX, top + kPadY, kContentWidth - 2 * kPadX, 0);
    if (painter) {
        setLine(*painter, kBoxLine);
        painter->drawRect(QRectF(kLeft, top, kContentWidth, height + 2 * kPadY));
    }
    return height + 2 * kPadY;
}

qreal InvoiceLayout::paymentAndSignature(QPainter *painter, qreal top) const
{
    const qreal leftWidth = (kContentWidth - 10) * 3 / 5;
    const qreal rightWidth = (kContentWidth - 10) * 2 / 5;
    const qreal rightX = kLeft + leftWidth + 10;

    // Payment details: label column 105 points, ": ", then the value.
    auto details = [&](QPainter *p, qreal detailsTop) {
        const qreal x = kLeft + kPadX;
        const qreal inner = leftWidth - 2 * kPadX;
        qreal y = detailsTop +
                  stack(p, {PdfTextBlock(QStringLiteral("PAYMENT DETAILS"), font(9, true))}, x, detailsTop, inner, 0);
        // The colon has a column of its own, so a value that wraps continues under its own first
        // line and not under the label.
        const PdfTextBlock colon(QStringLiteral(": "), font(8));
        const qreal colonWidth = colon.naturalWidth() + 1;
        const qreal valueWidth = inner - 105 - colonWidth;
        for (const InvoiceDocument::Row &row : m_document.paymentDetails) {
            y += kRowGap;
            const PdfTextBlock label(row.label, font(8, true));
            const PdfTextBlock value(row.value, font(8));
            // The tallest of the three cells sets the row height, so a wrapped label or value does
            // not run into the next row.
            const qreal height = std::max({label.height(105), colon.height(colonWidth), value.height(valueWidth)});
            if (p) {
                label.draw(*p, QRectF(x, y, 105, height));
                colon.draw(*p, QRectF(x + 105, y, colonWidth, height));
                value.draw(*p, QRectF(x + 105 + colonWidth, y, valueWidth, height));
            }
            y += height;
        }
        return y - detailsTop;
    };
    const qreal leftHeight = details(nullptr, 0) + 2 * kPadY;

    // Signature: content centred and pushed to the bottom of an 86-point box.
    const qreal inner = rightWidth - 2 * kPadX;
    const PdfTextBlock signature(QStringLiteral("Authorized Signature"), font(8, true), Qt::AlignHCenter);
    const PdfTextBlock forName(QStringLiteral("For ") + m_document.businessName, font(8), Qt::AlignHCenter);
    const qreal signatureHeight = signature.height(inner);
    const qreal forHeight = forName.height(inner);
    // The 20 is free room to sign in and the 2 lies between the rule and the text. With two lines
    // of 10 the content needs 42, or 54 with padding, so the minimum of 86 applies.
    const qreal contentHeight = 20 + 2 + signatureHeight + forHeight;
    const qreal rightHeight = std::max<qreal>(86, contentHeight + 2 * kPadY);

    if (painter) {
        setLine(*painter, kBoxLine);
        // Unlike the boxes under the letterhead, these two keep their own heights and may end at
        // different levels.
        painter->drawRoundedRect(QRectF(kLeft, top, leftWidth, leftHeight), 4, 4);
        painter->drawRoundedRect(QRectF(rightX, top, rightWidth, rightHeight), 4, 4);
        details(painter, top + kPadY);
        // Positions are worked out from the bottom up, so spare height gathers above the rule. In
        // a box of 86 with lines of 10, the business name starts at 70, the signature text at 60
        // and the rule lies at 58.
        const qreal bottom = top + rightHeight - kPadY;
        const qreal forTop = bottom - forHeight;
        const qreal signatureTop = forTop - signatureHeight;
        const qreal ruleY = signatureTop - 2;
        // The rule spans 70 percent of the inner width and is centred on the whole box.
        const qreal ruleWidth = inner * 0.7;
        setLine(*painter, 0.8);
        painter->drawLine(QPointF(rightX + (rightWidth - ruleWidth) / 2, ruleY),
                          QPointF(rightX + (rightWidth + ruleWidth) / 2, ruleY));
        signature.draw(*painter, QRectF(rightX + kPadX, signatureTop, inner, signatureHeight));
        forName.draw(*painter, QRectF(rightX + kPadX, forTop, inner, forHeight));
    }
    // The taller box counts, so the cursor moves below both.
    return std::max(leftHeight, rightHeight);
}

} // namespace erp
