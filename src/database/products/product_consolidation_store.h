#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

class SqlExecutor;
class SqlReader;
class Transaction;
struct Actor;

// Folds duplicate products into one stock identity: the members other than
// the canonical product become its aliases, their stock is excluded with a
// history row, and one immutable reconciliation row records the evidence.
class ProductConsolidationStore {
public:
    // Product id to the hash of its row or its stock movements.
    using Hashes = QMap<qint64, QString>;

    // Why every consolidation so far was made.
    static QString mergeReason();

    // Commits one consolidation inside the caller's transaction. The hashes
    // are those the user confirmed; any change of the members since then
    // refuses the commit. Repeating the same commit changes nothing.
    static void commit(Transaction &txn, const Actor &actor, qint64 canonicalProductId, const Hashes &ledgerHashes,
                       const Hashes &productHashes, const QString &evidenceHash, const QString &reconciliationKey);

    // SHA-256 hex of each product's row (as a one-element list, or an empty
    // list when it is gone) and of its stock movements in id order.
    static Hashes productHashes(const SqlReader &db, const QList<qint64> &products);
    static Hashes ledgerHashes(const SqlReader &db, const QList<qint64> &products);

    // SHA-256 hex of the list's JSON text as given: maps keep their own key
    // order, integers in decimal, reals in the shortest form (5.0 for whole).
    static QString hash(const nlohmann::ordered_json &list);

private:
    struct Request;
    static void apply(Transaction &txn, const Request &request);
};

} // namespace erp
