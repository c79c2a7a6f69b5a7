#include "database/schema/migration_steps.h"
#include "database/schema/report_bill_figures_schema.h"

namespace erp {

void migrateGoodsCostArrivals(SqlExecutor &db)
{
    // Makes and fills the arrivals, then counts the kept bills' costs again
    // at their cost of goods.
    ReportBillFiguresSchema::ensure(db);
}

} // namespace erp
