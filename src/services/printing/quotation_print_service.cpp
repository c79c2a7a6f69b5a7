/*
 * Gathers the texts of a quotation from its rows and the company identity into a
 * QuotationLayout::Document, then renders that to PDF bytes and, for print(), to the print dialog.
 * document() does the formatting from the values it is given, while loadCompany() reads the
 * identity it needs from the database. buildPdf() and print() go through both, so they produce the
 * same content.
 */
#include "services/printing/quotation_print_service.h"

#include "database/company/company_store.h"
#include "models/company/company_identity.h"
#include "models/gst/gst_states.h"
#include "models/products/product_unit.h"
#include "models/sales/gst_tax_rows.h"
#include "models/sales/quotation_conversion_rules.h"
#include "models/sales/sale_tax_heads.h"
#include "services/printing/a4_pdf_writer.h"
#include "services/printing/print_dialog_service.h"
#include "utils/app_date.h"
#include "utils/money.h"

#include <QPagedPaintDevice>

namespace erp {

namespace {

using Rules = QuotationConversionRules;

QString text(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QString::fromLatin1(key)));
}

} // namespace

QuotationLayout::Document QuotationPrintService::document(const QVariantMap &quotation, const QList<QVariantMap> &items,
                                                          const CompanyIdentity &company)
{
    QuotationLayout::Document doc;
    doc.businessName = company.businessName();
    doc.number = text(quotation, "quotation_number");
    doc.date = AppDate::displayStored(quotation.value(QStringLiteral("quotation_date")));
    doc.branch = text(quotation, "branch");
    const QStringList active = company.activeBranchNames();
    const QString first = active.isEmpty() ? QString() : active.first();
    doc.branchPhone = company.branchPhone(doc.branch.isEmpty() ? first : doc.branch);
    const QString trimmed = doc.branch.trimmed();
    doc.branchAddress = company.branchAddress(trimmed.isEmpty() ? first : trimmed);
    doc.customerName = text(quotation, "customer_name");
    doc.customerMobile = text(quotation, "customer_mobile");
    doc.customerGst = text(quotation, "customer_gst");
    doc.branchGstin = company.branchGstin(trimmed.isEmpty() ? first : trimmed);
    // Worked out from both GSTINs, so branchGstin and customerGst must be set before this line.
    doc.placeOfSupply = GstStates::label(SaleTaxHeads(doc.branchGstin, doc.customerGst).placeOfSupply());

    // Picks the five or seven column form. Headings and row cells must keep the same order and
    // count, because the layout chooses its widths from the number of headings and matches cells
    // by index.
    const bool plain = Rules::isWithoutTax(quotation);
    doc.columns = plain ? QStringList{QStringLiteral("#"), QStringLiteral("Item"), QStringLiteral("Qty"),
                                      QStringLiteral("Rate"), QStringLiteral("Total")}
                        : QStringList{QStringLiteral("#"),    QStringLiteral("Item"), QStringLiteral("HSN"),
                                      QStringLiteral("Qty"),  QStringLiteral("Rate"), QStringLiteral("GST"),
                                      QStringLiteral("Total")};
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap &item = items.at(i);
        const QString quantity =
            ProductUnit::quantity(item.value(QStringLiteral("quantity")), item.value(QStringLiteral("unit")));
        const QString rate = Rules::money(item.value(QStringLiteral("rate")));
        const QString total = Rules::money(item.value(QStringLiteral("total")));
        const QString name = text(item, "product_name");
        if (plain) {
            doc.rows.append({QString::number(i + 1), name, quantity, rate, total});
        } else {
            // Printed without decimals: a stored 18.0 becomes "18%".
            const QString gst =
                QString::number(Lenient::toDouble(item.value(QStringLiteral("gst_percentage"))), 'f', 0) +
                QLatin1Char('%');
            doc.rows.append({QString::number(i + 1), name, text(item, "hsn_code"), quantity, rate, gst, total});
        }
    }
    const auto money = [&quotation](const char *key) {
        return Rules::money(quotation.value(QString::fromLatin1(key)));
    };
    doc.totals.append({QStringLiteral("Subtotal"), money("subtotal")});
    doc.totals.append({QStringLiteral("Discount"), money("discount")});
    if (!plain) {
        doc.totals.append({QStringLiteral("Taxable Amount"), money("taxable_amount")});
        const auto amount = [&quotation](const char *key) {
            return Lenient::toDouble(quotation.value(QString::fromLatin1(key)));
        };
        // The three stored tax amounts go in together with the items, and each row that comes back
        // prints as a line of its own between the taxable amount and the grand total.
        for (const GstTaxRows::Row &tax : GstTaxRows::rateRows(items, amount("cgst"), amount("sgst"), amount("igst")))
            doc.totals.append({tax.label, Rules::money(tax.amount)});
    }
    // Has to be appended last: the layout styles the final entry as the grand total, whatever its
    // label.
    doc.totals.append({QStringLiteral("Grand Total"), money("grand_total")});
    doc.notes = text(quotation, "notes");
    return doc;
}

// Without a stored profile the identity is built from an empty map instead of failing here.
CompanyIdentity QuotationPrintService::loadCompany(Database &database)
{
    CompanyStore store(database);
    return CompanyIdentity(store.getCompanyProfile().value_or(QVariantMap()), store.getCompanyBranches(true));
}

QByteArray QuotationPrintService::buildPdf(const QVariantMap &quotation, const QList<QVariantMap> &items,
                                           Database &database)
{
    const QuotationLayout layout(document(quotation, items, loadCompany(database)));
    return A4PdfWriter::write(jobName(quotation), [&layout](QPagedPaintDevice &device) { layout.render(device); });
}

// The callback holds the layout by reference, which relies on printDocument() returning only when
// the dialog is done. The PDF bytes are written first, since the dialog takes a finished document.
// Its yes or no answer is not passed on to the caller.
void QuotationPrintService::print(const QVariantMap &quotation, const QList<QVariantMap> &items, Database &database,
                                  PrintDialogService &printDialog)
{
    const QuotationLayout layout(document(quotation, items, loadCompany(database)));
    const auto render = [&layout](QPagedPaintDevice &device) { layout.render(device); };
    const QByteArray pdf = A4PdfWriter::write(jobName(quotation), render);
    printDialog.printDocument(jobName(quotation), pdf, render);
}

QString QuotationPrintService::suggestedFileName(const QVariantMap &quotation)
{
    const QString number = text(quotation, "quotation_number");
    return (number.isEmpty() ? QStringLiteral("QUOTATION") : number) + QStringLiteral(".pdf");
}

// Passed to both the PDF writer and the print dialog. It has the same fallback as
// suggestedFileName() but no extension.
QString QuotationPrintService::jobName(const QVariantMap &quotation)
{
    const QString number = text(quotation, "quotation_number");
    return number.isEmpty() ? QStringLiteral("QUOTATION") : number;
}

} // namespace erp
