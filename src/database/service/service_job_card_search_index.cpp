/*
 * Defines the table name and the single shared trigram index for job card search.
 */
#include "database/service/service_job_card_search_index.h"

namespace erp {

const char *const ServiceJobCardSearchIndex::kTable = "service_job_card_search";

const TrigramSearchIndex &ServiceJobCardSearchIndex::index()
{
    // A column the exact search reads but this list lacks would lose matches.
    static const TrigramSearchIndex index(kTable, "service_job_cards",
                                          {"job_card_number", "customer_name", "mobile_number", "product_or_project",
                                           "serial_number", "complaint", "job_type"});
    return index;
}

} // namespace erp
