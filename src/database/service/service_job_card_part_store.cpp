/*
 * Adds, edits and deletes the spare part lines of a job card while keeping product stock and
 * serial states in step with them. Each write runs as one transaction body: it checks that the
 * card may be changed, finds the product row that holds the stock, does its own checks and only
 * then writes. The reserved quantity on the line links the three writes: adding sets it, editing
 * moves stock by the gap to the new quantity, and deleting gives it back. Stock changes go through
 * ServiceJobCardStock::moveStock, with a negative change for units taken and a positive one for
 * units returned.
 */
#include "database/service/service_job_card_part_store.h"

#include "database/accounts/money_ledger.h"

#include "database/products/product_identity_store.h"
#include "database/products/product_store.h"
#include "database/products/serial_stock_selection.h"
#include "database/service/service_job_card_stock.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QSet>

namespace erp {

namespace {

// Used for insert, update and remove. The SELECT statements below spell the same table name out,
// so a rename has to touch both.
const QString kParts = QStringLiteral("service_job_card_parts");

// The product row that carries the stock, which may differ from the product put on the line. The
// stock is the figure at the time of reading and is handed on to moveStock with the change, so it
// must be read in the same transaction.
struct Owner {
    qint64 id = 0;
    QString name;
    qint64 stock = 0;
    QVariant purchasePrice;
};

// Resolves the product to its stock owner first and reads that row, so name, stock and price all
// come from the owner. Empty when the owner has no products row, which the callers turn into an
// error.
std::optional<Owner> readOwner(Transaction &txn, qint64 productId)
{
    const qint64 owner = ProductIdentityStore::stockOwner(txn, productId);
    const std::optional<Row> row = RowValue::first(txn.rawQuery(
        QStringLiteral("SELECT id, name, stock, purchase_price FROM products WHERE id = ? LIMIT 1"), {owner}));
    if (!row)
        return std::nullopt;
    return Owner{owner, RowValue::text(*row, QStringLiteral("name")), RowValue::integer(*row, QStringLiteral("stock")),
                 row->value(QStringLiteral("purchase_price"))};
}

// A cost price on the line wins over the owner's purchase price. Adding passes the caller's map as
// the line, while editing and deleting pass the stored row, so stock comes back at the cost
// recorded on the line when it has one.
double unitCost(const QVariantMap &line, const Owner &owner)
{
    if (RowValue::isPresent(line, QStringLiteral("cost_price")))
        return RowValue::real(line, QStringLiteral("cost_price"));
    return Lenient::toDouble(owner.purchasePrice);
}

// The ids drive validation and the status updates, and the labels become the serial text of the
// line. A serial with neither number nor barcode stored adds an id but no label, so the two lists
// need not be equally long.
struct ChosenSerials {
    QList<qint64> ids;
    QStringList labels;
};

// Turns the caller's serial entries into serials confirmed against the database. It only reads;
// marking them as sold is left to the caller, after the line has been inserted.
ChosenSerials chooseSerials(Transaction &txn, const QVariantMap &part, qint64 owner)
{
    ChosenSerials chosen;
    // Anything other than a QVariantList, a missing key included, means no serials were picked.
    // Whether that is acceptable for the product is left to the validation in the caller.
    const QVariant entries = part.value(QStringLiteral("serial_entries"));
    if (entries.metaType().id() != QMetaType::QVariantList)
        return chosen;
    const ServiceJobCardStock::SerialPool pool = ServiceJobCardStock::serialPool(txn, owner);
    const QVariantList &poolArgs = pool.ids;
    // The serial's own id fills the first placeholder and the pool ids fill the rest, so the
    // arguments must be bound in that order.
    const QString find = QStringLiteral("SELECT serial_number, barcode FROM product_serials WHERE id = ? "
                                        "AND product_id IN (") +
                         pool.marks + QStringLiteral(") AND status = 'AVAILABLE' LIMIT 1");
    QSet<qint64> seen;
    for (const QVariant &entryValue : entries.toList()) {
        const QVariantMap entry = entryValue.toMap();
        // An entry with both texts blank is an unfilled one and is skipped before its id is looked
        // at, so a bad id there raises no error.
        if (RowValue::trimmedText(entry, QStringLiteral("serial_number")).isEmpty() &&
            RowValue::trimmedText(entry, QStringLiteral("barcode")).isEmpty())
            continue;
        bool ok = false;
        // Read through text so that a number and its written form both parse. Empty or non-numeric
        // text leaves ok false and is refused, as are 0 and negative ids.
        const qint64 id = RowValue::text(entry, QStringLiteral("id")).trimmed().toLongLong(&ok);
        if (!ok || id < 1)
            throw GeneralError(QStringLiteral("Invalid spare part serial selection."));
        if (seen.contains(id))
            throw GeneralError(QStringLiteral("The same serial number cannot be selected twice."));
        seen.insert(id);
        // The query asks for AVAILABLE again here, so a serial taken since the user picked it is
        // refused.
        const std::optional<Row> serial = RowValue::first(txn.rawQuery(find, QVariantList{id} + poolArgs));
        if (!serial)
            throw GeneralError(QStringLiteral("Selected serial is no longer available for this product."));
        chosen.ids << id;
        // The label comes from the stored serial, not from the caller's entry. A barcode stands in
        // only when there is no number: barcode 123 alone gives "BARCODE: 123".
        const QString number = RowValue::trimmedText(*serial, QStringLiteral("serial_number"));
        const QString barcode = RowValue::trimmedText(*serial, QStringLiteral("barcode"));
        if (!number.isEmpty())
            chosen.labels << number;
        else if (!barcode.isEmpty())
            chosen.labels << QStringLiteral("BARCODE: ") + barcode;
    }
    return chosen;
}

} // namespace

// The write methods call this with their own transaction, so the card's state is read together
// with the changes it permits.
void ServiceJobCardPartStore::assertWorkEditable(const SqlReader &db, qint64 jobCardId)
{
    if (jobCardId < 1)
        throw StateError(QStringLiteral("Invalid Service Job Card."));
    const std::optional<Row> card = RowValue::first(db.rawQuery(
        QStringLiteral("SELECT job_status, invoice_status FROM service_job_cards WHERE id = ? LIMIT 1"), {jobCardId}));
    if (!card)
        throw StateError(QStringLiteral("Service Job Card not found."));
    // Upper-casing makes the stored case irrelevant here, while the invoice status below must
    // match "Invoiced" exactly after trimming.
    if (RowValue::trimmedText(*card, QStringLiteral("job_status")).toUpper() == QLatin1String("CANCELLED"))
        throw StateError(QStringLiteral("Cancelled Job Cards cannot be edited."));
    if (RowValue::isPresent(*card, QStringLiteral("invoice_status")) &&
        RowValue::trimmedText(*card, QStringLiteral("invoice_status")) == QLatin1String("Invoiced"))
        throw StateError(QStringLiteral("Parts and Labour are locked while the Service Invoice is active. Cancel the "
                                        "invoice to reopen this Job Card."));
}

qint64 ServiceJobCardPartStore::saveServiceJobCardPartWithStock(const QVariantMap &part)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const qint64 jobCardId = RowValue::integer(part, QStringLiteral("job_card_id"));
        assertWorkEditable(txn, jobCardId);
        // Tested on the raw value, so an id that is not an integer is refused before it is read as
        // one.
        if (!Lenient::isInteger(part.value(QStringLiteral("product_id"))))
            throw GeneralError(QStringLiteral("Invalid product selected."));
        const qint64 productId = RowValue::integer(part, QStringLiteral("product_id"));
        const qint64 quantity = RowValue::integer(part, QStringLiteral("quantity"));
        if (quantity < 1)
            throw GeneralError(QStringLiteral("Part quantity must be greater than zero."));
        const std::optional<Owner> owner = readOwner(txn, productId);
        if (!owner)
            throw GeneralError(QStringLiteral("Selected spare part was not found in Product / Item."));
        // Compared with the owner's stock. With 5 in stock a request for 5 passes and one for 6 is
        // refused.
        if (owner->stock < quantity)
            throw GeneralError(QStringLiteral("Insufficient stock for %1. Available: %2, Required: %3.")
                                   .arg(owner->name)
                                   .arg(owner->stock)
                                   .arg(quantity));
        const ChosenSerials chosen = chooseSerials(txn, part, owner->id);
        // Runs before the first write, with the quantity and the picked ids together. It is loaded
        // for the product on the line, not for its stock owner.
        SerialStockSelection::load(txn, productId).validate(quantity, chosen.ids);

