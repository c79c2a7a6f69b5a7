/*
 * Compares product codes and names through normalised keys, so spacing and letter case do not hide
 * a match. Scanner look-up needs the whole code to be equal, while suggestions accept a part of
 * any searched field and then sort the hits. The functions work on the caller's list and return
 * copies of its products.
 */
#include "models/products/product_entry_rules.h"

#include <algorithm>

namespace erp {

namespace {

QString scanKey(const QString &code)
{
    // " AB 12" and "ab12" both become "ab12".
    return ProductEntryRules::normalizeBarcode(code).toLower();
}

} // namespace

QString ProductEntryRules::normalizeBarcode(const QString &barcode)
{
    QString result;
    result.reserve(barcode.size());
    for (const QChar c : barcode) {
        if (!c.isSpace())
            result.append(c);
    }
    return result;
}

QString ProductEntryRules::nameKey(const QString &name)
{
    return name.simplified().toLower();
}

std::optional<Product> ProductEntryRules::findByScannableCode(const QList<Product> &products, const QString &code)
{
    const QString key = scanKey(code);
    // A blank scan ends here and finds no product.
    if (key.isEmpty())
        return std::nullopt;
    for (const Product &product : products) {
        if (!product.barcode.trimmed().isEmpty() && scanKey(product.barcode) == key)
            return product;
    }
    // A second pass is needed: testing barcode and SKU in one loop would let an earlier SKU match
    // beat a later barcode match.
    for (const Product &product : products) {
        if (!product.sku.trimmed().isEmpty() && scanKey(product.sku) == key)
            return product;
    }
    return std::nullopt;
}

QList<Product> ProductEntryRules::suggestions(const QList<Product> &products, const QString &query)
{
    const QString q = nameKey(query);
    if (q.size() < 2)
        return {};
    struct Candidate {
        QString key;
        bool leading;
        Product product;
    };
    QList<Candidate> found;
    for (const Product &product : products) {
        const QString key = nameKey(product.name);
        // Only the name is compared with its spacing collapsed. The codes are just lower-cased, so
        // an SKU "AB 12" is not found by "ab12".
        if (key.contains(q) || product.sku.toLower().contains(q) || product.barcode.toLower().contains(q) ||
            product.hsnCode.toLower().contains(q))
            found.append({key, key.startsWith(q), product});
    }
    // For "oil", "Oil Filter" comes before "Engine Oil". The stable sort keeps products with equal
    // name keys in list order.
    std::stable_sort(found.begin(), found.end(), [](const Candidate &a, const Candidate &b) {
        if (a.leading != b.leading)
            return a.leading;
        return a.key < b.key;
    });
    QList<Product> result;
    result.reserve(found.size());
    for (const Candidate &candidate : found)
        result.append(candidate.product);
    return result;
}

} // namespace erp
