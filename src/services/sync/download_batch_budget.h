#pragma once

#include <QtGlobal>

namespace erp {

// How many items a download batch takes so that the whole batch, with what
// it costs after its items (the kept figures settled, the search index
// written, the commit), fits its time on the window's thread. That after-cost
// grows with the items taken; it is learned from every batch, so a batch
// that fitted because the one before it was shortened does not let the next
// one run over again.
class DownloadBatchBudget {
public:
    // `afterCostPerItem`: what is known so far (a former page's), else 0.
    explicit DownloadBatchBudget(int milliseconds, double afterCostPerItem = 0.0)
        : m_milliseconds(milliseconds), m_afterPerItem(afterCostPerItem)
    {}

    // Whether a batch whose items have run `elapsedMs` so far, `taken` of
    // them, takes one more. The first item is always taken.
    bool takesAnother(double elapsedMs, qsizetype taken) const;
    // Learns from a batch that ended: its items, how long they ran and how
    // long the whole batch ran.
    void finished(qsizetype items, double itemsMs, double totalMs);

    double afterCostPerItem() const { return m_afterPerItem; }

private:
    int m_milliseconds;
    double m_afterPerItem = 0.0;
};

} // namespace erp
