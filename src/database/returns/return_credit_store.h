#pragma once

#include "database/returns/return_credit_request.h"
#include "database/sqlite/database.h"
#include "models/returns/return_kind.h"

#include <optional>

namespace erp {

// Return credit spent on later bills: one guarded allocation row per use,
// and the credit a note still has and a bill has received, in paise.
class ReturnCreditStore {
public:
    explicit ReturnCreditStore(const SqlReader &db) : m_db(db) {}

    // Allocates in one BEGIN IMMEDIATE transaction and answers the id; a
    // replay of a stored request answers the stored id and writes nothing.
    static qint64 apply(Database &db, const ReturnCreditRequest &request);

    // Allocation rows by id, each filter only when given.
    Rows allocations(std::optional<ReturnKind> kind = std::nullopt, std::optional<qint64> returnId = std::nullopt,
                     std::optional<qint64> targetId = std::nullopt) const;
    // A posted note's credit not yet allocated. Throws StateError
    // "Posted return note was not found".
    qint64 availablePaise(qint64 returnId) const;
    qint64 appliedPaise(ReturnKind kind, qint64 targetId) const;

private:
    const SqlReader &m_db;
};

} // namespace erp
