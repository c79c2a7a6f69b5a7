#pragma once

#include "models/products/product.h"

namespace erp {

// One pick of the bulk product picker: the product and its quantity (a whole
// number, at least 1).
struct BulkProductSelection {
    Product product;
    qint64 quantity = 1;
};

} // namespace erp
