/*
 * Answers product searches from a list held in memory, a page at a time. The constructor folds the
 * searchable fields of ASCII products into one byte buffer; a search then tests each product
 * against its slice of that buffer, or hands it to ProductSearchRules when the product or the
 * query cannot be folded. The matching row numbers are kept per search kind, and page cuts the
 * asked part out of them. Those numbers stay valid because the product list is not changed after
 * construction. Both routes must give the same answer for the same product.
 */
#include "models/products/product_list_lookup.h"

#include "models/products/product_entry_rules.h"
#include "models/products/product_search_rules.h"

#include <QByteArrayMatcher>

#include <optional>

namespace erp {

namespace {

// Written before each field in the buffer, so a match cannot run over a field's end: "ab" followed
// by "cd" is not found by "bc".
constexpr char kSeparator = '\x1F';

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The query as the folded buffer holds its texts, when it may be looked for
// there: ASCII, and without the separator that keeps a match within a field.
std::optional<QByteArray> foldedQuery(const QString &query)
{
    if (!isAscii(query) || query.contains(QLatin1Char(kSeparator)))
        return std::nullopt;
    // toLatin1 loses nothing here because the text is known to be ASCII, so the bytes line up with
    // those in the buffer.
    return query.toLatin1().toLower();
}

} // namespace

ProductListLookup::ProductListLookup(QList<Product> products, SearchTerms searchTerms) : m_products(std::move(products))
{
    m_terms.reserve(m_products.size());
    m_keys.reserve(std::size_t(m_products.size()));
    for (qsizetype i = 0; i < m_products.size(); ++i) {
        const Product &product = m_products.at(i);
        // An empty std::function tests as false, giving an empty list. An entry is appended for
        // every product so that m_terms and m_keys share the index of m_products.
        m_terms.append(searchTerms ? searchTerms(product) : QStringList());
        // When an id occurs twice, the first place in the list is kept.
        if (product.id && !m_positions.contains(*product.id))
            m_positions.insert(*product.id, i);
        Folded folded;
        const QString fields[] = {product.name, product.sku, product.hsnCode, product.category, product.barcode};
        bool ascii = true;
        for (const QString &field : fields)
            ascii = ascii && isAscii(field) && !field.contains(QLatin1Char(kSeparator));
        // One non-ASCII field keeps the whole product out of the buffer, and `at` stays -1 as the
        // sign to use the rules.
        if (ascii) {
            folded.at = m_folded.size();
            for (int f = 0; f < 5; ++f) {
                m_folded += kSeparator;
                m_folded += fields[f].toLatin1().toLower();
                // Index 3 is the category, the last field the picker searches, so the order of
                // `fields` matters. With "Oil", "A1", "84", "B" and barcode "77", pickerSize is 4
                // + 3 + 3 + 2 = 12 and itemSize is 15.
                if (f == 3)
                    folded.pickerSize = m_folded.size() - folded.at;
            }
            folded.itemSize = m_folded.size() - folded.at;
        }
        m_keys.push_back(folded);
    }
}

QList<Product> ProductListLookup::itemMatches(const QString &text, int offset, int limit)
{
    const QString query = ProductSearchRules::query(text);
    // The valid flag is needed because a fresh Answer holds an empty query, which would otherwise
    // pass for an already answered blank search.
    if (!m_item.valid || m_item.query != query) {
        m_item = {query, true, {}};
        // A query that is too short is left unfolded, so each product goes to itemRowMatches,
        // which refuses it.
        const std::optional<QByteArray> folded =
            query.size() >= ProductSearchRules::kItemRowMinimumQuery ? foldedQuery(query) : std::nullopt;
        const QByteArrayMatcher matcher(folded.value_or(QByteArray()));
        for (int i = 0; i < m_products.size(); ++i) {
            const Folded &keys = m_keys[std::size_t(i)];
            bool found = false;
            if (folded && keys.at >= 0) {
                // The slice keeps the search within this product's bytes; without it a hit in a
                // later product would count for this one.
                found = matcher.indexIn(QByteArrayView(m_folded).sliced(keys.at, keys.itemSize)) >= 0;
                // The further texts as the rules judge them.
                for (qsizetype t = 0; !found && t < m_terms.at(i).size(); ++t)
                    found = m_terms.at(i).at(t).contains(query, Qt::CaseInsensitive);
            } else {
                found = ProductSearchRules::itemRowMatches(m_products.at(i), query, m_terms.at(i));
            }
            if (found)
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
        // An empty query goes to the rules, which accept every product.
        const std::optional<QByteArray> folded = query.isEmpty() ? std::nullopt : foldedQuery(query);
        const QByteArrayMatcher matcher(folded.value_or(QByteArray()));
        for (int i = 0; i < m_products.size(); ++i) {
            const Folded &keys = m_keys[std::size_t(i)];
            // pickerSize ends the slice before the barcode, which the picker does not search.
            const bool found = folded && keys.at >= 0
                                   ? matcher.indexIn(QByteArrayView(m_folded).sliced(keys.at, keys.pickerSize)) >= 0
                                   : ProductSearchRules::pickerMatches(m_products.at(i), query);
            if (found)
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
    // A product without an id, or with one not in the list, gets the list's size and so ranks
    // after every listed product.
    return product.id ? m_positions.value(*product.id, m_products.size()) : m_products.size();
}

QList<Product> ProductListLookup::page(const Answer &answer, int offset, int limit) const
{
    QList<Product> result;
    // With offset 20 and limit 10 this yields answers 20 to 29; an offset past the end gives an
    // empty page.
    for (int i = offset; i < answer.rows.size() && i < offset + limit; ++i)
        result.append(m_products.at(answer.rows.at(i)));
    return result;
}

} // namespace erp
