/*
 * Moves product stock and serial numbers in and out of service job cards. Quotation lines become
 * labour rows, which leave stock alone, or part rows, which reserve as much as the stock owner
 * has. A product's stock may be kept on another product row, so stock is read and written on the
 * owner while the part keeps the product it was quoted with. Reservations are taken and given back
 * through one routine that writes the new stock and its history row together. The writing methods
 * work on the caller's transaction, so the caller decides which other changes belong with them.
 */
#include "database/service/service_job_card_stock.h"

#include "database/products/product_identity_store.h"
#include "database/products/product_store.h"
#include "database/products/serial_stock_selection.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <algorithm>

namespace erp {

namespace {

// One key serves the quotation line being read, the part row being written and the report of
// skipped lines, so changing it affects all three.
const QString kProductName = QStringLiteral("product_name");

QVariantMap skipped(const QString &name, const QString &reason)
{
    return {{kProductName, name}, {QStringLiteral("reason"), reason}};
}

} // namespace

// Builds one placeholder per id, in the same order as the ids. Three ids give "?, ?, ?" and three
// bound values; the two must stay equal in number or the caller's statement no longer matches its
// arguments.
ServiceJobCardStock::SerialPool ServiceJobCardStock::serialPool(const SqlReader &db, qint64 owner)
{
    SerialPool pool;
    QStringList marks;
    for (const qint64 id : SerialStockSelection::serialPool(db, owner)) {
        marks << QStringLiteral("?");
        pool.ids << id;
    }
    pool.marks = marks.join(QStringLiteral(", "));
    return pool;
}

// Writes an absolute value, not a difference, so stockBefore must be the owner's current stock,
// read in this transaction with no other stock write in between. A change of -3 on a stock of 10
// stores 7, with 10, -3 and 7 in the history row. A negative change reserves, a positive one gives
// back.
void ServiceJobCardStock::moveStock(Transaction &txn, const CardRef &card, qint64 owner, qint64 stockBefore,
                                    qint64 change, double unitCost, const QString &entryDate, const QString &notes)
{
    txn.rawUpdate(QStringLiteral("UPDATE products SET stock = ? WHERE id = ?"), {stockBefore + change, owner});
    txn.insert(QStringLiteral("stock_history"),
               {{QStringLiteral("product_id"), owner},
                {QStringLiteral("entry_type"), QStringLiteral("SERVICE")},
                {QStringLiteral("quantity_change"), change},
                {QStringLiteral("stock_before"), stockBefore},
                {QStringLiteral("stock_after"), stockBefore + change},
                {QStringLiteral("unit_cost"), unitCost},
                {QStringLiteral("reference_type"), QStringLiteral("SERVICE_JOB_CARD")},
                {QStringLiteral("reference_id"), card.id},
                {QStringLiteral("reference_number"), card.number},
                {QStringLiteral("entry_date"), entryDate},
                {QStringLiteral("notes"), notes}},
               ConflictAlgorithm::Abort);
}

// Handles the lines in order, and a line that fails a check is reported and skipped without
// stopping the rest. Stock is read again for each part, so lines sharing an owner see what earlier
// ones took: with 5 in stock, lines of 3 and 4 reserve 3 and then 2.
QList<QVariantMap> ServiceJobCardStock::copyQuotationLines(Transaction &txn, const CardRef &card,
                                                           const QList<QVariantMap> &lines, const LineCopy &copy)
{
    QList<QVariantMap> skippedLines;
    for (const QVariantMap &line : lines) {
        const QString name = RowValue::trimmedText(line, kProductName);
        // A missing quantity counts as 1, while a stored 0 or negative quantity is kept as it is
        // and makes the line be skipped below.
        const qint64 quantity = RowValue::isPresent(line, QStringLiteral("quantity"))
                                    ? RowValue::integer(line, QStringLiteral("quantity"))
                                    : 1;
        if (name.isEmpty()) {
            skippedLines << skipped(name, QStringLiteral("The line has no name."));
            continue;
        }
        if (quantity < 1) {
            skippedLines << skipped(name, QStringLiteral("The quantity is not above 0."));
            continue;
        }
        const double rate = RowValue::real(line, QStringLiteral("rate"));
        // A total present on the line wins, even when it differs from quantity times rate. Only a
        // missing one is calculated, so 3 at 100 gives 300.
        const double total = RowValue::isPresent(line, QStringLiteral("total"))
                                 ? RowValue::real(line, QStringLiteral("total"))
                                 : Money::roundPaise(static_cast<double>(quantity) * rate);
        // Only "labour", in any case, takes the labour path. Every other type, and a missing one,
        // is treated as a product and needs a product id.
        const QString type = RowValue::isPresent(line, QStringLiteral("item_type"))
                                 ? RowValue::trimmedText(line, QStringLiteral("item_type")).toLower()
                                 : QStringLiteral("product");

        if (type == QLatin1String("labour")) {
            // In a labour row "amount" holds the rate for one unit, whereas in a part row it holds
            // the line total. For 3 at 100, labour stores amount 100 and total 300, and a part
            // stores rate 100 and amount 300.
            QVariantMap labour{{QStringLiteral("job_card_id"), card.id}, {QStringLiteral("description"), name},
                               {QStringLiteral("quantity"), quantity},   {QStringLiteral("amount"), rate},
                               {QStringLiteral("total"), total},         {QStringLiteral("created_at"), copy.now}};
            if (copy.withTaxAndUnit) {
                labour.insert(QStringLiteral("hsn_code"), RowValue::text(line, QStringLiteral("hsn_code")));
                // A missing GST percentage is stored as NULL, which keeps it distinct from a real
                // rate of 0.
                labour.insert(QStringLiteral("gst_percentage"),
                              RowValue::isPresent(line, QStringLiteral("gst_percentage"))
                                  ? QVariant(RowValue::real(line, QStringLiteral("gst_percentage")))
                                  : QVariant());
            }
            txn.insert(QStringLiteral("service_job_card_labour"), labour, ConflictAlgorithm::Abort);
            continue;
        }

        const qint64 productId = RowValue::integer(line, QStringLiteral("product_id"));
        if (productId < 1) {
            skippedLines << skipped(name, QStringLiteral("The line names no product."));
            continue;
        }
        // Stock and purchase price come from the owner's row, so a missing owner row also skips
        // the line.
        const qint64 owner = ProductIdentityStore::stockOwner(txn, productId);
        const std::optional<Row> product = RowValue::first(txn.rawQuery(
            QStringLiteral("SELECT id, name, stock, purchase_price FROM products WHERE id = ? LIMIT 1"), {owner}));
        if (!product) {
            skippedLines << skipped(name, QStringLiteral("The product no longer exists."));
            continue;
        }
        const qint64 stock = RowValue::integer(*product, QStringLiteral("stock"));
        // Reserves the smaller of stock and quantity, never below 0. A stock of -2 reserves
        // nothing, and the part is still added with its full quantity. The shortfall later stops
        // changeStatus from completing the card.
        const qint64 reserved = std::max<qint64>(0, std::min(stock, quantity));
        const double cost = RowValue::real(*product, QStringLiteral("purchase_price"));
        // The part keeps the line's own product id, not the owner's; returnReservations looks up
        // the owner again from it. The cost is saved so that a later return can use the cost of
        // this reservation even if the purchase price has changed.
        QVariantMap part{{QStringLiteral("job_card_id"), card.id},
                         {QStringLiteral("product_id"), productId},
                         {kProductName, name},
                         {QStringLiteral("quantity"), quantity},
                         {QStringLiteral("reserved_quantity"), reserved},
                         {QStringLiteral("rate"), rate},
                         {QStringLiteral("amount"), total},
                         {QStringLiteral("cost_price"), cost},
                         {QStringLiteral("created_at"), copy.now}};
        if (copy.withTaxAndUnit) {
            const QString unit = RowValue::trimmedText(line, QStringLiteral("unit"));
            part.insert(QStringLiteral("unit"), unit.isEmpty() ? ProductStore::productUnit(txn, productId) : unit);
        }
        txn.insert(QStringLiteral("service_job_card_parts"), part, ConflictAlgorithm::Abort);
        // With nothing reserved there is no stock change and no history row. Otherwise the note
        // tells whether the whole quantity was covered.
        if (reserved > 0)
            moveStock(txn, card, owner, stock, -reserved, cost, copy.now,
                      reserved == quantity ? copy.fullNote : copy.partialNote);
    }
    return skippedLines;
}

// With moveStockBack off, reservations are set to 0 without touching stock, for a caller whose
// stock was already restored another way; the answer is then 0.
int ServiceJobCardStock::returnReservations(Transaction &txn, const CardRef &card, const QString &now,
                                            const QString &notes, bool moveStockBack)
{
    const Rows parts = txn.rawQuery(QStringLiteral("SELECT id, product_id, quantity, reserved_quantity, cost_price "
                                                   "FROM service_job_card_parts WHERE job_card_id = ? ORDER BY id"),
                                    {card.id});
    int returned = 0;
    for (const Row &part : parts) {
        // A part without a stored reservation counts as fully reserved, the same rule changeStatus
        // applies on completion.
        const qint64 reserved = RowValue::isPresent(part, QStringLiteral("reserved_quantity"))
                                    ? RowValue::integer(part, QStringLiteral("reserved_quantity"))
                                    : RowValue::integer(part, QStringLiteral("quantity"));
        const qint64 productId = RowValue::integer(part, QStringLiteral("product_id"));
        if (reserved < 1 || productId < 1)
            continue;
        if (moveStockBack) {
            const qint64 owner = ProductIdentityStore::stockOwner(txn, productId);
            // Read anew for each part, because an earlier part may have raised the same owner's
            // stock: from 10, returning 2 and then 3 must give 12 and then 15.
            const std::optional<Row> product = RowValue::first(txn.rawQuery(
                QStringLiteral("SELECT stock, purchase_price FROM products WHERE id = ? LIMIT 1"), {owner}));
            if (!product)
                continue;
            // Uses the cost saved with the part, so the return mirrors the reservation; the
            // owner's present purchase price only fills in when none was saved.
            const double cost = RowValue::isPresent(part, QStringLiteral("cost_price"))
                                    ? RowValue::real(part, QStringLiteral("cost_price"))
                                    : RowValue::real(*product, QStringLiteral("purchase_price"));
            moveStock(txn, card, owner, RowValue::integer(*product, QStringLiteral("stock")), reserved, cost, now,
                      notes);
            ++returned;
        }
        // Setting the reservation to 0 stops a second run from returning the same stock twice,
        // since parts with less than 1 reserved are passed over.
        txn.rawUpdate(QStringLiteral("UPDATE service_job_card_parts SET reserved_quantity = 0 WHERE id = ?"),
                      {RowValue::integer(part, QStringLiteral("id"))});
    }
    return returned;
}

void ServiceJobCardStock::freeCardSerials(Transaction &txn, qint64 jobCardId, qint64 productId,
                                          const QStringList &labels)
{
    // The line's own product and the serial pool of its stock owner, as
    // choosing a serial allowed.
    const SerialPool pool = serialPool(txn, ProductIdentityStore::stockOwner(txn, productId));
    const QVariantList poolArgs = pool.ids + QVariantList{productId};
    // Shared start of both updates; each branch adds one more condition after the closing AND. The
    // values must follow the placeholders: card id, pool ids, the line's product, then the label.
    // With pool ids 4 and 9, product 7 and card 12, the bound values begin 12, 4, 9, 7.
    const QString free =
        QStringLiteral("UPDATE product_serials SET status = 'AVAILABLE', service_job_card_id = NULL, "
                       "service_job_card_number = '' WHERE service_job_card_id = ? AND product_id IN (") +
        pool.marks + QStringLiteral(", ?) AND ");
    const QString barcodePrefix = QStringLiteral("BARCODE: ");
    // An empty list frees nothing; it does not mean all serials, which is the job of
    // freeAllCardSerials.
    for (const QString &label : labels) {
        // The prefix tells a barcode label from a serial number. "BARCODE: 123" is looked up as
        // barcode 123, and a label without the prefix is compared with the serial number just as
        // it was given.
        if (label.startsWith(barcodePrefix)) {
            txn.rawUpdate(free + QStringLiteral("TRIM(barcode) = ?"),
                          QVariantList{jobCardId} + poolArgs + QVariantList{label.mid(barcodePrefix.size()).trimmed()});
        } else {
            txn.rawUpdate(free + QStringLiteral("TRIM(serial_number) = ?"),
                          QVariantList{jobCardId} + poolArgs + QVariantList{label});
        }
    }
}

// Matches by card id alone, whatever the product, so it also reaches serials whose part line no
// longer exists.
void ServiceJobCardStock::freeAllCardSerials(Transaction &txn, qint64 jobCardId)
{
    txn.rawUpdate(QStringLiteral("UPDATE product_serials SET status = 'AVAILABLE', service_job_card_id = NULL, "
                                 "service_job_card_number = '' WHERE service_job_card_id = ?"),
                  {jobCardId});
}

} // namespace erp
