#include "models/products/product_list_lookup.h"

#include "models/products/product_entry_rules.h"
#include "models/products/product_search_rules.h"

namespace erp {

ProductListLookup::ProductListLookup(QList<Product> products, SearchTerms searchTerms) : m_products(std::move(products))
{
    m_terms.reserve(m_products.size());
    for (qsizetype i = 0; i < m_products.size(); ++i) {
        const Product &product = m_products.at(i);
        m_terms.append(searchTerms ? searchTerms(product) : QStringList());
        if (product.id && !m_positions.contains(*product.id))
            m_positions.insert(*product.id, i);
    }
}

QList<Product> ProductListLookup::itemMatches(const QString &text, int offset, int limit)
{
    const QString query = ProductSearchRules::query(text);
    if (!m_item.valid || m_item.query != query) {
        m_item = {query, true, {}};
        for (int i = 0; i < m_products.size(); ++i) {
            if (ProductSearchRules::itemRowMatches(m_products.at(i), query, m_terms.at(i)))
                m_item.rows.append(i);
        }
    }
    return page(m_item, offset, limit);
}

QList<Product> ProductListLookup::pickerMatches(const QString &text, int offset, int limit)
{
    const QString query = ProductSearchRules::query(text);
    if (!m_picker.valid || m_picker.query != query) {
        m_picker = {query, true, {}};
        for (int i = 0; i < m_products.size(); ++i) {
            if (ProductSearchRules::pickerMatches(m_products.at(i), query))
                m_picker.rows.append(i);
        }
    }
    return page(m_picker, offset, limit);
}

std::optional<Product> ProductListLookup::findByScannableCode(const QString &code)
{
    return ProductEntryRules::findByScannableCode(m_products, code);
}

qint64 ProductListLookup::position(const Product &product)
{
    return product.id ? m_positions.value(*product.id, m_products.size()) : m_products.size();
}

QList<Product> ProductListLookup::page(const Answer &answer, int offset, int limit) const
{
    QList<Product> result;
    for (int i = offset; i < answer.rows.size() && i < offset + limit; ++i)
        result.append(m_products.at(answer.rows.at(i)));
    return result;
}

} // namespace erp
