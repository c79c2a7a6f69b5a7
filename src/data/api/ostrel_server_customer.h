#pragma once

#include <QString>

namespace erp {

// One row of the server customer picker.
struct OstrelServerCustomer {
    qint64 id = 0;
    QString name;
    QString mobile;
};

} // namespace erp
