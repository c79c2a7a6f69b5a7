#pragma once

#include <QString>

namespace erp {

// An index over an expression a store's reads also use, named by the store so
// that the schema builds it from the very text the reads are planned with:
// `name` on `table` over `keys`, holding only the rows `where` accepts (all
// rows when empty).
struct PartialIndex {
    QString name;
    QString table;
    QString keys;
    QString where;
};

} // namespace erp
