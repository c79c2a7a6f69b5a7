#pragma once

#include "database/sqlite/database.h"

#include <QHash>
#include <QMutex>
#include <QVariantList>

#include <any>
#include <functional>
#include <future>
#include <optional>

namespace erp {

// Reads of a report started ahead of their turn, each on a read-only
// connection of its own, for the page's latest inputs (data version, filter,
// day): the P&L tab starts the reads its reconciliation card needs while its
// own figures are summed, and the card then takes their answers instead of
// reading again. Used from the page's worker threads.
class ReportReadAhead {
public:
    using Compute = std::function<std::any(Database &)>;

    ReportReadAhead() = default;
    // Waits for reads still running.
    ~ReportReadAhead();
    ReportReadAhead(const ReportReadAhead &) = delete;
    ReportReadAhead &operator=(const ReportReadAhead &) = delete;

    // Starts `compute` for `inputs` and `key` on a connection of its own to
    // the file at `path`; reads of other inputs are dropped (waited for).
    void start(const QVariantList &inputs, int key, const QString &path, Compute compute);
    // The answer of the read started for `inputs` and `key`, once it has
    // ended; none when no such read was started or it failed (the caller then
    // reads itself). A read is taken once.
    std::optional<std::any> take(const QVariantList &inputs, int key);

private:
    QMutex m_mutex;
    QVariantList m_inputs;
    QHash<int, std::shared_future<std::any>> m_reads;
};

} // namespace erp
