#pragma once

#include "database/products/inventory_report_store.h"
#include "pages/inventory/inventory_report_frame.h"

#include <optional>

namespace erp {

class BackgroundRead;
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
    // True while the cards' totals are being read off the window's thread.
    bool isReadingTotals() const;

private:
    InventoryReportQuery query() const;
    void showTotals(const InventoryReportTotals &shown);
    // Reads the shown totals and first page (and with `everything`, the
    // count of every product) off the window's thread.
    void startRead(bool everything);

    InventoryReportStore m_store;
    qint64 m_allCount = 0;
    bool m_loaded = false;
    BackgroundRead *m_read = nullptr;
    // Only the newest filter's totals are shown.
    int m_filterRead = 0;
    std::optional<Rows> m_firstPage;
};

} // namespace erp
