#pragma once

#include "models/products/product_lookup.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <functional>
#include <vector>

namespace erp {

// The product look-up over a list in memory, in the list's order, by the
// product search rules and the scanner rule. The searched fields of a product
// whose fields are all ASCII are kept lower-cased end to end in one buffer, so
// a typed ASCII text is looked for in one pass through memory; for ASCII the
// rules' case-insensitive match is exactly that. The last query's full answer
// is kept, so the following pages of the same text cost nothing.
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
    // Where a product's lower-cased fields stand in m_folded: name, SKU, HSN
    // code and category (the picker's), then the barcode (the item row's
    // too), each after a separator; `at` is -1 for a product with a field
    // that is not all ASCII, which the rules judge.
    struct Folded {
        qsizetype at = -1;
        qsizetype pickerSize = 0;
        qsizetype itemSize = 0;
    };

    QList<Product> m_products;
    QList<QStringList> m_terms;
    QByteArray m_folded;
    std::vector<Folded> m_keys;
    QHash<qint64, qint64> m_positions;
    Answer m_item;
    Answer m_picker;
};

} // namespace erp
