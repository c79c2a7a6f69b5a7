/*
 * Reaches its schema version through GstFiguresSchema::ensure alone, which also fills the figures.
 */
#include "database/schema/gst_figures_schema.h"
#include "database/schema/migration_steps.h"

namespace erp {

void migrateGstFigures(SqlExecutor &db)
{
    GstFiguresSchema::ensure(db);
}

} // namespace erp
