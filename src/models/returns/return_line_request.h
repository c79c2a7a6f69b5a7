#pragma once

#include <QList>
#include <QtGlobal>

namespace erp {

// One line of a return request: units of one source line, with one original
// serial id per unit when the line is serial-tracked.
struct ReturnLineRequest {
    qint64 sourceItemId = 0;
    qint64 quantity = 0;
    QList<qint64> serialIds;
};

} // namespace erp
