#pragma once

#include "database/customers/customer_balance_count.h"

#include <QList>
#include <QtGlobal>

#include <optional>

namespace erp {

class Database;
class SqlExecutor;
class SqlReader;
class Transaction;

// The writer of the parties' kept figures: each customer's balance, oldest
// owing bill and owing-bill count (customer_balances), and each supplier's
// dated purchases, payments and balance (supplier_balances) with each of its
// bills' open-from month (SupplierBillDues), counted from the
// base rows with the rules the screens show (CustomerBalanceCount,
// SupplierAccountStore).
//
// The file's own triggers name in party_balance_changes every customer and
// supplier whose bills, receipts, payments, return notes or master row a
// statement touched; settle() counts those parties again inside the same
// transaction, each customer from the kept parts of its bills
// (customer_bill_balances) after the bills the statement touched are counted
// again, so a receipt costs the same for a customer of two bills or of
// thousands. attach() makes a connection settle before each commit that
// wrote, so no writer, sync download or import can leave a figure behind.
class PartyBalanceLedger {
public:
    // Changed parties (bills) beyond this number are cheaper to count afresh.
    static constexpr int kMaxIncrementalParties = 2000;
    static constexpr int kMaxIncrementalBills = 20000;

    // Counts these customers' (suppliers') figures again and writes them.
    static void customersChanged(Transaction &txn, const QList<qint64> &customerIds);
    static void suppliersChanged(Transaction &txn, const QList<qint64> &supplierIds);
    // Counts every party afresh (a restore, a staged import, a version step),
    // and the dashboard's month totals with them.
    static void rebuild(Transaction &txn);
    static void rebuild(SqlExecutor &db);

    // Counts the parties the triggers named, then forgets them.
    static void settle(SqlExecutor &db);
    // From now on every commit of this connection that wrote settles first.
    static void attach(Database &db);

    // The customer's kept figures as the last commit left them (zero when
    // it keeps no row); none when the file keeps none, or a write of a
    // connection without the ledger left the customer to be counted again.
    static std::optional<CustomerBalanceFigures> keptCustomer(const SqlReader &db, qint64 customerId);

    // Parties named by the triggers and not yet counted again (a write made
    // on a connection that is not attached); readers count them afresh.
    static QList<qint64> pendingCustomers(const SqlReader &db);
    static QList<qint64> pendingSuppliers(const SqlReader &db);
    static QList<qint64> pendingBills(const SqlReader &db);

    // party_balance_changes.kind: a customer, a supplier, a sales bill whose
    // kept part (CustomerBillParts) is to be counted again.
    static constexpr int kCustomer = 1;
    static constexpr int kSupplier = 2;
    static constexpr int kBill = 3;
};

} // namespace erp
