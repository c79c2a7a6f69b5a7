#pragma once

#include "database/sqlite/database.h"

#include <QVariant>

#include <functional>
#include <vector>

namespace erp {

class ReadPool;

// Independent reads of one point in time: every part runs on the caller's
// connection, one after another, inside one read transaction, so no commit
// of another connection lands between two parts. Parts once ran side by side
// on connections of their own; with the read pool's two threads that bought
// little and cost a connection and a thread per part.
class SnapshotParts {
public:
    // A part reads through the connection it is handed.
    using Part = std::function<void(Database &)>;

    // `prepare` runs on the connection before the parts (the SQL functions a
    // part's statements call).
    explicit SnapshotParts(Database &database, std::function<void(Database &)> prepare = {});

    // The file can be read so: one of its own, outside a transaction.
    bool available() const;
    // Runs every part in order, in one read transaction (the caller's when
    // one is open). Always true: the parts read the file as it stood when
    // the first began. A part's failure passes on.
    bool run(const std::vector<Part> &parts) const;
    // The same on any connection.
    static void runOn(Database &database, const std::vector<Part> &parts);
    // Runs `here` in order on this connection while `beside` runs in order
    // as a job of `pool` on another of its connections (or after `here`,
    // here, when no thread of the pool is free), each in a read transaction
    // of its own. True when both read the file as it stood at one point in
    // time; false when another connection committed meanwhile, and the
    // parts' answers are to be dropped. A failure of either side passes on
    // once both have stopped.
    bool runBeside(ReadPool &pool, const std::vector<Part> &here, const std::vector<Part> &beside) const;

private:
    Database &m_database;
    std::function<void(Database &)> m_prepare;
};

} // namespace erp
