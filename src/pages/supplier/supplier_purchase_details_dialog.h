#pragma once

#include <QDialog>
#include <QVariantMap>

namespace erp {

// One purchase bill of the supplier ledger: date, total and its items.
class SupplierPurchaseDetailsDialog : public QDialog {
    Q_OBJECT

public:
    SupplierPurchaseDetailsDialog(const QVariantMap &bill, const QList<QVariantMap> &items, QWidget *parent = nullptr);

    // "Qty: 3  ×  ₹120.00" for one item (a fractional quantity is cut).
    static QString quantityLine(const QVariantMap &item);
};

} // namespace erp
