/*
 * Numbers, saves, cancels and marks purchase orders, and reads them back for the list. Saving over
 * an existing order and cancelling run the open check inside their own transaction, while marking
 * an order received works in the caller's transaction and makes no check itself. The order status
 * is the shared state: a save writes it as open, and an order that is cancelled, received or
 * already billed can no longer be rewritten or cancelled.
 */
#include "database/purchases/purchase_order_store.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/database.h"
#include "database/sqlite/sql_text_function.h"
#include "database/sync/applying_download_scope.h"
#include "models/products/product_unit.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/money.h"

#include <cmath>

namespace erp {

namespace {

const QString kOpen = QStringLiteral("OPEN");

constexpr const char *kSearchMatches = "erp_purchase_order_matches";

bool searchMatches(const QByteArrayView *utf8, int count)
{
    const auto text = [&](int i) { return i < count ? QString::fromUtf8(utf8[i].data(), utf8[i].size()) : QString(); };
    return PurchaseOrderStore::matchesSearch(text(0), text(1), text(2));
}

QString notOpenMessage()
{
    return QStringLiteral("This purchase order is already received or cancelled.");
}

// A value that reads as a finite number: a number, or a text of one.
std::optional<double> numberOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    double number = 0;
    if (Lenient::isNumber(value)) {
        number = value.toDouble();
    } else if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Text such as "nan" or "inf" converts without an error in Qt, so the finite test has to come
    // after the conversion.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// A missing or unreadable quantity becomes 0 and fails the check, whereas the rate stays optional
// so that a missing rate is refused but an entered 0 is accepted. A name of blanks alone counts as
// none.
bool validItem(const QVariantMap &item)
{
    const double quantity = numberOf(item.value(QStringLiteral("quantity"))).value_or(0);
    const std::optional<double> rate = numberOf(item.value(QStringLiteral("purchase_rate")));
    const QString name = Lenient::toText(item.value(QStringLiteral("product_name"))).trimmed();
    return quantity > 0 && rate && *rate >= 0 && !name.isEmpty();
}

} // namespace

// Takes the highest number by value, not by text order: with "PO-00009" and "PO-00012" stored the
// answer is "PO-00013", and an empty table gives "PO-00001". The padding is a minimum width, so
// 99999 is followed by "PO-100000".
QString PurchaseOrderStore::nextNumber(const SqlReader &db)
{
    qint64 highest = 0;
    const Rows rows = db.rawQuery(QStringLiteral("SELECT purchase_number FROM purchase_orders"));
    for (const Row &row : rows) {
        // Cancelled and received orders count too, so a number is never
        // issued twice; a hand-typed number that is not PO-<n> counts as 0.
        QString rest = Lenient::toText(row.value(QStringLiteral("purchase_number")));
        const qsizetype prefix = rest.indexOf(QLatin1String("PO-"));
        if (prefix >= 0)
            rest.remove(prefix, 3);
        bool ok = false;
        const qint64 number = rest.toLongLong(&ok);
        if (ok && number > highest)
            highest = number;
    }
    return QStringLiteral("PO-") + QString::number(highest + 1).rightJustified(5, QLatin1Char('0'));
}

qint64 PurchaseOrderStore::save(Database &db, const QVariantMap &header, const Rows &items,
                                std::optional<qint64> orderId)
{
    return db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> qint64 {
        const QVariant supplier = header.value(QStringLiteral("supplier_id"));
        if (items.isEmpty() || !supplier.isValid() || supplier.isNull())
            throw ArgumentError(QStringLiteral("Select a supplier and add at least one item."));

        // The shared purchase editor also sends payment fields; only the
        // order's own columns are kept.
        QVariantMap stored = txn.knownColumnsOnly(QStringLiteral("purchase_orders"), header);
        stored.remove(QStringLiteral("id"));
        stored.remove(QStringLiteral("created_at"));
        stored.insert(QStringLiteral("order_status"), kOpen);

        qint64 id = 0;
        if (!orderId) {
            stored.insert(QStringLiteral("purchase_number"), nextNumber(txn));
            id = txn.insert(QStringLiteral("purchase_orders"), stored);
        } else {
            id = *orderId;
            requireOpen(txn, id);
            // Reads the number back from the row, so a purchase_number in the header cannot
            // renumber an existing order.
            stored.insert(QStringLiteral("purchase_number"),
                          txn.scalar(QStringLiteral("SELECT purchase_number FROM purchase_orders WHERE id = ?"), {id}));
            txn.update(QStringLiteral("purchase_orders"), stored, QStringLiteral("id = ?"), {id});
            // The lines are replaced as a whole: an item missing from the given list is gone after
            // the save, and the ones kept are inserted again as new rows.
            txn.remove(QStringLiteral("purchase_order_items"), QStringLiteral("purchase_order_id = ?"), {id});
        }

        for (const QVariantMap &item : items) {
            // Checked only after the header and earlier lines are written, so refusing a bad item
            // relies on the exception leaving the transaction to undo them.
            if (!validItem(item))
                throw ArgumentError(QStringLiteral("Enter valid product, quantity and rate."));
            QVariantMap line = txn.knownColumnsOnly(QStringLiteral("purchase_order_items"), item);
            line.remove(QStringLiteral("id"));
            line.insert(QStringLiteral("purchase_order_id"), id);
            line.insert(QStringLiteral("unit"), ProductUnit::normalize(item.value(QStringLiteral("unit"))));
            txn.insert(QStringLiteral("purchase_order_items"), line);
        }
        return id;
    }));
}

