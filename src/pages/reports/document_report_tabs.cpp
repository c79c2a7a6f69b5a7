/*
 * Turns finished report structs into page contents for sales, service, purchases, inventory and
 * trends, plus the returns section that the sales and purchase pages share. A tab builder gets a
 * content widget and its layout from ReportCells, adds notes and cards, then describes its table
 * as columns whose lambdas read a row by key. Bills and purchases reach the table in slices
 * through linesTable, while products, trend rows and returns are handed over whole. Column keys
 * must match the keys of those rows, as the compiler cannot catch a mismatch.
 */
#include "pages/reports/document_report_tabs.h"

#include "models/reports/profit_loss_figures.h"
#include "models/reports/report_row_rules.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/reports/report_cells.h"
#include "widgets/reports/report_data_table.h"
#include "widgets/reports/report_rows_model.h"

#include <QFrame>
#include <QVBoxLayout>

namespace erp {

namespace {

using Column = ReportRowsModel::Column;
using Options = ReportCells::MetricOptions;

// Reads a cell leniently: a key the row lacks arrives at the conversion as an invalid QVariant.
// The job card cells and the filter in returnTable both go through here.
QString text(const QVariantMap &row, const QString &key)
{
    return Lenient::toText(row.value(key));
}

Column textColumn(const QString &title, const QString &key)
{
    return ReportCells::textColumn(title, key);
}

// The key is captured by value because the model calls the lambda long after this function has
// returned.
Column dateColumn(const QString &title, const QString &key)
{
    return {title, [key](const QVariantMap &row) { return AppDate::format(row.value(key)); }};
}

Column moneyColumn(const QString &title, const QString &key)
{
    return ReportCells::moneyColumn(title, key);
}

// The margin is not a stored field. It is worked out from the row's revenue and cost whenever the
// cell is read, so revenue 1000 and cost 650 show 350. Rows of a table using this column must
// carry both keys.
Column marginColumn(const QString &title)
{
    return {title,
            [](const QVariantMap &row) {
                return ReportCells::money(ReportRowRules::n(row.value(QStringLiteral("revenue"))) -
                                          ReportRowRules::n(row.value(QStringLiteral("cost"))));
            },
            true};
}

QWidget *column(QWidget *parent, QVBoxLayout **layout)
{
    return ReportCells::page(parent, layout);
}

// The table named `name`; without rows the empty text keeps its own name.
QWidget *rowsTable(const QList<Column> &columns, const Rows &rows, const QString &name, QWidget *parent)
{
    // All rows are handed to the model at once, which suits lists that already exist as row maps.
    // Long lists of typed lines go through linesTable instead.
    return ReportCells::namedTable(new ReportRowsModel(columns, rows), name, parent);
}

// A year's bills are made rows only a page at a time, as the view reaches them.
template <typename Line, typename Page>
QWidget *linesTable(const QList<Column> &columns, const QList<Line> &lines, Page page, const QString &name,
                    QWidget *parent)
{
    // The lambda owns a copy of the lines and of the page function, so the model does not depend
    // on the report that the tab was built from. The row count is set once, from the same list
    // that is paged.
    auto *model = new ReportRowsModel(columns, static_cast<int>(lines.size()),
                                      [lines, page](int offset, int limit) { return page(lines, offset, limit); });
    return ReportCells::namedTable(model, name, parent);
}

QWidget *billsTable(const QList<Column> &columns, const QList<ReportBillLine> &bills, const QString &name,
                    QWidget *parent)
{
    // linesTable calls the page function with the list as its first argument, so BillReport::rows
    // has to stay callable without a report object.
    return linesTable(columns, bills, &BillReport::rows, name, parent);
}

// Card options for a plain number instead of an amount. Callers may change the returned copy, as
// inventoryTab does with the icon and colour.
Options count()
{
    Options options;
    options.currency = false;
    options.icon = QStringLiteral("receipt_long");
    return options;
}

} // namespace

// Puts the cost basis note first, then the cards, the bills, and last the parts that appear only
// when there is something to tell: the warning on returns without a cost and the table of sale
// returns.
QWidget *DocumentReportTabs::salesTab(const BillReport &report, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(parent, &layout);
    // The figures are worked out once and reused, so the revenue, cost and gross profit cards
    // agree with one another.
    const ProfitLossFigures figures = report.figures();
    const auto metric = [content](const char *title, double value) {
        return ReportCells::metric(QString::fromUtf8(title), value, {}, content);
    };
    layout->addWidget(ReportCells::note(ProfitLossFigures::kCostBasisNote, QStringLiteral("cost-basis-note"), content));
    // Return totals are kept in paise and are converted to sit beside the other amounts, which are
    // plain doubles. Gross profit is net sales less product cost: 80000 less 50000 shows 30000.
    layout->addWidget(ReportCells::wrapMetrics(
        {metric("Net Sales", figures.salesRevenue), metric("Invoice Total incl. GST", report.salesInvoiceTotal),
         metric("Sales Returns incl. GST", Money::fromPaise(report.returns.saleTotalPaise)),
         metric("GST Reversed on Returns", Money::fromPaise(report.returns.saleTaxPaise)),
         metric("Received", report.salesInvoiceReceived), metric("Pending", report.salesInvoiceDue),
         metric("Product Cost", figures.salesProductCost),
         metric("Sales Gross Profit", figures.salesRevenue - figures.salesProductCost)},
        content));
    // Revenue and cost are read twice for a row, once for their own columns and once inside the
    // margin column, so renaming either key in the rows affects both places.
    const QList<Column> columns = {
        dateColumn(QStringLiteral("Date"), QStringLiteral("bill_date")),
        textColumn(QStringLiteral("Invoice"), QStringLiteral("bill_number")),
        textColumn(QStringLiteral("Customer"), QStringLiteral("customer_name")),
        moneyColumn(QStringLiteral("Revenue ex GST"), QStringLiteral("revenue")),
        moneyColumn(QStringLiteral("GST"), QStringLiteral("gst")),
        moneyColumn(QStringLiteral("Invoice Total"), QStringLiteral("grand_total")),
        moneyColumn(QStringLiteral("Received"), QStringLiteral("paid")),
        moneyColumn(QStringLiteral("Product Cost"), QStringLiteral("cost")),
        marginColumn(QStringLiteral("Gross Margin")),
        moneyColumn(QStringLiteral("Invoice Due"), QStringLiteral("due")),
    };
    layout->addWidget(billsTable(columns, report.salesBills, QStringLiteral("sales-table"), content));
    // A null warning means there is nothing to warn about, and it must not reach the layout.
    if (QFrame *warning = ReportCells::returnCostWarning(report.returns.saleLinesWithoutCost, content))
        layout->addWidget(warning);
    // returnTable gives null when the period has no sale returns, so the page then ends with the
    // bills.
    if (QWidget *returns = returnTable(report.saleReturnLines, QStringLiteral("sale"), content))
        layout->addWidget(returns);
    // The stretch takes up the spare height at the bottom and keeps the cards and tables together
    // at the top.
    layout->addStretch();
    return content;
}

// Follows the sales page but adds job card columns, and shows neither a returns table nor a
// warning about return costs.
QWidget *DocumentReportTabs::serviceTab(const BillReport &report, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(parent, &layout);
    const ProfitLossFigures figures = report.figures();
    // The options default to an empty set, which leaves a card showing money. Only the invoice
    // count passes its own.
    const auto metric = [content](const char *title, double value, const Options &options = {}) {
        return ReportCells::metric(QString::fromUtf8(title), value, options, content);
    };
    // Gross profit here sets service revenue against the cost of parts alone. The number of
    // invoices is cast to double because the cards take their values in that type.
    layout->addWidget(ReportCells::wrapMetrics(
        {metric("Service Revenue", figures.serviceRevenue),
         metric("Invoice Total incl. GST", report.serviceInvoiceTotal),
         metric("Received", report.serviceInvoiceReceived()), metric("Pending", report.serviceInvoiceDue),
         metric("Service Parts Cost", figures.serviceProductCost),
         metric("Service Gross Profit", figures.serviceRevenue - figures.serviceProductCost),
         metric("Service Invoices", static_cast<double>(report.serviceBills.size()), count())},
        content));
    // A job card that no longer exists leaves its three cells empty.
    const auto card = [](const QString &title, const QString &key) {
        return Column{title, [key](const QVariantMap &row) {
                          // The test is on card_id and not on the shown key, so a job card that
                          // exists but has an empty category still goes through the normal text
                          // conversion.
                          return RowValue::isPresent(row, QStringLiteral("card_id")) ? text(row, key) : QString();
                      }};
    };
    const QList<Column> columns = {
        dateColumn(QStringLiteral("Date"), QStringLiteral("bill_date")),
        textColumn(QStringLiteral("Invoice"), QStringLiteral("bill_number")),
        card(QStringLiteral("Job Card"), QStringLiteral("job_card_number")),
        textColumn(QStringLiteral("Customer"), QStringLiteral("customer_name")),
        card(QStringLiteral("Category"), QStringLiteral("service_category")),
        moneyColumn(QStringLiteral("Revenue ex GST"), QStringLiteral("revenue")),
        moneyColumn(QStringLiteral("Invoice Total"), QStringLiteral("grand_total")),
        moneyColumn(QStringLiteral("Received"), QStringLiteral("paid")),
        moneyColumn(QStringLiteral("Due"), QStringLiteral("due")),
        moneyColumn(QStringLiteral("Parts Cost"), QStringLiteral("cost")),
        marginColumn(QStringLiteral("Gross Margin")),
        card(QStringLiteral("Job Status"), QStringLiteral("job_status")),
    };
    layout->addWidget(billsTable(columns, report.serviceBills, QStringLiteral("service-table"), content));
    layout->addStretch();
    return content;
}

// Shows purchases before and after returns, then the note on how Paid and Balance are found, the
// purchases, and the purchase returns if there were any.
QWidget *DocumentReportTabs::purchaseTab(const PurchaseReport &report, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(parent, &layout);
    const auto metric = [content](const char *title, double value, const Options &options = {}) {
        return ReportCells::metric(QString::fromUtf8(title), value, options, content);
    };
    // Converted once because two cards need it. With purchases of 50000 and returns of 8000 the
    // net card shows 42000, while Paid and Balance are shown as the report gives them, with no
    // returns taken off here.
    const double returned = Money::fromPaise(report.returns.purchaseTotalPaise);
    layout->addWidget(
        ReportCells::wrapMetrics({metric("Purchase Total", report.total), metric("Purchase Returns", returned),
                                  metric("Net Purchases", report.total - returned),
                                  metric("Purchase GST Reversed", Money::fromPaise(report.returns.purchaseTaxPaise)),
                                  metric("Paid", report.paid), metric("Balance", report.balance),
                                  metric("Items Purchased", report.itemsPurchased, count())},
                                 content));
    layout->addWidget(ReportCells::note(kPurchaseNote, QStringLiteral("purchase-note"), content));
    const QList<Column> columns = {
        dateColumn(QStringLiteral("Date"), QStringLiteral("purchase_date")),
        textColumn(QStringLiteral("Purchase No."), QStringLiteral("purchase_number")),
        textColumn(QStringLiteral("Supplier"), QStringLiteral("supplier_name")),
        moneyColumn(QStringLiteral("Total"), QStringLiteral("grand_total")),
        moneyColumn(QStringLiteral("Paid"), QStringLiteral("paid")),
        moneyColumn(QStringLiteral("Balance"), QStringLiteral("balance")),
        textColumn(QStringLiteral("Mode"), QStringLiteral("payment_mode")),
    };
    // The same paging as for bills, with PurchaseReport::rows turning a slice of purchase lines
    // into row maps.
    layout->addWidget(
        linesTable(columns, report.purchases, &PurchaseReport::rows, QStringLiteral("purchase-table"), content));
    // The shared return lines hold both kinds, so the kind passed here decides which of them this
    // page shows.
    if (QWidget *returns = returnTable(report.returnLines, QStringLiteral("purchase"), content))
        layout->addWidget(returns);
    layout->addStretch();
    return content;
}

// Lists products with their stock and value. The allBranches flag changes only whether the branch
// note is shown; the figures and rows come from the report either way.
QWidget *DocumentReportTabs::inventoryTab(const InventoryReport &report, bool allBranches, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(parent, &layout);
    // The note says that stock is not split by branch, which matters only to a reader who has
    // picked a single branch.
    if (!allBranches)
        layout->addWidget(ReportCells::note(kInventoryNote, QStringLiteral("inventory-note"), content));
    layout->addWidget(ReportCells::note(ProfitLossFigures::kCostBasisNote, QStringLiteral("cost-basis-note"), content));
    // Both number cards start from their own copy of the count options, so the warning icon and
    // colour of one do not leak into the other.
    Options products = count();
    products.icon = QStringLiteral("inventory_2");
    Options low = count();
    low.icon = QStringLiteral("warning");
    // Zero low items is the good state and gets the success colour; a single one is enough to turn
    // the card to the alert colour.
    low.color = report.lowStockItems == 0 ? ThemeColor::Success : ThemeColor::Alert;
    layout->addWidget(ReportCells::wrapMetrics(
        {ReportCells::metric(QStringLiteral("Products"), static_cast<double>(report.products.size()), products,
                             content),
         ReportCells::metric(QStringLiteral("Current Stock Cost Value"), report.stockCostValue, {}, content),
         ReportCells::metric(QStringLiteral("Potential Sale Value"), report.potentialSaleValue, {}, content),
         ReportCells::metric(QStringLiteral("Low Stock Items"), static_cast<double>(report.lowStockItems), low,
                             content)},
        content));
    // Shows a quantity without decimals, so 7.8 reads as 8. The rounding is in the cell text
    // alone: the row keeps its value, and the stock cost column works from the row.
    const auto whole = [](const QString &title, const QString &key) {
        return Column{
            title, [key](const QVariantMap &row) { return QString::number(ReportRowRules::n(row.value(key)), 'f', 0); },
            true};
    };
    const QList<Column> columns = {
        textColumn(QStringLiteral("Product"), QStringLiteral("name")),
        textColumn(QStringLiteral("Category"), QStringLiteral("category")),
        textColumn(QStringLiteral("SKU"), QStringLiteral("sku")),
        whole(QStringLiteral("Stock"), QStringLiteral("stock")),
        whole(QStringLiteral("Minimum"), QStringLiteral("minimum_stock")),
        moneyColumn(QStringLiteral("Purchase Price"), QStringLiteral("purchase_price")),
        moneyColumn(QStringLiteral("Sale Price"), QStringLiteral("sale_price")),
        Column{QStringLiteral("Stock Cost Value"),
               [](const QVariantMap &row) { return ReportCells::money(InventoryReport::stockCost(row)); }, true},
    };
    layout->addWidget(rowsTable(columns, report.products, QStringLiteral("inventory-table"), content));
    layout->addStretch();
    return content;
}

// Shows one line per trend row, with the result coloured by its sign. There are no cards, and a
// warning about returns without a cost comes first because such returns bear on the profit shown
// below.
QWidget *DocumentReportTabs::trendTab(const TrendReport &report, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(parent, &layout);
    if (QFrame *warning = ReportCells::returnCostWarning(report.returnLinesWithoutCost, content))
        layout->addWidget(warning);
    layout->addWidget(ReportCells::note(kTrendNote, QStringLiteral("trend-note"), content));
    // The model reads cells by key, so the typed trend rows are first copied into maps. This is
    // also where the two profits, which are methods and not fields, become values that a column
    // can read.
    Rows rows;
    rows.reserve(report.rows.size());
    for (const TrendRow &trend : report.rows)
        // A day reads as every date on screen; a month key ("2026-12") is no
        // date and stays as it is.
        rows.append({{QStringLiteral("period"), AppDate::format(trend.period, trend.period)},
                     {QStringLiteral("branch"), trend.branch},
                     {QStringLiteral("gst"), trend.gst},
                     {QStringLiteral("esavai"), trend.esavai},
                     {QStringLiteral("esavai_profit"), trend.esavaiProfit()},
                     {QStringLiteral("revenue"), trend.revenue},
                     {QStringLiteral("cost"), trend.cost},
                     {QStringLiteral("expense"), trend.expense},
                     {QStringLiteral("profit"), trend.profit()}});
    // The keys repeat those written in the loop above. Net Profit / Loss has to stay last, because
    // the cell style finds its column from the length of this list.
    const QList<Column> columns = {
        textColumn(QStringLiteral("Period"), QStringLiteral("period")),
        textColumn(QStringLiteral("Branch"), QStringLiteral("branch")),
        moneyColumn(QStringLiteral("GST Amount"), QStringLiteral("gst")),
        moneyColumn(QStringLiteral("E-Sevai Income"), QStringLiteral("esavai")),
        moneyColumn(QStringLiteral("E-Sevai Profit"), QStringLiteral("esavai_profit")),
        moneyColumn(QStringLiteral("Revenue ex GST"), QStringLiteral("revenue")),
        moneyColumn(QStringLiteral("Product / Parts Cost"), QStringLiteral("cost")),
        moneyColumn(QStringLiteral("Operating Expense"), QStringLiteral("expense")),
        moneyColumn(QStringLiteral("Net Profit / Loss"), QStringLiteral("profit")),
    };
    auto *model = new ReportRowsModel(columns, rows);
    // The result column in bold, green for a profit and red for a loss.
    model->setCellStyle(columns.size() - 1, [](const QVariantMap &row) {
        // With nine columns the style lands on index 8. A result of exactly 0 counts as a profit
        // and is green.
        return ReportRowRules::n(row.value(QStringLiteral("profit"))) >= 0.0 ? ThemeColor::Success : ThemeColor::Danger;
    });
    layout->addWidget(ReportCells::namedTable(model, QStringLiteral("trend-table"), content));
    layout->addStretch();
    return content;
}

// Builds a self-contained section from the lines of one kind. The widget belongs to the given
// parent, but the caller still has to place it in a layout, and must check for null first.
QWidget *DocumentReportTabs::returnTable(const Rows &lines, const QString &kind, QWidget *parent)
{
    Rows selected;
    for (const Row &line : lines) {
        // The comparison is exact and case-sensitive, so a line whose kind is spelled otherwise
        // appears in neither table.
        if (text(line, QStringLiteral("kind")) == kind)
            selected.append(line);
    }
    // Leaving before the section is created means that no empty widget is left behind under the
    // parent.
    if (selected.isEmpty())
        return nullptr;
    auto *section = new QWidget(parent);
    // Object names are built from the kind, so "sale" gives sale-return-section and
    // sale-return-table. Changing the kind strings changes the names by which these widgets are
    // found.
    section->setObjectName(kind + QStringLiteral("-return-section"));
    auto *layout = new QVBoxLayout(section);
    // The section sits inside a page that has its own layout, so its margins are dropped to line
    // it up with the tables above.
    layout->setContentsMargins(0, 0, 0, 0);
    // Anything other than "sale" gets the purchase heading, so a third kind would need its own
    // case here.
    layout->addWidget(ReportCells::heading(kind == QLatin1String("sale") ? QStringLiteral("Sales Returns")
                                                                         : QStringLiteral("Purchase Returns"),
                                           QStringLiteral("return-heading"), section));
    // For whole paise in the row: the value is read as an integer and turned into an amount only
    // for display.
    const auto paise = [](const QString &title, const QString &key) {
        return Column{
            title,
            [key](const QVariantMap &row) { return ReportCells::money(Money::fromPaise(RowValue::integer(row, key))); },
            true};
    };
    // The product name comes from the snapshot kept with the return line, not from the product
    // list. GST reversed is likewise worked out from the row by ReturnLineCells.
    const QList<Column> columns = {
        dateColumn(QStringLiteral("Date"), QStringLiteral("return_date")),
        Column{QStringLiteral("Return Note"), [](const QVariantMap &row) { return ReturnLineCells::noteNumber(row); }},
        textColumn(QStringLiteral("Original Bill"), QStringLiteral("source_number")),
        Column{
            QStringLiteral("Product"),
            [](const QVariantMap &row) { return ReturnLineCells::productName(row.value(QStringLiteral("snapshot"))); }},
        textColumn(QStringLiteral("Qty"), QStringLiteral("quantity")),
        paise(QStringLiteral("Return Total"), QStringLiteral("total_paise")),
        Column{QStringLiteral("GST Reversed"),
               [](const QVariantMap &row) { return ReportCells::money(ReturnLineCells::taxReversed(row)); }, true},
        Column{QStringLiteral("Original Cost"),
               [](const QVariantMap &row) {
                   // A missing cost is told in words, because an amount of zero would read as
                   // goods that cost nothing.
                   if (!RowValue::isPresent(row, QStringLiteral("cost_paise")))
                       return QStringLiteral("Needs review");
                   return ReportCells::money(Money::fromPaise(RowValue::integer(row, QStringLiteral("cost_paise"))));
               },
               true},
    };
    layout->addWidget(rowsTable(columns, selected, kind + QStringLiteral("-return-table"), section));
    return section;
}

} // namespace erp
