#pragma once

#include "database/sqlite/sql_executor.h"

#include <QMap>
#include <QString>

#include <optional>

namespace erp {

// How many outbox rows hold each status, kept by triggers on
// offline_sync_queue as rows are added, change status or go: the sync band
// reads its figures from a handful of rows instead of counting a queue of
// millions after every cycle.
class OfflineSyncStatusTally {
public:
    static const char *const kTable;

    // Rows per status (statuses with none left out); none when this file
    // has no tally (the open pass has not run on it).
    static std::optional<QMap<QString, qint64>> counts(const SqlReader &db);
};

} // namespace erp
