#pragma once

#include "widgets/entry/entry_row_action.h"

#include <QList>
#include <QString>

#include <functional>

namespace erp {

// One product line as the page formatted it for the item table. Quantity and
// rate are edited in the table; the typed text goes to the page, which stores
// it and hands the lines back.
struct FastItemExistingRow {
    QString productName;
    QString hsn;
    QString gst;
    QString amount;
    // Under the name in red when not empty (units with and without a serial).
    QString warning;
    QString quantity;
    QString rate;
    // Under the name when not empty; a unit chooser there when the line's
    // unit may change (onUnitChosen given).
    QString unit;
    std::function<void(const QString &)> onUnitChosen;
    std::function<void(const QString &)> onQuantityEdited;
    std::function<void(const QString &)> onRateEdited;
    QList<EntryRowAction> actions;
};

} // namespace erp
