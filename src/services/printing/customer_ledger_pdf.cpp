/*
 * Draws a customer's ledger statement on A4 pages, measuring each block before drawing it. build()
 * wraps render() in a PDF writer, and render() works from top to bottom: customer box, summary
 * cells, transactions, closing balance. A Pages object holds the shared vertical position: code
 * asks ensure() for room, draws at top(), then calls advance(), and skipping one of these steps
 * makes blocks overlap or run into the footer. All measures are in points on the A4 sheet, and
 * Pages scales the painter to the device. The totals are printed as the caller supplies them;
 * nothing is added up here.
 */
#include "services/printing/customer_ledger_pdf.h"

#include "models/customers/customer_due_rules.h"
#include "models/customers/customer_ledger.h"
#include "models/customers/customer_whatsapp_messages.h"
#include "services/printing/a4_pdf_writer.h"
#include "services/printing/pdf_fonts.h"
#include "services/printing/pdf_text_block.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <functional>

namespace erp {

namespace {

constexpr qreal kPageWidth = 595.28;
constexpr qreal kPageHeight = 841.89;
constexpr qreal kMargin = 28;
// 595.28 less two margins of 28 leaves 539.28 points for boxes and table.
constexpr qreal kContentWidth = kPageWidth - 2 * kMargin;
constexpr qreal kCellPad = 4;
constexpr qreal kBoxPad = 8;
constexpr qreal kGap = 10;
// Date, Particulars, Reference, Debit, Credit, Balance.
constexpr std::array<qreal, 6> kColumnShares{0.12, 0.33, 0.16, 0.13, 0.13, 0.13};

QString amount(double value)
{
    return MoneyText::pdf(value);
}

// One page after another: the header and footer on each, content below the
// header down to 10 points above the footer.
class Pages {
public:
    // The painter must already be active on the device, because the first page's header and footer
    // are drawn here. The footer is measured before begin(), which needs its height to place it,
    // and the lower limit for content follows from the same height.
    Pages(QPagedPaintDevice &device, QPainter &painter, const QString &business)
        : m_device(device), m_painter(painter), m_business(business)
    {
        // The smaller ratio keeps the whole sheet on the device when its proportions differ from
        // A4.
        m_scale = std::min(device.width() / kPageWidth, device.height() / kPageHeight);
        const PdfTextBlock footer(m_business + QStringLiteral(" - Customer Ledger"), PdfFonts::font(8),
                                  Qt::AlignHCenter);
        m_footerHeight = footer.height(kContentWidth);
        m_limit = kPageHeight - kMargin - m_footerHeight - kGap;
        begin();
    }

