#include "services/sync/download_batch_budget.h"

#include <algorithm>

namespace erp {

bool DownloadBatchBudget::takesAnother(double elapsedMs, qsizetype taken) const
{
    if (taken == 0)
        return true;
    if (!m_afterPerItem)
        return 2 * elapsedMs < double(m_milliseconds);
    return elapsedMs + *m_afterPerItem * double(taken + 1) < double(m_milliseconds);
}

void DownloadBatchBudget::finished(qsizetype items, double itemsMs, double totalMs)
{
    m_afterPerItem = std::max(0.0, totalMs - itemsMs) / double(std::max<qsizetype>(items, 1));
}

} // namespace erp
