#pragma once

#include <QtGlobal>

#include <optional>

namespace erp {

// How many items a download batch takes so that the whole batch, with what
// it costs after its items (the kept figures settled, the search index
// written, the commit), fits its time on the window's thread. That after-cost
// grows with the items taken; it is learned from every batch, so a batch
// that fitted because the one before it was shortened does not let the next
// one run over again.
class DownloadBatchBudget {
public:
    // `afterCostPerItem`: what is known so far (a former page's). Until a
    // batch has shown it, the after-cost is taken to be as long as the
    // items' own time: the first batch of a session's stream fills half
    // its time with items.
    explicit DownloadBatchBudget(int milliseconds, std::optional<double> afterCostPerItem = std::nullopt)
        : m_milliseconds(milliseconds), m_afterPerItem(afterCostPerItem)
    {}

    // Whether a batch whose items have run `elapsedMs` so far, `taken` of
    // them, takes one more. The first item is always taken.
    bool takesAnother(double elapsedMs, qsizetype taken) const;
    // Learns from a batch that ended: its items, how long they ran and how
    // long the whole batch ran.
    void finished(qsizetype items, double itemsMs, double totalMs);

    std::optional<double> afterCostPerItem() const { return m_afterPerItem; }

private:
    int m_milliseconds;
    std::optional<double> m_afterPerItem;
};

} // namespace erp
