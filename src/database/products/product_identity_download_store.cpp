/*
 * Turns a downloaded page of product aliases into rows of the local alias table. apply() first
 * compares the page and the caller's sign-in with the binding stored in offline_sync_meta, then
 * walks the list in batches, one transaction per batch. An alias is checked for form, put behind a
 * savepoint and resolved from server ids to local ids before it is written. A refused alias leaves
 * an issue row instead, which a later success deletes. A shared index carries the position from
 * one batch to the next, and a held exception ends the walk.
 */
#include "database/products/product_identity_download_store.h"

#include "database/products/product_activity_check.h"
#include "database/products/product_identity_store.h"
#include "database/sqlite/database.h"
#include "database/sync/applying_download_scope.h"
#include "utils/erp_error.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

namespace erp {

namespace {

// The sign-in the local outbox belongs to. applyOne compares all four fields, so a change in one
// of them refuses the alias.
struct Binding {
    QString endpoint;
    qint64 serverUserId = 0;
    qint64 localUserId = 0;
    QString deviceId;
};

// Both ids are server ids here; applyOne maps them to local ids before it touches the alias table.
struct Alias {
    qint64 source = 0;
    qint64 canonical = 0;
    QString reconciliationKey;
    QString evidenceHash;
};

// applyOne finds old issues by the first 17 characters of this text, up to and including the
// colon, so the two must change together.
const QString kIssuePrefix = QStringLiteral("Product identity: ");

std::optional<Binding> readBinding(const SqlReader &db)
{
    // The columns are looked up first because selecting a missing one is an SQL error. A table
    // that lacks one counts as having no binding, which apply() refuses.
    const QSet<QString> &columns = db.columnSet(QStringLiteral("offline_sync_meta"));
    for (const char *column : {"endpoint", "download_user", "download_local_user", "device_id"}) {
        if (!columns.contains(QString::fromLatin1(column)))
            return std::nullopt;
    }
    const Rows rows = db.rawQuery(QStringLiteral("SELECT endpoint, download_user, download_local_user, device_id "
                                                 "FROM offline_sync_meta WHERE id = 1"));
    if (rows.isEmpty())
        return std::nullopt;
    const Row &row = rows.first();
    return Binding{RowValue::text(row, QStringLiteral("endpoint")),
                   RowValue::integer(row, QStringLiteral("download_user")),
                   RowValue::integer(row, QStringLiteral("download_local_user")),
                   RowValue::text(row, QStringLiteral("device_id"))};
}

// Takes only a JSON integer: 5 passes, while 5.0, "5" and null give no value. The tests run in
// this order so that at() is not reached for a missing key.
std::optional<qint64> integerField(const nlohmann::ordered_json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key) || !object.at(key).is_number_integer())
        return std::nullopt;
    return object.at(key).get<qint64>();
}

std::optional<QString> textField(const nlohmann::ordered_json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key) || !object.at(key).is_string())
        return std::nullopt;
    return QString::fromStdString(object.at(key).get<std::string>());
}

bool isHex64(const std::optional<QString> &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    return text && pattern.match(*text).hasMatch();
}

// Both ids must be at least 1 and must differ, as a product cannot be its own alias. The key is
// trimmed only for the blank test and is kept as sent.
Alias validated(const nlohmann::ordered_json &object)
{
    const auto source = integerField(object, "source_product_id");
    const auto canonical = integerField(object, "canonical_product_id");
    const auto key = textField(object, "reconciliation_key");
    const auto evidence = textField(object, "evidence_hash");
    if (!source || !canonical || *source < 1 || *canonical < 1 || *source == *canonical || !key ||
        key->trimmed().isEmpty() || !isHex64(textField(object, "proof")) || !isHex64(evidence))
        throw StateError(QStringLiteral("Invalid product identity metadata"));
    return Alias{*source, *canonical, *key, *evidence};
}

