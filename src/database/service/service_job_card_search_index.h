#pragma once

#include "database/sqlite/sql_executor.h"

#include <QString>

#include <optional>

namespace erp {

// A trigram index over the seven texts the job card search looks in, kept in
// step with service_job_cards by triggers. It only narrows the rows the exact
// search is run on: a row whose texts are not plain printable ASCII is always
// a candidate, so folding that differs from QString's can cost speed but
// never drop a row.
class ServiceJobCardSearchIndex {
public:
    static const char *const kTable;

    // Creates the index and its triggers when missing and fills it from the
    // cards already in the file; idempotent.
    static void ensureSchema(SqlExecutor &db);
    // Whether this file has the index (a file the open pass has not run on
    // has not).
    static bool exists(const SqlReader &db);

    // The MATCH text that finds every candidate for this lower-cased,
    // trimmed needle, or none when the index cannot narrow it soundly
    // (shorter than a trigram, a space that may span two texts, non-ASCII).
    static std::optional<QString> matchFor(const QString &needle);
};

} // namespace erp
