#pragma once

#include "database/sqlite/sql_executor.h"

#include <QList>

#include <utility>

namespace erp {

// One product's stock together with the serial records that are free to sell,
// and the rule that decides whether chosen serials can issue a quantity. The
// serial picker, sales bill posting and job card parts all apply this rule.
//
// Stock of a merged product lives on its stock owner, and so do its serials:
// the free serials are those of the owner and of every product merged into
// it. The picker therefore offers exactly the serials that posting accepts,
// whichever of the merged products a line names.
class SerialStockSelection {
public:
    // What makes a serial free to sell. The schema's partial index on
    // product_serials carries the same condition, so the counts posting makes
    // read only the index.
    static constexpr const char *kFreeCondition =
        "status = 'AVAILABLE' AND (trim(coalesce(serial_number, '')) <> '' OR trim(coalesce(barcode, '')) <> '')";
    static inline const QString kChanged =
        QStringLiteral("Stock or serial availability changed. Review the serial selection.");

    SerialStockSelection() = default;
    SerialStockSelection(qint64 stock_, Rows serials_) : stock(stock_), serials(std::move(serials_)) {}

    // Throws StateError "Product is no longer available." when the stock owner
    // row is missing, and the errors of the stock-owner lookup.
    static SerialStockSelection load(const SqlReader &db, qint64 productId);

    // The product ids whose serial records count for the stock held by
    // `owner`: the owner itself first, then the products merged into it.
    static QList<qint64> serialPool(const SqlReader &db, qint64 owner);

    // The decision of accepts() without loading the free serial rows: counts
    // the free serials of the pool (only as far as the decision needs) and
    // reads back just the chosen ids. `pool` is serialPool() of the owner,
    // `stock` the owner's stock. Posting uses this; the picker uses load().
    static bool acceptsIssue(const SqlReader &db, const QList<qint64> &pool, qint64 stock, qint64 quantity,
                             const QList<qint64> &chosenIds);

    // Units in stock that no available serial record stands for.
    qint64 untracked() const;
    bool accepts(qint64 quantity, const QList<qint64> &chosenIds) const;
    // Throws StateError kChanged unless accepts() holds.
    void validate(qint64 quantity, const QList<qint64> &chosenIds) const;

    // The owner's stock.
    qint64 stock = 0;
    // Free serial rows (all columns), AVAILABLE with a serial number or a
    // barcode, in id order.
    Rows serials;
};

} // namespace erp
