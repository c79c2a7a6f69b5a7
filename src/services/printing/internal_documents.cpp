/*
 * Builds the plain text lines of a bill or an expense voucher and draws them one below the other.
 * The line functions decide the content, the render functions put it on a given device, and the
 * PDF functions run the same rendering through the A4 writer, so a print and a PDF show the same
 * text. The `developer` flag chooses between two sets of field names and labels, and must fit the
 * map that is passed in. A field absent from a bill reads as an empty text and leaves its line in
 * place.
 */
#include "services/printing/internal_documents.h"

#include "services/printing/a4_pdf_writer.h"
#include "services/printing/pdf_fonts.h"
#include "services/printing/pdf_line_page.h"
#include "services/printing/print_dialog_service.h"
#include "utils/erp_error.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

namespace erp {

namespace {

// In points: 20 / 25.4 * 72.
constexpr qreal kMargin = 56.69291338582677; // 20 mm
constexpr int kTextPoints = 11;
// Also in points: 148 by 210 mm here and 210 by 297 mm below. They have to agree with the page
// sizes given to the writer, which are chosen separately.
const QSizeF kA5(419.5275590551181, 595.275590551181);
const QSizeF kA4(595.275590551181, 841.8897637795276);

QString plain(const QVariant &value)
{
    return RowValue::plainText(value);
}

// Picks the field name for the kind of record. The developer name is the last argument although
// its flag comes first: column(true, "bill_number", "sale_number") gives "sale_number".
QString column(bool developer, const char *esavai, const char *sale)
{
    return QString::fromLatin1(developer ? sale : esavai);
}

// The first line large, the rest in text type.
void drawLines(QPagedPaintDevice &device, QSizeF sheet, const QStringList &lines)
{
    // The painter ends when it goes out of scope, also when a line throws. If it cannot begin, the
    // error leaves before anything is drawn.
    QPainter painter;
    if (!painter.begin(&device))
        throw GeneralError(QStringLiteral("Could not draw the document"));
    PdfLinePage page(device, painter, sheet, kMargin);
    const QFont text = PdfFonts::font(kTextPoints);
    // Position alone makes a line the heading: index 0 gets 20 point bold and 6 points of extra
    // space below. The line functions must therefore keep the heading first.
    for (int i = 0; i < lines.size(); ++i) {
        page.line(lines.at(i), i == 0 ? PdfFonts::font(20, true) : text);
        if (i == 0)
            page.gap(6);
    }
}

} // namespace

QStringList InternalDocuments::billLines(const QVariantMap &bill, const QList<QVariantMap> &items, bool developer)
{
    const QString number = bill.value(column(developer, "bill_number", "sale_number")).toString();
    QStringList lines = {QStringLiteral("BRIVANE ZURI"),
                         (developer ? QStringLiteral("Developer Sale ") : QStringLiteral("E-Sevai Bill ")) + number,
                         bill.value(column(developer, "bill_date", "sale_date")).toString(),
                         bill.value(QStringLiteral("customer_name")).toString() + QStringLiteral("  ") +
                             bill.value(QStringLiteral("customer_mobile")).toString()};
    // A developer sale has one product line and ignores `items`.
    if (developer)
        lines << bill.value(QStringLiteral("product_name")).toString();
    else {
        // With the plain texts 2, 5 and 10 a line ends in "2 x 5 = 10". The product is not worked
        // out here; the stored total is printed as it stands.
        for (const QVariantMap &item : items)
            lines << item.value(QStringLiteral("item_name")).toString() + QStringLiteral("  ") +
                         plain(item.value(QStringLiteral("quantity"))) + QStringLiteral(" x ") +
                         plain(item.value(QStringLiteral("unit_price"))) + QStringLiteral(" = ") +
                         plain(item.value(QStringLiteral("total")));
    }
    // Five closing lines follow in both cases, the remarks even when empty. A developer sale thus
    // has ten lines, and a bill has nine plus one for each item.
    lines << QStringLiteral("Total ") + MoneyText::inrAsStored(bill.value(column(developer, "grand_total", "amount")))
          << QStringLiteral("Received ") + MoneyText::inrAsStored(bill.value(QStringLiteral("received_amount")))
          << QStringLiteral("Balance ") + MoneyText::inrAsStored(bill.value(QStringLiteral("balance_amount")))
          << bill.value(QStringLiteral("payment_mode")).toString() + QStringLiteral(" / ") +
                 bill.value(QStringLiteral("payment_status")).toString()
          << bill.value(column(developer, "remarks", "notes")).toString();
    return lines;
}

QByteArray InternalDocuments::billPdf(const QVariantMap &bill, const QList<QVariantMap> &items, bool developer)
{
    // The page size comes from billSheet(), the same sheet a print uses. The lambda captures by
    // reference, so it may run only while this call lasts.
    return A4PdfWriter::write(billFileName(bill, developer), billSheet().pageSize(),
                              [&](QPagedPaintDevice &device) { renderBill(device, bill, items, developer); });
}

void InternalDocuments::renderBill(QPagedPaintDevice &device, const QVariantMap &bill, const QList<QVariantMap> &items,
                                   bool developer)
{
    // kA5 must stay in step with billSheet(), or the lines would be laid out for another sheet
    // than the one in use.
    drawLines(device, kA5, billLines(bill, items, developer));
}

QPageLayout InternalDocuments::billSheet()
{
    return PrintDialogService::sheet(QPageSize::A5);
}

QString InternalDocuments::billFileName(const QVariantMap &bill, bool developer)
{
    // Must read the same field as the title line in billLines(), so that the file and the printed
    // bill carry one number.
    return bill.value(column(developer, "bill_number", "sale_number")).toString() + QStringLiteral(".pdf");
}

QStringList InternalDocuments::voucherLines(const QVariantMap &expense, bool developer)
{
    QStringList lines = {QStringLiteral("BRIVANE ZURI - Expense Voucher"),
                         (developer ? QStringLiteral("Voucher DEV-") : QStringLiteral("Voucher ESV-")) +
                             plain(expense.value(QStringLiteral("id")))};
    // The order here is the printed order. Built once and shared by later calls.
    static const QStringList keys = {QStringLiteral("expense_date"),     QStringLiteral("branch"),
                                     QStringLiteral("category"),         QStringLiteral("description"),
                                     QStringLiteral("amount"),           QStringLiteral("payment_mode"),
                                     QStringLiteral("reference_number"), QStringLiteral("expense_status")};
    // The label is made from the field name: "payment_mode" prints as "payment mode: ". The
    // replacement works on a copy, because the untouched key is still needed for the lookup.
    for (const QString &key : keys)
        lines << QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')) + QStringLiteral(": ") +
                     plain(expense.value(key));
    return lines;
}

QByteArray InternalDocuments::voucherPdf(const QVariantMap &expense, bool developer)
{
    // The page size must match kA4, which renderVoucher() lays the lines out for.
    return A4PdfWriter::write(voucherFileName(expense), QPageSize(QPageSize::A4),
                              [&](QPagedPaintDevice &device) { renderVoucher(device, expense, developer); });
}

void InternalDocuments::renderVoucher(QPagedPaintDevice &device, const QVariantMap &expense, bool developer)
{
    drawLines(device, kA4, voucherLines(expense, developer));
}

QString InternalDocuments::voucherFileName(const QVariantMap &expense)
{
    // The id 12 gives "Expense-12.pdf".
    return QStringLiteral("Expense-") + plain(expense.value(QStringLiteral("id"))) + QStringLiteral(".pdf");
}

} // namespace erp
