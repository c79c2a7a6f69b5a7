#pragma once

#include "data/api/import/local_server_record.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

class Customer;
class Product;

// The lenient row readers and the two matching keys of the staged import:
// a customer by its mobile key, a product by its barcode ("B:") or else its
// SKU ("S:"). Pure.
class LocalServerSyncKeys {
public:
    // "" for a missing value, otherwise its text form, trimmed.
    static QString _rowText(const nlohmann::ordered_json &value);
    // A number truncated (0 when not finite or outside the 64-bit range),
    // otherwise the text parsed as a whole decimal number; 0 when that fails.
    static qint64 _rowInt(const nlohmann::ordered_json &value);
    static double _rowDouble(const nlohmann::ordered_json &value);

    static QString customerKey(const QString &mobile);
    static QString productKey(const QString &barcode, const QString &sku);
    static bool validCustomerKey(const QString &key);

    static QString _localProductServerKey(const Product &product);
    static QString _productServerKey(const nlohmann::ordered_json &row);
    static QString _customerServerKey(const nlohmann::ordered_json &row);
    // The normalised barcode when not empty, else the trimmed SKU.
    static QString _productKey(const Product &product);
    static bool _productReady(const Product &product);
    static bool _customerReady(const Customer &customer);

    // A server row as the import keeps it, keyed for its master.
    static LocalServerRecord customerRecord(const nlohmann::ordered_json &row);
    static LocalServerRecord productRecord(const nlohmann::ordered_json &row);

    // Records per non-empty key.
    static QHash<QString, int> _keyCounts(const QList<LocalServerRecord> &rows);
};

} // namespace erp
