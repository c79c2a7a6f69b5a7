/*
 * Builds the report pages about customers, customer profit and suppliers from reports that are
 * already filled in. Each page is a row of cards over one table, and balances share a column
 * helper that puts a word to amounts below zero. The tables fetch rows in slices from a copy held
 * by their model, so the reports passed in need not outlive the call.
 */
#include "pages/reports/party_report_tabs.h"

#include "models/reports/report_row_rules.h"
#include "widgets/reports/report_cells.h"

#include <QFrame>
#include <QVBoxLayout>

namespace erp {

namespace {

using Column = ReportRowsModel::Column;

// The sign carries meaning, so the word for a negative balance is chosen by the caller: CREDIT for
// a customer, ADVANCE for a supplier. Key and word are captured by value since the cell is read
// later.
Column balanceColumn(const QString &title, const QString &key, const QString &negativeWord)
{
    return {title,
            [key, negativeWord](const QVariantMap &row) {
                return ReportCells::balance(ReportRowRules::n(row.value(key)), negativeWord);
            },
            true};
}

// Fifty thousand customers: rows are made a page at a time as the view
// reaches them.
template <typename Report> ReportRowsModel *pagedRows(const QList<Column> &columns, const Report &report)
{
    // Works for a report that has a parties list and a rows(offset, limit) method. The count must
    // come from the list that rows() pages through, or the view would ask for too many or too few
    // rows.
    return new ReportRowsModel(columns, static_cast<int>(report.parties.size()),
                               [report](int offset, int limit) { return report.rows(offset, limit); });
}

} // namespace

// Sets what customers bought and paid in the period beside what they owe now. The balance column
// is the current one, so it need not equal period sales less period receipts.
QWidget *PartyReportTabs::customerTab(const CustomerReport &report, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = ReportCells::page(parent, &layout);
    const auto metric = [content](const QString &title, double value) {
        return ReportCells::metric(title, value, {}, content);
    };
    layout->addWidget(ReportCells::wrapMetrics({metric(QStringLiteral("Period Customer Sales"), report.periodSales),
                                                metric(QStringLiteral("Period Receipts"), report.periodReceipts),
                                                metric(QStringLiteral("Current Receivable"), report.currentReceivable),
                                                metric(QStringLiteral("Customer Credit"), report.customerCredit)},
                                               content));
    const QList<Column> columns = {
        ReportCells::textColumn(QStringLiteral("Customer"), QStringLiteral("name")),
        ReportCells::textColumn(QStringLiteral("Mobile"), QStringLiteral("mobile")),
        ReportCells::moneyColumn(QStringLiteral("Period Sales"), QStringLiteral("period_sales")),
        ReportCells::moneyColumn(QStringLiteral("Period Receipts"), QStringLiteral("period_receipts")),
        balanceColumn(QStringLiteral("Current Balance"), QStringLiteral("balance"), QStringLiteral("CREDIT")),
    };
    layout->addWidget(ReportCells::namedTable(pagedRows(columns, report), QStringLiteral("customer-table"), content));
    layout->addStretch();
    return content;
}

// Ranks as the widest table here, and its cards, note and rows all come from one report. The
// warning about returns without a cost goes on top, before the profits it affects.
QWidget *PartyReportTabs::customerProfitTab(const CustomerProfitReport &report, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = ReportCells::page(parent, &layout);
    if (QFrame *warning = ReportCells::returnCostWarning(report.returnLinesWithoutCost, content))
        layout->addWidget(warning);
    ReportCells::MetricOptions customers;
    customers.currency = false;
    customers.icon = QStringLiteral("people");
    ReportCells::MetricOptions profit;
    // Only the colour is set, so the card still shows money. Breaking even at exactly 0 is green,
    // the same rule as in the table below.
    profit.color = report.grossProfit >= 0.0 ? ThemeColor::Success : ThemeColor::Danger;
    layout->addWidget(ReportCells::wrapMetrics(
        {ReportCells::metric(QStringLiteral("Customers"), static_cast<double>(report.rows.size()), customers, content),
         ReportCells::metric(QStringLiteral("Customer Revenue"), report.revenue, {}, content),
         ReportCells::metric(QStringLiteral("Product / Parts Cost"), report.cost, {}, content),
         ReportCells::metric(QStringLiteral("Customer Gross Profit"), report.grossProfit, profit, content)},
        content));
    // The margin is written with two decimals, so 23.456 reads 23.46, and kProfitNote follows with
    // no space added between them.
    layout->addWidget(ReportCells::note(QStringLiteral("Overall Customer Gross Margin: ") +
                                            QString::number(report.overallMargin(), 'f', 2) + kProfitNote,
                                        QStringLiteral("customer-profit-note"), content));
    const QList<Column> columns = {
        ReportCells::textColumn(QStringLiteral("Customer"), QStringLiteral("name")),
        ReportCells::textColumn(QStringLiteral("Mobile"), QStringLiteral("mobile")),
        Column{QStringLiteral("Invoices"),
               [](const QVariantMap &row) {
                   // The count is read as a whole number so that it shows without decimals or a
                   // currency format.
                   return QString::number(ReportRowRules::id(row.value(QStringLiteral("invoice_count"))));
               },
               true},
        ReportCells::moneyColumn(QStringLiteral("Sales Revenue"), QStringLiteral("sales_revenue")),
        ReportCells::moneyColumn(QStringLiteral("Service Revenue"), QStringLiteral("service_revenue")),
        ReportCells::moneyColumn(QStringLiteral("Total Revenue"), QStringLiteral("total_revenue")),
        ReportCells::moneyColumn(QStringLiteral("Product / Parts Cost"), QStringLiteral("cost")),
        ReportCells::moneyColumn(QStringLiteral("Gross Profit"), QStringLiteral("gross_profit")),
        Column{QStringLiteral("Margin %"),
               [](const QVariantMap &row) {
                   // The row already holds a percentage, and only the sign is added: 25 shows as
                   // 25.00%. A fraction such as 0.25 would show as 0.25%.
                   return QString::number(ReportRowRules::n(row.value(QStringLiteral("profit_margin"))), 'f', 2) +
                          QLatin1Char('%');
               },
               true},
        balanceColumn(QStringLiteral("Current Due / Credit"), QStringLiteral("balance"), QStringLiteral("CREDIT")),
    };
    // This report keeps its lines in rows and not in parties, so pagedRows does not fit. The
    // lambda copies just the rows, not the whole report, and they supply both the count and the
    // slices.
    auto *model = new ReportRowsModel(columns, static_cast<int>(report.rows.size()),
                                      [rows = report.rows](int offset, int limit) { return rows.page(offset, limit); });
    model->setCellStyle(7, [](const QVariantMap &row) {
        // Column 7, counted from 0, is Gross Profit. The number is fixed, so adding or moving a
        // column before it would colour the wrong cells.
        return ReportRowRules::n(row.value(QStringLiteral("gross_profit"))) >= 0.0 ? ThemeColor::Success
                                                                                   : ThemeColor::Danger;
    });
    layout->addWidget(ReportCells::namedTable(model, QStringLiteral("customer-profit-table"), content));
    layout->addStretch();
    return content;
}

// The supplier side of the customer page: purchases and payments of the period, and the due as it
// stands now.
QWidget *PartyReportTabs::supplierTab(const SupplierReport &report, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = ReportCells::page(parent, &layout);
    // The number of suppliers is a plain count, so the currency format is switched off for that
    // card alone.
    ReportCells::MetricOptions suppliers;
    suppliers.currency = false;
    suppliers.icon = QStringLiteral("local_shipping");
    layout->addWidget(ReportCells::wrapMetrics(
        {ReportCells::metric(QStringLiteral("Period Purchases"), report.periodPurchases, {}, content),
         ReportCells::metric(QStringLiteral("Period Supplier Paid"), report.periodPaid, {}, content),
         ReportCells::metric(QStringLiteral("Current Supplier Due"), report.currentDue, {}, content),
         ReportCells::metric(QStringLiteral("Suppliers"), static_cast<double>(report.parties.size()), suppliers,
                             content)},
        content));
    // These keys differ from the customer ones: the balance is under due, and the purchases under
    // period_purchase.
    const QList<Column> columns = {
        ReportCells::textColumn(QStringLiteral("Supplier"), QStringLiteral("name")),
        ReportCells::textColumn(QStringLiteral("Mobile"), QStringLiteral("mobile")),
        ReportCells::moneyColumn(QStringLiteral("Period Purchase"), QStringLiteral("period_purchase")),
        ReportCells::moneyColumn(QStringLiteral("Period Paid"), QStringLiteral("period_paid")),
        balanceColumn(QStringLiteral("Current Due"), QStringLiteral("due"), QStringLiteral("ADVANCE")),
    };
    layout->addWidget(ReportCells::namedTable(pagedRows(columns, report), QStringLiteral("supplier-table"), content));
    layout->addStretch();
    return content;
}

} // namespace erp
