/*
 * Works out how an edited purchase bill changes product stock and serial rows, then writes those
 * changes in steps the caller runs inside one transaction. prepare compares the stored lines and
 * units with the edited ones, throws StateError on a conflict, deletes the dropped units and
 * returns a plan. The plan carries the net change and starting stock of each stock owner, plus the
 * units that stay. saveSerial reads the kept units to choose between updating and inserting a row,
 * so it must follow prepare. apply writes stock and history from the plan, after the caller has
 * updated purchase prices.
 */
#include "database/purchases/purchase_edit_stock.h"

#include "database/sqlite/database.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/timestamp.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

namespace erp {

namespace {

// Keeps one entry per product by adding to an existing one, so repeated lines of a product sum up
// and products stay in the order they first appeared.
void addChange(ProductIdentityStore::StockDeltas &changes, qint64 productId, qint64 change)
{
    auto it = std::find_if(changes.begin(), changes.end(),
                           [productId](const auto &entry) { return entry.first == productId; });
    if (it == changes.end())
        changes.append({productId, change});
    else
        it->second += change;
}

bool isMap(const QVariant &value)
{
    // A hash is accepted beside a map because toMap converts both; any other type would silently
    // become an empty map.
    const int type = value.metaType().id();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

// Sold, or taken into a service job card.
bool isUsed(const Row &serial)
{
    // Only the exact status AVAILABLE, ignoring case and outer spaces, counts as free, so a blank
    // or unknown status makes the unit used.
    const bool available =
        Lenient::toText(serial.value(QStringLiteral("status"))).trimmed().toUpper() == QLatin1String("AVAILABLE");
    return !available || Lenient::toInt(serial.value(QStringLiteral("sale_bill_id"))) >= 1 ||
           Lenient::toInt(serial.value(QStringLiteral("service_job_card_id"))) >= 1;
}

} // namespace

// Identity of a unit: product, trimmed serial number, trimmed barcode. Stored rows and new rows
// both pass through here, so spaces alone never make a kept unit look new. Changing any one of the
// three parts makes it a different unit.
PurchaseEditStock::SerialKey PurchaseEditStock::serialKey(const QVariantMap &row)
{
    return {Lenient::toInt(row.value(QStringLiteral("product_id"))),
            Lenient::toText(row.value(QStringLiteral("serial_number"))).trimmed(),
            Lenient::toText(row.value(QStringLiteral("barcode"))).trimmed()};
}

PurchaseEditStock PurchaseEditStock::prepare(Transaction &txn, const Rows &editedItems, const QString &newBranch,
                                             const QString &oldBranch, const Rows &storedItems,
                                             const Rows &storedSerials)
{
    PurchaseEditStock plan;
    ProductIdentityStore::StockDeltas net;
    // Stored quantities go in as negatives and edited ones are added below, leaving the
    // difference. A product stored with 5 and edited to 3 nets -5 + 3 = -2; one removed from the
    // bill nets its full stored quantity as a negative.
    for (const Row &item : storedItems) {
        addChange(net, Lenient::toInt(item.value(QStringLiteral("product_id"))),
                  -Lenient::toInt(item.value(QStringLiteral("quantity"))));
    }

    std::set<SerialKey> newKeys;
    QSet<QString> seenSerials;
    QSet<QString> seenBarcodes;
    for (const Row &item : editedItems) {
        const qint64 productId = Lenient::toInt(item.value(QStringLiteral("product_id")));
        const qint64 quantity = Lenient::toInt(item.value(QStringLiteral("quantity")));
        if (quantity < 1)
            throw StateError(QStringLiteral("Purchase quantity must be greater than zero."));
        addChange(net, productId, quantity);

        const QVariant entriesValue = item.value(QStringLiteral("serial_entries"));
        // A line without a list, or with an empty one, is untracked: it moves stock but adds no
        // keys, so units stored for it are dropped unless another line names them.
        if (entriesValue.metaType().id() != QMetaType::QVariantList)
            continue;
        const QVariantList entries = entriesValue.toList();
        if (entries.isEmpty())
            continue;
        if (entries.size() != quantity)
            throw StateError(QStringLiteral("Serial/Barcode count must match purchase quantity."));
        for (const QVariant &entryValue : entries) {
            if (!isMap(entryValue))
                throw StateError(QStringLiteral("Invalid serial/barcode entry."));
            const QVariantMap entry = entryValue.toMap();
            const QString serial = Lenient::toText(entry.value(QStringLiteral("serial_number"))).trimmed();
            const QString barcode = Lenient::toText(entry.value(QStringLiteral("barcode"))).trimmed();
            if (serial.isEmpty() && barcode.isEmpty())
                throw StateError(QStringLiteral("Enter a serial number or barcode for every tracked unit."));
            // The sets span the whole bill, across lines and products. Serial numbers and barcodes
            // are held apart, so one unit may carry the same text in both.
            if ((!serial.isEmpty() && seenSerials.contains(serial)) ||
                (!barcode.isEmpty() && seenBarcodes.contains(barcode)))
                throw StateError(QStringLiteral("Duplicate serial/barcode in this Purchase Bill."));
            if (!serial.isEmpty())
                seenSerials.insert(serial);
            if (!barcode.isEmpty())
                seenBarcodes.insert(barcode);
            newKeys.insert({productId, serial, barcode});
        }
    }

    for (const Row &serial : storedSerials) {
        const SerialKey key = serialKey(serial);
        const bool keptByEdit = newKeys.count(key) > 0;
        // A used unit must reappear under the same key and the bill must keep its branch; a branch
        // change is refused even when the unit itself is kept.
        if (isUsed(serial) && (!keptByEdit || oldBranch != newBranch)) {
            throw StateError(QStringLiteral("Keep the product, serial/barcode and branch of units already sold or "
                                            "used in Service. Other purchase details can be edited."));
        }
        if (keptByEdit) {
            plan.m_keptSerials[key] = serial;
            plan.m_keptIds.insert(Lenient::toInt(serial.value(QStringLiteral("id"))));
        }
    }

    // An alias and its canonical product share one stock, so they are tested
    // and moved as one product.
    plan.m_changes = ProductIdentityStore::combineStockDeltas(txn, net);

    // Reads each owner's current stock and tests the net change against it. With 4 in stock, a
    // change of -3 leaves 1 and passes, while -6 would give -2 and throws.
    for (const auto &[owner, change] : std::as_const(plan.m_changes)) {
        const Rows rows = txn.rawQuery(QStringLiteral("SELECT stock, name FROM products WHERE id = ?"), {owner});
        if (rows.isEmpty())
            throw StateError(QStringLiteral("Selected product was not found."));
        const qint64 stock = Lenient::toInt(rows.first().value(QStringLiteral("stock")));
        if (stock + change < 0) {
            // Units that left through sales, service parts or other movements
            // cannot be taken back by an edit.
            throw StateError(QStringLiteral("Cannot reduce %1 by %2; only %3 units remain. Keep the quantity "
                                            "already sold or used in Service.")
                                 .arg(Lenient::toText(rows.first().value(QStringLiteral("name"))),
                                      QString::number(-change), QString::number(stock)));
        }
        // apply computes the new stock from this figure instead of reading again, so stock of
        // these products must not be changed by other code between the two calls.
        plan.m_stockBefore.insert(owner, stock);
    }

    // Dropped units go before any new unit is tested, so an edit may move a
    // serial number or barcode from one line of the bill to another.
    for (const Row &serial : storedSerials) {
        const qint64 id = Lenient::toInt(serial.value(QStringLiteral("id")));
        if (!plan.m_keptIds.contains(id))
            txn.rawUpdate(QStringLiteral("DELETE FROM product_serials WHERE id = ?"), {id});
    }
    return plan;
}

void PurchaseEditStock::saveSerial(Transaction &txn, const QVariantMap &serialRow) const
{
    const SerialKey key = serialKey(serialRow);
    const auto kept = m_keptSerials.find(key);
    // A kept unit's row is updated in place, never replaced, so its id, status and sale or service
    // links survive. Only its line, date and branch follow the edit, and only where the new row
    // supplies them.
    if (kept != m_keptSerials.end()) {
        QVariantMap changes;
        for (const QString &column :
             {QStringLiteral("purchase_item_id"), QStringLiteral("purchase_date"), QStringLiteral("branch")}) {
            if (serialRow.contains(column))
                changes.insert(column, serialRow.value(column));
        }
        if (!changes.isEmpty()) {
            txn.update(QStringLiteral("product_serials"), changes, QStringLiteral("id = ?"),
                       {kept->second.value(QStringLiteral("id"))});
        }
        return;
    }

    // A new unit is tested against the whole table, whatever the product or bill. Rows inserted by
    // earlier calls in the transaction count too, while those prepare deleted no longer do.
    const std::pair<QString, QString> identities[] = {
        {std::get<1>(key), QStringLiteral("SELECT 1 FROM product_serials WHERE TRIM(serial_number) = ? LIMIT 1")},
        {std::get<2>(key), QStringLiteral("SELECT 1 FROM product_serials WHERE TRIM(barcode) = ? LIMIT 1")},
    };
    for (const auto &[value, sql] : identities) {
        // An empty part is skipped, since many units may lack a serial number or a barcode.
        if (!value.isEmpty() && !txn.rawQuery(sql, {value}).isEmpty())
            throw StateError(QStringLiteral("This serial/barcode already belongs to another purchased unit: ") + value);
    }
    txn.insert(QStringLiteral("product_serials"), txn.knownColumnsOnly(QStringLiteral("product_serials"), serialRow));
}

void PurchaseEditStock::apply(Transaction &txn, qint64 purchaseBillId, const QString &purchaseNumber) const
{
    // Taken once so that every history row of this edit carries the same time.
    const QString now = Timestamp::now();
    for (const auto &[owner, change] : m_changes) {
        // A product whose quantity did not change on balance gets neither a stock write nor a
        // history row.
        if (change == 0)
            continue;
        const qint64 before = m_stockBefore.value(owner);
        const qint64 after = before + change;
        // Writes the absolute result, such as 10 - 2 = 8, so the stored stock matches stock_after
        // in the history row below.
        txn.rawUpdate(QStringLiteral("UPDATE products SET stock = ? WHERE id = ?"), {after, owner});
        // The price as the caller has just updated it.
        const double unitCost =
            Lenient::toDouble(txn.scalar(QStringLiteral("SELECT purchase_price FROM products WHERE id = ?"), {owner}));

        QVariantMap history;
        history.insert(QStringLiteral("product_id"), owner);
        history.insert(QStringLiteral("entry_type"), QStringLiteral("PURCHASE"));
        history.insert(QStringLiteral("quantity_change"), change);
        history.insert(QStringLiteral("stock_before"), before);
        history.insert(QStringLiteral("stock_after"), after);
        history.insert(QStringLiteral("unit_cost"), unitCost);
        history.insert(QStringLiteral("reference_type"), QStringLiteral("PURCHASE_BILL"));
        history.insert(QStringLiteral("reference_id"), purchaseBillId);
        history.insert(QStringLiteral("reference_number"), purchaseNumber);
        history.insert(QStringLiteral("entry_date"), now);
        history.insert(QStringLiteral("notes"), QStringLiteral("Purchase Bill edited; net quantity adjustment only"));
        txn.insert(QStringLiteral("stock_history"), history);
    }
}

} // namespace erp
