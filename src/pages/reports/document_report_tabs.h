#pragma once

#include "models/reports/business_report_data.h"

#include <QString>

class QWidget;

namespace erp {

// The contents of the SALES, SERVICE, PURCHASE and INVENTORY tabs: a
// wrapping row of cards, the tab's table and its notes, top to bottom.
class DocumentReportTabs {
public:
    static inline const QString kPurchaseNote =
        QStringLiteral("Paid and Balance use linked Supplier Payments when available, with legacy purchase paid "
                       "amounts used only when no linked payment exists.");
    static inline const QString kInventoryNote =
        QStringLiteral("Inventory stock is company-wide in the current ERP product table, so this Inventory tab is "
                       "not split by branch.");

    static QWidget *salesTab(const BillReport &report, QWidget *parent);
    static QWidget *serviceTab(const BillReport &report, QWidget *parent);
    static QWidget *purchaseTab(const PurchaseReport &report, QWidget *parent);
    static QWidget *inventoryTab(const InventoryReport &report, bool allBranches, QWidget *parent);
    // The heading and table of the period's return lines of one kind
    // ("sale" or "purchase"); none when there are no lines.
    static QWidget *returnTable(const Rows &lines, const QString &kind, QWidget *parent);
};

} // namespace erp
