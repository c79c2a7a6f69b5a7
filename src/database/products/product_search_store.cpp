/*
 * Answers product look-ups by running SQL per call, one page at a time, and turning each row into
 * a Product. Text is first normalised by a rules class, then matched against lower-cased columns.
 * The item, picker, scan and id look-ups supply a condition to products(), which adds the
 * visibility filter, newest-first order and paging. purchaseSuggestions() builds its own statement
 * because it ranks by name instead.
 */
#include "database/products/product_search_store.h"

#include "database/products/product_identity_store.h"
#include "database/sqlite/database.h"
#include "models/products/product_entry_rules.h"
#include "models/products/product_search_rules.h"

namespace erp {

// The condition is pasted into the SQL, so it must be fixed text, with user input passed through
// args as ?1, ?2 and so on. SQLite numbers a bare ? one above the highest number so far: with one
// argument LIMIT becomes ?2 and OFFSET ?3, and with none they are ?1 and ?2. That is why limit and
// offset are appended last, in that order.
QList<Product> ProductSearchStore::products(const QString &where, const QVariantList &args, int offset, int limit)
{
    QVariantList bound = args;
    bound << limit << std::max(0, offset);
    const Rows rows = m_database.rawQuery(
        QStringLiteral("SELECT * FROM products WHERE (") + ProductIdentityStore::visibleProducts(m_database) +
            QStringLiteral(") AND (") + where + QStringLiteral(") ORDER BY id DESC LIMIT ? OFFSET ?"),
        bound);
    QList<Product> found;
    found.reserve(rows.size());
    for (const Row &row : rows)
        found.append(Product::fromMap(row));
    return found;
}

QList<Product> ProductSearchStore::itemMatches(const QString &text, int offset, int limit)
{
    const QString q = ProductSearchRules::query(text);
    if (q.size() < ProductSearchRules::kItemRowMinimumQuery)
        return {};
    // instr() matches % and _ literally, which LIKE would not. Only the columns are lowered here,
    // so the needle must already be lower case. A NULL column yields NULL, which does not stop
    // another column from matching.
    return products(QStringLiteral("instr(lower(name), ?1) > 0 OR instr(lower(sku), ?1) > 0 OR "
                                   "instr(lower(barcode), ?1) > 0 OR instr(lower(hsn_code), ?1) > 0 OR "
                                   "instr(lower(category), ?1) > 0 OR id IN (SELECT product_id FROM purchase_items "
                                   "WHERE serial_number IS NOT NULL AND instr(lower(trim(serial_number)), ?1) > 0)"),
                    {q}, offset, limit);
}

QList<Product> ProductSearchStore::pickerMatches(const QString &text, int offset, int limit)
{
    const QString q = ProductSearchRules::query(text);
    // Unlike the item row, an empty search lists every visible product, page by page.
    if (q.isEmpty())
        return products(QStringLiteral("1"), {}, offset, limit);
    return products(QStringLiteral("instr(lower(name), ?1) > 0 OR instr(lower(sku), ?1) > 0 OR "
                                   "instr(lower(hsn_code), ?1) > 0 OR instr(lower(category), ?1) > 0"),
                    {q}, offset, limit);
}

// Ranks names that start with the key above those that merely contain it. The comparison in ORDER
// BY is 0 for a prefix match and 1 otherwise, so for "pen" the name "Pencil" (0) precedes "Open
// file" (1). Ties go by name, then by newest id, which keeps page boundaries stable.
QList<Product> ProductSearchStore::purchaseSuggestions(const QString &text, int offset, int limit)
{
    const QString key = ProductEntryRules::nameKey(text);
    if (key.size() < 2)
        return {};
    // Product names are stored cleaned (single blanks, trimmed), so the
    // name's key is its lower-case text.
    const Rows rows = m_database.rawQuery(
        QStringLiteral("SELECT * FROM products WHERE (") + ProductIdentityStore::visibleProducts(m_database) +
            QStringLiteral(") AND (instr(lower(trim(name)), ?1) > 0 OR instr(lower(sku), ?1) > 0 OR "
                           "instr(lower(barcode), ?1) > 0 OR instr(lower(hsn_code), ?1) > 0) "
                           "ORDER BY substr(lower(trim(name)), 1, length(?1)) <> ?1, lower(trim(name)), id DESC "
                           "LIMIT ?2 OFFSET ?3"),
        {key, limit, std::max(0, offset)});
    QList<Product> found;
    found.reserve(rows.size());
    for (const Row &row : rows)
        found.append(Product::fromMap(row));
    return found;
}

std::optional<Product> ProductSearchStore::findByScannableCode(const QString &code)
{
    const QString key = ProductEntryRules::normalizeBarcode(code).toLower();
    if (key.isEmpty())
        return std::nullopt;
    // Barcode is tried before SKU, so a code that is one product's barcode and another's SKU finds
    // the barcode's product. Within one column the newest product wins.
    for (const QString &column : {QStringLiteral("barcode"), QStringLiteral("sku")}) {
        const QList<Product> found =
            products(QStringLiteral("lower(trim(\"") + column + QStringLiteral("\")) = ?1"), {key}, 0, 1);
        if (!found.isEmpty())
            return found.first();
    }
    return std::nullopt;
}

// Negating the id makes ascending positions follow the id DESC order of the queries: id 9 gives -9
// and comes before id 4 at -4. A product without an id gets 0, after all positive ids.
qint64 ProductSearchStore::position(const Product &product)
{
    // Newest first.
    return -product.id.value_or(0);
}

std::optional<Product> ProductSearchStore::productById(qint64 id)
{
    const QList<Product> found = products(QStringLiteral("id = ?1"), {id}, 0, 1);
    return found.isEmpty() ? std::nullopt : std::optional<Product>(found.first());
}

} // namespace erp
