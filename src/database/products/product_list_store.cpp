/*
 * Builds the SQL behind the product list. where() turns the opening filter and the search into one
 * condition and collects its arguments, and both the page query and the count use it, so they
 * agree on which products belong to the list. The search relies on an SQL function that the
 * constructor installs on the reader.
 */
#include "database/products/product_list_store.h"

#include "database/products/inventory_figure_sql.h"
#include "database/products/product_identity_store.h"
#include "database/sqlite/folded_text.h"
#include "database/sqlite/sql_text_function.h"
#include "models/products/product.h"

namespace erp {

namespace {

constexpr const char *kMatches = "erp_product_list_matches";

// Spaces, tabs and line breaks, as a trimmed category loses them.
const QString kBlanks = QStringLiteral("' ' || char(9) || char(10) || char(11) || char(12) || char(13)");

} // namespace

ProductListStore::ProductListStore(const SqlReader &database) : m_database(database)
{
    // The 6 arguments are the search text and the five columns passed in where(); a column added
    // there needs a higher number here.
    SqlTextFunction::installPredicate(m_database, kMatches, 6, FoldedText::inAnyOther);
}

// Arguments are appended in the order of their placeholders. A caller may add its own conditions
// only after this text, with their arguments after these.
QString ProductListStore::where(const ProductListQuery &query, QVariantList &args) const
{
    QString sql = QStringLiteral("(") + ProductIdentityStore::visibleProducts(m_database) + QStringLiteral(")");
    const QString &filter = query.openingFilter;
    if (filter == QLatin1String("In Stock Products")) {
        sql += QStringLiteral(" AND COALESCE(stock, 0) >= 1");
    } else if (filter == QLatin1String("Low Stock")) {
        sql += QStringLiteral(" AND ") + InventoryFigureSql::lowStock();
    } else if (filter == QLatin1String("Out of Stock")) {
        // A missing stock counts as 0 and so as out of stock.
        sql += QStringLiteral(" AND COALESCE(stock, 0) = 0");
    } else if (filter == QLatin1String("Category") && query.category) {
        // Exact and case-sensitive; a blank category counts as "Uncategorized".
        sql += QStringLiteral(" AND ") + categoryKeySql() + QStringLiteral(" = ?");
        args << *query.category;
    }
    // A search of blanks only adds no condition.
    const QString needle = query.search.trimmed().toLower();
    if (!needle.isEmpty()) {
        sql += QStringLiteral(" AND ") + QLatin1String(kMatches) +
               QStringLiteral("(?, name, category, sku, barcode, hsn_code)");
        args << needle;
    }
    return sql;
}

Rows ProductListStore::getProductPage(const ProductListQuery &query, std::optional<qint64> beforeId, int limit) const
{
    QVariantList args;
    QString sql = QStringLiteral("SELECT * FROM products WHERE ") + where(query, args);
    // Pages continue from an id instead of an offset. If the last row shown has id 812, passing
    // 812 yields the rows below it, and products added meanwhile do not shift the page.
    if (beforeId) {
        sql += QStringLiteral(" AND id < ?");
        args << *beforeId;
    }
    sql += QStringLiteral(" ORDER BY id DESC LIMIT ?");
    args << limit;
    Rows rows = m_database.rawQuery(sql, args);
    // The record's own reading of each row: missing texts empty, the unit
    // "NOS" when blank, numbers 0 when missing.
    for (Row &row : rows)
        row = Product::fromMap(row).toMap();
    return rows;
}

// The set of characters is passed because SQLite's TRIM removes only spaces by default.
QString ProductListStore::trimmedCategorySql()
{
    return QStringLiteral("TRIM(COALESCE(category, ''), ") + kBlanks + QStringLiteral(")");
}

// A blank category and one stored as "Uncategorized" get the same key and so fall into one group.
QString ProductListStore::categoryKeySql()
{
    const QString trimmed = trimmedCategorySql();
    return QStringLiteral("(CASE WHEN ") + trimmed + QStringLiteral(" = '' THEN 'Uncategorized' ELSE ") + trimmed +
           QStringLiteral(" END)");
}

qint64 ProductListStore::countProducts(const ProductListQuery &query) const
{
    QVariantList args;
    return m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM products WHERE ") + where(query, args), args)
        .toLongLong();
}

} // namespace erp
