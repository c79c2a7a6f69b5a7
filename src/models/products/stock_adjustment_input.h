#pragma once

#include <QString>
#include <QStringList>

namespace erp {

// What the stock adjustment form reads from its fields.
class StockAdjustmentInput {
public:
    static inline const QString kDefaultReason = QStringLiteral("Physical Count Correction");

    // In list order; the quantity's sign, not the reason, decides the
    // direction.
    static QStringList reasons();

    // The trimmed text as a whole number with an optional leading sign
    // ("+5" is 5); anything else is 0.
    static qint64 quantity(const QString &text);
    // A change the form may save against the stock it shows.
    static bool canSave(qint64 listedStock, qint64 quantity) { return quantity != 0 && listedStock + quantity >= 0; }
};

} // namespace erp
