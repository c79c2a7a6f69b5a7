/*
 * Turns the computed GSTR-1 tables and the HSN rows into paper tables of one common shape, so an
 * output can print them without knowing what each one means. Tables 4, 5 and 9B share one builder
 * steered by two flags; the others are put together in place. In each table the header, the rows
 * and the totals must keep the same number and order of columns, because firstAmount and
 * dateColumn are plain indexes into them. Most totals come from the sum functions of
 * GstReturnTables, while the HSN and document totals are added up as the rows are written.
 */
#include "services/printing/gst_return_papers.h"

namespace erp {

namespace {

// The order must match kAmountHeader, with IGST ahead of CGST and SGST. The HSN table uses another
// order and therefore lists its cells itself.
QVariantList amounts(const GstTaxTotals &totals)
{
    return {totals.taxable, totals.igst, totals.cgst, totals.sgst};
}

const QStringList kAmountHeader = {QStringLiteral("Taxable"), QStringLiteral("IGST"), QStringLiteral("CGST"),
                                   QStringLiteral("SGST")};

// Tables 4, 5 and 9B: a row per document and rate; the document's value
// stands first of the amounts, on each of its rate rows.
GstPaperTable documentTable(const QString &title, const QString &sheet, const QString &valueTitle,
                            const QList<GstDocumentRateRow> &rows, bool note, bool registered)
{
    // The date follows the document number, so it is column 3 after GSTIN, Buyer and number, or
    // column 1 when the buyer columns are left out. The 0 for firstAmount holds until the header
    // is complete.
    GstPaperTable table{title, sheet, {}, 0, registered ? 3 : 1, {}, {}};
    if (registered)
        table.header << QStringLiteral("GSTIN") << QStringLiteral("Buyer");
    table.header << (note ? QStringLiteral("Note") : QStringLiteral("Invoice"))
                 << (note ? QStringLiteral("Note Date") : QStringLiteral("Date"));
    if (note)
        table.header << QStringLiteral("Original Invoice");
    table.header << QStringLiteral("Place of Supply") << QStringLiteral("Rate %") << valueTitle << kAmountHeader;
    // The last five columns are the document value and the four amounts. A registered invoice
    // table has 11 columns, giving 6; with the Original Invoice column it has 12, giving 7;
    // without buyer columns it has 9, giving 4.
    table.firstAmount = table.header.size() - 5;
    for (const GstDocumentRateRow &row : rows) {
        // The same two flags decide the cells as decided the header, in the same order; changing
        // one side alone would shift the amounts under wrong titles.
        QVariantList cells;
        if (registered)
            cells << row.gstin << row.name;
        cells << row.number << row.date;
        if (note)
            cells << row.original;
        cells << row.placeOfSupply << row.rate << row.value << amounts(row.totals);
        table.rows.append(cells);
    }
    // The values of a document's rate rows repeat, so they are not summed.
    table.totals = QVariantList(table.firstAmount + 1, QString());
    // The blank texts reach through the value column: with firstAmount 6 there are seven, at 0 to
    // 6, and the four sums then land in 7 to 10. The label replaces the first blank.
    table.totals[0] = QStringLiteral("Total");
    table.totals << amounts(GstReturnTables::sum(rows));
    return table;
}

} // namespace

QList<GstPaperTable> GstReturnPapers::tables(const GstReturnTables &tables, const QList<GstHsnRow> &hsn)
{
    QList<GstPaperTable> papers;
    papers.append(documentTable(QStringLiteral("B2B Invoices (Table 4)"), QStringLiteral("B2B (4)"),
                                QStringLiteral("Invoice Value"), tables.b2b, false, true));
    // Unregistered buyers have no GSTIN and Buyer columns, so the rows begin with the invoice
    // number.
    papers.append(documentTable(QStringLiteral("B2C Large Invoices (Table 5)"), QStringLiteral("B2CL (5)"),
                                QStringLiteral("Invoice Value"), tables.b2cl, false, false));

    // Two describing columns come before the amounts, hence 2, and -1 marks a table without dates.
    GstPaperTable b2cs{QStringLiteral("B2C Others (Table 7), net of credit notes"),
                       QStringLiteral("B2CS (7)"),
                       QStringList{QStringLiteral("Place of Supply"), QStringLiteral("Rate %")} + kAmountHeader,
                       2,
                       -1,
                       {},
                       {}};
    for (const GstB2csRow &row : tables.b2cs)
        b2cs.rows.append(QVariantList{row.placeOfSupply, row.rate} + amounts(row.totals));
    // The blank text holds the place of the rate, which has no meaningful sum, and keeps the
    // amounts under their titles.
    b2cs.totals = QVariantList{QStringLiteral("Total"), QString()} + amounts(GstReturnTables::sum(tables.b2cs));
    papers.append(b2cs);

    GstPaperTable nil{QStringLiteral("Nil Rated and Exempt Supplies (Table 8)"),
                      QStringLiteral("Nil Exempt (8)"),
                      {QStringLiteral("Description"), QStringLiteral("Nil Rated / Exempt")},
                      1,
                      -1,
                      {},
                      {}};
    for (const GstNilRow &row : tables.nil)
        nil.rows.append({row.description, row.value});
    nil.totals = {QStringLiteral("Total"), GstReturnTables::sum(tables.nil)};
    papers.append(nil);

    // The original invoice stands after the note date, so the date stays in column 3 as for
    // invoices.
    papers.append(documentTable(QStringLiteral("Credit / Debit Notes to Registered Buyers (Table 9B)"),
                                QStringLiteral("CDNR (9B)"), QStringLiteral("Note Value"), tables.cdnr, true, true));

    // Amounts start at 4. GST % and Qty lie before that, so they are not printed as money.
    GstPaperTable hsnTable{QStringLiteral("HSN Summary (Table 12), net of credit notes"),
                           QStringLiteral("HSN Summary"),
                           {QStringLiteral("HSN/SAC"), QStringLiteral("GST %"), QStringLiteral("Qty"),
                            QStringLiteral("UQC"), QStringLiteral("Taxable"), QStringLiteral("CGST"),
                            QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("GST Total"),
                            QStringLiteral("Line Total")},
                           4,
                           -1,
                           {},
                           {}};
    // A spare row serves as the accumulator and relies on its amount members starting at zero.
    // Rate, quantity and unit are not gathered, since quantities in different units cannot be
    // added.
    GstHsnRow sum;
    for (const GstHsnRow &row : hsn) {
        hsnTable.rows.append({row.hsnCode, row.gstPercentage, row.quantity, row.unit, row.taxableAmount, row.cgst,
                              row.sgst, row.igst, row.gstTotal, row.total});
        sum.taxableAmount += row.taxableAmount;
        sum.cgst += row.cgst;
        sum.sgst += row.sgst;
        sum.igst += row.igst;
        sum.gstTotal += row.gstTotal;
        sum.total += row.total;
    }
    hsnTable.totals = {QStringLiteral("Total"),
                       QString(),
                       QString(),
                       QString(),
                       sum.taxableAmount,
                       sum.cgst,
                       sum.sgst,
                       sum.igst,
                       sum.gstTotal,
                       sum.total};
    papers.append(hsnTable);

    // The index 7 equals the number of columns, 0 to 6, so no column counts as an amount.
    GstPaperTable documents{QStringLiteral("Documents Issued (Table 13)"),
                            QStringLiteral("Docs (13)"),
                            {QStringLiteral("Nature of Document"), QStringLiteral("Series"), QStringLiteral("From"),
                             QStringLiteral("To"), QStringLiteral("Total"), QStringLiteral("Cancelled"),
                             QStringLiteral("Net Issued")},
                            7,
                            -1,
                            {},
                            {}};
    qsizetype total = 0;
    qsizetype cancelled = 0;
    for (const GstDocumentSeries &row : tables.documents) {
        // The counts go in as 64-bit integers and not as doubles, which keeps them whole on paper.
        // A series of 120 documents with 5 cancelled shows 115 net.
        documents.rows.append({row.nature, row.series, row.first, row.last, qint64(row.total), qint64(row.cancelled),
                               qint64(row.total - row.cancelled)});
        total += row.total;
        cancelled += row.cancelled;
    }
    // Net is taken from the two sums, which equals the sum of the net column.
    documents.totals = {QStringLiteral("Total"),  QString(), QString(), QString(), qint64(total), qint64(cancelled),
                        qint64(total - cancelled)};
    papers.append(documents);
    return papers;
}

} // namespace erp
