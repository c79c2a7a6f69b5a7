#pragma once

#include <QList>
#include <QVariantMap>

namespace erp {

// The numbers and the date of a purchase bill as the screen hands them to the
// save and the edit, refused before anything is written: every total, the
// stock and the supplier's balance are built from them.
class PurchaseBillInput {
public:
    // Throws ArgumentError naming the first amount, quantity or date that is
    // not finite, a negative paid amount, a grand total or paid amount beyond
    // 1,000,000,000, a quantity above 1,000,000,000, or a
    // purchase date that is no calendar date from 1900 to 2199. Missing and
    // blank values pass (the store reads them as 0, or as today).
    static void requireValid(const QVariantMap &bill, const QList<QVariantMap> &items);
};

} // namespace erp
