#include "pages/reports/party_report_tabs.h"

#include "models/reports/report_row_rules.h"
#include "pages/reports/report_cells.h"

#include <QFrame>
#include <QVBoxLayout>

namespace erp {

namespace {

using Column = ReportRowsModel::Column;

Column balanceColumn(const QString &title, const QString &key, const QString &negativeWord)
{
    return {title,
            [key, negativeWord](const QVariantMap &row) {
                return ReportCells::balance(ReportRowRules::n(row.value(key)), negativeWord);
            },
            true};
}

} // namespace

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
    layout->addWidget(
        ReportCells::namedTable(new ReportRowsModel(columns, report.rows), QStringLiteral("customerTable"), content));
    layout->addStretch();
    return content;
}

QWidget *PartyReportTabs::supplierTab(const SupplierReport &report, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = ReportCells::page(parent, &layout);
    ReportCells::MetricOptions suppliers;
    suppliers.currency = false;
    suppliers.icon = QStringLiteral("local_shipping");
    layout->addWidget(ReportCells::wrapMetrics(
        {ReportCells::metric(QStringLiteral("Period Purchases"), report.periodPurchases, {}, content),
         ReportCells::metric(QStringLiteral("Period Supplier Paid"), report.periodPaid, {}, content),
         ReportCells::metric(QStringLiteral("Current Supplier Due"), report.currentDue, {}, content),
         ReportCells::metric(QStringLiteral("Suppliers"), static_cast<double>(report.rows.size()), suppliers, content)},
        content));
    const QList<Column> columns = {
        ReportCells::textColumn(QStringLiteral("Supplier"), QStringLiteral("name")),
        ReportCells::textColumn(QStringLiteral("Mobile"), QStringLiteral("mobile")),
        ReportCells::moneyColumn(QStringLiteral("Period Purchase"), QStringLiteral("period_purchase")),
        ReportCells::moneyColumn(QStringLiteral("Period Paid"), QStringLiteral("period_paid")),
        balanceColumn(QStringLiteral("Current Due"), QStringLiteral("due"), QStringLiteral("ADVANCE")),
    };
    layout->addWidget(
        ReportCells::namedTable(new ReportRowsModel(columns, report.rows), QStringLiteral("supplierTable"), content));
    layout->addStretch();
    return content;
}

} // namespace erp
