#include "services/printing/gst_filing_papers.h"

#include "models/gst/gst_filing_view.h"
#include "utils/app_date.h"

namespace erp {

namespace {

QString textOf(const QVariantMap &row, const char *column)
{
    return GstFilingRules::text(row.value(QString::fromLatin1(column)));
}

double numberOf(const QVariantMap &row, const char *column)
{
    return GstFilingRules::number(row.value(QString::fromLatin1(column)));
}

QString firstFilled(const std::optional<QVariantMap> &row, std::initializer_list<const char *> columns)
{
    if (!row)
        return {};
    for (const char *column : columns) {
        const QString text = textOf(*row, column);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

XlsxWorkbookWriter::SheetRow textRow(const QStringList &texts)
{
    XlsxWorkbookWriter::SheetRow row;
    row.reserve(texts.size());
    for (const QString &text : texts)
        row.append(text);
    return row;
}

const QStringList kSalesHeader = {
    QStringLiteral("Date"),  QStringLiteral("Invoice"),   QStringLiteral("Class"),        QStringLiteral("Customer"),
    QStringLiteral("GSTIN"), QStringLiteral("Taxable"),   QStringLiteral("CGST"),         QStringLiteral("SGST"),
    QStringLiteral("IGST"),  QStringLiteral("GST Total"), QStringLiteral("Invoice Total")};

const char *const kSalesAmounts[] = {"taxable_value", "cgst_calc", "sgst_calc", "igst_calc", "gst_calc", "grand_total"};

} // namespace

QString GstDateTexts::operator()(const QVariantMap &row, const char *column)
{
    const QVariant value = row.value(QString::fromLatin1(column));
    if (value.typeId() != QMetaType::QString)
        return AppDate::format(value);
    const QString stored = value.toString();
    auto it = m_known.constFind(stored);
    if (it == m_known.cend())
        it = m_known.insert(stored, AppDate::format(stored));
    return it.value();
}

GstFilingPapers GstFilingPapers::from(GstFilingView &view, const QString &businessName, const QString &filterLabel)
{
    GstFilingPapers papers;
    papers.businessName = businessName;
    papers.filterLabel = filterLabel;
    papers.salesRegister = view.salesRegister();
    papers.purchaseRegister = view.purchaseRegister();
    papers.hsnRows = view.hsnRows();
    papers.twoBResults = view.twoBResults();
    papers.validationIssues = view.validationIssues();
    papers.salesTaxTotals = view.salesTaxTotals();
    papers.purchaseTaxTotals = view.purchaseTaxTotals();
    papers.potentialItc = view.potentialItc();
    papers.cancelledBills = view.cancelledPeriodBills().size();
    return papers;
}

QString GstFilingPapers::csvEscape(const QVariant &value)
{
    const QString text = GstFilingRules::text(value);
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString GstFilingPapers::salesCsv() const
{
    QStringList lines;
    lines.reserve(salesRegister.size() + 1);
    lines.append(kSalesHeader.join(QLatin1Char(',')));
    GstDateTexts dateOf;
    for (const QVariantMap &row : salesRegister) {
        QStringList cells = {csvEscape(dateOf(row, "bill_date")), csvEscape(row.value(QStringLiteral("bill_number"))),
                             csvEscape(row.value(QStringLiteral("supply_class"))),
                             csvEscape(row.value(QStringLiteral("customer_name"))),
                             csvEscape(row.value(QStringLiteral("customer_gst")))};
        for (const char *column : kSalesAmounts)
            cells.append(GstFilingRules::fixed2(numberOf(row, column)));
        lines.append(cells.join(QLatin1Char(',')));
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString GstFilingPapers::resultGstin(const GstReconciliation &result)
{
    const QString imported = firstFilled(result.imported, {"gstin"});
    return imported.isEmpty() ? firstFilled(result.erp, {"gstin"}) : imported;
}

QString GstFilingPapers::resultInvoice(const GstReconciliation &result)
{
    const QString imported = firstFilled(result.imported, {"invoice_number"});
    return imported.isEmpty() ? firstFilled(result.erp, {"invoice_number", "supplier_invoice_number"}) : imported;
}

QList<XlsxWorkbookWriter::Sheet> GstFilingPapers::workbookSheets() const
{
    using Row = XlsxWorkbookWriter::SheetRow;
    QList<XlsxWorkbookWriter::Sheet> sheets;
    GstDateTexts dateOf;

    sheets.append({QStringLiteral("GSTR Summary"),
                   {Row{businessName + QStringLiteral(" - GST Filing Assistant"), filterLabel},
                    Row{QStringLiteral("Taxable Sales"), salesTaxTotals.taxable},
                    Row{QStringLiteral("Output CGST"), salesTaxTotals.cgst},
                    Row{QStringLiteral("Output SGST"), salesTaxTotals.sgst},
                    Row{QStringLiteral("Output IGST"), salesTaxTotals.igst},
                    Row{QStringLiteral("Potential ITC"), potentialItc}}});

    XlsxWorkbookWriter::Sheet sales{QStringLiteral("Sales Register"), {textRow(kSalesHeader)}};
    for (const QVariantMap &row : salesRegister) {
        Row cells = textRow({dateOf(row, "bill_date"), textOf(row, "bill_number"), textOf(row, "supply_class"),
                             textOf(row, "customer_name"), textOf(row, "customer_gst")});
        for (const char *column : kSalesAmounts)
            cells.append(numberOf(row, column));
        sales.rows.append(cells);
    }
    sheets.append(sales);

    XlsxWorkbookWriter::Sheet purchases{
        QStringLiteral("Purchase ITC"),
        {textRow({QStringLiteral("Date"), QStringLiteral("Purchase"), QStringLiteral("Supplier"),
                  QStringLiteral("GSTIN"), QStringLiteral("Supplier Invoice"), QStringLiteral("Taxable"),
                  QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("GST"),
                  QStringLiteral("Potential ITC"), QStringLiteral("Status")})}};
    for (const QVariantMap &row : purchaseRegister) {
        Row cells = textRow({dateOf(row, "purchase_date"), textOf(row, "purchase_number"), textOf(row, "supplier_name"),
                             textOf(row, "supplier_gstin"), textOf(row, "supplier_invoice_number")});
        for (const char *column : {"taxable_value", "cgst_calc", "sgst_calc", "igst_calc", "gst_calc", "potential_itc"})
            cells.append(numberOf(row, column));
        cells.append(textOf(row, "itc_status"));
        purchases.rows.append(cells);
    }
    sheets.append(purchases);

    XlsxWorkbookWriter::Sheet hsn{
        QStringLiteral("HSN Summary"),
        {textRow({QStringLiteral("HSN/SAC"), QStringLiteral("GST %"), QStringLiteral("Qty"), QStringLiteral("Taxable"),
                  QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("GST Total"),
                  QStringLiteral("Line Total")})}};
    for (const GstHsnRow &row : hsnRows)
        hsn.rows.append(Row{row.hsnCode, row.gstPercentage, row.quantity, row.taxableAmount, row.cgst, row.sgst,
                            row.igst, row.gstTotal, row.total});
    sheets.append(hsn);

    XlsxWorkbookWriter::Sheet twoB{QStringLiteral("GSTR-2B Reconciliation"),
                                   {textRow({QStringLiteral("Status"), QStringLiteral("GSTIN"),
                                             QStringLiteral("Invoice"), QStringLiteral("Message")})}};
    for (const GstReconciliation &result : twoBResults)
        twoB.rows.append(textRow({result.status, resultGstin(result), resultInvoice(result), result.message}));
    sheets.append(twoB);

    XlsxWorkbookWriter::Sheet validation{QStringLiteral("Validation"),
                                         {textRow({QStringLiteral("Severity"), QStringLiteral("Type"),
                                                   QStringLiteral("Reference"), QStringLiteral("Message")})}};
    for (const GstIssue &issue : validationIssues)
        validation.rows.append(textRow({issue.severity, issue.type, issue.reference, issue.message}));
    sheets.append(validation);
    return sheets;
}

QByteArray GstFilingPapers::workbook() const
{
    return XlsxWorkbookWriter::write(workbookSheets());
}

} // namespace erp
