#pragma once

#include "database/sqlite/database.h"

#include <functional>
#include <vector>

namespace erp {

// Independent reads of one file run at once, each in a read transaction on a
// read-only connection of its own, all at the same point in time: a busy
// file's full scans take a hundred milliseconds or more each.
class ParallelSnapshotRead {
public:
    using Work = std::function<void(Transaction &)>;

    // The file has a path of its own and is read outside a transaction, so
    // other connections see what `database` sees.
    static bool possible(const Database &database);
    // Runs every work at once, each on a thread of its own, and `meanwhile`
    // (if any) on this thread once they have fixed their point in time. False
    // when the file changed while they did so: then they may not have read
    // the same rows and what they gathered must not be used. A failure is
    // thrown once every work has ended, `meanwhile`'s first.
    static bool run(const Database &database, const std::vector<Work> &works,
                    const std::function<void()> &meanwhile = {});
};

} // namespace erp
