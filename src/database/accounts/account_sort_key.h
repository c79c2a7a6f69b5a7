#pragma once

#include "database/sqlite/sql_reader.h"

namespace erp {

// The order key of a stored money date: the local date-time the one lenient
// date rule reads in it, as sortable text "yyyy-MM-ddTHH:mm:ss.zzz", or NULL
// when it is no date. Made an SQL function so the movement rows are keyed
// and filtered by period in SQL by exactly that rule.
class AccountSortKey {
public:
    // Makes `name` callable on the reader's connection (once per connection).
    static void install(const SqlReader &reader, const char *name);
};

} // namespace erp
