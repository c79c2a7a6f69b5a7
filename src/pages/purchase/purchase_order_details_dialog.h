#pragma once

#include "utils/row.h"

#include <QDialog>

namespace erp {

// One purchase order as stored: number, supplier and status, branch, each
// item with its quantity, unit and rate, the total and the notes. Amounts are
// written as stored (1062 stored as a real reads "1062.0").
class PurchaseOrderDetailsDialog : public QDialog {
    Q_OBJECT

public:
    // Throws when an item's unit cannot be read.
    PurchaseOrderDetailsDialog(const Row &order, const Rows &items, QWidget *parent = nullptr);
};

} // namespace erp
