#include "services/printing/gst_filing_pdf.h"

#include "services/printing/a4_pdf_writer.h"
#include "services/printing/gst_filing_papers.h"
#include "services/printing/pdf_fonts.h"
#include "services/printing/pdf_glyph_batch.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <numeric>

namespace erp {

namespace {

using Piece = GstFilingPdf::Piece;

constexpr double kW = GstFilingPdf::kPageWidth;
constexpr double kH = GstFilingPdf::kPageHeight;
constexpr double kM = GstFilingPdf::kMargin;
constexpr double kTitlePoints = 18;
constexpr double kLabelPoints = 9;
constexpr double kFooterPoints = 8;
constexpr double kCellPad = 2.5;
// Fonts are made at twice the size and drawn at half scale, so sizes such as
// 6.5 points come out exactly although font sizes are whole pixels.
constexpr double kFontScale = 2;

QFont fontOf(double points, bool bold)
{
    return PdfFonts::font(static_cast<int>(std::lround(points * kFontScale)), bold);
}

// One number per size and weight.
int keyOf(double points, bool bold)
{
    return static_cast<int>(std::lround(points * kFontScale)) * 2 + (bold ? 1 : 0);
}

// Measures text at any size, one metrics object per size and weight.
class Measure {
public:
    double lineHeight(double points, bool bold) { return metrics(points, bold).height() / kFontScale; }
    double ascent(double points, bool bold) { return metrics(points, bold).ascent() / kFontScale; }
    // Registers repeat their dates, classes and amounts: each text is
    // measured once per size.
    double width(double points, bool bold, const QString &text)
    {
        QHash<QString, double> &known = m_widths[keyOf(points, bold)];
        auto it = known.constFind(text);
        if (it != known.cend())
            return it.value();
        const double measured = metrics(points, bold).horizontalAdvance(text) / kFontScale;
        known.insert(text, measured);
        return measured;
    }
    // A piece of text in the rectangle, marked as one line when it fits.
    Piece piece(const QRectF &rect, const QString &text, double points, bool bold, int flags)
    {
        const double measured = width(points, bold, text);
        return Piece{rect, text, points, bold, flags, false, false, measured <= rect.width() ? measured : -1};
    }
    // Height of the text wrapped into `room` points.
    double wrappedHeight(double points, bool bold, const QString &text, double room)
    {
        if (width(points, bold, text) <= room)
            return lineHeight(points, bold);
        const QRectF needed =
            metrics(points, bold)
                .boundingRect(QRectF(0, 0, room * kFontScale, 1e7), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
        return needed.height() / kFontScale;
    }

private:
    QFontMetricsF &metrics(double points, bool bold)
    {
        const int key = keyOf(points, bold);
        auto it = m_metrics.find(key);
        if (it == m_metrics.end())
            it = m_metrics.insert(key, QFontMetricsF(fontOf(points, bold)));
        return it.value();
    }
    QHash<int, QFontMetricsF> m_metrics;
    QHash<int, QHash<QString, double>> m_widths;
};

struct Table {
    QStringList headers;
    QList<double> weights;
    // Columns drawn right-aligned (amounts).
    int firstRightColumn = 0;
    double headerPoints = 0;
    double cellPoints = 0;
    // Share of the page width the table takes.
    double share = 1;
    QList<QStringList> rows;
};

// Lays blocks out top to bottom, starting a new page when one does not fit.
class Flow {
public:
    Flow(double top, double bottom) : m_top(top), m_bottom(bottom), m_y(top) { m_pages.append(QList<Piece>()); }

    void space(double points) { m_y += points; }

    void text(const QString &text, double points, bool bold)
    {
        const double height = m_measure.wrappedHeight(points, bold, text, kW - 2 * kM);
        fit(height);
        m_pages.last().append(m_measure.piece(QRectF(kM, m_y, kW - 2 * kM, height), text, points, bold,
                                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap));
        m_y += height;
    }

