#pragma once

#include "database/products/inventory_report_store.h"
#include "services/printing/a4_landscape_report.h"
#include "utils/row.h"

#include <QDate>

namespace erp {

// The stock report as printed: the shown products (rows of Product::toMap)
// with the totals of those rows, under the business name and the day it was
// made.
class StockReportPdf {
public:
    static constexpr const char *kFileName = "BRIVANE_ZURI_Stock_Report.pdf";

    struct Content {
        QString businessName;
        QDate today;
        Rows shown;
        InventoryReportTotals shownTotals;
        // The number of products before the search and filter.
        qint64 allCount = 0;
    };

    static A4LandscapeReport::Document report(const Content &content);
    static QByteArray build(const Content &content);
};

} // namespace erp
