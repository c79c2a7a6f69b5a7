#pragma once

#include "database/sqlite/database.h"
#include "database/sqlite/read_pool.h"

#include <QHash>
#include <QMutex>
#include <QVariantList>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace erp {

// Reads of a report started ahead of their turn on the file's read pool, for
// the page's latest inputs (data version, filter, day): the P&L tab starts
// the reads its reconciliation card needs while its own figures are summed,
// and the card then takes their answers instead of reading again. Used from
// the page's reads on the pool.
class ReportReadAhead {
public:
    using Compute = std::function<std::any(Database &)>;

    ReportReadAhead() = default;
    // Cancels reads still running and waits for them.
    ~ReportReadAhead();
    ReportReadAhead(const ReportReadAhead &) = delete;
    ReportReadAhead &operator=(const ReportReadAhead &) = delete;

    // Starts `compute` for `inputs` and `key` on the pool of the file at
    // `path`; reads of other inputs are cancelled.
    void start(const QVariantList &inputs, int key, const QString &path, Compute compute);
    // The answer of the read started for `inputs` and `key`, once it has
    // ended; none when no such read was started or it failed (the caller then
    // reads itself). A read is taken once.
    std::optional<std::any> take(const QVariantList &inputs, int key);

private:
    QMutex m_mutex;
    QVariantList m_inputs;
    QHash<int, ReadTicket> m_reads;
    // Held so the reads started outlive their starter's turn.
    std::shared_ptr<ReadPool> m_pool;
};

} // namespace erp
