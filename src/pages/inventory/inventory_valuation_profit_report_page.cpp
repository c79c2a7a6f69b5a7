/*
 * Shows what the stock cost, what it would sell for and the profit between the two, per product
 * and in total. The constructor gives the base frame the titles, the cell function and the
 * callbacks. loadReport() and applyFilter() then only ask the base for a background read. read()
 * builds the function that does this work, and showTotals() puts its figures on the cards, reloads
 * the table and sets the row line.
 */
#include "pages/inventory/inventory_valuation_profit_report_page.h"

#include "database/sqlite/database.h"
#include "models/products/inventory_stock_rules.h"
#include "models/products/product.h"
#include "models/reports/profit_loss_figures.h"
#include "pages/inventory/inventory_report_model.h"
#include "utils/money.h"
#include "widgets/theme_palette.h"

namespace erp {

namespace {

const QString kLoadFailed = QStringLiteral("Error loading valuation report: ");

// A read's figures: the count of every product (on a full load) and the
// totals of the shown ones.
struct ValuationFigures {
    // Stays 0 when only the filter has changed, so it may be taken over into m_allCount only after
    // a full load.
    qint64 all = 0;
    InventoryReportTotals shown;
};

// The column numbers follow the titles given to readInBackground(), and the default case is the
// last one, "Potential Profit". With a cost of 90, a sale price of 120 and 10 in stock, the row
// shows a unit profit of 30, a purchase value of 900, a sale value of 1200 and a potential profit
// of 300.
InventoryReportModel::Cell valuationCell(const QVariantMap &row, int column)
{
    using R = InventoryStockRules;
    const Product p = Product::fromMap(row);
    const double stock = static_cast<double>(p.stock);
    // Profit and stock value count the unit at its cost of goods; the
    // purchase price column stays the price paid.
    const double cost = Lenient::toDouble(row.value(QStringLiteral("cost_of_goods")));
    // A profit of exactly zero takes the Success colour; only a loss takes Danger.
    const auto signColor = [](double amount) {
        return ThemePalette::color(amount >= 0 ? ThemeColor::Success : ThemeColor::Danger);
    };
    switch (column) {
    case 0:
        return {p.name, std::nullopt, true};
    case 1:
        return {QString::number(p.stock)};
    case 2:
        return {R::money(p.purchasePrice)};
    case 3:
        return {R::money(p.salePrice)};
    case 4: {
        const double profit = p.salePrice - cost;
        return {R::money(profit), signColor(profit), true};
    }
    case 5:
        return {R::percent(R::margin(p.salePrice, cost))};
    case 6:
        // The title is "Purchase Value", but the unit counts at its cost of goods: 10 units bought
        // at 100 with a cost of 90 show 900, not 1000.
        return {R::money(cost * stock)};
    case 7:
        return {R::money(stock * p.salePrice)};
    default: {
        // The same as the unit profit times the stock, so a product sold below its cost lowers the
        // potential profit.
        const double potential = stock * p.salePrice - cost * stock;
        return {R::money(potential), signColor(potential), true};
    }
    }
}

} // namespace

InventoryValuationProfitReportPage::InventoryValuationProfitReportPage(Database &database, QWidget *parent)
    : InventoryReportFrame(QStringLiteral("inventoryValuationProfitReportPage"),
                           QStringLiteral("Stock Valuation & Profit Report"),
                           QStringLiteral("Search Product / Category / SKU / HSN"), QStringLiteral("Profit Filter"),
                           {{QStringLiteral("ALL"), QStringLiteral("All Products")},
                            {QStringLiteral("PROFIT"), QStringLiteral("Products With Profit")},
                            {QStringLiteral("NO_PROFIT"), QStringLiteral("No / Negative Profit")},
                            {QStringLiteral("STOCK"), QStringLiteral("In Stock")}},
                           QStringLiteral("No matching products found."), parent),
      m_store(database)
{
    // showTotals() finds the cards by these titles, so a text changed here has to change there as
    // well.
    addCard(QStringLiteral("Total Units"), QStringLiteral("inventory"));
    addCard(QStringLiteral("Purchase Value"), QStringLiteral("shopping_cart"));
    addCard(QStringLiteral("Sale Value"), QStringLiteral("sell"));
    addCard(QStringLiteral("Potential Profit"), QStringLiteral("trending_up"));
    addCard(QStringLiteral("Profit Margin"), QStringLiteral("percent"));
    addNote(ProfitLossFigures::kCostBasisNote, QStringLiteral("cost-basis-note"));
    // Has to precede loadReport(), since read() takes the page size from model(). Both figure
    // callbacks expect ValuationFigures inside the std::any and would throw on another type, so
    // they change together with read().
    readInBackground(
        database,
        {QStringLiteral("Product"), QStringLiteral("Stock"), QStringLiteral("Purchase Price"),
         QStringLiteral("Sale Price"), QStringLiteral("Profit / Unit"), QStringLiteral("Margin %"),
         QStringLiteral("Purchase Value"), QStringLiteral("Sale Value"), QStringLiteral("Potential Profit")},
        valuationCell,
        {[this](bool everything) { return read(everything); },
         [this](const std::any &figures) { m_allCount = std::any_cast<const ValuationFigures &>(figures).all; },
         [this](const std::any &figures) { showTotals(std::any_cast<const ValuationFigures &>(figures).shown); },
         [this](int offset, int limit) { return m_store.page(query(), offset, limit); }, kLoadFailed});
    loadReport();
}

// Used by the table's page fetch and by read(), which keeps rows and cards under the same search
// and filter. The third field is set here, while the stock report leaves it at its default.
InventoryReportQuery InventoryValuationProfitReportPage::query() const
{
    return {filterCode(), searchText(), true};
}

void InventoryValuationProfitReportPage::loadReport()
{
    loadInBackground();
}

void InventoryValuationProfitReportPage::applyFilter()
{
    filterInBackground();
}

// Query and page size are copied when read() is called, so the returned function uses no widget or
// member of the page while it runs.
std::function<InventoryReportFrame::BackgroundReport::Result(Database &)>
InventoryValuationProfitReportPage::read(bool everything) const
{
    return [current = query(), pageSize = model()->pageSize(), everything](Database &connection) {
        // Works on the connection it is given and leaves m_store to the table's later page
        // fetches.
        const InventoryReportStore store(connection);
        ValuationFigures figures;
        // Only the number of products is taken from the default query. The shown totals are always
        // asked for with the current query, even when nothing narrows the list, because that query
        // also sets the third field.
        if (everything)
            figures.all = store.totals().products;
        figures.shown = store.totals(current);
        return BackgroundReport::Result{figures, store.page(current, 0, pageSize)};
    };
}

// Runs after m_allCount has been taken over on a full load, as the row line at the end reads it.
void InventoryValuationProfitReportPage::showTotals(const InventoryReportTotals &shown)
{
    using R = InventoryStockRules;
    setCard(QStringLiteral("Total Units"), QString::number(shown.units));
    // The card shows costValue, not purchaseValue, so it has the same basis as the "Purchase
    // Value" column.
    setCard(QStringLiteral("Purchase Value"), R::money(shown.costValue));
    setCard(QStringLiteral("Sale Value"), R::money(shown.saleValue));
    setCard(QStringLiteral("Potential Profit"), R::money(shown.potentialProfit()));
    // The margin is worked out from the two sums and is not an average of the rows' margins, so
    // products with a high stock value weigh more.
    setCard(QStringLiteral("Profit Margin"), R::percent(R::margin(shown.saleValue, shown.costValue)));
    model()->reload();
    showRows(shown.products, QStringLiteral("Showing %1 of %2 products").arg(shown.products).arg(m_allCount));
}

} // namespace erp

#include "moc_inventory_valuation_profit_report_page.cpp"
