/*
 * Reads the sums and rows behind the profit and loss figures. Clauses for status, branch and
 * period are built as SQL and run on the one connection the store holds. Bills have two sources:
 * where ReportBillFigures keeps figures, sums come from those, otherwise the period's bills are
 * read and added up. profitLoss applies bills and returns together, then adds other revenue,
 * expenses, payroll and loan interest. Placeholders are positional, so each argument list must
 * follow the order in which the clauses stand in its query.
 */
#include "database/reports/report_store.h"

#include "database/reports/report_return_figures.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/expense_store.h"
#include "database/products/inventory_figure_sql.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_bill_read.h"
#include "database/reports/report_sql.h"
#include "database/returns/return_store.h"
#include "database/sqlite/statement.h"
#include "models/reports/report_row_rules.h"
#include "utils/all_branches.h"

#include <QMap>

#include <algorithm>

namespace erp {

namespace {

// billRows reads these columns by name through `pb`, so one it uses cannot be dropped here. Both
// halves of the period's UNION ALL share the list, which keeps their columns aligned.
const QString kBillColumns =
    QStringLiteral("id, bill_number, bill_type, grand_total, gst_total, subtotal, service_job_card_id, bill_date, "
                   "customer_id, customer_name, customer_mobile, advance_paid, received_amount, branch");

} // namespace

// The three column names go into the SQL as they are, so they must come from code and not from
// input. The status test binds nothing; the values are the branch's, then the date's.
ReportClause ReportStore::periodRows(const ReportFilter &filter, const QString &status, const QString &branch,
                                     const QString &date)
{
    const ReportClause byBranch = ReportSql::branch(filter, branch);
    const ReportClause byDate = ReportSql::date(filter, date);
    return {QStringLiteral("%1 AND %2 AND %3").arg(ReportSql::active(status), byBranch.sql, byDate.sql),
            byBranch.args + byDate.args};
}

namespace {

// The period's bills (id, number, type, totals, job card), as a query the
// date indexes answer: plain stored dates by range, the others through the
// partial index of irregular dates.
ReportClause periodBills(const ReportFilter &filter)
{
    const QString status = ReportSql::active(QStringLiteral("bill_status"));
    const ReportClause branch = ReportSql::branch(filter, QStringLiteral("branch"));
    const QString head = QStringLiteral("SELECT %1 FROM bills WHERE %2 AND %3").arg(kBillColumns, status, branch.sql);
    // Without a day range there is nothing for a date index to narrow, so one plain query takes
    // bills with any date, or none.
    if (!ReportFilterRules::dayRange(filter))
        return {head, branch.args};
    const ReportClause regular = ReportSql::regularDate(filter, QStringLiteral("bill_date"));
    const ReportClause irregular = ReportSql::irregularDate(filter, QStringLiteral("bill_date"));
    // A stored date is either regular or irregular, so no bill comes from both halves and UNION
    // ALL need not remove duplicates. The head stands in the text twice, which is why the branch
    // values are bound twice.
    return {QStringLiteral("%1 AND %2 UNION ALL %1 AND %3").arg(head, regular.sql, irregular.sql),
            branch.args + regular.args + branch.args + irregular.args};
}

// The kept bills' five kind sums from `first` on, in the order the kept
// figures' sums list them.
ReportBillSums keptKindSums(const Statement &read, int first)
{
    // The caller passes the column where the sums begin: 0 for the period's totals, 2 for the day
    // sums, which have the day and branch in front.
    ReportBillSums sums;
    sums.salesRevenue = read.cell(first).real;
    sums.salesCost = read.cell(first + 1).real;
    sums.serviceRevenue = read.cell(first + 2).real;
    sums.servicePartsCost = read.cell(first + 3).real;
    sums.gst = read.cell(first + 4).real;
    return sums;
}

} // namespace

ReportStore::ReportStore(Database &database) : m_database(database)
{
    // The queries built below call the report functions by name, so the connection must have them
    // before any method runs.
    ReportSql::install(m_database);
}

void ReportStore::prepare(Database &)
{
    // Nothing left to make: every table the reports read is made when the
    // file opens.
}

double ReportStore::sum(const QString &sql, const QVariantList &args) const
{
    // The queries passed here use TOTAL, which gives 0.0 rather than NULL when no row matches.
    return ReportRowRules::n(m_database.scalar(sql, args));
}

// Builds one query that gives each of the period's bills its job card, GST, revenue and cost.
// Nothing is read here; the caller runs the SQL with the values returned beside it.
ReportClause ReportStore::billRows(const ReportFilter &filter)
{
    const ReportClause bills = periodBills(filter);
    const QString billNumber = ReportSql::trimmedText(QStringLiteral("pb.bill_number"));
    const QString cardId = ReportSql::id(QStringLiteral("pb.service_job_card_id"));
    // A bill invoices a job card by its card id, else by the newest card
    // whose invoice number is the bill's number.
    // The newest card per invoice number is looked up once, not by scanning
    // every card for each bill.
    // Only the numbers of the period's bills without a card id are looked up
    // (by the report index on the trimmed invoice number), not every card.
    const QString cardInvoice = ReportSql::trimmedText(QStringLiteral("invoice_number"));
    // Grouping by the trimmed invoice number with MAX(id) keeps one card per number. Empty bill
    // numbers are left out, or bills without a number would be matched to cards without one.
    const QString newestCards = QStringLiteral("SELECT %1 AS inv, MAX(id) AS jid FROM service_job_cards "
                                               "WHERE %1 IN (SELECT %2 FROM pb WHERE %3 <= 0 AND %2 <> '') GROUP BY 1")
                                    .arg(cardInvoice, billNumber, cardId);
    // A bill without a card id and numbered "INV-12", where cards 5 and 9 both carry that invoice
    // number, gets 9. With no match it gets 0, which the later steps take as a sales bill.
    const QString jobId = QStringLiteral("CASE WHEN %1 > 0 THEN %1 WHEN %2 <> '' THEN COALESCE((SELECT jm.jid FROM jm "
                                         "WHERE jm.inv = %2), 0) ELSE 0 END")
                              .arg(cardId, billNumber);
    // A GST amount stored on a bill of another type counts as 0, so that bill's whole total
    // becomes revenue.
    const QString gst = QStringLiteral("CASE WHEN UPPER(%1) = 'GST' THEN %2 ELSE 0.0 END")
                            .arg(ReportSql::trimmedText(QStringLiteral("pb.bill_type")),
                                 ReportSql::number(QStringLiteral("pb.gst_total")));
    const QString grand = ReportSql::number(QStringLiteral("pb.grand_total"));
    // `pb` holds the bills, `jm` the cards found by number and `bj` the bills with their figures;
    // MATERIALIZED has each worked out once although several steps read it. Cost then comes from
    // `pc` for a job card, else from `mv`, else from `li`. A total of 1180 with GST 180 gives
    // revenue 1000. A sales bill whose movements issued 2 units at a goods cost of 300 costs 600;
    // should its movements net below zero, the cost is 0.
    const QString sql =
        QStringLiteral(
            "WITH pb AS MATERIALIZED (%1), jm AS MATERIALIZED (%13), "
            "bj AS MATERIALIZED (SELECT pb.*, (%2) AS jid, (%3) AS gst, %4 AS grand, %5 AS subtotal_n FROM pb), "
            // Stock that left for a sales bill, at the cost of goods it left at.
            "mv AS MATERIALIZED (SELECT s.reference_id AS bid, TOTAL(-%6 * %7) AS cost FROM stock_history s "
            "WHERE s.reference_id IN (SELECT id FROM bj WHERE jid <= 0) AND UPPER(CAST(s.entry_type AS TEXT)) = 'SALE' "
            "AND UPPER(COALESCE(CAST(s.reference_type AS TEXT), '')) IN ('SALES_BILL', 'BILL', 'OFFLINE_SALE') "
            "GROUP BY s.reference_id), "
            // Bills without such movements: their lines at today's purchase price.
            "li AS MATERIALIZED (SELECT i.bill_id AS bid, TOTAL(%8 * %9) AS cost FROM bill_items i "
            "LEFT JOIN products p ON p.id = %10 WHERE i.bill_id IN (SELECT id FROM bj WHERE jid <= 0 AND id NOT IN "
            "(SELECT bid FROM mv)) AND %10 >= 1 GROUP BY i.bill_id), "
            "pc AS MATERIALIZED (SELECT job_card_id AS jid, TOTAL(%11 * %12) AS cost FROM service_job_card_parts "
            "WHERE job_card_id IN (SELECT jid FROM bj WHERE jid > 0) GROUP BY job_card_id) "
            // Revenue without GST (the subtotal where GST exceeds the total);
            // product cost for a sales bill, parts cost for a service invoice.
            "SELECT bj.*, CASE WHEN grand - gst >= 0 THEN grand - gst ELSE subtotal_n END AS revenue, "
            "CASE WHEN bj.jid > 0 THEN COALESCE(pc.cost, 0.0) WHEN mv.bid IS NOT NULL THEN MAX(0.0, mv.cost) "
            "ELSE COALESCE(li.cost, 0.0) END AS cost "
            "FROM bj LEFT JOIN mv ON mv.bid = bj.id LEFT JOIN li ON li.bid = bj.id LEFT JOIN pc ON pc.jid = bj.jid")
            .arg(bills.sql, jobId, gst, grand, ReportSql::number(QStringLiteral("pb.subtotal")),
                 ReportSql::number(QStringLiteral("s.quantity_change")),
                 InventoryFigureSql::goodsCost(QStringLiteral("s.product_id"),
                                               ReportSql::number(QStringLiteral("s.unit_cost")),
                                               QStringLiteral("s.id")),
                 ReportSql::number(QStringLiteral("i.quantity")),
                 InventoryFigureSql::goodsCost(QStringLiteral("p.id"),
                                               ReportSql::number(QStringLiteral("p.purchase_price"))),
                 ReportSql::id(QStringLiteral("i.product_id")), ReportSql::number(QStringLiteral("quantity")),
                 ReportSql::number(QStringLiteral("cost_price")), newestCards);
    // The bill query is the only piece with placeholders and is inserted once, so its values are
    // the full list. A piece that binds values would have to add them here in text order.
    return {sql, bills.args};
}

ReportBillSums ReportStore::billSums(const ReportFilter &filter) const
{
    // Without kept figures the bills are read row by row and added by the overload below.
    if (!ReportBillFigures::kept(m_database))
        return billSums(readPeriodBills(filter));
    // Summed in SQL over the kept rows, service invoices apart.
    const ReportClause totals = ReportBillFigures::periodTotals(filter);
    Statement read(m_database, totals.sql);
    int index = 0;
    for (const QVariant &arg : totals.args)
        read.bind(++index, arg);
    // When the query gives no row, the sums are those of a fresh ReportBillSums.
    return read.next() ? keptKindSums(read, 0) : ReportBillSums{};
}

// A positive job card id makes a bill a service invoice. Revenue 1000 with jid 0 and revenue 500
// with jid 7 give sales revenue 1000 and service revenue 500, while the GST of both goes into one
// sum.
ReportBillSums ReportStore::billSums(const ReportBillRows &rows)
{
    ReportBillSums sums;
    for (const ReportBillRow &bill : rows) {
        sums.gst += bill.gst;
        if (bill.jid > 0) {
            sums.serviceRevenue += bill.revenue;
            sums.servicePartsCost += bill.cost;
        } else {
            sums.salesRevenue += bill.revenue;
            sums.salesCost += bill.cost;
        }
    }
    return sums;
}

// The day sums are already split into sales and service, so each field is only added up, across
// days and branches alike.
ReportBillSums ReportStore::billSums(const ReportBillDaySums &days)
{
    ReportBillSums sums;
    for (const ReportBillDaySum &day : days) {
        sums.salesRevenue += day.sums.salesRevenue;
        sums.salesCost += day.sums.salesCost;
        sums.serviceRevenue += day.sums.serviceRevenue;
        sums.servicePartsCost += day.sums.servicePartsCost;
        sums.gst += day.sums.gst;
    }
    return sums;
}

ReportBillDaySums ReportStore::readBillDaySums(const ReportFilter &filter) const
{
    ReportBillDaySums days;
    // An empty list here means that no figures are kept, not that the period had no bills;
    // profitLoss makes the same test before it uses day sums.
    if (!ReportBillFigures::kept(m_database))
        return days;
    const ReportClause sums = ReportBillFigures::periodDaySums(filter);
    Statement read(m_database, sums.sql);
    int index = 0;
    for (const QVariant &arg : sums.args)
        read.bind(++index, arg);
    // A day's text is made once for all its branches.
    QByteArray dayBytes;
    QString day;
    while (read.next()) {
        // Only the previous row's day is compared. Rows of one day that follow each other share a
        // string; rows in another order would still be right, but would make it again.
        if (read.utf8(0) != QByteArrayView(dayBytes)) {
            dayBytes = read.utf8(0).toByteArray();
            day = QString::fromUtf8(dayBytes);
        }
        ReportBillDaySum sum;
        sum.day = day;
        // The branch stays a variant as stored, so a NULL is not turned into an empty text.
        sum.branch = read.value(1);
        sum.sums = keptKindSums(read, 2);
        days.append(sum);
    }
    return days;
}

ReportBillRows ReportStore::readPeriodBills(const ReportFilter &filter) const
{
    return ReportBillRead(m_database).read(filter);
}

ProfitLossFigures ReportStore::profitLoss(const ReportFilter &filter, const ReportBillRows *bills,
                                          const ReportBillDaySums *days, ReportReturnFigures *sharedReturns) const
{
    ProfitLossFigures figures;
    // Shared rows were read with the filter their holder was made with, so that must cover the
    // same period as `filter`.
    const Rows returnLines = sharedReturns ? sharedReturns->rows(m_database) : periodReturnFigures(filter);
    // The lines were narrowed by date alone, so the branch is passed on to the summary, along with
    // the date rule for it to apply.
    const ReturnReportSummary returns =
        ReturnReportSummary::calculate(returnLines, filter.branch, [&filter](const QVariant &date) {
            return ReportFilterRules::dateMatches(filter, date);
        });
    // The kept rows summed in SQL read less than the period's rows hold.
    const bool kept = ReportBillFigures::kept(m_database);
    // Bill rows passed in are used only when no figures are kept, day sums only when they are;
    // otherwise the store reads for itself. With kept figures and only `bills` given, the sums
    // still come from SQL. Whatever is passed must belong to this filter, as nothing here checks
    // it.
    figures.applyBills(bills && !kept ? billSums(*bills) : days && kept ? billSums(*days) : billSums(filter), returns);

    const ReportClause esavai =
        periodRows(filter, QStringLiteral("bill_status"), QStringLiteral("branch"), QStringLiteral("bill_date"));
    // Only the service income of these bills is counted as revenue, not their totals.
    figures.esavaiRevenue = sum(QStringLiteral("SELECT TOTAL(%1) FROM esavai_bills WHERE %2")
                                    .arg(ReportSql::number(QStringLiteral("service_income")), esavai.sql),
                                esavai.args);

    // Developer sales are not tested by a branch of their own; they count for the first active
    // branch. A filter on any other branch skips the query and adds nothing.
    if (ReportFilterRules::branchMatches(filter, filter.firstActiveBranch)) {
        const ReportClause date = ReportSql::date(filter, QStringLiteral("sale_date"));
        figures.developerRevenue = sum(QStringLiteral("SELECT TOTAL(%1) FROM developer_sales WHERE %2 AND %3")
                                           .arg(ReportSql::number(QStringLiteral("amount")),
                                                ReportSql::active(QStringLiteral("sale_status")), date.sql),
                                       date.args);
    }

    const QString expenses = expenseSource(m_database);
    const ReportClause expenseRows =
        periodRows(filter, QStringLiteral("expense_status"), QStringLiteral("branch"), QStringLiteral("expense_date"));
    // Blank and NULL categories become 'Other' before grouping, so they fall into one group with
    // expenses actually stored as 'Other'.
    const Rows categories =
        m_database.rawQuery(QStringLiteral("SELECT COALESCE(NULLIF(%1, ''), 'Other') AS category, TOTAL(%2) AS amount "
                                           "FROM (%3) WHERE %4 GROUP BY 1")
                                .arg(ReportSql::trimmedText(QStringLiteral("category")),
                                     ReportSql::number(QStringLiteral("amount")), expenses, expenseRows.sql),
                            expenseRows.args);
    // The expense total is added from the same groups as the category rows, so the two agree: 300
    // for rent and 200 for 'Other' give 500.
    QMap<QString, double> totals;
    for (const Row &row : categories) {
        const double amount = ReportRowRules::n(row.value(QStringLiteral("amount")));
        totals[row.value(QStringLiteral("category")).toString()] += amount;
        figures.generalExpenses += amount;
    }
    figures.categoryRows = ProfitLossFigures::sortedCategories(totals);

    // A query on a table that does not exist would fail, so a database without payrolls skips this
    // expense.
    if (m_database.tableExists(QStringLiteral("staff_payrolls"))) {
        const ReportClause payrolls = payrollRows(filter);
        figures.payrollExpense = sum(QStringLiteral("SELECT TOTAL(%1) FROM staff_payrolls WHERE %2")
                                         .arg(ReportSql::number(QStringLiteral("salary_after_absence")), payrolls.sql),
                                     payrolls.args);
    }

    // Active loan payments carry the interest; loans received carry none.
    for (const Row &payment : periodLoanEntries(filter)) {
        // The loan read narrows by date only, so the branch has to be tested here. The date goes
        // through the C++ rule as well.
        if (ReportFilterRules::branchMatches(filter, payment.value(QStringLiteral("branch"))) &&
            ReportFilterRules::dateMatches(filter, payment.value(QStringLiteral("payment_date"))))
            figures.loanInterestExpense += ReportRowRules::n(payment.value(QStringLiteral("interest_amount")));
    }
    return figures;
}

// The sources are stacked into one SELECT that callers wrap in parentheses and filter. The two
// optional tables join only if present, since naming a missing one would fail the whole query.
QString ReportStore::expenseSource(const SqlReader &reader)
{
    QString expenses = QStringLiteral("SELECT expense_date, branch, category, amount, expense_status FROM expenses");
    // UNION ALL keeps equal rows: two expenses of the same day, category and amount both count,
    // where UNION would merge them. Columns are matched by position, so each SELECT must list them
    // in the same order.
    if (reader.tableExists(QStringLiteral("esavai_expenses")))
        expenses += QStringLiteral(" UNION ALL SELECT expense_date, branch, category, amount, expense_status "
                                   "FROM esavai_expenses");
    // The branch comes from the fund (`f`), the rest from the entry (`e`). The source already
    // limits itself to active entries, so a fixed 'ACTIVE' lets them pass the status test applied
    // to the combined rows.
    if (reader.tableExists(QStringLiteral("staff_site_fund_expenses")))
        expenses += QStringLiteral(" UNION ALL SELECT e.expense_date, f.branch, e.category, e.amount, 'ACTIVE' ") +
                    ExpenseStore::activeSiteFundEntriesSource();
    return expenses;
}

ReportClause ReportStore::payrollRows(const ReportFilter &filter)
{
    const ReportClause branch = ReportSql::branch(filter, QStringLiteral("branch"));
    // Depending on the filter, a payroll falls in the period by the day it was paid or by its
    // salary month. A March salary paid on 5 April thus counts in April by the first test and in
    // March by the second.
    const ReportClause when = ReportFilterRules::payrollByPaidDate(filter)
                                  ? ReportSql::date(filter, QStringLiteral("paid_date"))
                                  : ReportSql::month(filter, QStringLiteral("salary_month"));
    // A payroll without a status is not a paid one.
    return {QStringLiteral("UPPER(CAST(payroll_status AS TEXT)) = 'PAID' AND %1 AND %2").arg(branch.sql, when.sql),
            branch.args + when.args};
}

double ReportStore::countedCustomerReceipts(const ReportFilter &filter) const
{
    const ReportClause branch = ReportSql::branch(filter, QStringLiteral("p.branch"));
    const ReportClause date = ReportSql::date(filter, QStringLiteral("p.payment_date"));
    const QString bill = ReportSql::id(QStringLiteral("p.bill_id"));
    // A receipt with no bill (id below 1) counts on its own; one with a bill counts only if that
    // bill exists and is active. So a payment against cancelled bill 12 is left out. The branch
    // and date tested are the payment's, not the bill's, and the bill test binds no values.
    return sum(
        QStringLiteral("SELECT TOTAL(%1) FROM customer_payments p WHERE (%2 < 1 OR EXISTS (SELECT 1 FROM bills b "
                       "WHERE b.id = %2 AND %3)) AND %4 AND %5")
            .arg(ReportSql::number(QStringLiteral("p.amount")), bill,
                 ReportSql::active(QStringLiteral("b.bill_status")), branch.sql, date.sql),
        branch.args + date.args);
}

Rows ReportStore::periodLoanEntries(const ReportFilter &filter) const
{
    const ReportClause date = ReportSql::date(filter, QStringLiteral("payment_date"));
    // Newest payments come first, with the id settling equal dates so the order is stable. The
    // branch is returned but not tested, so a caller must do that itself.
    return m_database.rawQuery(QStringLiteral("SELECT id, payment_date, branch, interest_amount FROM (%1) WHERE %2 "
                                              "ORDER BY payment_date DESC, id DESC")
                                   .arg(AccountCashFlowStore::loanEntriesSql(), date.sql),
                               date.args);
}

Rows ReportStore::periodReturnLines(const ReportFilter &filter) const
{
    const ReportClause date = ReportSql::date(filter, QStringLiteral("r.return_date"));
    // Only the return date narrows the lines, so they cover every branch. The cost share goes in
    // as an SQL expression that relies on the aliases `r` and `l` for the note and its line.
    return ReturnStore(m_database).reportTableLines(date.sql, date.args, ReportSql::returnCostShare());
}

Rows ReportStore::periodReturnFigures(const ReportFilter &filter) const
{
    const ReportClause date = ReportSql::date(filter, QStringLiteral("r.return_date"));
    // Same period and cost share as periodReturnLines, but through the figures read that
    // profitLoss sums; the branch is again left to the caller.
    return ReturnStore(m_database).reportLineFigures(date.sql, date.args, ReportSql::returnCostShare());
}

} // namespace erp