// LIMIT 2 is enough to tell one mapping from several. None and more than one are both refused, so
// a server id is never resolved by picking among candidates.
qint64 localProduct(const Transaction &txn, qint64 serverId)
{
    const Rows rows = txn.rawQuery(
        QStringLiteral("SELECT local_id FROM offline_sync_queue WHERE entity = 'product' AND server_id = ? LIMIT 2"),
        {serverId});
    if (rows.size() != 1)
        throw StateError(QStringLiteral("Waiting for proven server product mapping"));
    return RowValue::integer(rows.first(), QStringLiteral("local_id"));
}

void requireQuietSource(const Transaction &txn, qint64 source, qint64 canonical)
{
    // A missing row and a null stock are refused like a nonzero one. The value is read as a real
    // number, so 0.5 is not cut down to 0.
    const Rows stock = txn.rawQuery(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {source});
    if (stock.isEmpty() || stock.first().value(QStringLiteral("stock")).isNull() ||
        stock.first().value(QStringLiteral("stock")).toDouble() != 0.0)
        throw StateError(QStringLiteral("Nonzero legacy stock needs confirmed reconciliation"));
    if (ProductActivityCheck::hasUnsyncedLines(txn, {source}))
        throw StateError(QStringLiteral("Pending physical transaction needs synchronization first"));
    if (ProductActivityCheck::hasUnsyncedReturns(txn, {source}))
        throw StateError(QStringLiteral("Pending return needs synchronization first"));
    // Unlike the checks above, this one covers the canonical product too: serials on either side
    // stop the alias.
    if (ProductActivityCheck::hasSerials(txn, {source, canonical}))
        throw StateError(QStringLiteral("Serialized product needs separate reconciliation"));
}

// The refusals of the alias guards are decisions about this one alias (a
// chain the server asks for, stock or serials that appeared meanwhile): they
// wait for review like the rules above instead of stopping every later
// identity, serial and return download of the cycle.
bool isAliasGuardRefusal(const DatabaseError &error)
{
    // The whole message must equal one of these texts. A guard whose wording differs is treated as
    // an unexpected error and ends the run.
    static const QStringList refusals = {
        QStringLiteral("Canonical product cannot be an alias"),
        QStringLiteral("Reconcile source stock before alias activation"),
        QStringLiteral("Serialized product requires separate reconciliation"),
    };
    return refusals.contains(error.message());
}

// One name serves every alias because each savepoint is released before the next one opens.
const QString kSavepoint = QStringLiteral("product_identity_alias");

// Aliases per transaction: each commit costs a flush to disk, while a batch
// of this size stays well under a frame's worth of work on a large file.
constexpr size_t kBatch = 50;

// The issue is filed under the server id because a missing local mapping can be the very reason
// for the refusal.
void recordIssue(Transaction &txn, qint64 serverSource, const QString &message)
{
    txn.execute(QStringLiteral("INSERT OR REPLACE INTO offline_download_issues (entity, server_id, message) "
                               "VALUES ('product', ?, ?)"),
                {serverSource, kIssuePrefix + message});
}

void rollBackAlias(Transaction &txn)
{
    // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE has to follow to
    // remove it.
    txn.execute(QStringLiteral("ROLLBACK TO ") + kSavepoint);
    txn.execute(QStringLiteral("RELEASE ") + kSavepoint);
}

void applyOne(Transaction &txn, const Alias &alias, const Binding &expected)
{
    // Read again inside the transaction, since apply() compared the binding before the transaction
    // began.
    const std::optional<Binding> now = readBinding(txn);
    if (!now || now->endpoint != expected.endpoint || now->serverUserId != expected.serverUserId ||
        now->localUserId != expected.localUserId || now->deviceId != expected.deviceId)
        throw StateError(QStringLiteral("Company/user changed during identity download"));

    const qint64 source = localProduct(txn, alias.source);
    const qint64 canonical = localProduct(txn, alias.canonical);

    const QVariant existing = txn.scalar(
        QStringLiteral("SELECT canonical_product_id FROM product_identity_aliases WHERE source_product_id = ?"),
        {source});
    // An alias that already points to the same canonical product is accepted without a second
    // write, so a repeated page does no harm. The quiet-source rules apply only to a new alias; a
    // different canonical product is refused, not overwritten.
    if (existing.isValid() && !existing.isNull()) {
        if (existing.toLongLong() != canonical)
            throw StateError(QStringLiteral("Competing product identity requires review"));
    } else {
        requireQuietSource(txn, source, canonical);
        txn.execute(QStringLiteral("INSERT INTO product_identity_aliases (source_product_id, canonical_product_id, "
                                   "reconciliation_key, identity_evidence_hash, created_at) VALUES (?, ?, ?, ?, ?)"),
                    {source, canonical, alias.reconciliationKey, alias.evidenceHash, Timestamp::now()});
    }
    // Reached for a new alias and for one already in place, so an issue left by an earlier attempt
    // goes away in both cases.
    txn.execute(QStringLiteral("DELETE FROM offline_download_issues WHERE entity = 'product' AND server_id = ? "
                               "AND substr(message, 1, 17) = 'Product identity:'"),
                {alias.source});
}

