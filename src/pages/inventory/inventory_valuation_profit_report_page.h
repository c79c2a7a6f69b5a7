#pragma once

#include "database/products/inventory_report_store.h"
#include "pages/inventory/inventory_report_frame.h"

#include <functional>

namespace erp {

class Database;

// "Stock Valuation & Profit Report": per product its prices, profit per unit,
// margin and stock values, narrowed by a search and a profit filter, with
// five cards over the shown products. The cards and the first page are read
// off the window's thread: each product's cost of goods asks its purchases.
class InventoryValuationProfitReportPage : public InventoryReportFrame {
    Q_OBJECT

public:
    explicit InventoryValuationProfitReportPage(Database &database, QWidget *parent = nullptr);

    void loadReport() override;
    void applyFilter() override;

private:
    InventoryReportQuery query() const;
    void showTotals(const InventoryReportTotals &shown);
    // The shown totals and first page (and with `everything`, the count of
    // every product), read off the window's thread.
    std::function<BackgroundReport::Result(Database &connection)> read(bool everything) const;

    InventoryReportStore m_store;
    qint64 m_allCount = 0;
};

} // namespace erp
