#pragma once

#include "database/sqlite/sql_reader.h"

#include <QString>

#include <optional>

namespace erp {

// Which products the Product / Item list shows: the way the page was opened
// and the search typed on it.
struct ProductListQuery {
    // "Total Products", "In Stock Products", "Low Stock", "Out of Stock" or
    // "Category"; any other text passes every product.
    QString openingFilter = QStringLiteral("Total Products");
    // With "Category": the category to show; none shows every product.
    std::optional<QString> category;
    QString search;
};

// The Product / Item list read a page at a time: visible products (not
// merged away), newest first, narrowed in SQL so the page never holds the
// whole product master.
class ProductListStore {
public:
    explicit ProductListStore(const SqlReader &database);

    // At most `limit` product rows (the columns of Product::toMap) with an id
    // below `beforeId` (all when none), newest first.
    Rows getProductPage(const ProductListQuery &query, std::optional<qint64> beforeId, int limit) const;
    qint64 countProducts(const ProductListQuery &query) const;

    // SQL of a product row's category trimmed of white space (spaces, tabs,
    // line breaks), and the same with "Uncategorized" for a blank one: the
    // key the category filter, the dashboard and its dialog share.
    static QString trimmedCategorySql();
    static QString categoryKeySql();

private:
    QString where(const ProductListQuery &query, QVariantList &args) const;

    const SqlReader &m_database;
};

} // namespace erp