// Applies one alias behind its savepoint. A rule failure or a guard's
// refusal rolls back that alias alone and is recorded as its issue; any
// other failure rolls it back and passes on.
void applyBehindSavepoint(Transaction &txn, const Alias &alias, const Binding &expected)
{
    txn.execute(QStringLiteral("SAVEPOINT ") + kSavepoint);
    // The exception is kept so that the rollback runs once for every kind of failure, before the
    // kind is looked at.
    std::exception_ptr failure;
    try {
        applyOne(txn, alias, expected);
        txn.execute(QStringLiteral("RELEASE ") + kSavepoint);
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The rollback must come before recordIssue; an issue written first would be undone together
    // with the alias.
    rollBackAlias(txn);
    try {
        std::rethrow_exception(failure);
    } catch (const StateError &refusal) {
        recordIssue(txn, alias.source, refusal.message());
    } catch (const DatabaseError &refusal) {
        if (!isAliasGuardRefusal(refusal))
            throw;
        recordIssue(txn, alias.source, refusal.message());
    }
}

} // namespace

void ProductIdentityDownloadStore::apply(Database &db, const nlohmann::ordered_json &page, const QString &endpoint,
                                         qint64 localUserId, qint64 serverUserId)
{
    const std::optional<Binding> binding = readBinding(db);
    const auto protocol = integerField(page, "protocol");
    const auto pageServerUser = integerField(page, "server_user_id");
    const auto pageDevice = textField(page, "device_id");
    // A protocol value can only come from an object, so by the time the aliases are looked up the
    // page is known to be one.
    if (!binding || !protocol || *protocol != 1 || !page.contains("aliases") || !page.at("aliases").is_array() ||
        endpoint.isEmpty() || endpoint != binding->endpoint || binding->serverUserId != serverUserId ||
        binding->localUserId != localUserId || !pageServerUser || *pageServerUser != serverUserId || !pageDevice ||
        *pageDevice != binding->deviceId)
        throw StateError(QStringLiteral("Product identity metadata belongs to another company/user"));

    const Binding expected{endpoint, serverUserId, localUserId, *pageDevice};
    const nlohmann::ordered_json &aliases = page.at("aliases");
    // Each alias stands or falls alone behind its savepoint; what ends the
    // call (a malformed alias, an unexpected database error) leaves the
    // aliases before it applied, as their own commits would have.
    std::exception_ptr stop;
    // Counts across batches. With 120 aliases the batches end at 50, 100 and 120.
    size_t next = 0;
    while (next < aliases.size() && !stop) {
        db.transaction([&](Transaction &txn) {
            ApplyingDownloadScope silenced(txn);
            for (size_t end = std::min(aliases.size(), next + kBatch); next < end; ++next) {
                try {
                    // validated() runs before the savepoint is opened, so a malformed alias leaves
                    // nothing to roll back.
                    applyBehindSavepoint(txn, validated(aliases.at(next)), expected);
                } catch (...) {
                    // Returning normally, rather than throwing through the transaction, keeps the
                    // aliases already applied in this batch. If index 60 of 120 is malformed, 50
                    // to 59 stay, and 61 onward are not tried.
                    stop = std::current_exception();
                    return;
                }
            }
        });
    }
    if (stop)
        std::rethrow_exception(stop);
}

} // namespace erp
