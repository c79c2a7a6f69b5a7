#pragma once

#include <QtGlobal>

#include <optional>

namespace erp {

// How many items a download batch takes so that the whole batch, with what
// it costs after its items (the kept figures settled, the search index
// written, the commit), fits its time on the window's thread. That after-cost
// is learned from every batch, so a batch that fitted because the one before
// it was shortened does not let the next one run over again. It is partly
// fixed (a settle's look-ups, the commit) and partly grows with the items: a
// batch of up to the last one's items is taken to cost after them what the
// last one did, and each item more than that the least per item any batch
// cost (never below what one more item costs, the fixed part spread over
// it too), so a short batch after a stall does not keep the next ones short.
class DownloadBatchBudget {
public:
    // What the last batch cost after its items and how many it took, and
    // the least after-cost per item of any batch.
    struct AfterCost {
        double milliseconds = 0;
        qsizetype items = 1;
        double leastPerItem = 0;
    };

    // `known`: what a former batch showed (a former page's). Until a batch
    // has shown it, the after-cost is taken to be three times the items' own
    // time: the first batch of a session's stream fills a quarter of its time
    // with items. Its settling and commit are the session's first (their
    // statements prepared, their pages read), often longer than its items.
    explicit DownloadBatchBudget(int milliseconds, std::optional<AfterCost> known = std::nullopt)
        : m_milliseconds(milliseconds), m_after(known)
    {}

    // Whether a batch whose items have run `elapsedMs` so far, `taken` of
    // them, takes one more. The first item is always taken.
    bool takesAnother(double elapsedMs, qsizetype taken) const;
    // Learns from a batch that ended: its items, how long they ran and how
    // long the whole batch ran.
    void finished(qsizetype items, double itemsMs, double totalMs);

    std::optional<AfterCost> afterCost() const { return m_after; }

private:
    // The first batch's time over the part of it its items fill.
    static constexpr int kUnknownAfterShare = 4;

    int m_milliseconds;
    std::optional<AfterCost> m_after;
};

} // namespace erp
