#include "services/printing/stock_report_pdf.h"

#include "models/products/inventory_stock_rules.h"
#include "models/products/product.h"

namespace erp {

LandscapeReport StockReportPdf::report(const Content &content)
{
    using R = InventoryStockRules;
    LandscapeReport report;
    report.businessName = content.businessName;
    report.title = QStringLiteral("INVENTORY STOCK REPORT");
    report.generatedLine = QStringLiteral("Generated: ") + content.today.toString(QStringLiteral("dd-MM-yyyy"));
    report.columns = {{QStringLiteral("Product"), 2.5},     {QStringLiteral("Category"), 1.5},
                      {QStringLiteral("SKU"), 1.3},         {QStringLiteral("Stock"), 0.7},
                      {QStringLiteral("Minimum"), 0.8},     {QStringLiteral("Purchase Price"), 1.2},
                      {QStringLiteral("Stock Value"), 1.2}, {QStringLiteral("Sale Value"), 1.2},
                      {QStringLiteral("Status"), 1.3}};
    report.emptyText = QStringLiteral("No matching products found.");
    for (const Row &row : content.shown) {
        const Product product = Product::fromMap(row);
        const double stock = static_cast<double>(product.stock);
        report.rows.append({product.name, product.category, product.sku, QString::number(product.stock),
                            QString::number(product.minimumStock), R::money(product.purchasePrice),
                            R::money(product.purchasePrice * stock), R::money(stock * product.salePrice),
                            R::stockStatus(product.stock, product.minimumStock)});
    }
    const InventoryReportTotals &totals = content.shownTotals;
    report.summary = {{QStringLiteral("Products"), QString::number(content.shown.size())},
                      {QStringLiteral("Total Units"), QString::number(totals.units)},
                      {QStringLiteral("Purchase Value"), R::money(totals.purchaseValue)},
                      {QStringLiteral("Sale Value"), R::money(totals.saleValue)},
                      {QStringLiteral("Low Stock"), QString::number(totals.lowCount)},
                      {QStringLiteral("Out of Stock"), QString::number(totals.outOfStockCount)}};
    report.countLine = QStringLiteral("Showing %1 of %2 products").arg(content.shown.size()).arg(content.allCount);
    return report;
}

QByteArray StockReportPdf::build(const Content &content)
{
    return LandscapeReportPdf::write(report(content));
}

} // namespace erp
