/*
 * Lays out a job card on A4 in two passes. The add methods only queue blocks, in print order;
 * render then has plan() give each block a page, a top and a height, and draws the placed blocks
 * through a painter scaled from points to device units. Heights come from the same text blocks and
 * fonts that draw() uses, so a change of font, padding or width in one of them must be repeated in
 * the other. A large box may be placed several times, once per page it spans, each time with its
 * own part of the text.
 */
#include "services/printing/service_job_card_layout.h"

#include "services/printing/pdf_fonts.h"
#include "services/printing/pdf_text_block.h"
#include "utils/erp_error.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace erp {

namespace {

// A4 in points. All layout is done in this unit, and the content width works out as 595.28 - 56 =
// 539.28.
constexpr qreal kPageWidth = 595.28;
constexpr qreal kPageHeight = 841.89;
constexpr qreal kMargin = 28;
constexpr qreal kWidth = kPageWidth - 2 * kMargin;
constexpr qreal kBoxPad = 7;
constexpr qreal kSectionPad = 6;
constexpr qreal kLargeMin = 55;
constexpr qreal kSignatureHeight = 70;
constexpr qreal kSignatureGap = 15;
constexpr qreal kFooterGap = 8;
// A section title moves to the next page unless this much of what follows
// fits below it.
constexpr qreal kKeepWithNext = 60;

// Sizes are whole points (the document fonts come in whole points); the
// half-point sizes of the design round down.
QFont labelFont(int points)
{
    return PdfFonts::font(points, true);
}

// "Label: " in bold, then the value wrapped in the rest of the width.
struct LabelledValue {
    PdfTextBlock label;
    PdfTextBlock value;
    // Must stay declared after label: members are initialised in declaration order, and this width
    // is measured from the finished label.
    qreal labelWidth;

    LabelledValue(const QString &name, const QString &text, int points)
        : label(name + QStringLiteral(": "), labelFont(points)), value(text, PdfFonts::font(points)),
          labelWidth(label.naturalWidth())
    {}

    qreal height(qreal width) const
    {
        // The value wraps in what the label leaves: in a width of 525.28 a label 60 wide leaves
        // 465.28. The floor of 1 keeps the width positive when the label alone fills the box.
        return std::max(label.height(width), value.height(std::max<qreal>(width - labelWidth, 1)));
    }

    void draw(QPainter &painter, const QRectF &rect) const
    {
        label.draw(painter, QRectF(rect.left(), rect.top(), labelWidth, rect.height()));
        value.draw(painter, QRectF(rect.left() + labelWidth, rect.top(), std::max<qreal>(rect.width() - labelWidth, 1),
                                   rect.height()));
    }
};

constexpr qreal kHalf = kWidth / 2;

// Shared by measuring and drawing, as is largeValue, so that both use one font.
PdfTextBlock largeLabel(const QString &label)
{
    return PdfTextBlock(label, labelFont(8));
}

PdfTextBlock largeValue(const QString &value)
{
    return PdfTextBlock(value, PdfFonts::font(9));
}

// The room a large box takes besides its value.
qreal largeFrame(const QString &label)
{
    // Three pads: above the label, between label and value, and below the value.
    return kBoxPad + largeLabel(label).height(kWidth - 2 * kBoxPad) + kBoxPad + kBoxPad;
}

} // namespace

void ServiceJobCardLayout::addCentredLine(const QString &text, const QFont &font, qreal gapBefore)
{
    m_blocks.append({Kind::line, {text}, font, gapBefore, 0});
}

void ServiceJobCardLayout::addTitleBox(const QString &title, qreal gapBefore, qreal gapAfter)
{
    m_blocks.append({Kind::title, {title}, labelFont(16), gapBefore, gapAfter});
}

void ServiceJobCardLayout::addRule(qreal gapAfter)
{
    m_blocks.append({Kind::rule, {}, QFont(), 0, gapAfter});
}

void ServiceJobCardLayout::addSectionTitle(const QString &title)
{
    // The gap of 10 above is dropped when the title opens a page after a break; the 5 below always
    // applies.
    m_blocks.append({Kind::section, {title}, labelFont(10), 10, 5});
}

void ServiceJobCardLayout::addSingleBox(const QString &label, const QString &value)
{
    m_blocks.append({Kind::single, {label, value}, QFont(), 0, 0});
}

void ServiceJobCardLayout::addTwoColumnBox(const QString &leftLabel, const QString &leftValue,
                                           const QString &rightLabel, const QString &rightValue)
{
    m_blocks.append({Kind::twoColumn, {leftLabel, leftValue, rightLabel, rightValue}, QFont(), 0, 0});
}

void ServiceJobCardLayout::addLargeBox(const QString &label, const QString &value)
{
    m_blocks.append({Kind::large, {label, value}, QFont(), 0, 0});
}

void ServiceJobCardLayout::addSignatureRow(const QString &left, const QString &right, qreal gapBefore)
{
    m_blocks.append({Kind::signatures, {left, right}, labelFont(8), gapBefore, 0});
}

