#include "database/reports/report_table_store.h"

#include "database/purchases/purchase_bill_store.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store.h"
#include "database/returns/return_store.h"
#include "models/customers/customer_due_rules.h"
#include "models/reports/report_row_rules.h"

#include <QHash>

namespace erp {

ReportTableStore::ReportTableStore(Database &database) : m_database(database)
{
    ReportSql::install(m_database);
}

Rows ReportTableStore::periodReturnLines(const ReportFilter &filter) const
{
    Rows lines;
    for (const Row &line : ReturnStore(m_database).reportLines()) {
        if (ReportFilterRules::branchMatches(filter, line.value(QStringLiteral("branch"))) &&
            ReportFilterRules::dateMatches(filter, line.value(QStringLiteral("return_date"))))
            lines.append(line);
    }
    return lines;
}

BillReport ReportTableStore::bills(const ReportFilter &filter) const
{
    const ReportClause rows = ReportStore::billRows(filter);
    // The receipts against each bill; the job card a service invoice names.
    const Rows read = m_database.rawQuery(
        QStringLiteral("SELECT r.*, COALESCE((SELECT TOTAL(%1) FROM customer_payments p WHERE p.bill_id = r.id), 0.0) "
                       "AS receipted, jc.id AS card_id, jc.job_card_number, jc.service_category, jc.job_status "
                       "FROM (%2) r LEFT JOIN service_job_cards jc ON r.jid > 0 AND jc.id = r.jid "
                       "ORDER BY r.id DESC")
            .arg(ReportSql::number(QStringLiteral("p.amount")), rows.sql),
        rows.args);
    const Rows projected = ReturnStore(m_database).projectBills(ReturnKind::sale, read);

    BillReport report;
    const Rows lines = periodReturnLines(filter);
    report.returns = ReturnReportSummary::calculate(lines, filter.branch, [](const QVariant &) { return true; });
    for (const Row &line : lines) {
        if (line.value(QStringLiteral("kind")).toString() == QLatin1String("sale"))
            report.saleReturnLines.append(line);
    }
    for (Row bill : projected) {
        const double receipted = ReportRowRules::n(bill.value(QStringLiteral("receipted")));
        const double paid = CustomerDueRules::receivedAmount(bill, receipted);
        const double due = CustomerDueRules::dueAmount(bill, receipted);
        const double grand = ReportRowRules::n(bill.value(QStringLiteral("grand")));
        const double revenue = ReportRowRules::n(bill.value(QStringLiteral("revenue")));
        const double cost = ReportRowRules::n(bill.value(QStringLiteral("cost")));
        bill.insert(QStringLiteral("paid"), paid);
        bill.insert(QStringLiteral("due"), due);
        report.sums.gst += ReportRowRules::n(bill.value(QStringLiteral("gst")));
        if (ReportRowRules::id(bill.value(QStringLiteral("jid"))) > 0) {
            report.sums.serviceRevenue += revenue;
            report.sums.servicePartsCost += cost;
            report.serviceInvoiceTotal += grand;
            report.serviceInvoiceDue += due;
            report.serviceBills.append(bill);
        } else {
            report.sums.salesRevenue += revenue;
            report.sums.salesCost += cost;
            report.salesInvoiceTotal += grand;
            report.salesInvoiceReceived += paid;
            report.salesInvoiceDue += due;
            report.salesBills.append(bill);
        }
    }
    return report;
}

PurchaseReport ReportTableStore::purchases(const ReportFilter &filter) const
{
    PurchaseReport report;
    QHash<qint64, double> items;
    for (const Row &row : m_database.rawQuery(
             QStringLiteral("SELECT %1 AS purchase, TOTAL(%2) AS quantity FROM purchase_items GROUP BY 1")
                 .arg(ReportSql::id(QStringLiteral("purchase_bill_id")),
                      ReportSql::number(QStringLiteral("quantity")))))
        items.insert(ReportRowRules::id(row.value(QStringLiteral("purchase"))),
                     ReportRowRules::n(row.value(QStringLiteral("quantity"))));

    for (Row purchase : PurchaseBillStore(m_database).getPurchaseBills(-1, 0)) {
        if (!ReportRowRules::active(purchase.value(QStringLiteral("bill_status"))) ||
            !ReportFilterRules::branchMatches(filter, purchase.value(QStringLiteral("branch"))) ||
            !ReportFilterRules::dateMatches(filter, purchase.value(QStringLiteral("purchase_date"))))
            continue;
        const double paid = PurchaseReport::purchasePaid(purchase);
        const double balance = PurchaseReport::purchaseBalance(purchase);
        const double quantity = items.value(ReportRowRules::id(purchase.value(QStringLiteral("id"))));
        purchase.insert(QStringLiteral("paid"), paid);
        purchase.insert(QStringLiteral("balance"), balance);
        report.total += ReportRowRules::n(purchase.value(QStringLiteral("grand_total")));
        report.paid += paid;
        report.balance += balance;
        report.itemsPurchased += quantity;
        report.purchases.append(purchase);
    }
    const Rows lines = periodReturnLines(filter);
    report.returns = ReturnReportSummary::calculate(lines, filter.branch, [](const QVariant &) { return true; });
    for (const Row &line : lines) {
        if (line.value(QStringLiteral("kind")).toString() == QLatin1String("purchase"))
            report.returnLines.append(line);
    }
    return report;
}

InventoryReport ReportTableStore::inventory() const
{
    InventoryReport report;
    for (const Row &product : m_database.rawQuery(
             QStringLiteral("SELECT name, category, sku, stock, minimum_stock, purchase_price, sale_price "
                            "FROM products ORDER BY LOWER(name), id")))
        report.add(product);
    return report;
}

} // namespace erp
