#include "services/printing/return_note_print_service.h"

#include "services/printing/print_dialog_service.h"

#include "models/reports/business_report_rules.h"
#include "models/returns/return_rules.h"
#include "services/printing/a4_pdf_writer.h"
#include "services/printing/pdf_fonts.h"
#include "services/printing/return_note_layout.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace erp {

namespace {

constexpr int kDefaultSize = 10;

QString rupees(const QVariant &paise)
{
    return QString::number(static_cast<double>(Lenient::toInt(paise)) / 100.0, 'f', 2);
}

QString amount(const Row &row, const char *column)
{
    return QStringLiteral("INR ") + rupees(row.value(QString::fromLatin1(column)));
}

// The first of the values that is not null, as text.
QString firstPresent(std::initializer_list<QVariant> values)
{
    for (const QVariant &value : values) {
        if (Lenient::isPresent(value))
            return Lenient::toText(value);
    }
    return QString();
}

QStringList lineCells(const Row &line)
{
    const QJsonDocument snapshot = QJsonDocument::fromJson(RowValue::text(line, QStringLiteral("snapshot")).toUtf8());
    if (!snapshot.isObject())
        throw FormatError(QStringLiteral("Return line snapshot is not a JSON object"));
    const QJsonObject item = snapshot.object();
    const auto field = [&](const char *key) {
        const QJsonValue value = item.value(QString::fromLatin1(key));
        return value.isNull() || value.isUndefined() ? QString() : value.toVariant().toString();
    };
    return {field("product_name") + QLatin1Char('\n') + field("hsn_code"),
            RowValue::text(line, QStringLiteral("quantity")),
            // The taxable part as the registers take it.
            rupees(QVariant(ReturnRules::taxablePaise(RowValue::integer(line, QStringLiteral("total_paise")),
                                                      RowValue::integer(line, QStringLiteral("cgst_paise")),
                                                      RowValue::integer(line, QStringLiteral("sgst_paise")),
                                                      RowValue::integer(line, QStringLiteral("igst_paise"))))),
            rupees(line.value(QStringLiteral("cgst_paise"))), rupees(line.value(QStringLiteral("sgst_paise"))),
            rupees(line.value(QStringLiteral("igst_paise"))), rupees(line.value(QStringLiteral("total_paise")))};
}

} // namespace

