/*
 * Keeps the position of each download stream and the pair of users a database file downloads for,
 * and passes downloaded items on to the applier. Binding comes first in a cycle, then state tells
 * where a stream goes on, items are applied, and pageCommitted moves the position. Several methods
 * come in two forms: one opens its own transaction, the other joins the caller's, so that items
 * and position can be committed together. The issue count and the last completion time are plain
 * reads.
 */
#include "database/sync/offline_download_store.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"
#include "database/sync/download_mapping.h"
#include "database/sync/identity_collision_check.h"
#include "utils/erp_error.h"
#include "utils/timestamp.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// A JSON whole number (5 or 5.0) as an integer; none for anything else.
std::optional<qint64> wholeNumber(const json &value)
{
    // The JSON type decides: 5 and 5.0 both give 5, while 5.5, "5", true and null give none.
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The qint64 maximum rounds up to 2^63 as a double, so the strict comparison keeps the
        // cast in range. The finite test comes first because infinity equals its own floor.
        if (std::isfinite(number) && std::floor(number) == number &&
            std::fabs(number) < static_cast<double>(std::numeric_limits<qint64>::max())) {
            return static_cast<qint64>(number);
        }
    }
    return std::nullopt;
}

} // namespace

void OfflineDownloadStore::bindUser(qint64 serverUserId, qint64 localUserId)
{
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const Rows meta =
            txn.rawQuery(QStringLiteral("SELECT download_user, download_local_user FROM offline_sync_meta"));
        // The query has no WHERE, so a second metadata row is noticed here instead of being
        // silently passed over.
        if (meta.size() != 1) {
            throw StateError(QStringLiteral("Sync metadata is missing or duplicated; Review required"));
        }
        // A null column reads as 0, which stands for not bound yet.
        const qint64 boundServer = meta.first().value(QStringLiteral("download_user")).toLongLong();
        const qint64 boundLocal = meta.first().value(QStringLiteral("download_local_user")).toLongLong();
        // Each side is checked by itself. A file bound to server user 7 with no local user accepts
        // the pair 7 and 3 and stores it, but refuses 8 and 3.
        if ((boundServer != 0 && boundServer != serverUserId) || (boundLocal != 0 && boundLocal != localUserId)) {
            throw StateError(QStringLiteral("Download identity belongs to another ERP/server user; Review required"));
        }
        // Every cycle binds again: a binding that stands writes nothing, so
        // the commit has nothing to wait on the disk for.
        const auto storedInteger = [&](const char *column) {
            return meta.first().value(QString::fromLatin1(column)).typeId() == QMetaType::LongLong;
        };
        // The stored type counts as well as the value: a text "7" reads as 7 but is still
        // rewritten as an integer.
        if (boundServer == serverUserId && boundLocal == localUserId && storedInteger("download_user") &&
            storedInteger("download_local_user"))
            return;
        txn.rawUpdate(
            QStringLiteral("UPDATE offline_sync_meta SET download_user = ?, download_local_user = ? WHERE id = 1"),
            {serverUserId, localUserId});
    }));
}

Row OfflineDownloadStore::state(const QString &name) const
{
    const Rows rows = m_database.rawQuery(
        QStringLiteral("SELECT entity, cursor, upper_id, last_completed FROM offline_download_state WHERE entity = ?"),
        {name});
    if (!rows.isEmpty()) {
        return rows.first();
    }
    return Row{{QStringLiteral("cursor"), qint64(0)}, {QStringLiteral("upper_id"), QVariant()}};
}

void OfflineDownloadStore::pageCommitted(const QString &name, const json &page)
{
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) { pageCommitted(txn, name, page); }));
}

void OfflineDownloadStore::pageCommitted(Transaction &txn, const QString &name, const json &page)
{
    // Only a real boolean counts. A page with "complete": 1 is treated as unfinished and so needs
    // a next_id.
    const bool complete = page.is_object() && page.contains("complete") && page.at("complete").is_boolean() &&
                          page.at("complete").get<bool>();
    // These defaults are the restarted stream; a complete page changes only the completion time.
    QVariant cursor = qint64(0);
    QVariant upper;
    QString lastCompleted;
    if (complete) {
        lastCompleted = Timestamp::now();
    } else {
        // For example, next_id 120 with upper_id 500 stores cursor 120 and bound 500, and no
        // completion time.
        const std::optional<qint64> next =
            page.is_object() && page.contains("next_id") ? wholeNumber(page.at("next_id")) : std::nullopt;
        // Throwing before the insert leaves the earlier position in place, so the same page can be
        // asked for again.
        if (!next) {
            throw FormatError(QStringLiteral("next_id of the %1 download page is not a whole number.").arg(name));
        }
        cursor = *next;
        // A missing upper_id is treated like a null one: the stream goes on without a bound.
        if (page.contains("upper_id") && !page.at("upper_id").is_null()) {
            const std::optional<qint64> bound = wholeNumber(page.at("upper_id"));
            if (!bound) {
                throw FormatError(QStringLiteral("upper_id of the %1 download page is not a whole number.").arg(name));
            }
            upper = *bound;
        }
    }
    // The whole row is replaced, so a bound or completion time from an earlier page does not
    // linger.
    txn.rawInsert(QStringLiteral("INSERT OR REPLACE INTO offline_download_state (entity, cursor, upper_id, "
                                 "last_completed) VALUES (?, ?, ?, ?)"),
                  {name, cursor, upper, lastCompleted});
}

DownloadItemResult OfflineDownloadStore::apply(const QString &entity, const json &item)
{
    return m_database.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) { return m_applier.apply(txn, entity, item); }));
}

// Opens no transaction and adds no settling step; both are left to the caller's batch.
DownloadItemResult OfflineDownloadStore::apply(Transaction &txn, const QString &entity, const json &item)
{
    return m_applier.apply(txn, entity, item);
}

Row OfflineDownloadStore::columns(Transaction &txn, const QString &table, const Row &row)
{
    return m_applier.columns(txn, table, row);
}

// Static, like identityCollision, because the lookup needs only the transaction and not the
// applier this store holds.
std::optional<qint64> OfflineDownloadStore::local(Transaction &txn, const QString &entity,
                                                  std::optional<qint64> serverId)
{
    return DownloadMapping::local(txn, entity, serverId);
}

void OfflineDownloadStore::identityCollision(Transaction &txn, const QString &entity, const Row &data, qint64 serverId)
{
    IdentityCollisionCheck::check(txn, entity, data, serverId);
}

void OfflineDownloadStore::rememberUnchangedDocument(Transaction &txn, const QString &entity, qint64 localId,
                                                     qint64 serverId, const Row &data, const json &item,
                                                     bool allowHistoricalProducts)
{
    m_applier.rememberUnchangedDocument(txn, entity, localId, serverId, data, item, allowHistoricalProducts);
}

qint64 OfflineDownloadStore::issueCount() const
{
    return m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM offline_download_issues")).toLongLong();
}

// The times are compared as text. A stream in the middle of its pages has no completion time and
// adds nothing; with no completed stream MAX is null, which reads as "".
QString OfflineDownloadStore::lastCompleted() const
{
    return m_database
        .scalar(QStringLiteral("SELECT MAX(last_completed) FROM offline_download_state WHERE last_completed <> ''"))
        .toString();
}

} // namespace erp