// An unknown id gives no row and is refused with the same message as a received or cancelled
// order. The bill lookup is a second guard, for an order still "OPEN" that a bill already names.
void PurchaseOrderStore::requireOpen(Transaction &txn, qint64 orderId)
{
    const Rows rows = txn.rawQuery(QStringLiteral("SELECT order_status FROM purchase_orders WHERE id = ?"), {orderId});
    if (rows.size() != 1 || Lenient::toText(rows.first().value(QStringLiteral("order_status"))) != kOpen)
        throw StateError(notOpenMessage());
    const bool billed =
        !txn.rawQuery(QStringLiteral("SELECT 1 FROM purchase_bills WHERE purchase_order_id = ? LIMIT 1"), {orderId})
             .isEmpty();
    if (billed)
        throw StateError(QStringLiteral("A Purchase Bill already exists for this order."));
}

void PurchaseOrderStore::cancel(Database &db, qint64 orderId)
{
    db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        requireOpen(txn, orderId);
        txn.rawUpdate(QStringLiteral("UPDATE purchase_orders SET order_status = 'CANCELLED' WHERE id = ?"), {orderId});
    }));
}

void PurchaseOrderStore::markReceived(Transaction &txn, qint64 orderId)
{
    // The received status follows from the purchase bill; it is not an
    // upload of its own.
    ApplyingDownloadScope silent(txn);
    txn.rawUpdate(QStringLiteral("UPDATE purchase_orders SET order_status = 'RECEIVED' WHERE id = ?"), {orderId});
}

Rows PurchaseOrderStore::page(const SqlReader &db, const PurchaseOrderFilter &filter, int offset, int limit)
{
    // The query below may call this function by name, so it has to be installed before the SQL
    // runs; 3 is the argument count of that call.
    SqlTextFunction::installPredicate(db, kSearchMatches, 3, searchMatches);
    QString sql = QStringLiteral("SELECT * FROM purchase_orders WHERE 1");
    QVariantList arguments;
    if (filter.status != QLatin1String("All")) {
        sql += QStringLiteral(" AND order_status = ?");
        arguments << filter.status;
    }
    if (!AllBranches::is(filter.branchScope)) {
        // A scoped user never sees an order of another branch or of none.
        sql += QStringLiteral(" AND branch = ?");
        arguments << filter.branchScope;
    }
    if (!filter.search.isEmpty()) {
        sql += QStringLiteral(" AND %1(purchase_number, supplier_name, ?)").arg(QLatin1String(kSearchMatches));
        arguments << filter.search;
    }
    // The id breaks ties between orders of one date; without it rows could repeat or go missing
    // between pages.
    sql += QStringLiteral(" ORDER BY purchase_date DESC, id DESC LIMIT ? OFFSET ?");
    arguments << limit << offset;
    return db.rawQuery(sql, arguments);
}

// Plain containment over the joined text, so "%" and "_" have no special meaning and a search may
// span the blank: "12 st" finds order "PO-00012" from "Steel Depot".
bool PurchaseOrderStore::matchesSearch(const QString &number, const QString &supplier, const QString &search)
{
    return (number + QLatin1Char(' ') + supplier).toLower().contains(search.toLower());
}

Rows PurchaseOrderStore::items(const SqlReader &db, qint64 orderId)
{
    return db.rawQuery(QStringLiteral("SELECT * FROM purchase_order_items WHERE purchase_order_id = ? ORDER BY id"),
                       {orderId});
}

} // namespace erp
