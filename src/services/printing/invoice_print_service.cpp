/*
 * Turns a bill and its lines, held as loosely keyed maps, into the texts of an InvoiceDocument,
 * has an InvoiceLayout draw them, and returns the PDF bytes or passes them to the print dialog.
 * Small readers pick values out of the maps by lists of alternative keys and settle what absent or
 * malformed ones become. document() builds on those readers and works out the figures, so the
 * layout receives finished strings. The overloads that take a session and a database first fetch
 * the seller through sellerDetails() and then join the same path.
 */
#include "services/printing/invoice_print_service.h"

#include "database/company/payment_settings_store.h"
#include "database/database_helper.h"
#include "database/sqlite/sql_executor.h"
#include "models/company/head_office_place.h"
#include "models/gst/gst_states.h"
#include "models/products/product_unit.h"
#include "models/sales/gst_tax_rows.h"
#include "models/sales/sale_tax_heads.h"
#include "services/printing/a4_pdf_writer.h"
#include "services/printing/invoice_layout.h"
#include "services/printing/pdf_fonts.h"
#include "services/printing/print_dialog_service.h"
#include "services/session/session_context.h"
#include "utils/amount_in_words.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/money_text.h"

#include <QPageLayout>
#include <QPageSize>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace erp {

namespace {

using Keys = std::initializer_list<const char *>;

// The value under the first key that is present; a null value counts as absent.
QVariant firstPresent(const QVariantMap &row, Keys keys)
{
    // Key order is priority: for {"quantity", "qty"} a row holding both yields quantity. Only an
    // absent or null value moves the search on, so an empty text under an earlier key still hides
    // a later one.
    for (const char *key : keys) {
        const QVariant value = row.value(QLatin1String(key));
        if (value.isValid() && !value.isNull())
            return value;
    }
    return {};
}

// `absent` stands in only when none of the keys has a value. A payment mode stored as empty text
// therefore prints empty, while a missing one prints Cash.
QString text(const QVariantMap &row, Keys keys, const QString &absent = QString())
{
    const QVariant value = firstPresent(row, keys);
    return value.isValid() ? Lenient::toText(value) : absent;
}

// A number from the text form of a value; none for text that is no finite
// number.
std::optional<double> parseNumber(const QVariant &value)
{
    // Text is trimmed first, so " 12.5 " reads as 12.5. Qt also parses words such as "inf" and
    // "nan" successfully; the finiteness check refuses them, which keeps them out of the sums and
    // the integer cast further down.
    bool ok = false;
    const double number = Lenient::isNumber(value) ? value.toDouble(&ok) : value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Absent values read as 0; present values that are no number read as
// `notANumber`.
double number(const QVariantMap &row, Keys keys, double notANumber = 0)
{
    // The two fallbacks must stay apart: `notANumber` is not a default for a missing value. With a
    // fallback of 100, a value of "abc" gives 100, but a row without the key gives 0.
    const QVariant value = firstPresent(row, keys);
    if (!value.isValid())
        return 0;
    return parseNumber(value).value_or(notANumber);
}

// A list is joined with commas after trimming and dropping blank entries, so "A1", " ", "B2"
// becomes "A1, B2". Any other value is taken as one text and not split. An empty result tells
// line() to leave the serial number out.
QString serialText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QVariantList || value.metaType().id() == QMetaType::QStringList) {
        QStringList serials;
        for (const QVariant &element : value.toList()) {
            const QString serial = Lenient::toText(element).trimmed();
            if (!serial.isEmpty())
                serials << serial;
        }
        return serials.join(QStringLiteral(", "));
    }
    return Lenient::toText(value).trimmed();
}

QString quantityText(double quantity)
{
    // Whole quantities print without decimals, so 3.0 gives "3". The size limit keeps the cast
    // within what qint64 can hold, since converting a larger double would be undefined; such
    // values take the other branch.
    if (quantity == std::trunc(quantity) && std::fabs(quantity) < 1e15)
        return QString::number(static_cast<qint64>(quantity));
    return MoneyText::fixed2(quantity);
}

QString dateText(const QString &stored)
{
    // A date that cannot be parsed is printed as it was stored rather than dropped.
    const std::optional<QDate> date = IsoDate::parseDate(stored);
    return date ? AppDate::display(*date) : stored;
}

