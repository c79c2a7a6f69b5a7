#pragma once

namespace erp {

class SqlExecutor;

// The table of each bill's kept report figures (ReportBillFigures), the
// marks of the bills a write changes and the triggers that leave them on
// bills, stock movements, job cards and their parts; fills the table when it
// is new and hands its settling to MoneyLedger. Cheap once all is there.
class ReportBillFiguresSchema {
public:
    static void ensure(SqlExecutor &db);
};

} // namespace erp
