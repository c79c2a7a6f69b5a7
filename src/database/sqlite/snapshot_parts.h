#pragma once

#include "database/sqlite/database.h"

#include <QVariant>

#include <functional>
#include <vector>

namespace erp {

// Independent reads of one point in time run at once, each in a read
// transaction on a read-only connection of its own. The parts stand only when
// no other connection committed between this object's construction and the
// moment every part had fixed its point in time; otherwise, or when one
// fails, the caller reads them again on its own connection.
class SnapshotParts {
public:
    // A part reads through the connection it is handed.
    using Part = std::function<void(Database &)>;

    // `prepare` runs on each new connection before its transaction begins
    // (the SQL functions a part's statements call).
    explicit SnapshotParts(const Database &database, std::function<void(Database &)> prepare = {});

    // The file can be read so: one of its own, outside a transaction.
    bool available() const;
    // Runs every part, the first on this thread. True when they all read the
    // file as it stood at construction; a part's failure passes on once all
    // have ended.
    bool run(const std::vector<Part> &parts) const;
    // Every part on `database` in one read transaction (the caller's when one
    // is open): the one-connection read.
    static void runOn(Database &database, const std::vector<Part> &parts);

private:
    const Database &m_database;
    std::function<void(Database &)> m_prepare;
    QVariant m_before;
};

} // namespace erp
