/*
 * Holds and later writes the bill and job card search indexes as one group, on the caller's
 * executor.
 */
#include "database/sync/download_search_hold.h"

#include "database/sales/bill_search_index.h"
#include "database/service/service_job_card_search_index.h"

#include <array>

namespace erp {

namespace {

std::array<const TrigramSearchIndex *, 2> indexes()
{
    // Both functions walk this one list, so an index held is also written.
    return {&BillSearchIndex::index(), &ServiceJobCardSearchIndex::index()};
}

} // namespace

void DownloadSearchHold::hold(SqlExecutor &txn)
{
    for (const TrigramSearchIndex *index : indexes())
        index->hold(txn);
}

void DownloadSearchHold::writeHeld(SqlExecutor &txn)
{
    for (const TrigramSearchIndex *index : indexes())
        index->writeHeld(txn);
}

} // namespace erp
