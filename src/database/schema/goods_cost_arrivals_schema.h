#pragma once

namespace erp {

class SqlExecutor;

// The table of the kept cost of goods arrivals (GoodsCostArrivals), the
// marks of the purchases a write changes and the triggers that leave them on
// stock arrivals, purchase bills and their lines. Made and filled with the
// kept bill figures, which settle it (ReportBillFiguresSchema).
class GoodsCostArrivalsSchema {
public:
    // Whether the tables were made now (the kept bill figures then count
    // their costs again); false when they were there, or a table or column
    // the arrivals read is missing.
    static bool ensure(SqlExecutor &db);
};

} // namespace erp
