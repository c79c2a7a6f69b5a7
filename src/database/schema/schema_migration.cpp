#include "database/schema/schema_migration.h"

#include "database/database_helper.h"
#include "database/schema/migration_steps.h"
#include "database/schema/schema_open_pass.h"

#include <QList>

#include <limits>

namespace erp {

namespace {

// Runs when the target reaches `version` and the file is below `fileBelow`:
// its own version, except for the steps that only ever ran as part of an
// older one. Version 0 runs on every upgrade.
struct MigrationStep {
    int version;
    void (*apply)(SqlExecutor &db);
    int fileBelow;

    MigrationStep(int stepVersion, void (*step)(SqlExecutor &), int belowVersion = -1)
        : version(stepVersion), apply(step), fileBelow(belowVersion < 0 ? stepVersion : belowVersion)
    {}

    bool due(int oldVersion, int targetVersion) const
    {
        return version == 0 || (oldVersion < fileBelow && version <= targetVersion);
    }
};

// A step due for a file of any version the target passes.
constexpr int kEveryFile = std::numeric_limits<int>::max();

// In the order the steps have always run: 44 to 49 first, and 8 to 12 only
// for files below 7.
const QList<MigrationStep> &stepsInOrder()
{
    static const QList<MigrationStep> steps = {
        {44, migrateToV44},
        {45, migrateToV45},
        {46, migrateToV46},
        {47, migrateToLoanVersion},
        {48, migrateToLoanVersion},
        {49, migrateToV49},
        {2, migrateToV2},
        {3, migrateToV3},
        {4, migrateToV4},
        {5, migrateToV5},
        {6, migrateToV6},
        {7, migrateToV7},
        {8, migrateToV8, 7},
        {9, migrateToV9, 7},
        {10, migrateToV10, 7},
        {11, migrateToV11, 7},
        {12, migrateToV12, 7},
        {13, migrateToV13},
        {15, migrateToV15},
        {16, migrateToV16},
        {17, migrateToV17},
        {18, migrateToV18},
        {19, migrateToV19},
        {20, migrateToV20},
        {21, migrateToV21},
        {0, addJobCardCustomerColumn},
        {22, migrateToV22},
        {0, addBillItemIgstColumn},
        {23, migrateToV23},
        {24, migrateToV24},
        {25, migrateToV25},
        {26, migrateToV26},
        {27, migrateToV27},
        {28, migrateToV28},
        {29, migrateToV29},
        {30, migrateToV30},
        {31, migrateToV31},
        {32, migrateToV32},
        {33, migrateToV33},
        {34, migrateToAfterServiceVersion},
        {35, migrateToAfterServiceVersion},
        {36, migrateToAfterServiceVersion},
        {37, migrateToV37},
        {38, migrateToV38},
        {39, migrateToV39},
        {40, migrateToV40},
        {41, migrateToV41},
        {42, migrateToV42},
        {43, migrateToV43},
        {0, addDocumentStatusColumns},
        {51, migrateSyncOutbox},
        {52, migrateToV52},
        {53, ensureReturnStores}, // return notes and their outboxes
        {54, migrateSyncOutbox},
        {55, migrateProductConsolidation},
        {56, migrateToV56},
        // The kept figures read columns an older program added only at open.
        {57, SchemaOpenPass::ensureBaseTables, kEveryFile},
        {57, migratePartyBalances},
        {58, migrateToV58},
        {59, migrateKeptDuesAndMonthTotals},
        {60, migrateStoreHistoryTables},
        {61, migrateReportBillFigures},
        {62, migrateGstFigures},
        {63, migrateReportCustomerBalances},
        {64, migrateBillItemType},
        {65, migrateGoodsCostArrivals},
        {66, migrateReportSumIndexes},
        // Each customer's kept parts with where they stood before its last
        // bill, and marks naming the bills written.
        {67, migrateReportCustomerTails},
    };
    return steps;
}

} // namespace

void SchemaMigration::upgradeDB(SqlExecutor &db, int oldVersion, int)
{
    runUpgradeSteps(db, oldVersion, DatabaseHelper::kSchemaVersion);
}

void SchemaMigration::runUpgradeSteps(SqlExecutor &db, int oldVersion, int targetVersion)
{
    for (const MigrationStep &step : stepsInOrder()) {
        if (step.due(oldVersion, targetVersion))
            step.apply(db);
    }
}

} // namespace erp