    void table(const Table &table)
    {
        const double width = (kW - 2 * kM) * table.share;
        const double total = std::accumulate(table.weights.begin(), table.weights.end(), 0.0);
        QList<double> x;
        QList<double> w;
        double left = kM;
        for (double weight : table.weights) {
            x.append(left);
            w.append(width * weight / total);
            left += w.last();
        }
        const double headerHeight = rowHeight(table.headers, w, table.headerPoints, true);
        const double firstHeight = table.rows.isEmpty() ? 0 : rowHeight(table.rows.first(), w, table.cellPoints, false);
        // The header row never stands alone at a page's foot.
        fit(headerHeight + firstHeight);
        place(table, table.headers, x, w, headerHeight, table.headerPoints, true);
        for (const QStringList &row : table.rows) {
            const double height = rowHeight(row, w, table.cellPoints, false);
            if (m_y + height > m_bottom && m_y > m_top + headerHeight) {
                newPage();
                place(table, table.headers, x, w, headerHeight, table.headerPoints, true);
            }
            place(table, row, x, w, height, table.cellPoints, false);
        }
    }

    QList<QList<Piece>> pages() const { return m_pages; }

private:
    void newPage()
    {
        m_pages.append(QList<Piece>());
        m_y = m_top;
    }

    void fit(double height)
    {
        if (m_y + height > m_bottom && m_y > m_top)
            newPage();
    }

    double rowHeight(const QStringList &cells, const QList<double> &widths, double points, bool bold)
    {
        double height = m_measure.lineHeight(points, bold);
        for (qsizetype i = 0; i < cells.size() && i < widths.size(); ++i) {
            if (!cells.at(i).isEmpty())
                height =
                    std::max(height, m_measure.wrappedHeight(points, bold, cells.at(i), widths.at(i) - 2 * kCellPad));
        }
        return height + 2 * kCellPad;
    }

    void place(const Table &table, const QStringList &cells, const QList<double> &x, const QList<double> &w,
               double height, double points, bool bold)
    {
        for (qsizetype i = 0; i < x.size(); ++i) {
            const QRectF cell(x.at(i), m_y, w.at(i), height);
            const int align =
                i >= table.firstRightColumn && table.firstRightColumn > 0 ? Qt::AlignRight : Qt::AlignLeft;
            m_pages.last().append(Piece{cell, {}, 0, false, 0, true, bold});
            const QString text = i < cells.size() ? cells.at(i) : QString();
            if (!text.isEmpty())
                m_pages.last().append(m_measure.piece(cell.adjusted(kCellPad, kCellPad, -kCellPad, -kCellPad), text,
                                                      points, bold,
                                                      align | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere));
        }
        m_y += height;
    }

    Measure m_measure;
    double m_top;
    double m_bottom;
    double m_y;
    QList<QList<Piece>> m_pages;
};

// Draws at twice the size under a half scale (see kFontScale). Pieces are
// gathered and drawn in a few calls (the PDF writer's cost is per call more
// than per line or glyph): shading under borders under text, text that fits
// on one line as glyph runs (see PdfGlyphBatch). Text that wraps is drawn on
// its own after what was gathered before it, so the text keeps its order.
class Drawer {
public:
    Drawer(QPainter &painter, const QPen &border, const QPen &ink) : m_painter(painter), m_border(border), m_ink(ink) {}

    // Shapes the page's one-line texts not met before, several per layout.
    void shape(const QList<Piece> &pieces)
    {
        QHash<int, QStringList> texts;
        for (const Piece &piece : pieces) {
            if (!piece.border && piece.lineWidth >= 0)
                texts[keyOf(piece.points, piece.bold)].append(piece.text);
        }
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            m_glyphs.shape(it.key(), fontOf(it.key()), it.value());
    }

    void text(const Piece &piece)
    {
        const int key = keyOf(piece.points, piece.bold);
        const QRectF &r = piece.rect;
        if (piece.lineWidth >= 0) {
            const double x = (piece.flags & Qt::AlignRight) ? r.right() - piece.lineWidth : r.left();
            m_glyphs.add(key, fontOf(key), piece.text, QPointF(x * kFontScale, r.top() * kFontScale));
            return;
        }
        flush();
        m_painter.setFont(fontOf(key));
        m_painter.drawText(
            QRectF(r.left() * kFontScale, r.top() * kFontScale, r.width() * kFontScale, r.height() * kFontScale + 1),
            piece.flags, piece.text);
    }

