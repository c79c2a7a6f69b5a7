/*
 * Composes the GST filing papers into one landscape A4 report and draws it on a device or into PDF
 * bytes. The constructor does the whole conversion: it formats amounts, dates and texts into
 * string grids and appends them to the document body in print order. The methods leave that
 * document unchanged, so counting pages, rendering and writing the PDF work from the same content.
 * The page count sits in a mutable member that both counting and rendering fill.
 */
#include "services/printing/gst_filing_pdf.h"

#include "models/gst/gst_filing_rules.h"
#include "services/printing/a4_pdf_writer.h"
#include "services/printing/gst_filing_papers.h"
#include "services/printing/gst_return_papers.h"
#include "services/printing/pdf_fonts.h"
#include "utils/money_text.h"

#include <QPagedPaintDevice>

namespace erp {

namespace {

using Block = A4LandscapeReport::Block;
using Column = A4LandscapeReport::Column;

QString textOf(const QVariant &value)
{
    return GstFilingRules::text(value);
}

// Amounts still held as stored variants become numbers first, then print in the same form as the
// computed totals.
QString moneyOf(const QVariant &value)
{
    return MoneyText::reportPdf(GstFilingRules::number(value));
}

// The columns by title and weight; those from `firstRight` on hold amounts.
QList<Column> columnsOf(const QStringList &titles, const QList<double> &weights, qsizetype firstRight)
{
    QList<Column> columns;
    // A missing weight counts as 1.0, so an empty weight list gives equally weighted columns. With
    // ten titles and firstRight 5, columns 0 to 4 hold texts and 5 to 9 hold amounts.
    for (qsizetype i = 0; i < titles.size(); ++i)
        columns.append({titles.at(i), weights.value(i, 1.0), i >= firstRight});
    return columns;
}

} // namespace

GstFilingPdf::GstFilingPdf(const GstFilingPapers &papers)
{
    // Fonts first: a missing font file stops here, before anything is laid out.
    PdfFonts::families();
    // The title must be set before the header is built, because the header's first line takes it
    // from here; pdf() passes the same text to the writer.
    m_document.title = papers.businessName + QStringLiteral(" - GST FILING ASSISTANT");
    m_document.margin = kMargin;
    m_document.header = {Block::line(m_document.title, 18, true), Block::line(papers.filterLabel, 9), Block::space(8)};
    m_document.footerPoints = 8;

    QList<Block> &body = m_document.body;
    body.append(Block::line(QStringLiteral("GSTR-1 / GSTR-3B Working Summary"), 12, true));
    body.append(Block::space(6));
    const GstTaxTotals &sales = papers.salesTaxTotals;
    QList<QStringList> summary = {
        {QStringLiteral("Taxable Sales"), MoneyText::reportPdf(sales.taxable)},
        {QStringLiteral("Output CGST"), MoneyText::reportPdf(sales.cgst)},
        {QStringLiteral("Output SGST"), MoneyText::reportPdf(sales.sgst)},
        {QStringLiteral("Output IGST"), MoneyText::reportPdf(sales.igst)},
        {QStringLiteral("Potential ITC"), MoneyText::reportPdf(papers.potentialItc)},
        {QStringLiteral("Purchase Taxable"), MoneyText::reportPdf(papers.purchaseTaxTotals.taxable)},
        {QStringLiteral("Cancelled invoices excluded"), QString::number(papers.cancelledBills)}};
    // These lines carry variants: a double prints as money, while a value of another type keeps
    // its own string form.
    for (const auto &[label, value] : papers.summaryLines())
        summary.append(
            {label, value.typeId() == QMetaType::Double ? MoneyText::reportPdf(value.toDouble()) : value.toString()});
    body.append(
        Block::grid(columnsOf({QStringLiteral("Particular"), QStringLiteral("Value")}, {3, 2}, 1), summary, 9, 8, 0.6));

    body.append(Block::space(12));
    body.append(Block::line(QStringLiteral("GST Sales Register"), 11, true));
    GstDateTexts dateOf;
    QList<QStringList> saleRows;
    saleRows.reserve(papers.salesRegister.size());
    // Ten cells per bill, in the order of the titles below: five texts, then five amounts, which
    // is why the grid gets 5 as its first amount column. Adding or removing a cell means changing
    // the titles, the weights and perhaps that index too.
    for (const GstSaleEntry &row : papers.salesRegister)
        saleRows.append({dateOf(row.bill.billDate), textOf(row.bill.billNumber), row.supplyClass,
                         textOf(row.bill.customerName), textOf(row.bill.customerGst),
                         MoneyText::reportPdf(row.totals.taxable), MoneyText::reportPdf(row.totals.cgst),
                         MoneyText::reportPdf(row.totals.sgst), MoneyText::reportPdf(row.totals.igst),
                         moneyOf(row.bill.grandTotal)});
    body.append(Block::grid(
        columnsOf({QStringLiteral("Date"), QStringLiteral("Invoice"), QStringLiteral("Class"),
                   QStringLiteral("Customer"), QStringLiteral("GSTIN"), QStringLiteral("Taxable"),
                   QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("Total")},
                  {1.1, 1.4, 0.7, 2.6, 1.9, 1.3, 1.1, 1.1, 1.1, 1.3}, 5),
        saleRows, 6.5, 6));

    body.append(Block::space(12));
    body.append(Block::line(QStringLiteral("Purchase / Potential ITC Register"), 11, true));
    QList<QStringList> purchaseRows;
    purchaseRows.reserve(papers.purchaseRegister.size());
    // Eight cells: texts in 0 to 4, amounts in 5 to 7. Tax stands here as one GST figure, not
    // split by kind as in the sales register.
    for (const GstPurchaseEntry &row : papers.purchaseRegister)
        purchaseRows.append({dateOf(row.purchase.purchaseDate), textOf(row.purchase.purchaseNumber),
                             textOf(row.purchase.supplierName), textOf(row.purchase.supplierGstin),
                             textOf(row.purchase.supplierInvoiceNumber), MoneyText::reportPdf(row.totals.taxable),
                             MoneyText::reportPdf(row.totals.gst), MoneyText::reportPdf(row.potentialItc)});
    body.append(
        Block::grid(columnsOf({QStringLiteral("Date"), QStringLiteral("Purchase"), QStringLiteral("Supplier"),
                               QStringLiteral("GSTIN"), QStringLiteral("Supplier Inv"), QStringLiteral("Taxable"),
                               QStringLiteral("GST"), QStringLiteral("Potential ITC")},
                              {1.1, 1.4, 2.6, 1.9, 1.5, 1.3, 1.2, 1.3}, 5),
                    purchaseRows, 6.5, 6));

    // The GSTR-1 tables, each with its totals.
    for (const GstPaperTable &table : papers.paperTables()) {
        body.append(Block::space(12));
        body.append(Block::line(table.title, 11, true));
        // Turns one row of variants into printable texts. The totals row is passed with `dated`
        // false, because its cell in the date column is a blank text (column 3 of the B2B table,
        // for example) and not a stored date.
        const auto texts = [&table](const QVariantList &cells, bool dated, GstDateTexts &dates) {
            QStringList row;
            for (qsizetype i = 0; i < cells.size(); ++i) {
                // A double left of firstAmount is not money and goes through fixed2; from
                // firstAmount on it prints as money. Whole counts are not doubles, so they print
                // through textOf.
                const QVariant &cell = cells.at(i);
                if (dated && i == table.dateColumn)
                    row.append(dates(cell));
                else if (cell.typeId() == QMetaType::Double)
                    row.append(i >= table.firstAmount ? MoneyText::reportPdf(cell.toDouble())
                                                      : GstFilingRules::fixed2(cell.toDouble()));
                else
                    row.append(textOf(cell));
            }
            return row;
        };
        GstDateTexts dates;
        QList<QStringList> rows;
        for (const QVariantList &cells : table.rows)
            rows.append(texts(cells, true, dates));
        if (!table.totals.isEmpty())
            rows.append(texts(table.totals, false, dates));
        // No weights are passed, so the columns of these tables share one weight.
        body.append(Block::grid(columnsOf(table.header, {}, table.firstAmount), rows, 6.5, 6));
    }

    body.append(Block::space(10));
    body.append(Block::line(QStringLiteral("Note: This is a GST preparation aid. Final ITC eligibility, place of "
                                           "supply, reverse charge and filing should be reviewed before GST Portal "
                                           "submission."),
                            8));
}

int GstFilingPdf::pageCount() const
{
    // Lays the document out just to count, unless an earlier count or rendering already left the
    // number here.
    if (!m_pages)
        m_pages = A4LandscapeReport::pageCount(m_document);
    return *m_pages;
}

void GstFilingPdf::render(QPagedPaintDevice &device) const
{
    // Rendering returns its page count, so a later pageCount() needs no further layout.
    m_pages = A4LandscapeReport::render(device, m_document);
}

QByteArray GstFilingPdf::pdf() const
{
    // Drawing goes through render(), so writing the PDF records the page count as well.
    return A4PdfWriter::writeLandscape(m_document.title, [this](QPagedPaintDevice &device) { render(device); });
}

} // namespace erp