namespace {

// The note's pages; `title` receives the document title.
ReturnNoteLayout noteLayout(const QString &branchAddress, const QString &businessName, const QString &branchGstin,
                            const Rows &lines, const Row &returnRow, const std::optional<QString> &noteNumber,
                            const Row &source, const Row &party, const QString &headOfficeTown, QString &documentTitle)
{
    const bool sale = RowValue::text(returnRow, QStringLiteral("kind")) == QLatin1String("sale");
    const QString title = sale ? (noteNumber ? QStringLiteral("Credit note") : QStringLiteral("Sales return statement"))
                               : (noteNumber ? QStringLiteral("Purchase return / debit note")
                                             : QStringLiteral("Purchase return statement"));
    const QString partyName =
        firstPresent({source.value(sale ? QStringLiteral("customer_name") : QStringLiteral("supplier_name")),
                      party.value(QStringLiteral("name"))});
    const QString partyGstin =
        firstPresent({source.value(sale ? QStringLiteral("customer_gst") : QStringLiteral("supplier_gstin")),
                      party.value(sale ? QStringLiteral("gst") : QStringLiteral("gstin"))});
    const QString sourceDate =
        firstPresent({source.value(sale ? QStringLiteral("bill_date") : QStringLiteral("purchase_date"))});
    const QString returnDate = RowValue::text(returnRow, QStringLiteral("return_date")).section(QLatin1Char('T'), 0, 0);

    QList<QStringList> rows;
    for (const Row &line : lines)
        rows << lineCells(line);

    const QFont base = PdfFonts::font(kDefaultSize);
    ReturnNoteLayout layout;
    layout.addLine(businessName, PdfFonts::font(20, true));
    layout.addLine(branchAddress, base);
    if (!branchGstin.isEmpty())
        layout.addLine(QStringLiteral("GSTIN: ") + branchGstin, base);
    layout.addLine(title, PdfFonts::font(16, true), 12);
    layout.addLine(noteNumber ? QStringLiteral("Note number: ") + *noteNumber
                              : QStringLiteral("Return reference: ") +
                                    RowValue::text(returnRow, QStringLiteral("request_key")),
                   base);
    layout.addLine(QStringLiteral("Date: ") + returnDate + QStringLiteral("    Branch: ") +
                       BusinessReportRules::branchName(returnRow.value(QStringLiteral("branch")), headOfficeTown),
                   base);
    layout.addLine(QStringLiteral("Original bill: ") + RowValue::text(returnRow, QStringLiteral("source_number")) +
                       QStringLiteral(" / ") + sourceDate,
                   base);
    layout.addLine((sale ? QStringLiteral("Customer: ") : QStringLiteral("Supplier: ")) + partyName, base);
    if (!partyGstin.isEmpty())
        layout.addLine(QStringLiteral("Party GSTIN: ") + partyGstin, base);
    layout.addLine(QStringLiteral("Reason: ") + RowValue::text(returnRow, QStringLiteral("reason")), base);
    layout.addLine(QStringLiteral("Amounts in INR"), PdfFonts::font(8), 16);
    layout.setTable({QStringLiteral("Item / HSN"), QStringLiteral("Qty"), QStringLiteral("Taxable"),
                     QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("Total")},
                    {4, 0.6, 1.2, 1.2, 1.2, 1.2, 1.2}, rows);
    layout.addLine(QStringLiteral("Total return: ") + amount(returnRow, "total_paise"),
                   PdfFonts::font(kDefaultSize, true), 16);
    layout.addLine(QStringLiteral("Bill due reduced: ") + amount(returnRow, "due_reduction_paise"), base);
    layout.addLine(QStringLiteral("Credit retained: ") + amount(returnRow, "credit_paise"), base);
    layout.addLine(QStringLiteral("Refund: ") + amount(returnRow, "refund_paise") + QStringLiteral(" / ") +
                       RowValue::text(returnRow, QStringLiteral("payment_mode")),
                   base);
    if (RowValue::integer(returnRow, QStringLiteral("refund_paise")) > 0)
        layout.addLine(QStringLiteral("Payment reference: ") + RowValue::text(returnRow, QStringLiteral("reference")),
                       base);
    layout.setFooter(QStringLiteral("Original bill remains unchanged"));
    documentTitle = title;
    return layout;
}

} // namespace

QByteArray ReturnNotePrintService::build(const QString &branchAddress, const QString &businessName,
                                         const QString &branchGstin, const Rows &lines, const Row &returnRow,
                                         const std::optional<QString> &noteNumber, const Row &source, const Row &party,
                                         const QString &headOfficeTown)
{
    QString title;
    const ReturnNoteLayout layout = noteLayout(branchAddress, businessName, branchGstin, lines, returnRow, noteNumber,
                                               source, party, headOfficeTown, title);
    return A4PdfWriter::write(title, [&](QPagedPaintDevice &device) { layout.render(device); });
}

void ReturnNotePrintService::print(const QString &branchAddress, const QString &businessName,
                                   const QString &branchGstin, const Rows &lines, const Row &returnRow,
                                   const std::optional<QString> &noteNumber, const Row &source, const Row &party,
                                   PrintDialogService &printDialog, const QString &headOfficeTown)
{
    QString title;
    const ReturnNoteLayout layout = noteLayout(branchAddress, businessName, branchGstin, lines, returnRow, noteNumber,
                                               source, party, headOfficeTown, title);
    const QByteArray pdf = A4PdfWriter::write(title, [&](QPagedPaintDevice &device) { layout.render(device); });
    printDialog.printDocument(QStringLiteral("Document"), pdf,
                              [layout](QPagedPaintDevice &device) { layout.render(device); });
}

} // namespace erp
