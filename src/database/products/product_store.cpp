/*
 * Reads and writes product rows, serial warranties and manual stock changes, and signals refused
 * input by throwing. Barcode checks for a write run in the same transaction as that write, so the
 * answer still holds when the row is stored. Updates to an existing product are refused once its
 * stock belongs to another product, whereas a stock adjustment is redirected to that owner. Each
 * adjustment changes the stock and records a history row together.
 */
#include "database/products/product_store.h"

#include "database/products/product_identity_store.h"
#include "models/products/product.h"
#include "models/products/product_entry_rules.h"
#include "models/products/product_unit.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/iso_date.h"
#include "utils/timestamp.h"

#include <algorithm>
#include <limits>

namespace erp {

namespace {

const QString kProducts = QStringLiteral("products");
// Caps both the size of a single adjustment and the stock that an increase may reach.
constexpr qint64 kMaximumStock = static_cast<qint64>(InputBounds::kMaximumQuantity);

// Barcodes are unique ignoring case and blanks; blank barcodes never clash.
void requireBarcodeAvailable(const SqlReader &db, const QString &barcode, std::optional<qint64> exceptProductId)
{
    const QString normalized = ProductEntryRules::normalizeBarcode(barcode);
    if (normalized.isEmpty())
        return;
    // Stored barcodes are compared with spaces removed and case folded, so a stored "ab 12"
    // clashes with a normalised "AB12". COALESCE turns a NULL barcode into blank text, which the
    // first condition leaves out.
    QString sql = QStringLiteral("SELECT id, name FROM products WHERE TRIM(COALESCE(barcode, '')) <> '' "
                                 "AND LOWER(REPLACE(barcode, ' ', '')) = LOWER(?)");
    QVariantList args{normalized};
    // An update excludes the product itself; otherwise saving it with an unchanged barcode would
    // clash with its own row.
    if (exceptProductId) {
        sql += QStringLiteral(" AND id <> ?");
        args << *exceptProductId;
    }
    const Rows found = db.rawQuery(sql + QStringLiteral(" LIMIT 1"), args);
    if (!found.isEmpty()) {
        // The two-argument arg() fills both places in one pass, so a barcode that contains "%2" is
        // not mistaken for the place of the name.
        throw StateError(QStringLiteral("Barcode %1 is already linked to %2.")
                             .arg(normalized, found.first().value(QStringLiteral("name")).toString()));
    }
}

// A product that is not its own stock owner has been merged into another. Editing it would change
// a row that no longer holds the stock, so the caller is told to refresh instead.
void requireOwnStock(const SqlReader &db, qint64 productId)
{
    if (ProductIdentityStore::stockOwner(db, productId) != productId)
        throw StateError(QStringLiteral("Product was consolidated. Refresh Product / Item before editing."));
}

QString timestampOf(const QDateTime &moment)
{
    // Milliseconds are scaled to the microseconds the formatter takes; anything finer than a
    // millisecond is not carried over.
    return Timestamp::fromMicroseconds(moment.toMSecsSinceEpoch() * 1000);
}

// The same day of the month `months` later, or the last day of a shorter
// target month (12 months from 29 February ends on 28 February).
QDate addCalendarMonths(const QDate &start, int months)
{
    // Months are counted from zero so that division gives the years to add. For 31 January 2025
    // plus 13 months, index is 13, giving year 2026, month 2 and day min(31, 28) = 28. Months must
    // not be negative: division truncates toward zero, so January minus one month would give month
    // 0. updateSerialWarranty() rejects negative values beforehand.
    const int index = (start.month() - 1) + months;
    const int year = start.year() + index / 12;
    const int month = index % 12 + 1;
    const int day = std::min(start.day(), QDate(year, month, 1).daysInMonth());
    return QDate(year, month, day);
}

} // namespace

QList<Product> ProductStore::getProducts()
{
    Database &db = m_database;
    QList<Product> products;
    const Rows rows = db.rawQuery(QStringLiteral("SELECT * FROM products WHERE ") +
                                  ProductIdentityStore::visibleProducts(db) + QStringLiteral(" ORDER BY id DESC"));
    products.reserve(rows.size());
    for (const Row &row : rows)
        products.append(Product::fromMap(row));
    return products;
}

// The barcode and unit are normalised in the caller's record before the transaction starts, so
// those changes remain in the record even when the barcode is refused. No product id is excluded
// from the check, since the row does not exist yet.
qint64 ProductStore::insertProduct(Product &product)
{
    product.barcode = ProductEntryRules::normalizeBarcode(product.barcode);
    // A new product's unit is stored in its canonical spelling, as every
    // other write of a unit is.
    product.unit = ProductUnit::normalize(product.unit);
    return m_database.transaction([&](Transaction &txn) {
        requireBarcodeAvailable(txn, product.barcode, std::nullopt);
        return txn.insert(kProducts, txn.knownColumnsOnly(kProducts, product.toMap()), ConflictAlgorithm::Abort);
    });
}

int ProductStore::updateProduct(Product &product)
{
    return m_database.transaction([&](Transaction &txn) -> int {
        if (product.id)
            requireOwnStock(txn, *product.id);
        product.barcode = ProductEntryRules::normalizeBarcode(product.barcode);
        requireBarcodeAvailable(txn, product.barcode, product.id);
        // The id is dropped from the column values because it only selects the row and must not be
        // rewritten. A record without an id binds NULL, and "id = NULL" is true for no row, so
        // nothing is updated.
        QVariantMap row = txn.knownColumnsOnly(kProducts, product.toMap());
        row.remove(QStringLiteral("id"));
        return txn.update(kProducts, row, QStringLiteral("id = ?"), {product.id ? QVariant(*product.id) : QVariant()});
    });
}

QString ProductStore::updateProductBarcode(qint64 productId, const QString &barcode)
{
    const QString normalized = ProductEntryRules::normalizeBarcode(barcode);
    m_database.transaction([&](Transaction &txn) {
        requireOwnStock(txn, productId);
        requireBarcodeAvailable(txn, normalized, productId);
        // Zero changed rows means the id does not exist. Throwing here keeps the caller from
        // receiving a barcode that was never stored.
        if (txn.rawUpdate(QStringLiteral("UPDATE products SET barcode = ? WHERE id = ?"), {normalized, productId}) == 0)
            throw StateError(QStringLiteral("Product was not found."));
    });
    return normalized;
}

QString ProductStore::updateProductUnit(qint64 productId, const QString &unit)
{
    const QString canonical = ProductUnit::normalize(unit);
    m_database.transaction([&](Transaction &txn) {
        requireOwnStock(txn, productId);
        if (txn.rawUpdate(QStringLiteral("UPDATE products SET unit = ? WHERE id = ?"), {canonical, productId}) == 0)
            throw StateError(QStringLiteral("Product was not found."));
    });
    return canonical;
}

// An early check for callers, made outside any write transaction. Another write may take the
// barcode afterwards, so the insert and update methods check again themselves.
void ProductStore::ensureProductBarcodeAvailable(const QString &barcode, std::optional<qint64> exceptProductId)
{
    requireBarcodeAvailable(m_database, barcode, exceptProductId);
}

Rows ProductStore::getProductSerials(qint64 productId)
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM product_serials WHERE product_id = ? ORDER BY id ASC"),
                               {productId});
}

