#pragma once

#include "models/products/product_lookup.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace erp {

// The product look-up over a list in memory, in the list's order, by the
// product search rules and the scanner rule. The last query's full answer is
// kept, so the following pages of the same text cost nothing.
class ProductListLookup : public ProductLookup {
public:
    // Further texts that find a product (the serial numbers of its purchases).
    using SearchTerms = std::function<QStringList(const Product &)>;

    explicit ProductListLookup(QList<Product> products, SearchTerms searchTerms = {});

    QList<Product> itemMatches(const QString &text, int offset, int limit) override;
    QList<Product> pickerMatches(const QString &text, int offset, int limit) override;
    std::optional<Product> findByScannableCode(const QString &code) override;
    qint64 position(const Product &product) override;

private:
    struct Answer {
        QString query;
        bool valid = false;
        QList<int> rows;
    };
    QList<Product> page(const Answer &answer, int offset, int limit) const;

    QList<Product> m_products;
    QList<QStringList> m_terms;
    QHash<qint64, qint64> m_positions;
    Answer m_item;
    Answer m_picker;
};

} // namespace erp
