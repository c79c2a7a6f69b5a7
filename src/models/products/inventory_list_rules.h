#pragma once

#include <QString>

#include <optional>

namespace erp {

// How the Product / Item list names its opening filter and marks stock.
class InventoryListRules {
public:
    static inline const QString kTotalProducts = QStringLiteral("Total Products");
    static inline const QString kCategory = QStringLiteral("Category");

    // "Product / Item", or "Product / Item • <filter or category>".
    static QString pageTitle(const QString &openingFilter, const std::optional<QString> &category);
    // The filter chip above the search; empty for "Total Products" (no chip).
    static QString chipText(const QString &openingFilter, const std::optional<QString> &category);
};

} // namespace erp
