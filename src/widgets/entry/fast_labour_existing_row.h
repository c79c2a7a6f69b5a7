#pragma once

#include "widgets/entry/entry_row_action.h"

#include <QList>
#include <QString>

namespace erp {

// One labour line as the page formatted it for the labour table.
struct FastLabourExistingRow {
    QString description;
    QString hsnCode;
    QString quantity;
    QString rate;
    QString gstPercentage;
    QString amount;
    QList<EntryRowAction> actions;
};

} // namespace erp
