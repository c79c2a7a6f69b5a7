#pragma once

#include "database/products/inventory_report_store.h"
#include "pages/inventory/inventory_report_frame.h"

namespace erp {

class Database;

// "Stock Valuation & Profit Report": per product its prices, profit per unit,
// margin and stock values, narrowed by a search and a profit filter, with
// five cards over the shown products.
class InventoryValuationProfitReportPage : public InventoryReportFrame {
    Q_OBJECT

public:
    explicit InventoryValuationProfitReportPage(Database &database, QWidget *parent = nullptr);

    void loadReport() override;
    void applyFilter() override;

private:
    InventoryReportStore m_store;
    qint64 m_allCount = 0;
    bool m_loaded = false;
};

} // namespace erp
