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

    static inline const QString kTrendNote = QStringLiteral(
        "Daily view is used for Today / Week / Month. Year and All use monthly grouping. Profit shown here is "
        "Revenue \u2212 Product/Service Cost \u2212 General/Payroll/Site/E-Sevai/Loan Interest Expenses. GST is "
        "counted only for GST invoices. Non-GST invoices have zero GST. E-Sevai service income is included in "
        "Revenue; its expenses reduce profit. Government/bank pass-through amounts are not profit. Developer "
        "revenue is included in Revenue.");

    static QWidget *salesTab(const BillReport &report, QWidget *parent);
    static QWidget *serviceTab(const BillReport &report, QWidget *parent);
    static QWidget *purchaseTab(const PurchaseReport &report, QWidget *parent);
    static QWidget *inventoryTab(const InventoryReport &report, bool allBranches, QWidget *parent);
    static QWidget *trendTab(const TrendReport &report, QWidget *parent);
    // The heading and table of the period's return lines of one kind
    // ("sale" or "purchase"); none when there are no lines.
    static QWidget *returnTable(const Rows &lines, const QString &kind, QWidget *parent);
};

} // namespace erp
