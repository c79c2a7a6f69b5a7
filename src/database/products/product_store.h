#pragma once

#include "database/sqlite/database.h"

#include <QMap>
#include <optional>

namespace erp {

class Product;

// Product masters, their serials and stock adjustments.
class ProductStore {
public:
    explicit ProductStore(Database &database) : m_database(database) {}

    // Products not merged into another, newest first.
    QList<Product> getProducts();
    // Both store the normalised barcode back into the record.
    qint64 insertProduct(Product &product);
    int updateProduct(Product &product);
    // Writes the barcode column alone (other columns may have changed since
    // the caller read the product); answers the barcode as stored.
    QString updateProductBarcode(qint64 productId, const QString &barcode);
    // Writes the unit column alone, in its canonical spelling; answers it.
    QString updateProductUnit(qint64 productId, const QString &unit);
    void ensureProductBarcodeAvailable(const QString &barcode, std::optional<qint64> exceptProductId = std::nullopt);
    Rows getProductSerials(qint64 productId);
    // Serial number -> product of its newest purchase line.
    QMap<QString, Product> getProductSerialMap();
    int updateSerialWarranty(qint64 serialId, int months, const QString &startDate);
    // The stock owner's new stock.
    qint64 adjustProductStock(qint64 productId, qint64 change, const QString &reason, const QString &notes);

    // The product's normalised unit; "NOS" when the product or its unit is missing.
    static QString productUnit(Transaction &txn, qint64 productId);

private:
    Database &m_database;
};

} // namespace erp
