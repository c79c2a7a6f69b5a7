#pragma once

#include <QString>

namespace erp {

// A server customer or product reduced to what the staged import reads, so
// that a whole server list stays small in memory.
struct LocalServerRecord {
    qint64 id = 0;
    // The customer key or the product key; "" for none.
    QString key;
    QString name;
    QString mobile;
    QString city;
    QString sku;
    QString barcode;
    QString category;
};

} // namespace erp