        const QString now = Timestamp::now();
        // A creation time from the caller is kept, and the stock movement below gets the same one
        // as the line.
        const QString createdAt = RowValue::isPresent(part, QStringLiteral("created_at"))
                                      ? RowValue::text(part, QStringLiteral("created_at"))
                                      : now;
        const QString cardNumber = RowValue::text(part, QStringLiteral("job_card_number"));
        const QString givenName = RowValue::text(part, QStringLiteral("product_name"));
        const double cost = unitCost(part, *owner);
        // The reservation starts equal to the quantity, which later edits and the delete rely on.
        // A missing unit is taken from the chosen product and an empty name from the stock owner.
        const qint64 partId =
            txn.insert(kParts,
                       {{QStringLiteral("unit"), RowValue::isPresent(part, QStringLiteral("unit"))
                                                     ? RowValue::text(part, QStringLiteral("unit"))
                                                     : ProductStore::productUnit(txn, productId)},
                        {QStringLiteral("job_card_id"), jobCardId},
                        {QStringLiteral("product_id"), productId},
                        {QStringLiteral("product_name"), givenName.isEmpty() ? owner->name : givenName},
                        {QStringLiteral("quantity"), quantity},
                        {QStringLiteral("rate"), RowValue::real(part, QStringLiteral("rate"))},
                        {QStringLiteral("amount"), RowValue::real(part, QStringLiteral("amount"))},
                        {QStringLiteral("cost_price"), cost},
                        {QStringLiteral("reserved_quantity"), quantity},
                        {QStringLiteral("serial_number"), chosen.labels.join(QStringLiteral(", "))},
                        {QStringLiteral("created_at"), createdAt}},
                       ConflictAlgorithm::Abort);
        // Once SOLD, these serials no longer match the AVAILABLE condition in chooseSerials, so
        // another line cannot pick them. The card id records which card holds them.
        for (const qint64 serialId : chosen.ids) {
            txn.rawUpdate(QStringLiteral("UPDATE product_serials SET status = 'SOLD', service_job_card_id = ?, "
                                         "service_job_card_number = ?, customer_id = NULL, customer_name = '' "
                                         "WHERE id = ?"),
                          {jobCardId, cardNumber, serialId});
        }
        // With 5 in stock and a quantity of 2 this passes 5 and -2.
        ServiceJobCardStock::moveStock(txn, {jobCardId, cardNumber}, owner->id, owner->stock, -quantity, cost,
                                       createdAt, QStringLiteral("Spare part used for service job card"));
        return partId;
    }));
}

