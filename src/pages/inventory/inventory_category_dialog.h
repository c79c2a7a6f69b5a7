#pragma once

#include "database/products/inventory_dashboard_store.h"

#include <QDialog>

#include <optional>

namespace erp {

// "Select Category": the category names, each with its number of products;
// a tap closes the dialog with that name, "CANCEL" with none.
class InventoryCategoryDialog : public QDialog {
    Q_OBJECT

public:
    InventoryCategoryDialog(const QList<InventoryDashboardFigures::Entry> &categories, QWidget *parent);

    std::optional<QString> chosen() const { return m_chosen; }

private:
    std::optional<QString> m_chosen;
};

} // namespace erp
