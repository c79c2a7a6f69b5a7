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
    // Forgets, for the calling thread, which days were seen free of clock
    // changes: called as a gathering starts, so that one run sees the local
    // zone as it is then.
    static void forgetSteadyDays();
};

} // namespace erp