// Works from the stored line: the card and product come from it and cannot be changed through the
// values map.
qint64 ServiceJobCardPartStore::updateServiceJobCardPartWithStock(qint64 partId, const QVariantMap &values)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<Row> line = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT * FROM service_job_card_parts WHERE id = ? LIMIT 1"), {partId}));
        if (!line)
            throw GeneralError(QStringLiteral("Spare part entry was not found."));
        const qint64 jobCardId = RowValue::integer(*line, QStringLiteral("job_card_id"));
        assertWorkEditable(txn, jobCardId);
        const qint64 oldQuantity = RowValue::integer(*line, QStringLiteral("quantity"));
        // A line without a reserved quantity counts as fully reserved. A quantity of 4 raised to 6
        // then takes 2 more units, not 6.
        const qint64 reserved = RowValue::isPresent(*line, QStringLiteral("reserved_quantity"))
                                    ? RowValue::integer(*line, QStringLiteral("reserved_quantity"))
                                    : oldQuantity;
        const qint64 quantity = RowValue::integer(values, QStringLiteral("quantity"));
        // The serial text names particular units, so a different quantity would no longer fit it.
        // Rate, amount and name can still be edited while the quantity stays the same.
        if (!RowValue::trimmedText(*line, QStringLiteral("serial_number")).isEmpty() && quantity != oldQuantity)
            throw StateError(QStringLiteral("Serial/barcode tracked Service parts cannot change quantity. Delete the "
                                            "part to release its serials, then add the correct quantity."));
        const qint64 productId = RowValue::integer(*line, QStringLiteral("product_id"));
        if (productId < 1)
            throw GeneralError(QStringLiteral("Invalid product linked to spare part."));
        if (quantity < 1)
            throw GeneralError(QStringLiteral("Part quantity must be greater than zero."));
        const std::optional<Owner> owner = readOwner(txn, productId);
        if (!owner)
            throw GeneralError(QStringLiteral("Product / Item was not found."));
        const QString name = owner->name.isEmpty() ? QStringLiteral("Product") : owner->name;
        // Positive takes more stock and negative returns some: with 3 reserved, a new quantity of
        // 5 gives 2 and a new quantity of 1 gives -2.
        const qint64 difference = quantity - reserved;
        if (difference > 0) {
            if (owner->stock < difference)
                throw StateError(QStringLiteral("Insufficient stock for %1. Available: %2, Missing reservation: %3.")
                                     .arg(name)
                                     .arg(owner->stock)
                                     .arg(difference));
            // An edit has no serials to pick from, so the extra units are validated with an empty
            // selection.
            SerialStockSelection::load(txn, productId).validate(difference, {});
        }
        // After the check above this can only trip when units are returned to a stock already
        // below zero: -5 with 2 returned is still -3 and is refused.
        if (owner->stock - difference < 0)
            throw StateError(QStringLiteral("Stock cannot become negative for %1.").arg(name));

        // The new value if it is a number, else the one on the line, else 0. Leaving out the rate
        // therefore keeps the stored rate.
        const auto number = [&](const QString &key) {
            if (Lenient::isNumber(values.value(key)))
                return Lenient::toDouble(values.value(key));
            if (Lenient::isNumber(line->value(key)))
                return Lenient::toDouble(line->value(key));
            return 0.0;
        };
        // Writing the reservation along with the quantity makes them equal again, even where they
        // differed before the edit.
        QVariantMap change{{QStringLiteral("quantity"), quantity},
                           {QStringLiteral("reserved_quantity"), quantity},
                           {QStringLiteral("rate"), number(QStringLiteral("rate"))},
                           {QStringLiteral("amount"), number(QStringLiteral("amount"))}};
        // The key alone decides: an empty name that is passed in replaces the stored one.
        if (values.contains(QStringLiteral("product_name")))
            change.insert(QStringLiteral("product_name"), values.value(QStringLiteral("product_name")));
        txn.update(kParts, change, QStringLiteral("id = ?"), {partId});
        // An edit of only rate, amount or name normally has no difference and records no stock
        // movement.
        if (difference != 0) {
            ServiceJobCardStock::moveStock(txn, {jobCardId, QString()}, owner->id, owner->stock, -difference,
                                           unitCost(*line, *owner), Timestamp::now(),
                                           QStringLiteral("Service Job Card part quantity edited"));
        }
        return partId;
    }));
}

