#pragma once

#include "database/sqlite/sql_executor.h"

#include <QString>

#include <optional>

namespace erp {

class Database;
class Transaction;

// Which orders the order list shows: a status ("All" or one exactly), a
// search text taken as typed, and the branch scope ("All Branches" or one).
struct PurchaseOrderFilter {
    QString status = QStringLiteral("All");
    QString search;
    QString branchScope;
};

// Purchase orders: what the business means to buy from a supplier before the
// goods arrive. An order moves no stock and no money; it stays "OPEN" until a
// purchase bill is saved from it ("RECEIVED") or it is cancelled
// ("CANCELLED"). At most one purchase bill is ever made from one order.
//
// The store also owns the unit column of the item tables and the link column
// purchase_bills.purchase_order_id with its one-bill-per-order index.
//
// A purchase bill made from an order runs, in its one transaction:
// requireOpen, the purchase_bills insert carrying purchase_order_id,
// markReceived, then the bill's items.
class PurchaseOrderStore {
public:
    // Writes a new order (orderId empty) or rewrites an open one, header and
    // items, in one transaction of its own; answers the order id. Header and
    // item keys that are not columns of the order tables are dropped. A new
    // order takes the next number; an existing one keeps its number for life.
    static qint64 save(Database &db, const QVariantMap &header, const Rows &items,
                       std::optional<qint64> orderId = std::nullopt);

    // "PO-" and one more than the highest number ever issued, zero-padded to
    // five digits. Inside a save this is the number the order gets; anywhere
    // else it is only a preview.
    static QString nextNumber(const SqlReader &db);

    // Passes only for an "OPEN" order that no purchase bill names yet.
    static void requireOpen(Transaction &txn, qint64 orderId);

    // Cancels an open order in one transaction of its own; its items stay.
    static void cancel(Database &db, qint64 orderId);

    // Sets the order "RECEIVED" without queueing the change for upload (the
    // purchase bill that names the order carries it). Does not test the
    // status: callers run requireOpen first.
    static void markReceived(Transaction &txn, qint64 orderId);

    // The filter's orders, newest purchase date first, then highest id.
    static Rows page(const SqlReader &db, const PurchaseOrderFilter &filter, int offset, int limit);
    // "<number> <supplier>" lower-cased contains the search lower-cased.
    static bool matchesSearch(const QString &number, const QString &supplier, const QString &search);

    // The order's item rows in entry order.
    static Rows items(const SqlReader &db, qint64 orderId);
};

} // namespace erp
