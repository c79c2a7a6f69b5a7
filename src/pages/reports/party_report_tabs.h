#pragma once

#include "models/reports/party_report_data.h"

class QWidget;

namespace erp {

// The contents of the CUSTOMERS and SUPPLIERS tabs: four cards over the
// party table.
class PartyReportTabs {
public:
    static QWidget *customerTab(const CustomerReport &report, QWidget *parent);
    static QWidget *supplierTab(const SupplierReport &report, QWidget *parent);
};

} // namespace erp
