#include "pages/reports/report_bill_memo.h"

#include <QMutexLocker>

namespace erp {

std::shared_ptr<const ReportBillRows> ReportBillMemo::rows(const QVariantList &inputs, const Read &read)
{
    // Held through the read: the page's next tab asks for the same rows
    // right after, and should not read them a second time meanwhile.
    const QMutexLocker lock(&m_mutex);
    if (m_rows && m_inputs == inputs)
        return m_rows;
    m_rows.reset();
    auto rows = std::make_shared<const ReportBillRows>(read());
    ++m_reads;
    m_inputs = inputs;
    m_rows = rows;
    return rows;
}

int ReportBillMemo::readCount() const
{
    const QMutexLocker lock(&m_mutex);
    return m_reads;
}

} // namespace erp
