#pragma once

#include <QString>

namespace erp {

class Database;
struct Actor;

// A user's request to treat one product as a duplicate of another. Only the
// safe case (same unit, no stock, no serials, no server identity) merges at
// once; anything else is kept for review and changes nothing.
class ProductMergeStore {
public:
    static QString merged() { return QStringLiteral("MERGED"); }
    static QString review() { return QStringLiteral("REVIEW"); }

    // Answers "MERGED", "REVIEW", or the answer stored when the same pair was
    // asked before: a pair is decided once. Runs in a transaction of its own.
    static QString request(Database &db, const Actor &actor, qint64 sourceProductId, qint64 targetProductId);
};

} // namespace erp
