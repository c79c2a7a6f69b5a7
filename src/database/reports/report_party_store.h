#pragma once

#include "database/reports/report_customer_sums_read.h"
#include "database/reports/report_store.h"
#include "database/sqlite/database.h"
#include "models/reports/party_report_data.h"
#include "models/reports/report_filter.h"

#include <functional>

namespace erp {

// The per-customer and per-supplier figures of the party report tabs for
// one branch and period: each figure is a grouped query over the whole file
// (period figures within the period, balances and dues over all dates),
// never one scan per party.
class ReportPartyStore {
public:
    explicit ReportPartyStore(Database &database);

    // Customers with an id of 1 or more, by name without regard to case,
    // before the near-zero rule. Period sales are the period's bills less
    // its sale return lines; period receipts count receipts and refunds by
    // their own dates plus money bills show as received beyond their linked
    // receipts (by payment date, else bill date); the balance is opening +
    // own bills - returned - received.
    QList<PartyFigures> customerFigures(const ReportFilter &filter) const;
    CustomerReport customers(const ReportFilter &filter) const;

    // Suppliers likewise: period purchases less purchase return lines,
    // payments and refunds plus paid amounts beyond linked payments, and the
    // due = opening + net of own purchases - paid.
    QList<PartyFigures> supplierFigures(const ReportFilter &filter) const;
    SupplierReport suppliers(const ReportFilter &filter) const;

    // The CUSTOMER PROFIT rows: the period's bills grouped by customer (walk-in
    // bills by folded name and mobile) with their revenue and cost, less the
    // period's sale return lines, each with the customer's balance or the
    // walk-in buyer's dues. With `bills` (the filter's
    // `ReportStore::readPeriodBills`) none are read again; without them,
    // where the file keeps the bills' figures (ReportBillFigures), those are
    // read as a few numbers each. With `returns` the period's return lines
    // are those the load's reads share.
    CustomerProfitReport customerProfit(const ReportFilter &filter, const ReportBillRows *bills = nullptr,
                                        ReportReturnFigures *returns = nullptr) const;

private:
    // What the branch's bills, receipts, refunds and sale return lines add
    // to each customer's figures; `meanwhile` (if any) runs once while they
    // are read, `alongside` as reads of the same point in time.
    IdTable<ReportCustomerSums>
    customerSums(const ReportFilter &filter, const std::function<void()> &meanwhile = {},
                 const std::vector<std::function<void(const SqlReader &)>> &alongside = {}) const;
    // The kept all-branches balance parts with the sale return lines of
    // every branch, read on `txn`.
    IdTable<ReportCustomerSums> keptBalances(const SqlReader &txn, const ReportFilter &filter) const;
    // The branch's sale return lines by customer: returned over all dates
    // and period_returned; addReturned() adds them to the sums.
    ReportClause returnedByParty(const ReportFilter &filter) const;
    static void addReturned(const Rows &returned, IdTable<ReportCustomerSums> &sums);
    // The dues of the branch's active walk-in bills, of any date, for each
    // walk-in group (by its folded mobile and name).
    QList<double> walkInBalances(const ReportFilter &filter, const QList<CustomerProfitGroup> &groups) const;

    // Posted return lines of one kind as (party, source, branch, return_date,
    // paise).
    QString returnLines(const QString &kind) const;
    // The refunds of posted notes of one kind as further payment rows: the
    // party, `billColumns` (a bill naming none), the negative amount, date
    // and branch; empty without the returns table.
    QString refunds(const QString &kind, const QString &billColumns) const;

    Database &m_database;
};

} // namespace erp
