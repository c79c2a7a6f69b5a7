#pragma once

#include <QList>
#include <QVariantMap>

namespace erp {

// A record as read from a table: column name to value, keeping the value's
// storage class (integer, real, text, null).
using Row = QVariantMap;
using Rows = QList<QVariantMap>;

} // namespace erp
