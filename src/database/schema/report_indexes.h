#pragma once

namespace erp {

class SqlExecutor;
class SqlReader;

// The indexes the report sums and the stock movement report look rows up by:
// bills' movements, lines, receipts and job cards, and a movement's issue
// rows. Built by the open-time pass on the tables that exist (slow once on a
// large older file, then nothing).
class ReportIndexes {
public:
    static void ensure(SqlExecutor &db);
    // Some table has one of them missing (a file not opened by the program).
    static bool missing(const SqlReader &reader);
};

} // namespace erp