    qreal top() const { return m_top; }
    void advance(qreal height) { m_top += height; }
    // Room for a block of this height, on a new page when this one is full;
    // true when a new page was begun.
    bool ensure(qreal height)
    {
        // A page with nothing on it yet, give or take half a point, is never left for a new one.
        // Without that test a block taller than the page would leave a blank page behind and fit
        // no better on the next.
        if (m_top + height <= m_limit || m_top <= m_bodyTop + 0.5)
            return false;
        if (!m_device.newPage())
            throw GeneralError(QStringLiteral("Could not start a new page of the ledger"));
        // Resets the position to the top of the new page's body, so callers must read top() after
        // ensure(), not before.
        begin();
        return true;
    }

private:
    void begin()
    {
        // Scaling multiplies onto the current transform, so it starts from a clean one; otherwise
        // a scale of 2 would be 4 on the second page.
        m_painter.resetTransform();
        m_painter.scale(m_scale, m_scale);
        qreal y = kMargin;
        const PdfTextBlock name(m_business, PdfFonts::font(22, true), Qt::AlignHCenter);
        const qreal nameHeight = name.height(kContentWidth);
        name.draw(m_painter, QRectF(kMargin, y, kContentWidth, nameHeight));
        y += nameHeight + 2;
        const PdfTextBlock title(QStringLiteral("CUSTOMER LEDGER"), PdfFonts::font(14, true), Qt::AlignHCenter);
        const qreal titleHeight = title.height(kContentWidth);
        title.draw(m_painter, QRectF(kMargin, y, kContentWidth, titleHeight));
        y += titleHeight + 4;
        m_painter.setPen(QPen(Qt::black, 1));
        m_painter.drawLine(QPointF(kMargin, y), QPointF(kMargin + kContentWidth, y));
        // Both start equal; advance() moves m_top while m_bodyTop stays, which is how ensure()
        // recognises an untouched page.
        m_top = m_bodyTop = y + kGap;
        const PdfTextBlock footer(m_business + QStringLiteral(" - Customer Ledger"), PdfFonts::font(8),
                                  Qt::AlignHCenter);
        footer.draw(m_painter, QRectF(kMargin, kPageHeight - kMargin - m_footerHeight, kContentWidth, m_footerHeight));
    }

    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    QString m_business;
    qreal m_scale = 1;
    qreal m_footerHeight = 0;
    qreal m_limit = 0;
    qreal m_top = 0;
    qreal m_bodyTop = 0;
};

// The shares add up to 1, so the columns fill the content width exactly; Particulars gets 0.33 ×
// 539.28, about 178 points.
QList<qreal> columnWidths()
{
    QList<qreal> widths;
    for (qreal share : kColumnShares)
        widths.append(share * kContentWidth);
    return widths;
}

// The tallest wrapped cell sets the height of the whole row, plus 4 points of padding above and
// below. There must be at least as many widths as cells.
qreal rowHeight(const QStringList &cells, const QFont &font, const QList<qreal> &widths)
{
    qreal height = 0;
    for (qsizetype i = 0; i < cells.size(); ++i)
        height = std::max(height, PdfTextBlock(cells[i], font).height(widths[i] - 2 * kCellPad));
    return height + 2 * kCellPad;
}

// Expects the height that rowHeight() gave for the same cells, font and widths, since text is laid
// out in the same padded width. It draws at the given top and moves nothing; the caller advances
// the page.
void drawRow(QPainter &painter, const QStringList &cells, const QFont &font, Qt::Alignment alignment,
             const QList<qreal> &widths, qreal top, qreal height)
{
    qreal left = kMargin;
    painter.setPen(QPen(Qt::black, 0.5));
    for (qsizetype i = 0; i < cells.size(); ++i) {
        painter.drawRect(QRectF(left, top, widths[i], height));
        PdfTextBlock(cells[i], font, alignment)
            .draw(painter, QRectF(left + kCellPad, top + kCellPad, widths[i] - 2 * kCellPad, height - 2 * kCellPad));
        left += widths[i];
    }
}

} // namespace

QList<QVariantMap> CustomerLedgerPdf::statementRows(const Statement &s)
{
    // Both conditions must hold: a search made of spaces counts as none, but any other due filter
    // narrows the rows even without a search.
    if (s.dueFilter == CustomerDueRules::kAllTransactions && s.searchQuery.trimmed().isEmpty())
        return s.ledgerRows;
    QList<QVariantMap> rows;
    const QString type = QStringLiteral("type");
    // The opening row is taken from the whole ledger, as the filtered list may lack it, and it is
    // kept first.
    if (!s.ledgerRows.isEmpty() && RowValue::text(s.ledgerRows.first(), type) == QLatin1String("opening"))
        rows.append(s.ledgerRows.first());
    for (const QVariantMap &row : s.visibleRows) {
        // Skips an opening row in the listed rows, which would otherwise be printed twice.
        if (RowValue::text(row, type) != QLatin1String("opening"))
            rows.append(row);
    }
    return rows;
}

QStringList CustomerLedgerPdf::customerLines(const Statement &s)
{
    // The name has to stay at index 0, because render() sets that line in large bold type.
    QStringList lines{s.customer.name, QStringLiteral("Mobile: ") + s.customer.mobile};
    if (!s.customer.city.trimmed().isEmpty())
        lines.append(QStringLiteral("City: ") + s.customer.city);
    lines.append(QStringLiteral("Customer Type: ") + s.customer.customerType);
    lines.append(QStringLiteral("Branch: ") + s.branch);
    lines.append(QStringLiteral("Financial Year: ") + s.year);
    lines.append(QStringLiteral("Due Filter: ") + s.dueFilter);
    lines.append(QStringLiteral("Opening Balance: ") + amount(s.openingBalance));
    lines.append(QStringLiteral("Balance Type: ") + s.customer.openingBalanceType);
    lines.append(QStringLiteral("Outstanding Due: ") + amount(s.totalDue) + QLatin1Char(' ') +
                 CustomerWhatsAppMessages::billCount(s.dueBillCount));
    return lines;
}

QString CustomerLedgerPdf::fileName(const QString &customerName)
{
    // "A/B: Co" becomes "A_B_ Co_Ledger.pdf". Trimming comes after the replacement, and a name of
    // spaces alone ends up empty and takes the default.
    QString name = customerName;
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Customer");
    return name + QStringLiteral("_Ledger.pdf");
}

QByteArray CustomerLedgerPdf::build(const Statement &statement)
{
    // Capturing the statement by reference is enough, since the writer runs the drawing function
    // before it returns.
    return A4PdfWriter::write(QString(), [&statement](QPagedPaintDevice &device) { render(statement, device); });
}

void CustomerLedgerPdf::render(const Statement &s, QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw GeneralError(QStringLiteral("Could not draw the ledger"));
    Pages pages(device, painter, s.businessName);

    // The customer box.
    const QStringList lines = customerLines(s);
    QList<PdfTextBlock> blocks;
    // The box starts at 16 points of padding and grows by each line's wrapped height plus 2. The
    // total is needed first because the border is drawn before the text.
    qreal boxHeight = 2 * kBoxPad;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        blocks.append(PdfTextBlock(lines[i], i == 0 ? PdfFonts::font(16, true) : PdfFonts::font(10)));
        boxHeight += blocks.last().height(kContentWidth - 2 * kBoxPad) + 2;
    }
    pages.ensure(boxHeight);
    painter.setPen(QPen(Qt::black, 0.5));
    painter.drawRect(QRectF(kMargin, pages.top(), kContentWidth, boxHeight));
    qreal y = pages.top() + kBoxPad;
    // Repeats the width and the 2-point step used for measuring; if the two loops differ, the text
    // no longer fits the border.
    for (const PdfTextBlock &block : blocks) {
        const qreal height = block.height(kContentWidth - 2 * kBoxPad);
        block.draw(painter, QRectF(kMargin + kBoxPad, y, kContentWidth - 2 * kBoxPad, height));
        y += height + 2;
    }
    pages.advance(boxHeight + kGap);

