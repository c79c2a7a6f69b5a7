/*
 * Turns the rows of one posted return into a printable note, either as PDF bytes or as a job for
 * the print dialog. Both entry points go through noteLayout, which queues text lines and one table
 * on a ReturnNoteLayout and hands the title back through an out parameter; a callback then renders
 * that layout onto the paint device. The order of calls is the order on paper: lines added before
 * setTable print above the table, later ones below it. Line snapshots are parsed while the layout
 * is built, so a bad one throws before the PDF writer runs.
 */
#include "services/printing/return_note_print_service.h"

#include "services/printing/print_dialog_service.h"

#include "models/company/head_office_place.h"
#include "models/gst/return_place_of_supply.h"
#include "models/returns/return_rules.h"
#include "services/printing/a4_pdf_writer.h"
#include "services/printing/pdf_fonts.h"
#include "services/printing/return_note_layout.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace erp {

namespace {

constexpr int kDefaultSize = 10;

// Table figures carry no currency of their own; the "Amounts in INR" line above the table states
// it once for all cells.
QString rupees(const QVariant &paise)
{
    return MoneyText::fixed2(Money::fromPaise(Lenient::toInt(paise)));
}

QString amount(const Row &row, const char *column)
{
    return MoneyText::inrPaise(Lenient::toInt(row.value(QString::fromLatin1(column))));
}

// The first of the values that is not null, as text.
QString firstPresent(std::initializer_list<QVariant> values)
{
    for (const QVariant &value : values) {
        if (Lenient::isPresent(value))
            return Lenient::toText(value);
    }
    // A null string reads as empty to the callers: the address and GSTIN lines are then left out,
    // while the name line still prints with its label alone.
    return QString();
}

QJsonObject snapshotOf(const Row &line)
{
    // Empty or malformed text parses to a null document, which is not an object, so it takes the
    // same throw as a JSON array does.
    const QJsonDocument snapshot = QJsonDocument::fromJson(RowValue::text(line, QStringLiteral("snapshot")).toUtf8());
    if (!snapshot.isObject())
        throw FormatError(QStringLiteral("Return line snapshot is not a JSON object"));
    return snapshot.object();
}

// The seven cells are matched by position with the headings and widths given to setTable in
// noteLayout; adding or moving a column means changing all three together.
QStringList lineCells(const Row &line)
{
    const QJsonObject item = snapshotOf(line);
    // A key that is absent comes back undefined and one stored as null comes back null; both
    // become empty text, so an old or partial snapshot still prints.
    const auto field = [&](const char *key) {
        const QJsonValue value = item.value(QString::fromLatin1(key));
        return value.isNull() || value.isUndefined() ? QString() : value.toVariant().toString();
    };
    // The item cell holds two text lines, name above HSN code. The newline stays when the code is
    // missing, leaving the second one blank.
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

// "CGST 9%: INR 95.34" for each head and rate the lines carry, CGST, SGST
// then IGST, each by rising rate; a head's rate is the line's GST rate (half
// of it for CGST and SGST), left out for a line that kept no rate.
QStringList headLines(const Rows &lines)
{
    // One map per head, keyed by the printed rate. QMap iterates in key order, which gives the
    // rising rates, and lines with the same rate add up under one key: two lines at 5 with
    // cgst_paise 250 each end as 500 under 2.5, printed as "CGST 2.5%".
    QMap<double, qint64> heads[3];
    const char *columns[3] = {"cgst_paise", "sgst_paise", "igst_paise"};
    for (const Row &line : lines) {
        // A snapshot without gst_percentage yields 0 here, so its tax gathers under key 0.
        const double rate = snapshotOf(line).value(QStringLiteral("gst_percentage")).toVariant().toDouble();
        for (int head = 0; head < 3; ++head) {
            const qint64 paise = RowValue::integer(line, QString::fromLatin1(columns[head]));
            // Skipping zero amounts keeps unused heads off the note, for example IGST when a line
            // carries only CGST and SGST.
            if (paise != 0)
                heads[head][head < 2 ? rate / 2 : rate] += paise;
        }
    }
    const QString names[3] = {QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST")};
    QStringList out;
    for (int head = 0; head < 3; ++head) {
        for (auto it = heads[head].cbegin(); it != heads[head].cend(); ++it) {
            // Key 0 drops the percentage, giving "CGST: " and the amount instead of a misleading
            // "CGST 0%: ".
            const QString rate =
                it.key() > 0 ? QLatin1Char(' ') + QString::number(it.key()) + QLatin1Char('%') : QString();
            out << names[head] + rate + QStringLiteral(": ") + MoneyText::inrPaise(it.value());
        }
    }
    return out;
}

} // namespace

namespace {

// The note's pages; `title` receives the document title.
ReturnNoteLayout noteLayout(const QString &branchAddress, const QString &businessName, const QString &branchGstin,
                            const Rows &lines, const Row &returnRow, const Row &source, const Row &party,
                            const QString &headOfficeTown, QString &documentTitle)
{
    // A number made only of spaces counts as none. The choice decides the title, the reference
    // line and the reverse charge line together, so they cannot disagree.
    const QString number = RowValue::text(returnRow, QStringLiteral("note_number")).trimmed();
    const std::optional<QString> noteNumber = number.isEmpty() ? std::nullopt : std::optional<QString>(number);
    const bool sale = RowValue::text(returnRow, QStringLiteral("kind")) == QLatin1String("sale");
    const QString title = sale ? (noteNumber ? QStringLiteral("Credit Note") : QStringLiteral("Sales return statement"))
                               : (noteNumber ? QStringLiteral("Purchase return / debit note")
                                             : QStringLiteral("Purchase return statement"));
    // Details stored with the source bill come before those of the party row, so the note names
    // the party as the bill did; the party row only fills what the bill lacks.
    const QString partyName =
        firstPresent({source.value(sale ? QStringLiteral("customer_name") : QStringLiteral("supplier_name")),
                      party.value(QStringLiteral("name"))});
    const QString partyGstin =
        firstPresent({source.value(sale ? QStringLiteral("customer_gst") : QStringLiteral("supplier_gstin")),
                      party.value(sale ? QStringLiteral("gst") : QStringLiteral("gstin"))});
    const QString partyAddress =
        firstPresent({source.value(sale ? QStringLiteral("customer_address") : QStringLiteral("supplier_address")),
                      party.value(QStringLiteral("address"))});
    const QString sourceDate =
        AppDate::format(source.value(sale ? QStringLiteral("bill_date") : QStringLiteral("purchase_date")), QString());
    // The note's own date as every other date on it: dd-MM-yyyy.
    const QString storedReturnDate = RowValue::text(returnRow, QStringLiteral("return_date"));
    // The second argument is the stored text up to the first 'T': "2024-05-01T10:30" gives
    // "2024-05-01", and text without a 'T' goes in whole.
    const QString returnDate = AppDate::format(storedReturnDate, storedReturnDate.section(QLatin1Char('T'), 0, 0));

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
    // An empty name leaves out the whole "Branch" part, label included, so the date line never
    // ends in a bare label.
    const QString branch = HeadOfficePlace::printedName(returnRow.value(QStringLiteral("branch")), headOfficeTown);
    layout.addLine(QStringLiteral("Date: ") + returnDate +
                       (branch.isEmpty() ? QString() : QStringLiteral("    Branch: ") + branch),
                   base);
    layout.addLine((sale ? QStringLiteral("Original invoice: ") : QStringLiteral("Original bill: ")) +
                       RowValue::text(returnRow, QStringLiteral("source_number")) +
                       (sourceDate.isEmpty() ? QString() : QStringLiteral(" dated ") + sourceDate),
                   base);
    layout.addLine((sale ? QStringLiteral("Recipient: ") : QStringLiteral("Supplier: ")) + partyName, base);
    // simplified() turns line breaks and runs of spaces into single spaces, so an address typed
    // over several lines follows its label as one paragraph.
    if (!partyAddress.isEmpty())
        layout.addLine(QStringLiteral("Address: ") + partyAddress.simplified(), base);
    if (!partyGstin.isEmpty())
        layout.addLine((sale ? QStringLiteral("Recipient GSTIN: ") : QStringLiteral("Supplier GSTIN: ")) + partyGstin,
                       base);
    // Place of supply and reverse charge are stated on sales returns only. The second also needs a
    // note number and a GST bill, with the bill type compared in any letter case.
    if (sale) {
        const QString place = ReturnPlaceOfSupply::text(partyGstin, branchGstin);
        if (!place.isEmpty())
            layout.addLine(QStringLiteral("Place of Supply: ") + place, base);
        // As the tax invoice it adjusts says: the shop, not the buyer, pays the tax.
        if (noteNumber &&
            RowValue::text(source, QStringLiteral("bill_type")).compare(QLatin1String("GST"), Qt::CaseInsensitive) == 0)
            layout.addLine(QStringLiteral("Tax payable on reverse charge: No"), base);
    }
    layout.addLine(QStringLiteral("Reason: ") + RowValue::text(returnRow, QStringLiteral("reason")), base);
    layout.addLine(QStringLiteral("Amounts in INR"), PdfFonts::font(8), 16);
    // This call fixes the table's place: the tax heads, totals and signature lines queued below
    // must stay after it.
    layout.setTable({QStringLiteral("Item / HSN"), QStringLiteral("Qty"), QStringLiteral("Taxable"),
                     QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("Total")},
                    {4, 0.6, 1.2, 1.2, 1.2, 1.2, 1.2}, rows);
    const QStringList heads = headLines(lines);
    // Only the first tax line gets the gap that sets the group off from the table; without any tax
    // there is neither line nor gap.
    for (qsizetype i = 0; i < heads.size(); ++i)
        layout.addLine(heads.at(i), base, i == 0 ? 12 : 0);
    // The total and its split are read from the return row, not summed from the table rows, so the
    // note shows what was posted.
    layout.addLine(QStringLiteral("Total return: ") + amount(returnRow, "total_paise"),
                   PdfFonts::font(kDefaultSize, true), 16);
    layout.addLine(QStringLiteral("Bill due reduced: ") + amount(returnRow, "due_reduction_paise"), base);
    layout.addLine(QStringLiteral("Credit retained: ") + amount(returnRow, "credit_paise"), base);
    layout.addLine(QStringLiteral("Refund: ") + amount(returnRow, "refund_paise") + QStringLiteral(" / ") +
                       RowValue::text(returnRow, QStringLiteral("payment_mode")),
                   base);
    // The refund line above prints even for a zero refund, but a payment reference has meaning
    // only when money was paid out.
    if (RowValue::integer(returnRow, QStringLiteral("refund_paise")) > 0)
        layout.addLine(QStringLiteral("Payment reference: ") + RowValue::text(returnRow, QStringLiteral("reference")),
                       base);
    layout.addLine(QStringLiteral("For ") + businessName, base, 28);
    // The gap of 24 above this line leaves room for the signature under the business name.
    layout.addLine(QStringLiteral("Authorised Signatory"), base, 24);
    layout.setFooter(QStringLiteral("Original bill remains unchanged"));
    documentTitle = title;
    return layout;
}

} // namespace

QByteArray ReturnNotePrintService::build(const QString &branchAddress, const QString &businessName,
                                         const QString &branchGstin, const Rows &lines, const Row &returnRow,
                                         const Row &source, const Row &party, const QString &headOfficeTown)
{
    // Filled by noteLayout, so the layout must be built before the title is passed to the writer.
    QString title;
    const ReturnNoteLayout layout =
        noteLayout(branchAddress, businessName, branchGstin, lines, returnRow, source, party, headOfficeTown, title);
    return A4PdfWriter::write(title, [&](QPagedPaintDevice &device) { layout.render(device); });
}

void ReturnNotePrintService::print(const QString &branchAddress, const QString &businessName,
                                   const QString &branchGstin, const Rows &lines, const Row &returnRow,
                                   const Row &source, const Row &party, PrintDialogService &printDialog,
                                   const QString &headOfficeTown)
{
    QString title;
    const ReturnNoteLayout layout =
        noteLayout(branchAddress, businessName, branchGstin, lines, returnRow, source, party, headOfficeTown, title);
    const QByteArray pdf = A4PdfWriter::write(title, [&](QPagedPaintDevice &device) { layout.render(device); });
    // The callback holds its own copy of the layout, so it does not depend on this function's
    // local still existing when the dialog draws. The PDF and the callback come from the same
    // layout and show the same content.
    printDialog.printDocument(QStringLiteral("Document"), pdf,
                              [layout](QPagedPaintDevice &device) { layout.render(device); });
}

} // namespace erp