// Builds the cells of one table row. Their number and order must match the columns set in
// document(): eight for a GST bill, five otherwise, with HSN, taxable amount and GST rate as the
// extra three. Change both places together.
InvoiceDocument::Line line(int position, const QVariantMap &item, bool gst)
{
    const QString name = text(item, {"product_name", "product", "name"});
    const QString serials = serialText(firstPresent(item, {"serial_numbers", "serial_number", "serials"}));
    const double quantity = number(item, {"quantity", "qty"});
    const double rate = number(item, {"rate", "price"});
    // Quantity times rate is used only when the stored amount is present but unreadable: 2 at 50
    // with amount "abc" gives 100. A line with no amount at all gives 0.
    const double amount = number(item, {"amount", "total"}, quantity * rate);
    // This call can throw for a unit that has no canonical form, which stops the whole document
    // and not just this line.
    const QString unit = ProductUnit::normalize(firstPresent(item, {"unit"}));

    InvoiceDocument::Line line;
    line.cells << QString::number(position)
               << (serials.isEmpty() ? name : name + QStringLiteral("\nSerial No: ") + serials);
    if (gst)
        line.cells << text(item, {"hsn_code", "hsn"});
    line.cells << quantityText(quantity) + QLatin1Char(' ') + unit << MoneyText::pdf(rate);
    if (gst) {
        line.cells << MoneyText::pdf(number(item, {"taxable_amount"}))
                   << MoneyText::fixed2(number(item, {"gst_percentage"})) + QLatin1Char('%');
    }
    line.cells << MoneyText::pdf(amount);
    return line;
}

// The bill's IGST: its own figure when it has one, else what its lines carry
// (a bill row may keep the inter-state tax on its lines only).
double billIgst(const QVariantMap &bill, const QList<QVariantMap> &items)
{
    // An absent or malformed figure reads as 0 here, so it is shows() that decides whether the
    // lines are consulted.
    const double own = number(bill, {"igst"});
    if (GstTaxRows::shows(own))
        return own;
    double lines = 0;
    for (const QVariantMap &item : items)
        lines += number(item, {"igst"});
    // Adding many doubles leaves tiny binary remainders, so the sum is rounded to paise before it
    // is used in headings and totals.
    return Money::roundPaise(lines);
}

QByteArray writePdf(const InvoiceLayout &layout)
{
    return A4PdfWriter::write(InvoicePrintService::kPrintJobName,
                              [&](QPagedPaintDevice &device) { layout.render(device); });
}

} // namespace

InvoiceDocument InvoicePrintService::document(const QVariantMap &bill, const QString &branch,
                                              const QList<QVariantMap> &items, const InvoiceCompanyDetails &company)
{
    InvoiceDocument doc;
    // The comparison ignores case, so "gst" counts too. Every other type, and a missing one, gives
    // a plain invoice. This flag also decides the supply lines, the table columns and the tax
    // rows, so it has to be set before them.
    doc.gst = text(bill, {"bill_type"}).toUpper() == QLatin1String("GST");
    doc.title = doc.gst ? QStringLiteral("TAX INVOICE") : QStringLiteral("INVOICE");

    doc.businessName = company.displayBusinessName();
    doc.branchName = HeadOfficePlace::printedName(branch, company.headOfficeTown);
    doc.address = company.letterheadAddress();
    doc.phone = company.letterheadPhone();
    doc.email = company.letterheadEmail();
    doc.gstin = company.letterheadGstin();

    doc.customerName = text(bill, {"customer_name", "customer", "customerName"});
    doc.customerMobile = text(bill, {"customer_mobile", "mobile", "customer_phone"});
    doc.customerAddress = text(bill, {"customer_address"}).trimmed();
    doc.customerGstin = text(bill, {"customer_gst"});
    if (doc.gst) {
        // The place of supply is worked out from the seller's and the customer's GSTIN, so both
        // must be filled in above. Its line is left out when it comes back empty; the reverse
        // charge line is printed on every GST bill.
        const SaleTaxHeads heads(doc.gstin, doc.customerGstin);
        if (!heads.placeOfSupply().isEmpty())
            doc.supplyLines << QStringLiteral("Place of Supply: ") + GstStates::label(heads.placeOfSupply());
        doc.supplyLines << QStringLiteral("Tax payable on reverse charge: No");
    }
    doc.billInfo = {
        {QStringLiteral("Bill No."), text(bill, {"bill_number", "invoice_number"})},
        {QStringLiteral("Date"), dateText(text(bill, {"bill_date", "date", "created_at"}))},
        {QStringLiteral("Type"), doc.gst ? QStringLiteral("GST") : QStringLiteral("BILL")},
    };

    // Worked out once and ahead of the columns, because the rate heading depends on it. The same
    // figure goes into the GST total fallback and the tax rows, which keeps heading and totals in
    // agreement.
    const double igst = billIgst(bill, items);
    doc.columns = doc.gst
                      ? QStringList{QStringLiteral("S.No"),        QStringLiteral("Product"), QStringLiteral("HSN"),
                                    QStringLiteral("Qty"),         QStringLiteral("Rate"),    QStringLiteral("Taxable"),
                                    GstTaxRows::rateHeading(igst), QStringLiteral("Amount")}
                      : QStringList{QStringLiteral("S.No"), QStringLiteral("Product"), QStringLiteral("Qty"),
                                    QStringLiteral("Rate"), QStringLiteral("Amount")};
    for (qsizetype i = 0; i < items.size(); ++i)
        doc.lines << line(static_cast<int>(i + 1), items[i], doc.gst);

    const double cgst = number(bill, {"cgst"});
    const double sgst = number(bill, {"sgst"});
    // The sum of the three taxes replaces only an unreadable total: 9 + 9 + 0 gives 18 for "abc".
    // A bill without gst_total prints 0.
    const double gstTotal = number(bill, {"gst_total"}, cgst + sgst + igst);
    const double grandTotal = number(bill, {"grand_total"});
    const double received = number(bill, {"advance_paid"});
    // An overpaid bill shows nothing due instead of a negative balance: 1000 with 400 received
    // leaves 600, with 1200 received it leaves 0.
    const double balance = std::max(0.0, grandTotal - received);

    doc.totals << InvoiceDocument::Row{QStringLiteral("Subtotal"), MoneyText::pdf(number(bill, {"subtotal"}))};
    if (doc.gst) {
        for (const GstTaxRows::Row &tax : GstTaxRows::rateRows(items, cgst, sgst, igst))
            doc.totals << InvoiceDocument::Row{tax.label, MoneyText::pdf(tax.amount)};
        doc.totals << InvoiceDocument::Row{QStringLiteral("GST Total"), MoneyText::pdf(gstTotal)};
    }
    doc.grandTotal = {QStringLiteral("GRAND TOTAL"), MoneyText::pdf(grandTotal)};

    doc.paymentMode = text(bill, {"payment_mode"}, QStringLiteral("Cash"));
    doc.receivedPayment = MoneyText::pdf(received);
    doc.balanceAmount = MoneyText::pdf(balance);
    // Throws when the total is too large to be put into words. As this happens while the texts are
    // built, printBill() fails before the dialog is called.
    doc.amountInWords = AmountInWords::amountInWords(grandTotal);

    const InvoicePaymentDetails &payment = company.payment;
    // All five rows are added even when their values are empty; whoever draws them has to deal
    // with blanks.
    doc.paymentDetails = {
        {QStringLiteral("UPI ID"), payment.upiId},
        {QStringLiteral("Bank Name"), payment.bankName},
        {QStringLiteral("Account Holder"), payment.accountHolderName},
        {QStringLiteral("Account Number"), payment.accountNumber},
        {QStringLiteral("IFSC Code"), payment.ifscCode},
    };
    doc.footer = QStringLiteral("Thank you for your business - ") + doc.businessName;
    return doc;
}

