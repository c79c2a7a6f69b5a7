#pragma once

#include "database/reports/report_sql.h"
#include "database/sqlite/database.h"
#include "models/reports/profit_loss_figures.h"
#include "models/reports/report_filter.h"

#include <QList>
#include <QVariant>

namespace erp {

class ReportReturnFigures;

// One of the period's bills as the P&L, CUSTOMER PROFIT and DAILY / MONTHLY
// tabs fold it (the columns of `ReportStore::billRows`).
struct ReportBillRow {
    qint64 id = 0;
    // The job card it invoices; 0 for a sales bill.
    qint64 jid = 0;
    double revenue = 0.0;
    double gst = 0.0;
    double cost = 0.0;
    qint64 customerId = 0;
    QVariant customerName;
    QVariant customerMobile;
    // The bill's calendar day ("yyyy-MM-dd"); empty when it reads as none.
    QString day;
    // The stored branch as text; null for none.
    QVariant branch;
};
// Newest id first.
using ReportBillRows = QList<ReportBillRow>;

// The period's kept bills of one day and stored branch, summed
// (ReportBillFigures::periodDaySums).
struct ReportBillDaySum {
    // "yyyy-MM-dd"; empty for the bills whose date reads as none.
    QString day;
    // The stored branch as text; null for none.
    QVariant branch;
    ReportBillSums sums;
};
// In day order.
using ReportBillDaySums = QList<ReportBillDaySum>;

// The business reports' figures for one branch and period, summed in SQL
// over the stored rows with the report row rules (so no table is read whole
// into memory), on any connection, also a read-only one of a worker thread.
class ReportStore {
public:
    explicit ReportStore(Database &database);

    // What a report load needs on the writable connection first: nothing
    // now that the file's tables are all made when it opens (kept for the
    // callers until they go).
    static void prepare(Database &database);

    // The period's bills: revenue without GST, GST, product cost and parts
    // cost, sales bills and service invoices apart, before returns.
    ReportBillSums billSums(const ReportFilter &filter) const;
    static ReportBillSums billSums(const ReportBillRows &rows);
    static ReportBillSums billSums(const ReportBillDaySums &days);
    // The period's kept bills summed per day and branch, read once so that
    // the P&L and the daily rows of one load can share them; none where the
    // file does not keep them.
    ReportBillDaySums readBillDaySums(const ReportFilter &filter) const;
    // The period's bills of `billRows`, read once so that the tabs of one
    // load can share them.
    ReportBillRows readPeriodBills(const ReportFilter &filter) const;
    // With `bills` (the filter's `readPeriodBills`) or `days` (its
    // `readBillDaySums`) none are read again; with `sharedReturns` the period's
    // return lines are those the load's reads share.
    ProfitLossFigures profitLoss(const ReportFilter &filter, const ReportBillRows *bills = nullptr,
                                 const ReportBillDaySums *days = nullptr,
                                 ReportReturnFigures *sharedReturns = nullptr) const;
    // The period's bills, newest id first, each with its stored columns and
    // `jid` (the job card it invoices, 0 for a sales bill), `grand`, `gst`,
    // `revenue` (without GST) and `cost` (product cost of a sales bill,
    // parts cost of a service invoice).
    static ReportClause billRows(const ReportFilter &filter);
    // "Where" of one table's period rows: active, of the branch, in the period.
    static ReportClause periodRows(const ReportFilter &filter, const QString &status, const QString &branch,
                                   const QString &date);
    // Ordinary expenses, the counter's expenses and active site-fund entries
    // (expense_date, branch, category, amount, expense_status).
    static QString expenseSource(const SqlReader &reader);
    // "Where" of the paid salaries the period counts, by paid date or by
    // salary month as the period asks.
    static ReportClause payrollRows(const ReportFilter &filter);
    // The period's customer receipts that count: those without a bill (or an
    // internal bill's negative id) and those of an active bill that exists.
    double countedCustomerReceipts(const ReportFilter &filter) const;
    // Active loan payments and new loans received (payment_date, branch,
    // interest_amount) whose stored date can fall in the period, in the
    // accounts' order; the filter's rules still decide on each.
    Rows periodLoanEntries(const ReportFilter &filter) const;
    // The posted return lines whose stored date can fall in the period, in
    // load order, with what the report tables show and sum
    // (ReturnStore::reportTableLines); the filter's rules still decide on each.
    // A sale return line's cost is its cost of goods (`ReportSql::returnCostShare`),
    // as the bills' costs are.
    Rows periodReturnLines(const ReportFilter &filter) const;
    // The same lines with only the columns the figures sum
    // (ReturnStore::reportLineFigures).
    Rows periodReturnFigures(const ReportFilter &filter) const;

private:
    double sum(const QString &sql, const QVariantList &args) const;

    Database &m_database;
};

} // namespace erp