QMap<QString, Product> ProductStore::getProductSerialMap()
{
    // Rows come newest purchase line first and the loop keeps the first product seen for a serial,
    // so an older line with the same serial is ignored. Reversing the order would let the oldest
    // line win.
    const Rows rows =
        m_database.rawQuery(QStringLiteral("SELECT pi.serial_number AS serial_number, p.* FROM purchase_items pi "
                                           "INNER JOIN products p ON p.id = pi.product_id "
                                           "WHERE pi.serial_number IS NOT NULL AND TRIM(pi.serial_number) <> '' "
                                           "ORDER BY pi.id DESC"));
    QMap<QString, Product> bySerial;
    for (const Row &row : rows) {
        const QString serial = row.value(QStringLiteral("serial_number")).toString().trimmed();
        // SQLite's TRIM strips spaces only, while trimmed() also strips tabs and line breaks, so a
        // serial can still turn out empty here.
        if (!serial.isEmpty() && !bySerial.contains(serial))
            bySerial.insert(serial, Product::fromMap(row));
    }
    return bySerial;
}

int ProductStore::updateSerialWarranty(qint64 serialId, int months, const QString &startDate)
{
    if (months < 0)
        throw GeneralError(QStringLiteral("Warranty months cannot be negative."));
    const auto start = IsoDate::parseDateTime(startDate.trimmed());
    // Zero months needs no start date: both dates are then stored as empty text, which clears an
    // earlier warranty.
    if (months >= 1 && !start)
        throw GeneralError(QStringLiteral("A valid warranty start date is required."));

    QString startText;
    QString endText;
    if (months >= 1) {
        startText = timestampOf(*start);
        // The end is local midnight at the start of the final day, while the start keeps its time
        // of day: 15 March 2025 10:30 plus 12 months ends on 15 March 2026 at 00:00.
        endText = timestampOf(QDateTime(addCalendarMonths(start->date(), months), QTime(0, 0), Qt::LocalTime));
    }
    // An unknown serial id does not throw; the changed-row count is simply 0.
    return m_database.transaction([&](Transaction &txn) {
        return txn.rawUpdate(QStringLiteral("UPDATE product_serials SET warranty_months = ?, "
                                            "warranty_start_date = ?, warranty_end_date = ? WHERE id = ?"),
                             {months, startText, endText, serialId});
    });
}

