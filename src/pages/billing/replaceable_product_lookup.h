#pragma once

#include "models/products/product_lookup.h"

#include <memory>

namespace erp {

// The product look-up the billing page hands its item table and bulk picker
// once; each load of the page puts a fresh look-up behind it.
class ReplaceableProductLookup : public ProductLookup {
public:
    void replace(std::unique_ptr<ProductLookup> inner) { m_inner = std::move(inner); }

    QList<Product> itemMatches(const QString &text, int offset, int limit) override
    {
        return m_inner ? m_inner->itemMatches(text, offset, limit) : QList<Product>{};
    }
    QList<Product> pickerMatches(const QString &text, int offset, int limit) override
    {
        return m_inner ? m_inner->pickerMatches(text, offset, limit) : QList<Product>{};
    }
    std::optional<Product> findByScannableCode(const QString &code) override
    {
        return m_inner ? m_inner->findByScannableCode(code) : std::nullopt;
    }
    qint64 position(const Product &product) override { return m_inner ? m_inner->position(product) : 0; }

private:
    std::unique_ptr<ProductLookup> m_inner;
};

} // namespace erp
