#include "services/printing/gst_filing_pdf.h"

#include "services/printing/gst_filing_papers.h"
#include "services/printing/pdf_fonts.h"
#include "utils/app_date.h"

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

// Measures text at any size, one metrics object per size and weight.
class Measure {
public:
    double lineHeight(double points, bool bold) { return metrics(points, bold).height() / kFontScale; }
    double width(double points, bool bold, const QString &text)
    {
        return metrics(points, bold).horizontalAdvance(text) / kFontScale;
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
        const int key = static_cast<int>(std::lround(points * kFontScale)) * 2 + (bold ? 1 : 0);
        auto it = m_metrics.find(key);
        if (it == m_metrics.end())
            it = m_metrics.insert(key, QFontMetricsF(fontOf(points, bold)));
        return it.value();
    }
    QHash<int, QFontMetricsF> m_metrics;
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
        m_pages.last().append(Piece{QRectF(kM, m_y, kW - 2 * kM, height), text, points, bold,
                               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, false, false});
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
                m_pages.last().append(Piece{cell.adjusted(kCellPad, kCellPad, -kCellPad, -kCellPad), text, points, bold,
                                       align | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, false, false});
        }
        m_y += height;
    }

    Measure m_measure;
    double m_top;
    double m_bottom;
    double m_y;
    QList<QList<Piece>> m_pages;
};

void drawText(QPainter &painter, const Piece &piece)
{
    painter.save();
    painter.translate(piece.rect.topLeft());
    painter.scale(1 / kFontScale, 1 / kFontScale);
    painter.setFont(fontOf(piece.points, piece.bold));
    painter.drawText(QRectF(0, 0, piece.rect.width() * kFontScale, piece.rect.height() * kFontScale + 1), piece.flags,
                     piece.text);
    painter.restore();
}

QString dateOf(const QVariantMap &row, const char *column)
{
    return AppDate::format(row.value(QString::fromLatin1(column)));
}

QString textOf(const QVariantMap &row, const char *column)
{
    return GstFilingRules::text(row.value(QString::fromLatin1(column)));
}

QString moneyOf(const QVariantMap &row, const char *column)
{
    return GstFilingPdf::money(GstFilingRules::number(row.value(QString::fromLatin1(column))));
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
    for (const QVariantMap &row : papers.salesRegister)
        salesTable.rows.append({dateOf(row, "bill_date"), textOf(row, "bill_number"), textOf(row, "supply_class"),
                                textOf(row, "customer_name"), textOf(row, "customer_gst"),
                                moneyOf(row, "taxable_value"), moneyOf(row, "cgst_calc"), moneyOf(row, "sgst_calc"),
                                moneyOf(row, "igst_calc"), moneyOf(row, "grand_total")});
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
    for (const QVariantMap &row : papers.purchaseRegister)
        purchaseTable.rows.append({dateOf(row, "purchase_date"), textOf(row, "purchase_number"),
                                   textOf(row, "supplier_name"), textOf(row, "supplier_gstin"),
                                   textOf(row, "supplier_invoice_number"), moneyOf(row, "taxable_value"),
                                   moneyOf(row, "gst_calc"), moneyOf(row, "potential_itc")});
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
    painter.scale(scale, scale);
    Measure &measure = sharedMeasure();
    const double titleHeight = measure.lineHeight(kTitlePoints, true);
    const double labelHeight = measure.lineHeight(kLabelPoints, false);
    const double footerHeight = measure.lineHeight(kFooterPoints, false);
    const QPen border(QColor(0x75, 0x75, 0x75), 0.5);
    for (qsizetype page = 0; page < m_pages.size(); ++page) {
        if (page > 0)
            device.newPage();
        drawText(painter, {QRectF(kM, kM, kW - 2 * kM, titleHeight), m_title, kTitlePoints, true,
                           Qt::AlignLeft | Qt::AlignTop, false, false});
        drawText(painter, {QRectF(kM, kM + titleHeight, kW - 2 * kM, labelHeight), m_filterLabel, kLabelPoints, false,
                           Qt::AlignLeft | Qt::AlignTop, false, false});
        for (const Piece &piece : m_pages.at(page)) {
            if (piece.border) {
                if (piece.shade)
                    painter.fillRect(piece.rect, QColor(0xEE, 0xEE, 0xEE));
                painter.setPen(border);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(piece.rect);
                continue;
            }
            painter.setPen(Qt::black);
            drawText(painter, piece);
        }
        painter.setPen(Qt::black);
        drawText(painter, {QRectF(kM, kH - kM - footerHeight, kW - 2 * kM, footerHeight),
                           QStringLiteral("Page %1 of %2").arg(page + 1).arg(m_pages.size()), kFooterPoints, false,
                           Qt::AlignRight | Qt::AlignTop, false, false});
    }
}

QByteArray GstFilingPdf::pdf() const
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setResolution(72);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("BRIVANE ZURI ERP"));
        render(writer);
    }
    return bytes;
}

} // namespace erp
