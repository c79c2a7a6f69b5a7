#pragma once

#include "database/sqlite/database.h"

#include <QVariantMap>

namespace erp {

// Saving a new purchase bill: header, lines, stock into each product's stock
// owner with its history, one serial row per tracked unit, the supplier's
// credit term, the purchase order link and the initial payment (possibly
// from a site fund), all in one transaction.
class PurchaseBillSave {
public:
    explicit PurchaseBillSave(Database &database) : m_database(database) {}

    // Answers the new bill's id. A "PUR-<digits>" number is taken as a
    // preview: the bill gets the next free number inside the transaction.
    // Any other number is kept as given and must be unused.
    qint64 savePurchaseBill(const QVariantMap &bill, const Rows &items);

    // Product fields a purchase line refreshes on the product it stocks:
    // purchase price, supplier, and sale price, GST and HSN when given.
    static QVariantMap productRefresh(const QVariantMap &line, const QVariantMap &bill, double rate);
    // A purchase_items row of the line (product_name falls back to the
    // product's own name).
    static QVariantMap itemRow(const QVariantMap &line, qint64 billId, qint64 productId, const QString &productName,
                               qint64 quantity, double rate);

    // A new unit's product_serials row of a purchase line, without its serial
    // number and barcode (only the columns the table has).
    static QVariantMap serialRow(const SqlReader &reader, qint64 productId, qint64 billId, qint64 itemId,
                                 const QString &purchaseNumber, const QString &branch, const QString &purchaseDate);

private:
    Database &m_database;
};

} // namespace erp