// Applies a signed change to the stock of the product's owner and logs it. Input is checked before
// the transaction opens; existence and resulting stock are checked inside it, against the value
// just read.
qint64 ProductStore::adjustProductStock(qint64 productId, qint64 change, const QString &reason, const QString &notes)
{
    if (change == 0)
        throw GeneralError(QStringLiteral("Stock adjustment quantity cannot be zero."));
    if (change > kMaximumStock || change < -kMaximumStock)
        throw GeneralError(QStringLiteral("Stock adjustment quantity cannot be more than 1,000,000,000."));
    const QString why = reason.trimmed();
    if (why.isEmpty())
        throw GeneralError(QStringLiteral("Stock adjustment reason is required."));
    const QString extra = notes.trimmed();

    return m_database.transaction([&](Transaction &txn) {
        // For a merged product both the stock update and the history row use the owner's id, not
        // the id passed in.
        const qint64 owner = ProductIdentityStore::stockOwner(txn, productId);
        const Rows rows = txn.rawQuery(
            QStringLiteral("SELECT id, name, stock, purchase_price FROM products WHERE id = ? LIMIT 1"), {owner});
        if (rows.isEmpty())
            throw GeneralError(QStringLiteral("Product / Item was not found."));
        const Row &product = rows.first();
        const qint64 before = product.value(QStringLiteral("stock")).toLongLong();
        // A stored stock near either end of the integer range must not wrap.
        const bool overflows = change > 0 ? before > std::numeric_limits<qint64>::max() - change
                                          : before < std::numeric_limits<qint64>::min() - change;
        // The overflow flag is tested first, so the sum is computed only when it fits.
        if (change > 0 && (overflows || before + change > kMaximumStock))
            throw GeneralError(QStringLiteral("Stock cannot be more than 1,000,000,000."));
        // An overflow that gets this far comes from a decrease, because the increase has already
        // thrown. The -1 stands for "below zero" and leads to the same error as an ordinary
        // shortfall, such as stock 5 with change -8 giving -3.
        const qint64 after = overflows ? -1 : before + change;
        if (after < 0) {
            throw GeneralError(QStringLiteral("Stock cannot become negative. Current stock: %1, Adjustment: %2.")
                                   .arg(before)
                                   .arg(change));
        }
        txn.rawUpdate(QStringLiteral("UPDATE products SET stock = ? WHERE id = ?"), {after, owner});
        QString history = QStringLiteral("Manual stock adjustment: ") + why;
        if (!extra.isEmpty())
            history += QStringLiteral(" - ") + extra;
        // The row satisfies stock_before + quantity_change = stock_after. The cost is the purchase
        // price at this moment, so later price changes do not alter it.
        txn.insert(QStringLiteral("stock_history"),
                   {
                       {QStringLiteral("product_id"), owner},
                       {QStringLiteral("entry_type"), QStringLiteral("ADJUSTMENT")},
                       {QStringLiteral("quantity_change"), change},
                       {QStringLiteral("stock_before"), before},
                       {QStringLiteral("stock_after"), after},
                       {QStringLiteral("unit_cost"), product.value(QStringLiteral("purchase_price")).toDouble()},
                       {QStringLiteral("reference_type"), QStringLiteral("MANUAL_ADJUSTMENT")},
                       {QStringLiteral("reference_id"), QVariant()},
                       {QStringLiteral("reference_number"), QString()},
                       {QStringLiteral("entry_date"), Timestamp::now()},
                       {QStringLiteral("notes"), history},
                   });
        return after;
    });
}

// Reads through the caller's transaction, so it sees a unit written earlier in it. The id is used
// as given, without moving to the stock owner.
QString ProductStore::productUnit(Transaction &txn, qint64 productId)
{
    const Rows rows = txn.rawQuery(QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1"), {productId});
    return ProductUnit::normalize(rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("unit")));
}

} // namespace erp
