#pragma once

#include "database/sqlite/partial_index.h"

#include <QString>

namespace erp {

class SqlReader;
class SqlExecutor;

// The next CRM lead sequence, derived from the stored leads rather than kept
// in a counter, so that neither a lead number that came from the company
// server nor the id of a stored (or deleted) lead is handed out again.
class WorkflowSyncStore {
public:
    // One more than the largest of every lead id, the table's AUTOINCREMENT
    // mark and every N of a lead number exactly "LEAD-" + digits. Reads only.
    // Throws FormatError when such digits do not fit a 64-bit whole number.
    static qint64 nextLeadSequence(const SqlReader &db);
    // "LEAD-" + the sequence left-filled with zeros to five digits.
    static QString leadNumberFor(qint64 sequence);
    // N of a number exactly "LEAD-" + digits, else 0.
    static qint64 leadNumberSequence(const QString &leadNumber);

    // The partial index that finds the largest number without a sort.
    static PartialIndex numberIndex();
};

} // namespace erp
