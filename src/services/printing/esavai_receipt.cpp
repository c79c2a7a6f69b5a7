/*
 * Draws a receipt on one A5 layout, either into PDF bytes or on a paged device the caller
 * supplies. pdf() passes render() to the PDF writer with the page size of sheet(), so both ways
 * share the same drawing code. render() sends lines, gaps and table rows to a PdfLinePage in
 * reading order: heading, bill details, items, totals. The item rows are collected in full before
 * any is drawn, because the column widths depend on the widest figure among them.
 */
#include "services/printing/esavai_receipt.h"

#include "services/printing/a4_pdf_writer.h"
#include "services/printing/pdf_fonts.h"
#include "services/printing/pdf_line_page.h"
#include "services/printing/print_dialog_service.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/money_text.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

// A5 in points, from 148 × 210 mm at 72 points to 25.4 mm; it has to agree with the size sheet()
// returns.
constexpr qreal kPageWidth = 419.5275590551181;
constexpr qreal kPageHeight = 595.275590551181;
constexpr qreal kMargin = 56.69291338582677 + 18.0;
constexpr int kTextPoints = 10;

// A stored number directly, else its text read as a number, else 0.
double amountOf(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Text such as "nan" or "inf" converts successfully, so the finite test is what turns it into
    // 0.
    return ok && std::isfinite(number) ? number : 0.0;
}

QString rupees(const QVariant &value)
{
    return MoneyText::pdf(amountOf(value));
}

// Column shares that fit the widest text of each figure column, headers
// included (cells keep 3 points of padding on each side, and a point more
// against rounding), so every amount a bill may carry prints whole; the work
// name gets the rest.
QList<qreal> columnShares(const QList<QStringList> &rows, const QFont &headerFont, const QFont &font)
{
    const QFontMetricsF headerMetrics(headerFont);
    const QFontMetricsF metrics(font);
    // The text width between the margins, about 419.53 - 149.39 = 270.14 points.
    const qreal width = kPageWidth - 2 * kMargin;
    QList<qreal> shares(rows.isEmpty() ? 0 : rows.first().size(), 0.0);
    qreal figures = 0;
    // Starts at 1 because column 0, the work name, gets what is left. Rows must have at least as
    // many cells as the first one.
    for (int column = 1; column < shares.size(); ++column) {
        qreal widest = 0;
        // Row 0 is the heading and is measured in its own bold font, which render() also uses to
        // draw it.
        for (int row = 0; row < rows.size(); ++row)
            widest = std::max(widest, (row == 0 ? headerMetrics : metrics).horizontalAdvance(rows[row].at(column)));
        // A widest text of 50 points takes 57 / 270.14, about 0.21 of the width.
        shares[column] = (widest + 7) / width;
        figures += shares[column];
    }
    // If the figures alone need the full width or more, the name's share stops at 0 instead of
    // turning negative.
    if (!shares.isEmpty())
        shares[0] = std::max(0.0, 1.0 - figures);
    return shares;
}

} // namespace

QByteArray EsavaiReceipt::pdf(const QVariantMap &bill, const QList<QVariantMap> &items, const QString &headOfficeTown)
{
    return A4PdfWriter::write(jobName(bill), sheet().pageSize(),
                              [&](QPagedPaintDevice &device) { render(device, bill, items, headOfficeTown); });
}

QPageLayout EsavaiReceipt::sheet()
{
    return PrintDialogService::sheet(QPageSize::A5);
}

// Bill number "12" gives "12.pdf"; the name also serves as the PDF's title.
QString EsavaiReceipt::jobName(const QVariantMap &bill)
{
    const QString number = bill.value(QStringLiteral("bill_number")).toString();
    return number.isEmpty() ? QStringLiteral("E-Sevai.pdf") : number + QStringLiteral(".pdf");
}

void EsavaiReceipt::render(QPagedPaintDevice &device, const QVariantMap &bill, const QList<QVariantMap> &items,
                           const QString &headOfficeTown)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw GeneralError(QStringLiteral("Could not draw the receipt"));
    const QFont text = PdfFonts::font(kTextPoints);
    const QFont bold = PdfFonts::font(kTextPoints, true);
    PdfLinePage page(device, painter, QSizeF(kPageWidth, kPageHeight), kMargin);
    page.line(QStringLiteral("BRIVANE ZURI - E-SEVAI"), PdfFonts::font(18, true));
    const QString town = headOfficeTown.trimmed();
    // A blank town drops the separator too, so the line then starts with "NON-GST RECEIPT".
    page.line((town.isEmpty() ? QString() : town + QStringLiteral(" | ")) + QStringLiteral("NON-GST RECEIPT"), text);
    page.gap(10);
    page.line(QStringLiteral("Bill No: ") + bill.value(QStringLiteral("bill_number")).toString(), text);
    // dd-MM-yyyy, as every other date the program prints.
    const QString storedDate = bill.value(QStringLiteral("bill_date")).toString();
    // The second argument is the stored text up to its first "T", which leaves off a time; text
    // without a "T" is passed whole.
    page.line(QStringLiteral("Date: ") + AppDate::format(storedDate, storedDate.section(QLatin1Char('T'), 0, 0)), text);
    const QString name = bill.value(QStringLiteral("customer_name")).toString().trimmed();
    page.line(QStringLiteral("Customer: ") + (name.isEmpty() ? QStringLiteral("Walk-in") : name), text);
    const QString mobile = bill.value(QStringLiteral("customer_mobile")).toString().trimmed();
    if (!mobile.isEmpty())
        page.line(QStringLiteral("Mobile: ") + mobile, text);
    page.gap(10);
    // The heading row goes in first, so a bill without items still has four columns to measure and
    // prints its headings.
    QList<QStringList> rows{
        {QStringLiteral("Work / Product"), QStringLiteral("Qty"), QStringLiteral("Rate"), QStringLiteral("Total")}};
    for (const QVariantMap &item : items) {
        // Whole quantities, halves upwards.
        const qint64 quantity = static_cast<qint64>(std::floor(amountOf(item.value(QStringLiteral("quantity"))) + 0.5));
        rows.append({item.value(QStringLiteral("item_name")).toString(), QString::number(quantity),
                     rupees(item.value(QStringLiteral("unit_price"))), rupees(item.value(QStringLiteral("total")))});
    }
    const QList<qreal> shares = columnShares(rows, bold, text);
    // The fonts must match those given to columnShares(), or an amount could be wider than the
    // column measured for it.
    for (int i = 0; i < rows.size(); ++i)
        page.row(rows.at(i), shares, i == 0 ? bold : text);
    page.gap(10);
    // Bills of another type go straight from the items to the divider and totals.
    if (bill.value(QStringLiteral("bill_type")).toString() == QLatin1String("ESAVAI")) {
        page.line(QStringLiteral("Cash Use (Bank): ") + rupees(bill.value(QStringLiteral("cash_use"))), text);
        page.line(QStringLiteral("Cash In: ") + rupees(bill.value(QStringLiteral("cash_in"))), text);
        page.line(QStringLiteral("Service Income: ") + rupees(bill.value(QStringLiteral("service_income"))), text);
    }
    page.divider();
    page.line(QStringLiteral("Bill Total: ") + rupees(bill.value(QStringLiteral("grand_total"))), bold);
    page.line(QStringLiteral("Received: ") + rupees(bill.value(QStringLiteral("received_amount"))), text);
    page.line(QStringLiteral("Payment: ") + bill.value(QStringLiteral("payment_mode")).toString(), text);
    page.gap(12);
    page.line(QStringLiteral("Thank you."), text);
}

} // namespace erp
