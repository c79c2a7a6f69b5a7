#pragma once

#include "database/accounts/money_ledger.h"
#include "database/reports/report_customer_sums_read.h"
#include "database/reports/report_id_table.h"
#include "database/sqlite/sql_executor.h"

#include <QString>
#include <QStringList>

namespace erp {

// Each customer's all-branches balance parts kept in the file
// (report_customer_balances, made by ReportCustomerBalancesSchema): what the
// customer's own bills add and what was received, summed by the report's own
// rule (ReportCustomerSumsRead) so that a report under "All Branches" reads
// them instead of every bill and receipt. Triggers mark the customers a write
// to a bill, a receipt or a return note names, with the smallest bill id
// the writes named (none for money of no bill or a return note); MoneyLedger
// settles the marks in the writer's transaction, after the kept bill
// figures they read. A write that named only a customer's last counted bill
// or later ones (a new sale, a receipt against it) is settled from the kept
// tail, where the parts stood before that bill; any other reads the
// customer's rows whole.
class ReportCustomerBalances {
public:
    static const QString kTable;
    static const QString kPending;

    // Whether the file keeps them (and the bill figures they are read from).
    static bool kept(const SqlReader &reader);
    // The kept parts by customer id: ownGrand and received.
    static IdTable<ReportCustomerSums> read(const SqlReader &reader);
    // The marked customers derived again; one read when none is marked.
    static void settle(SqlExecutor &db);
    // Every customer derived again.
    static void rebuild(SqlExecutor &db);
    // What differs between the kept parts and those the whole read of the
    // bills, receipts and refunds gives; empty when none.
    static QStringList differences(SqlExecutor &db);
    // The settling MoneyLedger runs with its own.
    static MoneyLedger::KeptFigures ledgerFigures();

private:
    static void write(SqlExecutor &db, const QHash<qint64, ReportCustomerSums> &parts,
                      const QHash<qint64, ReportCustomerTail> &tails);
    static void remove(SqlExecutor &db, const QVariantList &ids);
    // Settles the customers whose writes since named only bills (the
    // smallest id by customer) from their kept tails where those allow it;
    // answers the others, to be read whole.
    static QList<qint64> settleAppends(SqlExecutor &db, const QHash<qint64, qint64> &since);
};

} // namespace erp
