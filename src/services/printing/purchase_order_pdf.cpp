/*
 * Turns a purchase order row and its item rows into a ReturnNoteLayout, then writes that layout to
 * PDF bytes and, for print(), hands it to the print dialog as well. orderLayout() does the shared
 * composition, so build() and print() lay out the same content. Page breaks are worked out later,
 * when render() runs.
 */
#include "services/printing/purchase_order_pdf.h"

#include "models/products/product_unit.h"
#include "services/printing/a4_pdf_writer.h"
#include "services/printing/pdf_fonts.h"
#include "services/printing/print_dialog_service.h"
#include "services/printing/return_note_layout.h"
#include "utils/app_date.h"
#include "utils/json_writer.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include <nlohmann/json.hpp>

namespace erp {

namespace {

// 2 cm in points.
constexpr qreal kMargin = 72.0 * 2.0 / 2.54;
constexpr int kBodySize = 11;

// Call order decides position: lines added before setTable() print above the table, those added
// later below it.
ReturnNoteLayout orderLayout(const Row &order, const Rows &items)
{
    const QFont body = PdfFonts::font(kBodySize);
    ReturnNoteLayout layout;
    layout.setMargin(kMargin);
    layout.hideFooter();
    layout.addLine(QStringLiteral("PURCHASE ORDER"), PdfFonts::font(22, true));
    layout.addLine(RowValue::text(order, QStringLiteral("purchase_number")) + QStringLiteral(" | ") +
                       AppDate::format(order.value(QStringLiteral("purchase_date"))),
                   body);
    layout.addLine(QStringLiteral("Supplier: ") + RowValue::text(order, QStringLiteral("supplier_name")), body);
    layout.addLine(QStringLiteral("Branch: ") + RowValue::text(order, QStringLiteral("branch")), body);
    QList<QStringList> rows;
    rows.reserve(items.size());
    for (const Row &item : items) {
        // Five cells to match the five headings and widths; the layout looks up the width of each
        // cell by its index.
        rows << QStringList{
            RowValue::text(item, QStringLiteral("product_name")),
            ProductUnit::quantity(item.value(QStringLiteral("quantity")), item.value(QStringLiteral("unit"))),
            PurchaseOrderPdf::storedNumber(item.value(QStringLiteral("purchase_rate"))),
            PurchaseOrderPdf::storedNumber(item.value(QStringLiteral("gst_percentage"))) + QLatin1Char('%'),
            PurchaseOrderPdf::storedNumber(item.value(QStringLiteral("total")))};
    }
    // The numbers are shares of the content width. They add up to 11.4, so the product column gets
    // 4 / 11.4 of about 481.9 points, roughly 169.
    layout.setTable({QStringLiteral("Product"), QStringLiteral("Qty / Unit"), QStringLiteral("Rate"),
                     QStringLiteral("GST"), QStringLiteral("Total")},
                    {4, 2, 2, 1.4, 2}, rows, 16);
    layout.addLine(QStringLiteral("Grand Total: ") +
                       MoneyText::inrAsStored(order.value(QStringLiteral("grand_total")), QStringLiteral("0")),
                   PdfFonts::font(kBodySize, true), 12);
    layout.addLine(RowValue::text(order, QStringLiteral("notes")), body);
    layout.addLine(QStringLiteral("Purchase order only. This document is not a tax invoice or payment receipt."), body);
    return layout;
}

} // namespace

// Presence is tested before type: a missing value gives "0", a value that is not a number prints
// as its text, and only numbers reach the JSON writer.
QString PurchaseOrderPdf::storedNumber(const QVariant &value)
{
    if (!Lenient::isPresent(value))
        return QStringLiteral("0");
    if (!Lenient::isNumber(value))
        return Lenient::toText(value);
    return JsonWriter::text(JsonWriter::value(value));
}

QByteArray PurchaseOrderPdf::build(const Row &order, const Rows &items)
{
    const ReturnNoteLayout layout = orderLayout(order, items);
    return A4PdfWriter::write(RowValue::text(order, QStringLiteral("purchase_number")),
                              [&](QPagedPaintDevice &device) { layout.render(device); });
}

void PurchaseOrderPdf::print(const Row &order, const Rows &items, PrintDialogService &printDialog)
{
    const ReturnNoteLayout layout = orderLayout(order, items);
    const QString name = RowValue::text(order, QStringLiteral("purchase_number"));
    const QByteArray pdf = A4PdfWriter::write(name, [&](QPagedPaintDevice &device) { layout.render(device); });
    // The callback keeps its own copy of the layout, so it does not depend on this function's
    // locals. The dialog's answer is dropped, so the caller cannot tell a cancelled job from a
    // printed one.
    printDialog.printDocument(name + QStringLiteral(".pdf"), pdf,
                              [layout](QPagedPaintDevice &device) { layout.render(device); });
}

} // namespace erp
