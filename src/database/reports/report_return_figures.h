#pragma once

#include "database/sqlite/database.h"
#include "models/reports/report_filter.h"
#include "utils/row.h"

#include <mutex>

namespace erp {

// The period's return line figures (`ReportStore::periodReturnFigures`) read
// once for the reads of one load that sum them: the P&L and its card's
// customer profit and daily rows, each on a connection of its own. Whichever
// asks first reads them on its connection while the others wait for that
// read; a read that fails leaves the next asker to read them. Any thread.
class ReportReturnFigures {
public:
    explicit ReportReturnFigures(ReportFilter filter);
    ReportReturnFigures(const ReportReturnFigures &) = delete;
    ReportReturnFigures &operator=(const ReportReturnFigures &) = delete;

    // The lines, read on `database` unless read already.
    const Rows &rows(Database &database);

private:
    const ReportFilter m_filter;
    // A plain lock and flag rather than std::call_once: a read that throws
    // must leave the others free to try.
    std::mutex m_lock;
    bool m_read = false;
    Rows m_rows;
};

} // namespace erp
