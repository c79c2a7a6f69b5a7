#pragma once

#include "utils/row.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

class SqlExecutor;
class Transaction;

// The server identity of one local sale or purchase line.
struct ResolvedItemIdentity {
    qint64 sourceServerId = 0;
    qint64 itemServerId = 0;
    QString sourceVersion;
    QString downloadProof;
    bool downloadHistorical = false;
};

// Proven pairs of local and server lines of synced sales and purchases, and
// the canonical line hash that tells whether a local line moved since its
// pair was recorded.
class OfflineDocumentItemStore {
public:
    // Canonical line hash: the top-level "id" left out, keys in UTF-16 code
    // unit order, every number as its integer or shortest decimal text (so 5,
    // 5.0 and "5" hash alike), lists kept as they are; SHA-256 in hex.
    static QString hash(const Row &row);
    static QString hash(const nlohmann::ordered_json &object);
    // Whether the candidate, restricted to expected's keys (a missing key
    // counts as null), hashes like expected.
    static bool matchesFields(const Row &candidate, const Row &expected);

    // Records one line pair; an item server id that is null records nothing.
    static void remember(Transaction &txn, const QString &entity, qint64 itemLocalId, const QVariant &itemServerId,
                         qint64 parentLocalId, qint64 parentServerId, const QString &proof, const QString &version);
    // The same for a line the caller holds as stored (every column, as the
    // file keeps it: read, or answered by its INSERT ... RETURNING *).
    static void remember(Transaction &txn, const QString &entity, const Row &storedLine, const QVariant &itemServerId,
                         qint64 parentLocalId, qint64 parentServerId, const QString &proof, const QString &version);
    static void clear(Transaction &txn, const QString &entity, qint64 parentLocalId);
    // The server identity of a local line while nothing about it has moved;
    // otherwise a StateError naming what moved.
    static ResolvedItemIdentity resolve(Transaction &txn, const QString &endpoint, const QString &entity,
                                        qint64 itemLocalId, qint64 localUserId, qint64 parentLocalId,
                                        qint64 serverUserId);

    // The line table and its parent column of "sale" or "purchase".
    static QString lineTable(const QString &entity);
    static QString parentColumn(const QString &entity);
};

} // namespace erp
