#pragma once

#include "database/returns/return_source_tables.h"
#include "database/sqlite/sql_reader.h"

#include <QList>
#include <QSet>

#include <optional>

namespace erp {

// The reads of one source bill that posting and source loading share, so a
// preview and the note posted right after it see the same figures.
class ReturnSourceReads {
public:
    ReturnSourceReads(const SqlReader &db, ReturnKind kind, qint64 sourceId);

    const ReturnSourceTables &tables() const { return m_tables; }
    // The bill row; none unless exactly one row has the id.
    std::optional<Row> bill() const;
    // The bill's lines in id order.
    Rows lines() const;
    // The largest of the payment rows' sum, the recorded paid column and,
    // for sales, the advance.
    qint64 paidPaise(const Row &bill) const;
    // Sums over every note of this bill.
    qint64 earlierTotalPaise() const;
    qint64 refundedPaise() const;
    qint64 returnedQuantity(qint64 sourceItemId) const;
    // The bill's serial rows of one line. Serials of a merged product stay on
    // the product they were bought as, so the whole serial pool of the
    // line's stock owner counts.
    Rows lineSerials(qint64 sourceItemId, qint64 productId) const;
    // Serial ids returned from this bill by earlier notes for the line's
    // product (its serial pool).
    QSet<qint64> earlierSerials(qint64 productId) const;

private:
    QList<qint64> pool(qint64 productId) const;
    const SqlReader &m_db;
    ReturnKind m_kind;
    qint64 m_sourceId;
    ReturnSourceTables m_tables;
    bool m_hasReturns;
};

} // namespace erp
