#pragma once

#include "database/products/stock_movement_store.h"
#include "pages/inventory/inventory_report_frame.h"

#include <functional>
#include <optional>

class QPushButton;

namespace erp {

class Database;

// "Stock Movement Report": every stock movement (history rows and the sale
// rows derived from bills whose stock issue was never written), narrowed by
// a search, a movement type and an inclusive From/To day range, with five
// cards over the shown rows.
class InventoryStockMovementReportPage : public InventoryReportFrame {
    Q_OBJECT

public:
    // Asks for a day between `first` and `last`, starting at `initial`; none
    // when cancelled.
    using PickDay = std::function<std::optional<QDate>(const QString &title, const QDate &initial, const QDate &first,
                                                       const QDate &last)>;

    InventoryStockMovementReportPage(Database &database, std::function<QDate()> today, QWidget *parent = nullptr);

    void loadReport() override;
    void applyFilter() override;
    // true: the From day, false: the To day.
    void pickDate(bool from);
    void clearDates();

    // Tests answer the calendar themselves.
    void setDayPicker(PickDay pick) { m_pickDay = std::move(pick); }
    std::optional<QDate> fromDate() const { return m_from; }
    std::optional<QDate> toDate() const { return m_to; }

private:
    StockMovementQuery query() const;
    void updateDateButtons();
    void showTotals(const StockMovementTotals &shown);
    // The shown totals and first page (and with `everything`, the totals of
    // every movement), read off the window's thread.
    std::function<BackgroundReport::Result(Database &connection)> read(bool everything) const;

    StockMovementStore m_store;
    std::function<QDate()> m_today;
    PickDay m_pickDay;
    std::optional<QDate> m_from;
    std::optional<QDate> m_to;
    StockMovementTotals m_all;
    QPushButton *m_fromButton = nullptr;
    QPushButton *m_toButton = nullptr;
    QPushButton *m_clear = nullptr;
};

} // namespace erp
