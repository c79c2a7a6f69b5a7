/*
 * Merges duplicate products into one canonical product, on evidence hashed beforehand. A caller
 * takes productHashes() and ledgerHashes() and later hands them to commit(), which checks their
 * shape, condenses the whole request into one hash and passes it to apply(). That method hashes
 * the rows again inside the transaction, refuses the merge if anything moved or is still unsent,
 * and only then writes the reconciliation, the stock corrections and the aliases. The
 * reconciliation key makes a repeat of the same request harmless.
 */
#include "database/products/product_consolidation_store.h"

#include "database/products/product_activity_check.h"
#include "database/products/product_identity_store.h"
#include "database/sqlite/transaction.h"
#include "database/sync/sync_record_reader.h"
#include "models/users/actor.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace erp {

// The checked input of one merge. The members include the canonical product, and both hash maps
// have exactly the members as keys.
struct ProductConsolidationStore::Request {
    QString key;
    QString requestHash;
    qint64 canonical = 0;
    qint64 actorId = 0;
    QString evidenceHash;
    QList<qint64> members; // ascending
    Hashes productHashes;
    Hashes ledgerHashes;
};

namespace {

QString incompleteEvidence()
{
    return QStringLiteral("Incomplete confirmed reconciliation evidence");
}

// Capital letters do not pass, so a hash has one accepted spelling.
bool isHex64(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

// This text is part of the request hash, so changing it makes a repeat of an already stored merge
// fail as different evidence.
QString ProductConsolidationStore::mergeReason()
{
    return QStringLiteral("User-confirmed zero-stock duplicate merge");
}

QString ProductConsolidationStore::hash(const nlohmann::ordered_json &list)
{
    return JsonWriter::sha256Hex(list);
}

// One hash per product over its products row, so a change to a column that the record reader
// returns, stock included, shows up as a different hash.
ProductConsolidationStore::Hashes ProductConsolidationStore::productHashes(const SqlReader &db,
                                                                           const QList<qint64> &products)
{
    Hashes out;
    for (qint64 id : products)
        out.insert(id, hash(SyncRecordReader::children(db, QStringLiteral("products"), QStringLiteral("id"), id)));
    return out;
}

// The same over the product's stock_history rows; a movement added after the evidence was taken
// changes the hash.
ProductConsolidationStore::Hashes ProductConsolidationStore::ledgerHashes(const SqlReader &db,
                                                                          const QList<qint64> &products)
{
    Hashes out;
    for (qint64 id : products) {
        out.insert(id, hash(SyncRecordReader::children(db, QStringLiteral("stock_history"),
                                                       QStringLiteral("product_id"), id)));
    }
    return out;
}

void ProductConsolidationStore::commit(Transaction &txn, const Actor &actor, qint64 canonicalProductId,
                                       const Hashes &ledgerHashes, const Hashes &productHashes,
                                       const QString &evidenceHash, const QString &reconciliationKey)
{
    // A merge needs at least two products, the canonical one among them, and both kinds of hash
    // for the same ids. QMap keys are sorted, so comparing the key lists compares the sets.
    if (reconciliationKey.trimmed().isEmpty() || actor.userId <= 0 || productHashes.size() < 2 ||
        !productHashes.contains(canonicalProductId) || productHashes.keys() != ledgerHashes.keys() ||
        !isHex64(evidenceHash))
        throw StateError(incompleteEvidence());

    Request request;
    request.key = reconciliationKey;
    request.canonical = canonicalProductId;
    request.actorId = actor.userId;
    request.evidenceHash = evidenceHash;
    request.members = productHashes.keys(); // QMap keys come in ascending order
    request.productHashes = productHashes;
    request.ledgerHashes = ledgerHashes;

    // The position and order of the entries are part of the hash, so they must stay as they are
    // for stored keys to keep matching. With members 12 and 15 the list ends in [12, product hash,
    // ledger hash] and [15, product hash, ledger hash]; the ascending order gives the same set the
    // same hash however the caller filled its maps.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    list.push_back(reconciliationKey.toStdString());
    list.push_back(canonicalProductId);
    list.push_back(0); // confirmed physical quantity
    list.push_back(0); // combined ledger quantity
    list.push_back(mergeReason().toStdString());
    list.push_back(actor.userId);
    list.push_back(evidenceHash.toStdString());
    for (qint64 member : request.members) {
        list.push_back(nlohmann::ordered_json::array(
            {member, productHashes.value(member).toStdString(), ledgerHashes.value(member).toStdString()}));
    }
    request.requestHash = hash(list);
    apply(txn, request);
}

void ProductConsolidationStore::apply(Transaction &txn, const Request &request)
{
    const QVariant stored = txn.scalar(
        QStringLiteral("SELECT request_hash FROM product_reconciliations WHERE reconciliation_key = ?"), {request.key});
    // This must come before the evidence is compared again: the merge itself sets stocks to 0 and
    // adds history rows, so a repeat with the same evidence would otherwise be refused as changed.
    if (stored.isValid() && !stored.isNull()) {
        if (stored.toString() == request.requestHash)
            return;
        throw StateError(QStringLiteral("Reconciliation key already has different evidence"));
    }

    if (productHashes(txn, request.members) != request.productHashes ||
        ledgerHashes(txn, request.members) != request.ledgerHashes)
        throw StateError(QStringLiteral("Product or movement history changed; rebuild reconciliation"));

    // The stock of each member before any write; it decides the corrections below and is stored
    // with the reconciliation.
    QMap<qint64, qint64> before;
    for (qint64 member : request.members) {
        // A member may own its stock or already belong to this canonical product. For the
        // canonical product itself both tests come to the same, so it must not be an alias of
        // another.
        const qint64 owner = ProductIdentityStore::stockOwner(txn, member);
        if (owner != member && owner != request.canonical)
            throw StateError(QStringLiteral("Product already belongs to another reconciliation"));
        const Rows rows = txn.rawQuery(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {member});
        // A missing row and a negative stock both end in the refusal below; a stock of 0 is
        // allowed.
        const qint64 stock = rows.isEmpty() ? -1 : RowValue::integer(rows.first(), QStringLiteral("stock"));
        if (rows.isEmpty() || stock < 0)
            throw StateError(QStringLiteral("Invalid inventory member"));
        before.insert(member, stock);
        if (ProductActivityCheck::hasSerials(txn, {member}))
            throw StateError(QStringLiteral("Serialized stock requires separate reconciliation"));
    }
    // The stored physical quantity is the fixed 0, so the canonical product must already stand at
    // 0. The other members may hold stock, which is written off below.
    if (before.value(request.canonical) != 0)
        throw StateError(QStringLiteral("Canonical stock differs from confirmed quantity; reconcile server first"));
    // Lines and returns are checked for all the members together, the canonical product included,
    // and still before the first write.
    if (ProductActivityCheck::hasUnsyncedLines(txn, request.members))
        throw StateError(QStringLiteral("New stock transaction must sync before consolidation"));
    if (ProductActivityCheck::hasUnsyncedReturns(txn, request.members))
        throw StateError(QStringLiteral("Stock return must sync before consolidation"));

    const QString now = Timestamp::now();
    nlohmann::ordered_json quantities = nlohmann::ordered_json::object();
    // Members 12 with stock 0 and 15 with stock 4 are stored as an object with "12" set to 0 and
    // "15" set to 4; the ids become text because JSON keys are strings.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        quantities[QString::number(it.key()).toStdString()] = it.value();
    // The zero quantities here repeat the two zeros that went into the request hash, so the three
    // places must change together.
    txn.execute(QStringLiteral("INSERT INTO product_reconciliations (reconciliation_key, request_hash, "
                               "canonical_product_id, physical_quantity, combined_ledger_quantity, count_variance, "
                               "cost_basis, reason, actor_id, created_at, before_quantities, evidence_hash) "
                               "VALUES (?, ?, ?, 0, 0, 0, 'UNKNOWN', ?, ?, ?, ?, ?)"),
                {request.key, request.requestHash, request.canonical, mergeReason(), request.actorId, now,
                 JsonWriter::text(quantities), request.evidenceHash});

    const bool withOutbox = txn.tableExists(QStringLiteral("offline_sync_queue"));
    for (qint64 member : request.members) {
        if (member == request.canonical)
            continue;
        // The stock goes first: once the alias row exists its stock is frozen.
        const qint64 stock = before.value(member);
        // A member with stock 4 gets a movement of -4, from 4 to 0, so its history accounts for
        // the change. A member already at 0 gets no movement. The canonical product's stock is not
        // raised in return.
        if (stock != 0) {
            txn.execute(QStringLiteral("UPDATE products SET stock = 0 WHERE id = ?"), {member});
            txn.execute(
                QStringLiteral("INSERT INTO stock_history (product_id, entry_type, quantity_change, "
                               "stock_before, stock_after, unit_cost, reference_type, reference_id, "
                               "reference_number, entry_date, notes) "
                               "VALUES (?, 'RECONCILIATION', ?, ?, 0, 0, 'DUPLICATE_EXCLUSION', NULL, ?, ?, ?)"),
                {member, -stock, stock, request.key, now,
                 QStringLiteral("Overlapping stock record excluded; physical stock retained in product %1. "
                                "Cost unknown; no purchase or cash movement.")
                     .arg(request.canonical)});
        }
        // A member that already points to this canonical product keeps its earlier alias row with
        // that row's key and evidence. The member is bound twice, once as the source and once for
        // the NOT EXISTS test.
        txn.execute(QStringLiteral("INSERT INTO product_identity_aliases (source_product_id, canonical_product_id, "
                                   "reconciliation_key, identity_evidence_hash, created_at) "
                                   "SELECT ?, ?, ?, ?, ? WHERE NOT EXISTS ("
                                   "SELECT 1 FROM product_identity_aliases WHERE source_product_id = ?)"),
                    {member, request.canonical, request.key, request.evidenceHash, now, member});
        // This covers each outbox row of the member's product record, whatever its status was; the
        // canonical product's rows are left alone because the loop skips it.
        if (withOutbox) {
            txn.execute(QStringLiteral("UPDATE offline_sync_queue SET status = 'consolidated', message = ? "
                                       "WHERE entity = 'product' AND local_id = ?"),
                        {QStringLiteral("Stock identity consolidated; original frozen master requests retained for "
                                        "audit"),
                         member});
        }
    }
}

} // namespace erp
