#pragma once

#include "utils/row.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>

namespace erp {

class Database;
class SqlExecutor;

// The server's loan identity merges: a synced local copy of a retired loan
// is re-pointed to the canonical server loan, the state before it kept once
// in an immutable history; anything the server did not see refuses the
// merge as a download issue.
class LoanIdentityStore {
public:
    static void apply(Database &db, const nlohmann::ordered_json &page, const std::function<bool()> &stillCurrent,
                      const QString &address, qint64 localUserId, qint64 serverUserId);

    // The local loan row equals the server's retired loan field by field:
    // numbers by value, the two dates by their first ten characters, texts
    // trimmed (null as empty).
    static bool same(const Row &localLoan, const nlohmann::ordered_json &retiredData);
};

} // namespace erp