void ServiceJobCardLayout::setFooter(const QString &footer)
{
    m_footer = footer;
}

// The second argument matters only for large boxes, where it is the part of the text being
// measured rather than the block's whole value. Its name hides the helper function, hence the
// qualified ::erp::largeValue call below.
qreal ServiceJobCardLayout::height(const Block &block, const QString &largeValue) const
{
    switch (block.kind) {
    case Kind::line:
        return PdfTextBlock(block.texts[0], block.font, Qt::AlignHCenter).height(kWidth);
    case Kind::title:
        // The 16 is the 8 above and 8 below that draw() takes off the title frame.
        return PdfTextBlock(block.texts[0], block.font).height(kWidth) + 16;
    case Kind::rule:
        return 1.2;
    case Kind::section:
        return PdfTextBlock(block.texts[0], block.font).height(kWidth) + 2 * kSectionPad;
    case Kind::single:
        return LabelledValue(block.texts[0], block.texts[1], 9).height(kWidth - 2 * kBoxPad) + 2 * kBoxPad;
    case Kind::twoColumn: {
        const qreal inner = kHalf - 2 * kBoxPad;
        const qreal left = LabelledValue(block.texts[0], block.texts[1], 8).height(inner);
        const qreal right = LabelledValue(block.texts[2], block.texts[3], 8).height(inner);
        // Both columns share the height of the taller one, and never less than 30.
        return std::max<qreal>(std::max(left, right) + 2 * kBoxPad, 30);
    }
    case Kind::large:
        return std::max(kLargeMin,
                        largeFrame(block.texts[0]) + ::erp::largeValue(largeValue).height(kWidth - 2 * kBoxPad));
    case Kind::signatures:
        return kSignatureHeight;
    }
    return 0;
}

QList<QList<ServiceJobCardLayout::Placed>> ServiceJobCardLayout::plan() const
{
    // Footer space is kept free on every page although only the last one shows it, since the last
    // page is not known while planning. A footer 12 high puts the limit at 841.89 - 28 - 12 - 8 =
    // 793.89.
    const qreal footerHeight = PdfTextBlock(m_footer, PdfFonts::font(8)).height(kWidth);
    const qreal bottom = kPageHeight - kMargin - footerHeight - kFooterGap;
    QList<QList<Placed>> pages(1);
    qreal y = kMargin;
    const auto newPage = [&] {
        pages.append(QList<Placed>());
        y = kMargin;
    };
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const Block &block = m_blocks[i];
        if (block.kind == Kind::large) {
            QString rest = block.texts[1];
            const qreal frame = largeFrame(block.texts[0]);
            const PdfTextBlock oneLine(QStringLiteral("X"), PdfFonts::font(9));
            // Each pass either places all the remaining text and stops, moves to a new page, or
            // places a part and goes on with the rest.
            for (;;) {
                const qreal whole = height(block, rest);
                if (y + whole <= bottom) {
                    pages.last().append({i, y, whole, rest});
                    y += whole;
                    break;
                }
                const qreal room = bottom - y - frame;
                // A part is started only where two lines of text fit beside the label and padding,
                // so no single line is stranded at the foot of a page. Room can be negative here,
                // which also leads to a new page.
                if (room < 2 * oneLine.height(kWidth)) {
                    newPage();
                    continue;
                }
                const qsizetype length = largeValue(rest).fittingLength(kWidth - 2 * kBoxPad, room);
                const QString head = rest.left(length);
                // The height is measured again for this part alone, so the border follows the text
                // it holds.
                pages.last().append({i, y, height(block, head), head});
                rest = rest.mid(length);
                // Line breaks at the split are dropped, otherwise the next page's box would open
                // with blank lines.
                while (rest.startsWith(QLatin1Char('\n')))
                    rest.remove(0, 1);
                newPage();
            }
            continue;
        }
        const qreal h = height(block);
        // Keeps a section title with its content. With a limit of 793.89, a title 24 high at y =
        // 700 needs 700 + 10 + 24 + 60 = 794 and so moves to the next page.
        const qreal keep = block.kind == Kind::section ? kKeepWithNext : 0;
        qreal gap = block.gapBefore;
        // The test on y stops a block too tall for any page from leaving an empty page behind: at
        // the top of a page it is placed regardless. The gap before a block is dropped after a
        // break, but the first block of the document keeps its own.
        if (y > kMargin && y + gap + h + keep > bottom) {
            newPage();
            gap = 0;
        }
        y += gap;
        pages.last().append({i, y, h, QString()});
        y += h + block.gapAfter;
    }
    return pages;
}

