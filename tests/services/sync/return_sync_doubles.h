/*
 * Replaces the real return stores in tests of the sync worker, so that a test decides the outcome
 * for a given document. The overrides for notes and credits pass a kind and an id to three private
 * helpers, which build one key from them, look it up in a refusal set and either throw StateError
 * or add the key to a public list. A test fills the refusal sets before it starts a sync and reads
 * the lists afterwards. Acknowledgement and review also write sync_status, so the outcome can be
 * read from the tables too.
 */
#pragma once

#include "database/sqlite/database.h"
#include "services/sync/return_sync_stores.h"
#include "utils/erp_error.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace erp::test {

// Return stores that freeze a fixed request per document, record every call
// and refuse where the test says so.
class RecordingReturnStores final : public ReturnSyncStores {
public:
    nlohmann::ordered_json prepareReturn(Transaction &, qint64 returnId, const ReturnSyncIdentity &identity) override
    {
        return prepare(QStringLiteral("return"), returnId, identity);
    }
    void acknowledgeReturn(Database &database, qint64 returnId, const nlohmann::ordered_json &,
                           const ReturnSyncIdentity &) override
    {
        acknowledge(database, QStringLiteral("return"), returnId);
    }
    void requireReturnReview(Database &database, qint64 returnId, const QString &message,
                             const ReturnSyncIdentity &) override
    {
        // Reviews are listed by local id without a kind, such as "3: Source bill changed", since
        // credits have no review call here.
        reviews << QStringLiteral("%1: %2").arg(returnId).arg(message);
        database.transaction([&](Transaction &txn) {
            txn.rawUpdate(QStringLiteral("UPDATE document_returns SET sync_status = 'review' WHERE id = ?"),
                          {returnId});
        });
    }
    nlohmann::ordered_json prepareCredit(Transaction &, qint64 allocationId,
                                         const ReturnSyncIdentity &identity) override
    {
        return prepare(QStringLiteral("credit"), allocationId, identity);
    }
    void acknowledgeCredit(Database &database, qint64 allocationId, const nlohmann::ordered_json &,
                           const ReturnSyncIdentity &) override
    {
        acknowledge(database, QStringLiteral("credit"), allocationId);
    }
    void applyReturn(Database &, const nlohmann::ordered_json &item, const ReturnSyncIdentity &) override
    {
        apply(QStringLiteral("return"), item.at("server_return_id").get<qint64>());
    }
    void applyCredit(Database &, const nlohmann::ordered_json &item, const ReturnSyncIdentity &) override
    {
        apply(QStringLiteral("credit"), item.at("server_allocation_id").get<qint64>());
    }

    QStringList prepared;
    QStringList acknowledged;
    QStringList reviews;
    QStringList applied;
    QList<ReturnSyncIdentity> identities;
    // "return 3", "credit 5": refuse the preparation, acknowledgement or apply of that one.
    QSet<QString> refusePrepare;
    QSet<QString> refuseAcknowledge;
    QSet<QString> refuseApply;

private:
    nlohmann::ordered_json prepare(const QString &kind, qint64 id, const ReturnSyncIdentity &identity)
    {
        const QString key = kind + QLatin1Char(' ') + QString::number(id);
        // Noted before the refusal check, so a refused document leaves its identity here but no
        // entry in prepared.
        identities << identity;
        if (refusePrepare.contains(key)) {
            throw StateError(QStringLiteral("Waiting for original bill upload"));
        }
        prepared << key;
        // The body depends on the key and id alone, so preparing a document again gives the same
        // bytes; return 3 carries an amount_paise of 300.
        return {{"protocol", 1}, {"request_key", key.toStdString()}, {"amount_paise", 100 * id}};
    }
    // A receipt that matches settles the document, as the real stores do.
    void acknowledge(Database &database, const QString &kind, qint64 id)
    {
        const QString key = kind + QLatin1Char(' ') + QString::number(id);
        // Throwing before the update leaves sync_status as it was, so the document is still open
        // for another attempt.
        if (refuseAcknowledge.contains(key)) {
            throw StateError(QStringLiteral("Server return receipt does not match the frozen request"));
        }
        acknowledged << key;
        // A table name cannot be bound as a parameter, so it is picked from two literals; a kind
        // other than return means credits.
        const QString table = kind == QLatin1String("return") ? QStringLiteral("document_returns")
                                                              : QStringLiteral("return_credit_allocations");
        database.transaction([&](Transaction &txn) {
            txn.rawUpdate(QStringLiteral("UPDATE %1 SET sync_status = 'synced' WHERE id = ?").arg(table), {id});
        });
    }
    void apply(const QString &kind, qint64 serverId)
    {
        // Keyed by the server's id, while prepare and acknowledge use the local one.
        const QString key = kind + QLatin1Char(' ') + QString::number(serverId);
        if (refuseApply.contains(key)) {
            throw StateError(QStringLiteral("Return source bill is not known on this device"));
        }
        applied << key;
    }
};

} // namespace erp::test