    void box(const Piece &piece)
    {
        const QRectF r(piece.rect.left() * kFontScale, piece.rect.top() * kFontScale, piece.rect.width() * kFontScale,
                       piece.rect.height() * kFontScale);
        if (piece.shade)
            m_shading.append(r);
        m_boxes.append(r);
    }

    // Draws what was gathered; called at least once a page.
    void flush()
    {
        if (!m_shading.isEmpty()) {
            m_painter.setPen(Qt::NoPen);
            m_painter.setBrush(QColor(0xEE, 0xEE, 0xEE));
            m_painter.drawRects(m_shading);
            m_painter.setBrush(Qt::NoBrush);
        }
        if (!m_boxes.isEmpty()) {
            m_painter.setPen(m_border);
            m_painter.drawRects(m_boxes);
        }
        m_painter.setPen(m_ink);
        m_glyphs.draw(m_painter);
        m_shading.clear();
        m_boxes.clear();
    }

private:
    const QFont &fontOf(int key)
    {
        auto it = m_fonts.constFind(key);
        if (it == m_fonts.cend())
            it = m_fonts.insert(key, ::erp::fontOf(key / 2 / kFontScale, key % 2 == 1));
        return it.value();
    }

    QPainter &m_painter;
    const QPen m_border;
    const QPen m_ink;
    QHash<int, QFont> m_fonts;
    PdfGlyphBatch m_glyphs;
    QList<QRectF> m_shading;
    QList<QRectF> m_boxes;
};

QString textOf(const QVariant &value)
{
    return GstFilingRules::text(value);
}

QString moneyOf(const QVariant &value)
{
    return GstFilingPdf::money(GstFilingRules::number(value));
}

Measure &sharedMeasure()
{
    static Measure measure;
    return measure;
}

} // namespace

QString GstFilingPdf::money(double value)
{
    return QStringLiteral("Rs ") + GstFilingRules::fixed2(value);
}

GstFilingPdf::GstFilingPdf(const GstFilingPapers &papers)
    : m_title(papers.businessName + QStringLiteral(" - GST FILING ASSISTANT")), m_filterLabel(papers.filterLabel)
{
    // Fonts first: a missing font file stops here, before anything is laid out.
    PdfFonts::families();
    Measure &measure = sharedMeasure();
    const double top = kM + measure.lineHeight(kTitlePoints, true) + measure.lineHeight(kLabelPoints, false) + 8;
    const double bottom = kH - kM - measure.lineHeight(kFooterPoints, false) - 4;
    Flow flow(top, bottom);
    GstDateTexts dateOf;

    flow.text(QStringLiteral("GSTR-1 / GSTR-3B Working Summary"), 12, true);
    flow.space(6);
    const GstTaxTotals &sales = papers.salesTaxTotals;
    flow.table({{QStringLiteral("Particular"), QStringLiteral("Value")},
                {3, 2},
                1,
                9,
                8,
                0.45,
                {{QStringLiteral("Taxable Sales"), money(sales.taxable)},
                 {QStringLiteral("Output CGST"), money(sales.cgst)},
                 {QStringLiteral("Output SGST"), money(sales.sgst)},
                 {QStringLiteral("Output IGST"), money(sales.igst)},
                 {QStringLiteral("Potential ITC"), money(papers.potentialItc)},
                 {QStringLiteral("Purchase Taxable"), money(papers.purchaseTaxTotals.taxable)},
                 {QStringLiteral("Cancelled invoices excluded"), QString::number(papers.cancelledBills)}}});

    flow.space(12);
    flow.text(QStringLiteral("GST Sales Register"), 11, true);
    Table salesTable{{QStringLiteral("Date"), QStringLiteral("Invoice"), QStringLiteral("Class"),
                      QStringLiteral("Customer"), QStringLiteral("GSTIN"), QStringLiteral("Taxable"),
                      QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("Total")},
                     {1.1, 1.4, 0.7, 2.6, 1.9, 1.3, 1.1, 1.1, 1.1, 1.3},
                     5,
                     6.5,
                     6,
                     1,
                     {}};
    salesTable.rows.reserve(papers.salesRegister.size());
    for (const GstSaleEntry &row : papers.salesRegister)
        salesTable.rows.append({dateOf(row.bill.billDate), textOf(row.bill.billNumber), row.supplyClass,
                                textOf(row.bill.customerName), textOf(row.bill.customerGst),
                                GstFilingPdf::money(row.totals.taxable), GstFilingPdf::money(row.totals.cgst),
                                GstFilingPdf::money(row.totals.sgst), GstFilingPdf::money(row.totals.igst),
                                moneyOf(row.bill.grandTotal)});
    flow.table(salesTable);

    flow.space(12);
    flow.text(QStringLiteral("Purchase / Potential ITC Register"), 11, true);
    Table purchaseTable{{QStringLiteral("Date"), QStringLiteral("Purchase"), QStringLiteral("Supplier"),
                         QStringLiteral("GSTIN"), QStringLiteral("Supplier Inv"), QStringLiteral("Taxable"),
                         QStringLiteral("GST"), QStringLiteral("Potential ITC")},
                        {1.1, 1.4, 2.6, 1.9, 1.5, 1.3, 1.2, 1.3},
                        5,
                        6.5,
                        6,
                        1,
                        {}};
    purchaseTable.rows.reserve(papers.purchaseRegister.size());
    for (const GstPurchaseEntry &row : papers.purchaseRegister)
        purchaseTable.rows.append({dateOf(row.purchase.purchaseDate), textOf(row.purchase.purchaseNumber),
                                   textOf(row.purchase.supplierName), textOf(row.purchase.supplierGstin),
                                   textOf(row.purchase.supplierInvoiceNumber), GstFilingPdf::money(row.totals.taxable),
                                   GstFilingPdf::money(row.totals.gst), GstFilingPdf::money(row.potentialItc)});
    flow.table(purchaseTable);

    flow.space(10);
    flow.text(QStringLiteral("Note: This is a GST preparation aid. Final ITC eligibility, place of supply, reverse "
                             "charge and filing should be reviewed before GST Portal submission."),
              8, false);
    m_pages = flow.pages();
}

void GstFilingPdf::render(QPagedPaintDevice &device) const
{
    QPainter painter(&device);
    const double scale = std::min(device.width() / kW, device.height() / kH);
    painter.scale(scale / kFontScale, scale / kFontScale);
    painter.setBrush(Qt::NoBrush);
    Measure &measure = sharedMeasure();
    const QPen border(QColor(0x75, 0x75, 0x75), 0.5 * kFontScale);
    Drawer drawer(painter, border, QPen(Qt::black));
    const double titleHeight = measure.lineHeight(kTitlePoints, true);
    const double labelHeight = measure.lineHeight(kLabelPoints, false);
    const double footerHeight = measure.lineHeight(kFooterPoints, false);
    const Piece title = measure.piece(QRectF(kM, kM, kW - 2 * kM, titleHeight), m_title, kTitlePoints, true,
                                      Qt::AlignLeft | Qt::AlignTop);
    const Piece label = measure.piece(QRectF(kM, kM + titleHeight, kW - 2 * kM, labelHeight), m_filterLabel,
                                      kLabelPoints, false, Qt::AlignLeft | Qt::AlignTop);
    for (qsizetype page = 0; page < m_pages.size(); ++page) {
        if (page > 0)
            device.newPage();
        drawer.shape(m_pages.at(page));
        drawer.text(title);
        drawer.text(label);
        for (const Piece &piece : m_pages.at(page)) {
            if (piece.border)
                drawer.box(piece);
            else
                drawer.text(piece);
        }
        drawer.text(measure.piece(QRectF(kM, kH - kM - footerHeight, kW - 2 * kM, footerHeight),
                                  QStringLiteral("Page %1 of %2").arg(page + 1).arg(m_pages.size()), kFooterPoints,
                                  false, Qt::AlignRight | Qt::AlignTop));
        drawer.flush();
    }
}

QByteArray GstFilingPdf::pdf() const
{
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0),
                             QPageLayout::Point);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(layout);
        writer.setResolution(72);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("BRIVANE ZURI ERP"));
        render(writer);
    }
    return A4PdfWriter::exactSheet(bytes, layout);
}

} // namespace erp