void ServiceJobCardLayout::draw(QPainter &painter, const Block &block, const Placed &placed) const
{
    const QRectF box(kMargin, placed.top, kWidth, placed.height);
    const QPen thin(Qt::black, 0.6);
    // Without a brush drawRect draws outlines only, so frames do not cover text.
    painter.setBrush(Qt::NoBrush);
    switch (block.kind) {
    case Kind::line:
        PdfTextBlock(block.texts[0], block.font, Qt::AlignHCenter).draw(painter, box);
        return;
    case Kind::title: {
        const PdfTextBlock title(block.texts[0], block.font);
        // The frame hugs the title with 22 on each side: a title 150 wide gets a frame of 194
        // starting at 28 + (539.28 - 194) / 2 = 200.64.
        const qreal width = title.naturalWidth() + 44;
        const QRectF frame(kMargin + (kWidth - width) / 2, placed.top, width, placed.height);
        painter.setPen(QPen(Qt::black, 1.2));
        painter.drawRect(frame);
        title.draw(painter, frame.adjusted(22, 8, -22, -8));
        return;
    }
    case Kind::rule:
        painter.fillRect(box, Qt::black);
        return;
    case Kind::section:
        painter.setPen(QPen(Qt::black, 0.8));
        painter.drawRect(box);
        PdfTextBlock(block.texts[0], block.font).draw(painter, box.adjusted(kSectionPad, kSectionPad, 0, 0));
        return;
    case Kind::single:
        painter.setPen(thin);
        painter.drawRect(box);
        LabelledValue(block.texts[0], block.texts[1], 9)
            .draw(painter, box.adjusted(kBoxPad, kBoxPad, -kBoxPad, -kBoxPad));
        return;
    case Kind::twoColumn: {
        painter.setPen(thin);
        painter.drawRect(box);
        const QRectF left(kMargin, placed.top, kHalf, placed.height);
        const QRectF right(kMargin + kHalf, placed.top, kHalf, placed.height);
        LabelledValue(block.texts[0], block.texts[1], 8)
            .draw(painter, left.adjusted(kBoxPad, kBoxPad, -kBoxPad, -kBoxPad));
        LabelledValue(block.texts[2], block.texts[3], 8)
            .draw(painter, right.adjusted(kBoxPad, kBoxPad, -kBoxPad, -kBoxPad));
        const qreal divider = std::max<qreal>(30, placed.height);
        painter.drawLine(QPointF(kMargin + kHalf, placed.top), QPointF(kMargin + kHalf, placed.top + divider));
        return;
    }
    case Kind::large: {
        painter.setPen(thin);
        painter.drawRect(box);
        const QRectF inner = box.adjusted(kBoxPad, kBoxPad, -kBoxPad, -kBoxPad);
        const PdfTextBlock label = largeLabel(block.texts[0]);
        const qreal labelHeight = label.height(inner.width());
        label.draw(painter, inner);
        // Draws the placed part, not the block's full text; the label above it is repeated on each
        // page the box continues on.
        largeValue(placed.value).draw(painter, inner.adjusted(0, labelHeight + kBoxPad, 0, 0));
        return;
    }
    case Kind::signatures: {
        // Two frames and the gap fill the content width: (539.28 - 15) / 2 = 262.14 each, the
        // second starting at 305.14.
        const qreal width = (kWidth - kSignatureGap) / 2;
        for (int side = 0; side < 2; ++side) {
            const QRectF frame(kMargin + side * (width + kSignatureGap), placed.top, width, placed.height);
            painter.setPen(QPen(Qt::black, 0.8));
            painter.drawRect(frame);
            const PdfTextBlock label(block.texts[side], block.font, Qt::AlignHCenter);
            const qreal labelHeight = label.height(width - 16);
            const qreal labelTop = frame.bottom() - 8 - labelHeight;
            const qreal lineY = labelTop - 5;
            painter.setPen(QPen(Qt::black, 0.6));
            painter.drawLine(QPointF(frame.left() + 8, lineY), QPointF(frame.right() - 8, lineY));
            label.draw(painter, QRectF(frame.left() + 8, labelTop, width - 16, labelHeight));
        }
        return;
    }
    }
}

int ServiceJobCardLayout::render(QPagedPaintDevice &device) const
{
    const QList<QList<Placed>> pages = plan();
    QPainter painter;
    if (!painter.begin(&device))
        throw GeneralError(QStringLiteral("Could not draw the job card"));
    // The smaller ratio keeps the proportions and fits both sides: a device of 4960 by 7016 gives
    // about 8.332 from the width and 8.334 from the height, so 8.332 is used.
    const qreal scale = std::min(device.width() / kPageWidth, device.height() / kPageHeight);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // The first page is already open once the painter has begun, so a new one is asked for
        // only from the second on.
        if (p > 0 && !device.newPage())
            throw GeneralError(QStringLiteral("Could not start a new page of the job card"));
        // The transform outlives a page; without the reset each page would be scaled on top of the
        // one before.
        painter.resetTransform();
        painter.scale(scale, scale);
        for (const Placed &placed : pages[p])
            draw(painter, m_blocks[placed.block], placed);
    }
    // Drawn after the loop, so it lands on the last page with that page's scale still set, in the
    // strip plan() kept free.
    const PdfTextBlock footer(m_footer, PdfFonts::font(8), Qt::AlignHCenter);
    const qreal footerHeight = footer.height(kWidth);
    footer.draw(painter, QRectF(kMargin, kPageHeight - kMargin - footerHeight, kWidth, footerHeight));
    painter.end();
    return static_cast<int>(pages.size());
}

} // namespace erp
