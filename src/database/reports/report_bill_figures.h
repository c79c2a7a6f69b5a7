#pragma once

#include "database/accounts/money_ledger.h"
#include "database/reports/report_sql.h"
#include "database/sqlite/sql_executor.h"
#include "models/reports/report_filter.h"

#include <QString>
#include <QStringList>

namespace erp {

// Each bill's report figures kept in the file (report_bill_figures, made by
// ReportBillFiguresSchema): whether it counts (active), its branch as
// stored, its day ('' when its date is unreadable, counted only under
// "All"), the job card it invoices, GST, revenue without GST, grand total,
// customer, the stored columns the bill tables show with the receipts naming
// it added up, and its cost: parts cost of a service invoice, the stock its sale
// movements took at their cost for a sales bill (NULL when it has none; the
// read then prices its lines at today's purchase price). Triggers mark the
// bills a write to a bill, its receipts, its stock movements, a job card or a
// card's parts changes; MoneyLedger settles the marks in the writer's transaction.
class ReportBillFigures {
public:
    static const QString kTable;
    static const QString kPending;
    // The kept bills whose stored money may exceed the receipts naming them
    // (money not stored as a number always may): the test leaves room for
    // sums of the same receipts in another order. An index of its own finds
    // them without reading every bill.
    static const QString kBeyondReceipts;
    // The receipts that name a bill by other than a whole number, or hold
    // money not stored as a number: the kept receipt totals do not sum these
    // as ACCOUNTS does, so it reads them apart (by an index of their own).
    static const QString kOddReceipts;

    // Whether the file keeps them.
    static bool kept(const SqlReader &reader);
    // The marked bills derived again; one read when none is marked.
    static void settle(SqlExecutor &db);
    // Every bill derived again.
    static void rebuild(SqlExecutor &db);
    // What differs between the kept figures and those the plain period read
    // (`ReportStore::billRows` over every bill) gives; empty when none.
    static QStringList differences(SqlExecutor &db);
    // The period's counted bills of the filter's branch from the kept rows,
    // summed per group: the `groups` (SQL over the kept row `f`, each named
    // with AS), then revenue, gst and cost, a sales bill without sale
    // movements priced by its lines at today's purchase price. A period of
    // days takes only the bills whose day reads; "All" takes every bill.
    static ReportClause periodSums(const ReportFilter &filter, const QStringList &groups);
    // The same bills' sums in one row: sales_revenue, sales_cost (sales
    // bills), service_revenue, service_cost (service invoices) and gst.
    static ReportClause periodTotals(const ReportFilter &filter);
    // The same sums per day and stored branch, in the day index's order:
    // day, branch (as text), sales_revenue, sales_cost, service_revenue,
    // service_cost and gst.
    static ReportClause periodDaySums(const ReportFilter &filter);
    // The settling MoneyLedger runs with its own.
    static MoneyLedger::KeptFigures ledgerFigures();

private:
    static void derive(SqlExecutor &db, const QString &bills);
};

} // namespace erp
