/*
 * Leaves the whole step to ReportBillFiguresSchema::ensure, which migrateGoodsCostArrivals calls
 * too.
 */
#include "database/schema/migration_steps.h"
#include "database/schema/report_bill_figures_schema.h"

namespace erp {

void migrateReportBillFigures(SqlExecutor &db)
{
    ReportBillFiguresSchema::ensure(db);
}

} // namespace erp
