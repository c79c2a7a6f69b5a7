/*
 * Shared ground for tests that feed server records to a download applier and then read back what
 * landed. Builders make the download items and the local rows a server has acknowledged, apply
 * runs one item in a transaction, and the readers query the rows, the mapping, the recorded issue
 * and the applying flag. The queue table offline_sync_queue ties the two sides together:
 * acknowledge writes the server id there and mappedLocal looks it up.
 */
#pragma once

#include "database/sync/download_item_applier.h"
#include "database/sync/offline_document_item_store.h"
#include "sync_fixture.h"
#include "sync_rows.h"

#include <nlohmann/json.hpp>

#include <string>

namespace erp::test {

using Json = nlohmann::ordered_json;

// A fresh database file and one download applier, as one sync cycle has it,
// with builders for download items and local rows already acknowledged by
// the server.
class DownloadFixture : public SyncFixture {
protected:
    static std::string hex(char digit) { return std::string(64, digit); }
    static QString qhex(char digit) { return QString(64, QLatin1Char(digit)); }

    // A download item; version, proof and content hash are 64 copies of the
    // given digit.
    static Json item(const Json &serverId, Json data, char version = 'a', char proof = 'b', char hash = 'c',
                     bool historical = false)
    {
        // Data that names no id takes the server id, while an id already given is kept. Data that
        // is not an object, such as null, passes through as it is.
        if (data.is_object() && !data.contains("id"))
            data["id"] = serverId;
        return Json{{"server_id", serverId},     {"version", hex(version)},  {"proof", hex(proof)},
                    {"content_hash", hex(hash)}, {"historical", historical}, {"data", data}};
    }

    DownloadItemResult apply(const QString &entity, const Json &downloadItem)
    {
        // Each call is a transaction of its own, so the readers see the item's outcome once it
        // returns.
        return db->transaction([&](Transaction &txn) { return applier.apply(txn, entity, downloadItem); });
    }

    // The issue recorded for the server record; empty when none.
    QString issue(const QString &entity, qint64 serverId) const
    {
        return text(QStringLiteral("SELECT message FROM offline_download_issues WHERE entity = ? AND server_id = ?"),
                    {entity, serverId});
    }
    qint64 mappedLocal(const QString &entity, qint64 serverId) const
    {
        return number(QStringLiteral("SELECT local_id FROM offline_sync_queue WHERE entity = ? AND server_id = ?"),
                      {entity, serverId});
    }
    qint64 applyingFlag() const
    {
        return number(QStringLiteral("SELECT applying_download FROM offline_sync_meta WHERE id = 1"));
    }
    Row rowOf(const QString &table, qint64 id) const
    {
        const Rows rows =
            db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(table)), {id});
        return rows.isEmpty() ? Row() : rows.first();
    }
    qint64 count(const QString &table) const
    {
        return number(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlReader::quoteIdentifier(table)));
    }

    // A local row acknowledged by the server under serverId at a version.
    qint64 syncedRow(const QString &entity, const QString &table, const QVariantMap &values, qint64 serverId,
                     char version = 'a')
    {
        // The row goes in first because its local id is half of the queue row's key.
        const qint64 id = insertFilled(*db, table, values);
        acknowledge(entity, id, serverId, version);
        return id;
    }
    void acknowledge(const QString &entity, qint64 localId, qint64 serverId, char version = 'a')
    {
        // The local row may already have a queue row, so the insert turns into an update on
        // conflict. That update leaves the old message as it was; a new queue row gets an empty
        // one.
        exec(QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, status, server_id, server_version, "
                            "baseline, message) VALUES (?, ?, 'synced', ?, ?, 0, '') "
                            "ON CONFLICT(entity, local_id) DO UPDATE SET status = 'synced', server_id = "
                            "excluded.server_id, server_version = excluded.server_version, baseline = 0"),
             {entity, localId, serverId, qhex(version)});
    }

    // Every row of the tables a download writes, in a fixed order.
    QString dump(const QStringList &tables) const
    {
        QString out;
        for (const QString &table :
             tables + QStringList{QStringLiteral("offline_sync_queue"), QStringLiteral("offline_download_map"),
                                  QStringLiteral("offline_download_issues"), QStringLiteral("offline_document_items"),
                                  QStringLiteral("offline_receipt_numbers"), QStringLiteral("offline_sync_meta")}) {
            // Sorting by column position needs at least three columns in each table named, since
            // SQLite rejects a position past the last one.
            for (const Row &row : db->rawQuery(
                     QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(SqlReader::quoteIdentifier(table)))) {
                out += table + QLatin1Char(':');
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    out += it.key() + QLatin1Char('=') + it.value().toString() + QLatin1Char(';');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }

    // Lives as long as the test and serves its apply calls; a test that opens another database
    // file assigns a new one.
    DownloadItemApplier applier;
};

} // namespace erp::test
