#pragma once

#include "database/sqlite/sql_executor.h"

#include <QString>
#include <QStringList>

namespace erp {

// How each money record becomes the accounts dashboard's movement rows:
// customer and supplier payments, refunds of posted returns, money bills show
// as received without a receipt row, expenses, E-Sevai counter money,
// developer sales, staff advances, payrolls and site funds, loans and the
// cash/bank journal. A record is cash when its mode, trimmed and lower-cased,
// is "cash"; every other mode is digital money. Rows are written into a table
// of the movement layout (MoneyLedger's kept table, or a check's own copy).
class MoneyMovementRules {
public:
    // The kinds of rows, in the order they are listed among rows of one
    // moment (the higher first). The numbers are kept in the file.
    enum Unit : int {
        CustomerReceipts,
        CustomerRefunds,
        BillMoney,
        BillHistory,
        SupplierPayments,
        SupplierRefunds,
        Expenses,
        CounterExpenses,
        SiteFundExpenses,
        CounterReceipts,
        CounterCashUse,
        DeveloperSales,
        Advances,
        Payrolls,
        FundsIssued,
        FundsReturned,
        Loans,
        JournalBank,
        JournalCash,
        UnitCount
    };

    // The columns of a movement table after its id.
    static QString tableColumns();
    // The name the sort-key SQL function is installed under.
    static const char *sortFunction();
    // Makes the sort-key function callable on the connection.
    static void install(const SqlReader &reader);

    // The table whose row ids name a kind's rows (src), for the kinds made
    // one source row at a time; empty for kinds derived whole.
    static QString rowTable(Unit unit);

    // Writes the rows of `unit` into `target`. With `marked`, only the rows
    // of the source rows whose ids money_ledger_pending lists under
    // rowTable(unit) (kinds derived whole ignore it). Developer sales belong
    // to `developerBranch`.
    static void derive(SqlExecutor &db, const QString &target, Unit unit, bool marked, const QString &developerBranch);
};

} // namespace erp
