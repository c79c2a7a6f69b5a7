#pragma once

#include "database/reports/report_store.h"

#include <QMutex>
#include <QVariantList>

#include <functional>
#include <memory>

namespace erp {

// The period's bill rows of the reports page's latest inputs (data version,
// filter, day), shared by the tabs that fold them: the P&L tab with its
// reconciliation card and the CUSTOMER PROFIT and DAILY / MONTHLY tabs read
// them once per load instead of once each. Used from the page's worker
// threads; a read for other inputs replaces the kept rows.
class ReportBillMemo {
public:
    using Read = std::function<ReportBillRows()>;

    // The rows kept for `inputs`, else those `read` gives (then kept). A
    // second caller with the same inputs waits for the first one's rows.
    std::shared_ptr<const ReportBillRows> rows(const QVariantList &inputs, const Read &read);
    // Reads done so far (a kept answer counts none).
    int readCount() const;

private:
    mutable QMutex m_mutex;
    QVariantList m_inputs;
    std::shared_ptr<const ReportBillRows> m_rows;
    int m_reads = 0;
};

} // namespace erp