int ServiceJobCardPartStore::deleteServiceJobCardPartWithStock(qint64 partId)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<Row> line = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT * FROM service_job_card_parts WHERE id = ? LIMIT 1"), {partId}));
        if (!line)
            throw GeneralError(QStringLiteral("Spare part entry was not found."));
        // What goes back is the reservation, not the quantity: a line of 5 with 3 reserved returns
        // 3.
        const qint64 reserved = RowValue::isPresent(*line, QStringLiteral("reserved_quantity"))
                                    ? RowValue::integer(*line, QStringLiteral("reserved_quantity"))
                                    : RowValue::integer(*line, QStringLiteral("quantity"));
        const qint64 jobCardId = RowValue::integer(*line, QStringLiteral("job_card_id"));
        assertWorkEditable(txn, jobCardId);
        const qint64 productId = RowValue::integer(*line, QStringLiteral("product_id"));
        if (productId < 1)
            throw GeneralError(QStringLiteral("Invalid product linked to spare part."));
        const std::optional<Owner> owner = readOwner(txn, productId);
        if (!owner)
            throw GeneralError(QStringLiteral("Product / Item was not found."));
        ServiceJobCardStock::moveStock(txn, {jobCardId, QString()}, owner->id, owner->stock, reserved,
                                       unitCost(*line, *owner), Timestamp::now(),
                                       QStringLiteral("Spare part removed from Service Job Card; stock restored"));
        // Takes apart the comma-joined text written when the part was added, keeping any "BARCODE:
        // " prefix. Blank text splits into one empty piece, which is dropped, so a line without
        // serials frees none.
        QStringList labels;
        for (const QString &piece :
             RowValue::trimmedText(*line, QStringLiteral("serial_number")).split(QLatin1Char(','))) {
            if (!piece.trimmed().isEmpty())
                labels << piece.trimmed();
        }
        if (!labels.isEmpty())
            ServiceJobCardStock::freeCardSerials(txn, jobCardId, productId, labels);
        return txn.remove(kParts, QStringLiteral("id = ?"), {partId});
    }));
}

// Has no check of the card's state, so the parts of a cancelled or invoiced card can still be
// read.
Rows ServiceJobCardPartStore::getServiceJobCardParts(qint64 jobCardId)
{
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM service_job_card_parts WHERE job_card_id = ? ORDER BY id ASC"), {jobCardId});
}

} // namespace erp
