/*
 * Decides whether a quantity can be issued from a product's stock with the serials chosen for it.
 * Both paths first need the stock owner and its pool of merged product ids. load() takes a
 * snapshot of the stock and the free serial rows, which accepts() and validate() then judge
 * without further queries. acceptsIssue() reaches the same kind of decision from counts in the
 * database. In both, units issued without a serial must be covered by stock that no free serial
 * stands for.
 */
#include "database/products/serial_stock_selection.h"

#include "database/products/product_identity_store.h"
#include "utils/erp_error.h"
#include "utils/money.h"

#include <QSet>

namespace erp {

namespace {

// Builds the marks of an IN list: 3 gives "?, ?, ?". The values must be bound in the same order as
// the lists appear in the statement.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

QList<qint64> SerialStockSelection::serialPool(const SqlReader &db, qint64 owner)
{
    QList<qint64> pool{owner};
    // Without the alias table no merges are recorded, so the owner stands alone. The pool
    // therefore holds at least one id, and the IN lists built from it are not empty.
    if (!db.tableExists(QStringLiteral("product_identity_aliases")))
        return pool;
    const Rows rows = db.rawQuery(QStringLiteral("SELECT source_product_id FROM product_identity_aliases "
                                                 "WHERE canonical_product_id = ? ORDER BY source_product_id"),
                                  {owner});
    for (const Row &row : rows)
        pool << row.value(QStringLiteral("source_product_id")).toLongLong();
    return pool;
}

SerialStockSelection SerialStockSelection::load(const SqlReader &db, qint64 productId)
{
    const qint64 owner = ProductIdentityStore::stockOwner(db, productId);
    const Rows stockRows = db.rawQuery(QStringLiteral("SELECT stock FROM products WHERE id = ? LIMIT 1"), {owner});
    if (stockRows.isEmpty())
        throw StateError(QStringLiteral("Product is no longer available."));

    const QList<qint64> pool = serialPool(db, owner);
    QVariantList args;
    for (const qint64 id : pool)
        args << id;
    const Rows serials =
        db.rawQuery(QStringLiteral("SELECT * FROM product_serials WHERE product_id IN (") + placeholders(pool.size()) +
                        QStringLiteral(") AND ") + QLatin1String(kFreeCondition) + QStringLiteral(" ORDER BY id"),
                    args);
    return SerialStockSelection(Lenient::toInt(stockRows.first().value(QStringLiteral("stock"))), serials);
}

bool SerialStockSelection::acceptsIssue(const SqlReader &db, const QList<qint64> &pool, qint64 stock, qint64 quantity,
                                        const QList<qint64> &chosenIds)
{
    if (quantity <= 0 || quantity > stock)
        return false;
    const qint64 chosen = chosenIds.size();
    if (chosen > quantity)
        return false;
    QVariantList poolArgs;
    for (const qint64 id : pool)
        poolArgs << id;
    const QString freeSerial = QStringLiteral("FROM product_serials WHERE product_id IN (") +
                               placeholders(pool.size()) + QStringLiteral(") AND ") + QLatin1String(kFreeCondition);
    if (chosen > 0) {
        // Each chosen serial stands for one unit, so a repeated id is refused: 7 and 7 name one
        // record but would claim two units.
        const QSet<qint64> distinct(chosenIds.cbegin(), chosenIds.cend());
        if (distinct.size() != chosen)
            return false;
        QVariantList args = poolArgs;
        for (const qint64 id : chosenIds)
            args << id;
        const qint64 found =
            Lenient::toInt(db.scalar(QStringLiteral("SELECT COUNT(*) ") + freeSerial + QStringLiteral(" AND id IN (") +
                                         placeholders(chosen) + QLatin1Char(')'),
                                     args));
        // A shortfall means some chosen id is missing, no longer free, or belongs to a product
        // outside the pool.
        if (found != chosen)
            return false;
    }
    // untracked >= quantity - chosen, with untracked = max(0, stock - free):
    // holds at once when every unit has a chosen serial, else needs
    // free <= stock - (quantity - chosen). Counting stops one past that.
    const qint64 withoutSerial = quantity - chosen;
    if (withoutSerial <= 0)
        return true;
    // With stock 10, quantity 4 and one chosen serial, 3 units go without a serial, so at most 7
    // serials may be free. The result cannot be negative, since quantity is at most stock.
    const qint64 allowedFree = stock - withoutSerial;
    QVariantList args = poolArgs;
    // In that example the count stops at 8, which is enough to refuse.
    args << allowedFree + 1;
    const qint64 free = Lenient::toInt(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 ") + freeSerial + QStringLiteral(" LIMIT ?)"), args));
    return free <= allowedFree;
}

qint64 SerialStockSelection::untracked() const
{
    // More free serials than stock counts as no untracked units, not as a negative number.
    const qint64 free = stock - serials.size();
    return free > 0 ? free : 0;
}

bool SerialStockSelection::accepts(qint64 quantity, const QList<qint64> &chosenIds) const
{
    if (quantity <= 0 || quantity > stock)
        return false;
    const qint64 chosen = chosenIds.size();
    if (chosen > quantity)
        return false;
    QSet<qint64> offered;
    for (const Row &serial : serials)
        offered.insert(serial.value(QStringLiteral("id")).toLongLong());
    QSet<qint64> seen;
    for (const qint64 id : chosenIds) {
        if (seen.contains(id) || !offered.contains(id))
            return false;
        seen.insert(id);
    }
    // With stock 5 and 3 free serials, 2 units are untracked, so issuing 4 needs at least 2 chosen
    // serials.
    return untracked() >= quantity - chosen;
}

void SerialStockSelection::validate(qint64 quantity, const QList<qint64> &chosenIds) const
{
    if (!accepts(quantity, chosenIds))
        throw StateError(kChanged);
}

} // namespace erp