QByteArray InvoicePrintService::buildPdf(const QVariantMap &bill, const QString &branch,
                                         const QList<QVariantMap> &items, const InvoiceCompanyDetails &company)
{
    return writePdf(InvoiceLayout(document(bill, branch, items, company)));
}

InvoiceCompanyDetails InvoicePrintService::sellerDetails(SessionContext &session, DatabaseHelper &helper,
                                                         const QString &branch)
{
    // The reload has to come before session.company() is read, otherwise the letterhead would
    // carry whatever identity the session held earlier.
    session.reloadCompanyConfiguration(helper);
    return InvoiceCompanyDetails::forBranch(session.company(), branch, loadPaymentDetails(helper.database()));
}

QByteArray InvoicePrintService::buildPdf(const QVariantMap &bill, const QString &branch,
                                         const QList<QVariantMap> &items, SessionContext &session,
                                         DatabaseHelper &helper)
{
    return buildPdf(bill, branch, items, sellerDetails(session, helper, branch));
}

void InvoicePrintService::printBill(const QVariantMap &bill, const QString &branch, const QList<QVariantMap> &items,
                                    SessionContext &session, DatabaseHelper &helper, PrintDialogService &printDialog)
{
    printBill(bill, branch, items, sellerDetails(session, helper, branch), printDialog);
}

void InvoicePrintService::printBill(const QVariantMap &bill, const QString &branch, const QList<QVariantMap> &items,
                                    const InvoiceCompanyDetails &company, PrintDialogService &printDialog)
{
    // The result is dropped, so the call matters only for what it does, and it runs before the
    // layout is built.
    PdfFonts::families();
    const InvoiceLayout layout(document(bill, branch, items, company));
    const QByteArray pdf = writePdf(layout);
    // One layout serves both the PDF and the printer, so the two show the same texts. The callback
    // holds its own copy and does not depend on this function's local variable.
    printDialog.printDocument(kPrintJobName, pdf, [layout](QPagedPaintDevice &device) { layout.render(device); });
}

InvoicePaymentDetails InvoicePrintService::loadPaymentDetails(const SqlReader &db)
{
    // InvoicePaymentDetails is another name for PaymentSettings, so what the store reads is passed
    // on without conversion.
    return PaymentSettingsStore::read(db);
}

} // namespace erp
