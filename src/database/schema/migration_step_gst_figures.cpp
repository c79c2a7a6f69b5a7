#include "database/gst/gst_figure_ledger.h"
#include "database/schema/migration_steps.h"

namespace erp {

void migrateGstFigures(SqlExecutor &db)
{
    GstFigureLedger::ensureSchema(db);
}

} // namespace erp
