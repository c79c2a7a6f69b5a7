#pragma once

#include "widgets/card_list_description.h"

#include <QStringList>

namespace erp {

// One product of the Product / Item list as a card: its position, name,
// category and SKU, HSN and GST, sale price, and on the right the stock in
// red when low (with "LOW") or green, over an "Adjust" button. A click on
// "Adjust" asks for the stock adjustment; anywhere else opens the details.
class ProductCard {
public:
    enum class Action { Details = CardListDescription::kOpen, Adjust };

    static CardListDescription description();

    // The card's text lines, as drawn (for the screen and its tests).
    static QStringList lines(const QVariantMap &product);
    // "LOW" under a low stock figure, else empty.
    static QString stockMark(const QVariantMap &product);
};

} // namespace erp
