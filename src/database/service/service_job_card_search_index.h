#pragma once

#include "database/sqlite/trigram_search_index.h"

namespace erp {

// The trigram index over the seven texts the job card search looks in
// (TrigramSearchIndex), kept in step with service_job_cards by triggers.
class ServiceJobCardSearchIndex {
public:
    static const char *const kTable;

    static const TrigramSearchIndex &index();
    static bool exists(const SqlReader &db) { return index().exists(db); }
    static std::optional<QString> matchFor(const QString &needle) { return TrigramSearchIndex::matchFor(needle); }
};

} // namespace erp
