#include "database/reports/report_table_store.h"

#include "database/purchases/purchase_bill_store.h"
#include "database/reports/report_bill_read.h"
#include "database/reports/report_id_table.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store.h"
#include "database/returns/return_store.h"
#include "database/sqlite/statement.h"
#include "models/customers/customer_due_rules.h"
#include "models/reports/report_row_rules.h"
#include "utils/money.h"

#include <QHash>

namespace erp {

ReportTableStore::ReportTableStore(Database &database) : m_database(database)
{
    ReportSql::install(m_database);
}

Rows ReportTableStore::periodReturnLines(const ReportFilter &filter) const
{
    Rows lines;
    for (const Row &line : ReportStore(m_database).periodReturnLines(filter)) {
        if (ReportFilterRules::branchMatches(filter, line.value(QStringLiteral("branch"))) &&
            ReportFilterRules::dateMatches(filter, line.value(QStringLiteral("return_date"))))
            lines.append(line);
    }
    return lines;
}

BillReport ReportTableStore::bills(const ReportFilter &filter) const
{
    // The figures of the shared bill read; per bill the stored columns its
    // table and the due rules read, with its receipts, and for a service
    // invoice its job card, each read over runs of neighbouring ids.
    const ReportBillRows figures = ReportStore(m_database).readPeriodBills(filter);
    qint64 largest = 0;
    QList<qint64> ids;
    QList<qint64> cardIds;
    ids.reserve(figures.size());
    for (const ReportBillRow &bill : figures) {
        ids.append(bill.id);
        largest = std::max(largest, bill.id);
        if (bill.jid > 0)
            cardIds.append(bill.jid);
    }
    IdTable<qsizetype> place(largest);
    for (qsizetype i = 0; i < figures.size(); ++i)
        place[figures.at(i).id] = i + 1;
    // Columns in the rows' key order, so that each row is built by appending.
    const QStringList stored = {QStringLiteral("advance_paid"),    QStringLiteral("bill_date"),
                                QStringLiteral("bill_number"),     QStringLiteral("customer_id"),
                                QStringLiteral("customer_mobile"), QStringLiteral("customer_name"),
                                QStringLiteral("grand_total"),     QStringLiteral("id"),
                                QStringLiteral("received_amount")};
    const QString cost = QStringLiteral("cost");
    const QString gst = QStringLiteral("gst");
    const QString jid = QStringLiteral("jid");
    const QString receiptedKey = QStringLiteral("receipted");
    const QString revenue = QStringLiteral("revenue");
    Rows read(figures.size());
    ReportBillRead::forEachRun(
        m_database,
        QStringLiteral("SELECT b.id, %1, COALESCE((SELECT TOTAL(%2) FROM customer_payments p WHERE p.bill_id = b.id), "
                       "0.0) FROM bills b WHERE b.id BETWEEN ? AND ?")
            .arg(stored.join(QStringLiteral(", ")), ReportSql::number(QStringLiteral("p.amount"))),
        ids, [&](const Statement &row) {
            const std::optional<qint64> id = row.integer(0);
            const qsizetype at = id ? place.value(*id) : 0;
            if (at == 0)
                return;
            const ReportBillRow &figure = figures.at(at - 1);
            Row &bill = read[at - 1];
            const auto append = [&bill](const QString &key, const QVariant &value) {
                bill.insert(bill.cend(), key, value);
            };
            const auto column = [&](int index) { append(stored.at(index), row.value(index + 1)); };
            column(0);
            column(1);
            column(2);
            append(cost, figure.cost);
            column(3);
            column(4);
            column(5);
            column(6);
            append(gst, figure.gst);
            column(7);
            append(jid, figure.jid);
            append(receiptedKey, row.value(int(stored.size()) + 1));
            column(8);
            append(revenue, figure.revenue);
        });
    QHash<qint64, Row> cards;
    ReportBillRead::forEachRun(m_database,
                               QStringLiteral("SELECT id, job_card_number, service_category, job_status "
                                              "FROM service_job_cards WHERE id BETWEEN ? AND ?"),
                               cardIds, [&cards](const Statement &row) {
                                   const std::optional<qint64> id = row.integer(0);
                                   if (id)
                                       cards.insert(*id, {{QStringLiteral("card_id"), *id},
                                                          {QStringLiteral("job_card_number"), row.value(1)},
                                                          {QStringLiteral("service_category"), row.value(2)},
                                                          {QStringLiteral("job_status"), row.value(3)}});
                               });
    for (qsizetype i = 0; i < figures.size(); ++i) {
        const ReportBillRow &figure = figures.at(i);
        Row &bill = read[i];
        if (figure.jid > 0) {
            const auto card = cards.constFind(figure.jid);
            if (card != cards.cend())
                bill.insert(*card);
        }
    }
    Rows projected = ReturnStore(m_database).projectBills(ReturnKind::sale, read);
    read.clear();

    BillReport report;
    const Rows lines = periodReturnLines(filter);
    report.returns = ReturnReportSummary::calculate(lines, filter.branch, [](const QVariant &) { return true; });
    for (const Row &line : lines) {
        if (line.value(QStringLiteral("kind")).toString() == QLatin1String("sale"))
            report.saleReturnLines.append(line);
    }
    for (qsizetype i = 0; i < projected.size(); ++i) {
        Row &bill = projected[i];
        const ReportBillRow &figure = figures.at(i);
        const double receipted = ReportRowRules::n(bill.value(QStringLiteral("receipted")));
        const double paid = CustomerDueRules::receivedAmount(bill, receipted);
        const double due = CustomerDueRules::dueAmount(bill, receipted);
        const double grand = ReportRowRules::n(bill.value(QStringLiteral("grand_total")));
        bill.insert(QStringLiteral("paid"), paid);
        bill.insert(QStringLiteral("due"), due);
        report.sums.gst += figure.gst;
        if (figure.jid > 0) {
            report.sums.serviceRevenue += figure.revenue;
            report.sums.servicePartsCost += figure.cost;
            report.serviceInvoiceTotal += grand;
            report.serviceInvoiceDue += due;
            report.serviceBills.append(std::move(bill));
        } else {
            report.sums.salesRevenue += figure.revenue;
            report.sums.salesCost += figure.cost;
            report.salesInvoiceTotal += grand;
            report.salesInvoiceReceived += paid;
            report.salesInvoiceDue += due;
            report.salesBills.append(std::move(bill));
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

    // The period's bills by their stored dates (plain ones by the date index);
    // the rules below still decide on each.
    const ReportClause period = ReportSql::date(filter, QStringLiteral("purchase_date"));
    Rows bills = PurchaseBillStore(m_database).getPurchaseBillsWhere(period.sql, period.args);
    for (Row &purchase : bills) {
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
        report.purchases.append(std::move(purchase));
    }
    const Rows lines = periodReturnLines(filter);
    report.returns = ReturnReportSummary::calculate(lines, filter.branch, [](const QVariant &) { return true; });
    for (const Row &line : lines) {
        if (line.value(QStringLiteral("kind")).toString() == QLatin1String("purchase"))
            report.returnLines.append(line);
    }
    return report;
}

TrendReport ReportTableStore::trend(const ReportFilter &filter, const ReportBillRows *bills) const
{
    const QString period = filter.period;
    TrendReport::Builder builder(period == QLatin1String("Year") || period == QLatin1String("All"));
    const QString columns = QStringLiteral(" AS day, CAST(branch AS TEXT) AS branch, ");

    // The period's bills by their day and branch; a bill without a readable
    // date counts in no group.
    ReportBillRows ownBills;
    if (!bills) {
        ownBills = ReportStore(m_database).readPeriodBills(filter);
        bills = &ownBills;
    }
    // A year's bills fall on a few hundred days and branches: each pair's row
    // is looked up once.
    QHash<QString, TrendRow *> rowOf;
    for (const ReportBillRow &bill : *bills) {
        if (bill.day.isEmpty())
            continue;
        const QString key =
            bill.day + QChar(0x1f) + (bill.branch.isNull() ? QString(QChar(1)) : bill.branch.toString());
        auto found = rowOf.constFind(key);
        if (found == rowOf.cend())
            found = rowOf.insert(key, builder.at(QDate::fromString(bill.day, Qt::ISODate), bill.branch));
        if (TrendRow *row = *found) {
            row->revenue += bill.revenue;
            row->gst += bill.gst;
            row->cost += bill.cost;
        }
    }

    // The other sources' rows as (day, branch, revenue, gst, cost, esavai,
    // expense).
    // The first, empty part only names the columns.
    QStringList parts = {QStringLiteral("SELECT NULL AS day, NULL AS branch, 0.0 AS revenue, 0.0 AS gst, 0.0 AS cost, "
                                        "0.0 AS esavai, 0.0 AS expense WHERE 0")};
    QVariantList args;
    const ReportClause counter = ReportStore::periodRows(filter, QStringLiteral("bill_status"),
                                                         QStringLiteral("branch"), QStringLiteral("bill_date"));
    const QString income = ReportSql::number(QStringLiteral("service_income"));
    parts << QStringLiteral("SELECT %1%2%3, 0.0, 0.0, %3, 0.0 FROM esavai_bills WHERE %4")
                 .arg(ReportSql::day(QStringLiteral("bill_date")), columns, income, counter.sql);
    args += counter.args;
    // The developer desk's sales belong to the first active branch.
    if (ReportFilterRules::branchMatches(filter, filter.firstActiveBranch)) {
        const ReportClause date = ReportSql::date(filter, QStringLiteral("sale_date"));
        parts << QStringLiteral("SELECT %1 AS day, NULL AS branch, %2, 0.0, 0.0, 0.0, 0.0 FROM developer_sales "
                                "WHERE %3 AND %4")
                     .arg(ReportSql::day(QStringLiteral("sale_date")), ReportSql::number(QStringLiteral("amount")),
                          ReportSql::active(QStringLiteral("sale_status")), date.sql);
        args += date.args;
    }
    const ReportClause expenses = ReportStore::periodRows(filter, QStringLiteral("expense_status"),
                                                          QStringLiteral("branch"), QStringLiteral("expense_date"));
    parts << QStringLiteral("SELECT %1%2 0.0, 0.0, 0.0, 0.0, %3 FROM (%4) WHERE %5")
                 .arg(ReportSql::day(QStringLiteral("expense_date")), columns,
                      ReportSql::number(QStringLiteral("amount")), ReportStore::expenseSource(m_database),
                      expenses.sql);
    args += expenses.args;
    if (m_database.tableExists(QStringLiteral("staff_payrolls"))) {
        const ReportClause payrolls = ReportStore::payrollRows(filter);
        // By paid date where the period counts salaries so, else on the
        // first day of the salary month.
        const QString day = ReportFilterRules::payrollByPaidDate(filter)
                                ? ReportSql::day(QStringLiteral("paid_date"))
                                : ReportSql::monthDay(QStringLiteral("salary_month"));
        parts << QStringLiteral("SELECT %1%2 0.0, 0.0, 0.0, 0.0, %3 FROM staff_payrolls WHERE %4")
                     .arg(day, columns, ReportSql::number(QStringLiteral("salary_after_absence")), payrolls.sql);
        args += payrolls.args;
    }
    const Rows groups = m_database.rawQuery(
        QStringLiteral("SELECT day, branch, TOTAL(revenue) AS revenue, TOTAL(gst) AS gst, TOTAL(cost) AS cost, "
                       "TOTAL(esavai) AS esavai, TOTAL(expense) AS expense FROM (%1) WHERE day IS NOT NULL "
                       "GROUP BY day, branch")
            .arg(parts.join(QStringLiteral(" UNION ALL "))),
        args);
    const auto dayOf = [](const QVariant &value) { return ReportRowRules::day(value).value_or(QDate()); };
    for (const Row &group : groups) {
        TrendRow *row = builder.at(QDate::fromString(group.value(QStringLiteral("day")).toString(), Qt::ISODate),
                                   group.value(QStringLiteral("branch")));
        if (!row)
            continue;
        row->revenue += ReportRowRules::n(group.value(QStringLiteral("revenue")));
        row->gst += ReportRowRules::n(group.value(QStringLiteral("gst")));
        row->cost += ReportRowRules::n(group.value(QStringLiteral("cost")));
        row->esavai += ReportRowRules::n(group.value(QStringLiteral("esavai")));
        row->expense += ReportRowRules::n(group.value(QStringLiteral("expense")));
    }

    // Each sale return line lowers its day's revenue, GST and known cost.
    qint64 withoutCost = 0;
    for (const Row &line : periodReturnLines(filter)) {
        const ReturnReportSummary one =
            ReturnReportSummary::calculate({line}, filter.branch, [](const QVariant &) { return true; });
        if (line.value(QStringLiteral("kind")).toString() != QLatin1String("sale"))
            continue;
        withoutCost += one.saleLinesWithoutCost;
        if (TrendRow *row =
                builder.at(dayOf(line.value(QStringLiteral("return_date"))), line.value(QStringLiteral("branch")))) {
            row->revenue += Money::fromPaise(one.saleTaxPaise - one.saleTotalPaise);
            row->cost -= Money::fromPaise(one.saleCostPaise);
            row->gst -= Money::fromPaise(one.saleTaxPaise);
        }
    }
    // Loan payments carry their interest; a disbursement still makes its group.
    for (const Row &payment : ReportStore(m_database).periodLoanEntries(filter)) {
        if (!ReportFilterRules::branchMatches(filter, payment.value(QStringLiteral("branch"))) ||
            !ReportFilterRules::dateMatches(filter, payment.value(QStringLiteral("payment_date"))))
            continue;
        if (TrendRow *row = builder.at(dayOf(payment.value(QStringLiteral("payment_date"))),
                                       payment.value(QStringLiteral("branch"))))
            row->expense += ReportRowRules::n(payment.value(QStringLiteral("interest_amount")));
    }
    TrendReport report = builder.finish();
    report.returnLinesWithoutCost = withoutCost;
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
