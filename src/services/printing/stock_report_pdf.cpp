/*
 * Turns the product rows of a stock report and their ready-made totals into a landscape document
 * of blocks, and that document into PDF bytes. The grid's values are worked out from each product,
 * while the summary boxes print the totals as given, so the caller must pass totals that belong to
 * the same rows. Filtering and totalling are not done here.
 */
#include "services/printing/stock_report_pdf.h"

#include "models/products/inventory_stock_rules.h"
#include "models/products/product.h"
#include "utils/app_date.h"

namespace erp {

A4LandscapeReport::Document StockReportPdf::report(const Content &content)
{
    using R = InventoryStockRules;
    using Block = A4LandscapeReport::Block;
    A4LandscapeReport::Document report;
    report.title = QStringLiteral("INVENTORY STOCK REPORT");
    report.header = {Block::line(content.businessName, 20, true),
                     Block::space(3),
                     Block::line(report.title, 14, true),
                     Block::space(4),
                     Block::line(QStringLiteral("Generated: ") + AppDate::display(content.today), 9),
                     Block::space(12)};
    // The titles stand in the same order as the nine cells appended for each product below; a
    // column added, moved or removed here needs the same change there.
    const QList<A4LandscapeReport::Column> columns = {
        {QStringLiteral("Product"), 2.5},     {QStringLiteral("Category"), 1.5},
        {QStringLiteral("SKU"), 1.3},         {QStringLiteral("Stock"), 0.7},
        {QStringLiteral("Minimum"), 0.8},     {QStringLiteral("Purchase Price"), 1.2},
        {QStringLiteral("Stock Value"), 1.2}, {QStringLiteral("Sale Value"), 1.2},
        {QStringLiteral("Status"), 1.3}};
    QList<QStringList> rows;
    rows.reserve(content.shown.size());
    for (const Row &row : content.shown) {
        const Product product = Product::fromMap(row);
        // The stock is widened once for the two products below: 4 units bought at 250 and sold at
        // 300 give a stock value of 1000 and a sale value of 1200.
        const double stock = static_cast<double>(product.stock);
        rows.append({product.name, product.category, product.sku, QString::number(product.stock),
                     QString::number(product.minimumStock), R::money(product.purchasePrice),
                     R::money(product.purchasePrice * stock), R::money(stock * product.salePrice),
                     R::stockStatus(product.stock, product.minimumStock)});
    }
    const InventoryReportTotals &totals = content.shownTotals;
    // The boxes and the "Showing" line print even without rows; only the grid gives way to a
    // message. With 12 rows shown and an allCount of 80 the line reads "Showing 12 of 80
    // products".
    report.body = {
        Block::boxRow({{QStringLiteral("Products"), QString::number(content.shown.size())},
                       {QStringLiteral("Total Units"), QString::number(totals.units)},
                       {QStringLiteral("Purchase Value"), R::money(totals.purchaseValue)},
                       {QStringLiteral("Sale Value"), R::money(totals.saleValue)},
                       {QStringLiteral("Low Stock"), QString::number(totals.lowCount)},
                       {QStringLiteral("Out of Stock"), QString::number(totals.outOfStockCount)}}),
        Block::space(14),
        Block::line(QStringLiteral("Showing %1 of %2 products").arg(content.shown.size()).arg(content.allCount), 10,
                    true),
        Block::space(8),
        rows.isEmpty() ? Block::line(QStringLiteral("No matching products found."), 9)
                       : Block::grid(columns, rows, 7, 6.5)};
    return report;
}

QByteArray StockReportPdf::build(const Content &content)
{
    return A4LandscapeReport::pdf(report(content));
}

} // namespace erp
