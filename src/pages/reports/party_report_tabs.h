#pragma once

#include "models/reports/party_report_data.h"

class QWidget;

namespace erp {

// The contents of the CUSTOMERS, CUSTOMER PROFIT and SUPPLIERS tabs: four
// cards over the party table.
class PartyReportTabs {
public:
    // What follows the overall margin on the CUSTOMER PROFIT tab.
    static inline const QString kProfitNote = QStringLiteral(
        "%. This report shows gross profit directly earned from each customer: Sales Revenue + Service Revenue "
        "\u2212 Product/Service Parts Cost. Shared expenses such as rent, electricity, payroll and general office "
        "expenses are not allocated to individual customers because the current ERP does not link those expenses "
        "to a specific customer.");

    static QWidget *customerTab(const CustomerReport &report, QWidget *parent);
    static QWidget *customerProfitTab(const CustomerProfitReport &report, QWidget *parent);
    static QWidget *supplierTab(const SupplierReport &report, QWidget *parent);
};

} // namespace erp