    // The summary reads as a sum: Opening + Sales - Returns - Received = Balance.
    const QList<std::pair<QString, double>> cells{{QStringLiteral("Opening"), s.openingBalance},
                                                  {QStringLiteral("Sales"), s.totalSales},
                                                  {QStringLiteral("Returns"), s.totalReturned},
                                                  {QStringLiteral("Received"), s.totalReceived},
                                                  {QStringLiteral("Balance"), s.closingBalance}};
    // Five equal cells of 539.28 / 5, about 107.9 points.
    const qreal cellWidth = kContentWidth / static_cast<qreal>(cells.size());
    // Stands in for the amounts when measuring, so the row height allows for one line of bold
    // figures.
    const PdfTextBlock sample(QStringLiteral("Rs."), PdfFonts::font(10, true));
    const qreal summaryHeight = PdfTextBlock(QStringLiteral("Opening"), PdfFonts::font(8)).height(cellWidth) +
                                sample.height(cellWidth) + 2 * kBoxPad;
    pages.ensure(summaryHeight);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QRectF cell(kMargin + i * cellWidth, pages.top(), cellWidth, summaryHeight);
        painter.setPen(QPen(Qt::black, 0.5));
        painter.drawRect(cell);
        const PdfTextBlock label(cells[i].first, PdfFonts::font(8), Qt::AlignHCenter);
        const qreal labelHeight = label.height(cellWidth);
        label.draw(painter, QRectF(cell.left(), cell.top() + kBoxPad, cellWidth, labelHeight));
        PdfTextBlock(amount(cells[i].second), PdfFonts::font(10, true), Qt::AlignHCenter)
            .draw(painter, QRectF(cell.left(), cell.top() + kBoxPad + labelHeight, cellWidth, summaryHeight));
    }
    pages.advance(summaryHeight + kGap);

    // The transactions.
    const PdfTextBlock heading(QStringLiteral("Transactions"), PdfFonts::font(15, true));
    const qreal headingHeight = heading.height(kContentWidth);
    const QList<qreal> widths = columnWidths();
    const QStringList titles{QStringLiteral("Date"),  QStringLiteral("Particulars"), QStringLiteral("Reference"),
                             QStringLiteral("Debit"), QStringLiteral("Credit"),      QStringLiteral("Balance")};
    const QFont titleFont = PdfFonts::font(8, true);
    const QFont cellFont = PdfFonts::font(7);
    const qreal titleHeight = rowHeight(titles, titleFont, widths);
    // Asks for the heading, its gap and the title row together, so "Transactions" is not left
    // alone at the foot of a page.
    pages.ensure(headingHeight + 4 + titleHeight);
    heading.draw(painter, QRectF(kMargin, pages.top(), kContentWidth, headingHeight));
    pages.advance(headingHeight + 4);
    // Reads the position at the time of the call, so the same lambda serves the first title row
    // and those on later pages.
    auto drawTitles = [&] {
        drawRow(painter, titles, titleFont, Qt::AlignHCenter, widths, pages.top(), titleHeight);
        pages.advance(titleHeight);
    };
    drawTitles();
    // For debit and credit, where zero, a negative or a missing number reads "-"; 1250 reads "Rs.
    // 1250.00". The balance column goes straight to amount() and so prints zero and negative
    // values.
    const auto money = [](const QVariantMap &row, const QString &key) {
        const double value = Lenient::toDouble(row.value(key));
        return value > 0 ? amount(value) : QStringLiteral("-");
    };
    for (const QVariantMap &row : statementRows(s)) {
        const QStringList cellsOfRow{AppDate::displayStored(row.value(QStringLiteral("date"))),
                                     RowValue::text(row, QStringLiteral("particulars")),
                                     RowValue::text(row, QStringLiteral("reference")),
                                     money(row, QStringLiteral("debit")),
                                     money(row, QStringLiteral("credit")),
                                     amount(Lenient::toDouble(row.value(QStringLiteral("balance"))))};
        // Measured before asking for room, so a row moves to the next page whole.
        const qreal height = rowHeight(cellsOfRow, cellFont, widths);
        // A true result means a new page was begun; the titles are drawn first and move the
        // position down, and the row follows below them.
        if (pages.ensure(height))
            drawTitles();
        drawRow(painter, cellsOfRow, cellFont, Qt::AlignLeft, widths, pages.top(), height);
        pages.advance(height);
    }
    pages.advance(kGap);

    // The closing balance.
    const QFont closingFont = PdfFonts::font(13, true);
    const PdfTextBlock closingLabel(QStringLiteral("CLOSING BALANCE"), closingFont);
    const PdfTextBlock closingAmount(amount(s.closingBalance), closingFont, Qt::AlignRight);
    const qreal closingHeight = closingLabel.height(kContentWidth / 2) + 2 * kBoxPad;
    pages.ensure(closingHeight);
    painter.setPen(QPen(Qt::black, 0.5));
    painter.drawRect(QRectF(kMargin, pages.top(), kContentWidth, closingHeight));
    closingLabel.draw(painter, QRectF(kMargin + kBoxPad, pages.top() + kBoxPad, kContentWidth / 2, closingHeight));
    // The right half is shifted left by the padding, so the amount ends 8 points inside the
    // border, at 28 + 539.28 - 8 = 559.28.
    closingAmount.draw(painter, QRectF(kMargin + kContentWidth / 2 - kBoxPad, pages.top() + kBoxPad, kContentWidth / 2,
                                       closingHeight));
    painter.end();
}

} // namespace erp
