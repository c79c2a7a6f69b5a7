/*
 * Reads the period's return figures under a lock on first use and hands each caller a reference to
 * the same kept rows.
 */
#include "database/reports/report_return_figures.h"

#include "database/reports/report_store.h"

#include <utility>

namespace erp {

ReportReturnFigures::ReportReturnFigures(ReportFilter filter) : m_filter(std::move(filter)) {}

const Rows &ReportReturnFigures::rows(Database &database)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    if (!m_read) {
        m_rows = ReportStore(database).periodReturnFigures(m_filter);
        // Set only once the rows are in place, so a throwing read leaves it false.
        m_read = true;
    }
    return m_rows;
}

} // namespace erp
