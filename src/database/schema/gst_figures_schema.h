#pragma once

namespace erp {

class SqlExecutor;

// The kept GST figures' table (GstFigureLedger), the marks their line tables'
// triggers leave and those triggers; fills the figures of a line table that
// had rows while nothing watched it, and hands their settling, rebuilding and
// checking to MoneyLedger. Cheap once all is there.
class GstFiguresSchema {
public:
    static void ensure(SqlExecutor &db);
};

} // namespace erp
