/*
 * Limits a download batch by time: finished() records what the work after the items cost, and
 * takesAnother() predicts from it whether one more item fits.
 */
#include "services/sync/download_batch_budget.h"

#include <algorithm>

namespace erp {

bool DownloadBatchBudget::takesAnother(double elapsedMs, qsizetype taken) const
{
    if (taken == 0)
        return true;
    if (!m_after)
        return kUnknownAfterShare * elapsedMs < double(m_milliseconds);
    // If 4 items cost 40 ms afterwards (10 each), a seventh item predicts 40 + 10 * 3 = 70 ms.
    const double more = double(std::max<qsizetype>(0, taken + 1 - m_after->items));
    return elapsedMs + m_after->milliseconds + m_after->leastPerItem * more < double(m_milliseconds);
}

void DownloadBatchBudget::finished(qsizetype items, double itemsMs, double totalMs)
{
    const qsizetype taken = std::max<qsizetype>(items, 1);
    const double after = std::max(0.0, totalMs - itemsMs);
    const double perItem = after / double(taken);
    m_after = AfterCost{after, taken, m_after ? std::min(m_after->leastPerItem, perItem) : perItem};
}

} // namespace erp
