#include "database/sync/download_item_applier.h"

#include "database/esavai/esavai_download_store.h"
#include "database/returns/return_store.h"
#include "database/sqlite/transaction.h"
#include "database/sync/applying_download_scope.h"
#include "database/sync/document_line_memory.h"
#include "database/sync/download_mapping.h"
#include "database/sync/download_value.h"
#include "database/sync/identity_collision_check.h"
#include "database/sync/offline_document_item_store.h"
#include "database/sync/receipt_number_store.h"
#include "database/sync/sync_entity_map.h"
#include "utils/erp_error.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

using Json = nlohmann::ordered_json;

const QString kPreserved = QStringLiteral("Local edit/review is preserved; server snapshot was not applied");

struct ChildTable {
    const char *entity;
    const char *table;
    const char *parentColumn;
};

// The child rows that travel inside a record's snapshot.
constexpr ChildTable kChildTables[] = {
    {"purchase", "purchase_items", "purchase_bill_id"},
    {"job", "service_job_card_parts", "job_card_id"},
    {"job", "service_job_card_labour", "job_card_id"},
    {"sale", "bill_items", "bill_id"},
    {"payroll", "staff_payroll_advance_links", "payroll_id"},
    {"quotation", "quotation_items", "quotation_id"},
    {"purchase-order", "purchase_order_items", "purchase_order_id"},
};

bool isReferenceColumn(const QString &column)
{
    for (const auto &reference : SyncEntityMap::referenceColumns()) {
        if (column == reference.first)
            return true;
    }
    return false;
}

bool isDocument(const QString &entity)
{
    return entity == QStringLiteral("sale") || entity == QStringLiteral("purchase");
}

bool inflightSet(const QVariant &value)
{
    return !DownloadValue::isNull(value) && !value.toString().isEmpty();
}

bool exists(const SqlReader &txn, const QString &sql, const QVariantList &args)
{
    return !DownloadValue::isNull(txn.scalar(sql, args));
}

QString displayText(const std::exception &failure)
{
    if (const auto *database = dynamic_cast<const DatabaseError *>(&failure))
        return database->message();
    if (const auto *erp = dynamic_cast<const ErpError *>(&failure))
        return erp->toString();
    return QString::fromUtf8(failure.what());
}

// Whether writing `written` would leave `stored` as it is: the same storage
// class and the same value (unlike DownloadValue::same, 5 and 5.0 differ).
bool storedAlike(const QVariant &stored, const QVariant &written)
{
    const auto kind = [](const QVariant &value) {
        if (DownloadValue::isNull(value))
            return 0;
        switch (value.metaType().id()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            return 1;
        case QMetaType::Double:
            return 2;
        case QMetaType::QString:
            return 3;
        case QMetaType::QByteArray:
            return 4;
        default:
            return -1;
        }
    };
    const int storedKind = kind(stored);
    if (storedKind < 0 || storedKind != kind(written))
        return false;
    switch (storedKind) {
    case 0:
        return true;
    case 1:
        return stored.toLongLong() == written.toLongLong();
    case 2: {
        const double left = stored.toDouble();
        const double right = written.toDouble();
        return left == right && std::signbit(left) == std::signbit(right);
    }
    case 3:
        return stored.toString() == written.toString();
    default:
        return stored.toByteArray() == written.toByteArray();
    }
}

// The columns of `row` whose value differs from the stored row's (all of
// them when the row is not there).
Row differing(const SqlReader &txn, const QString &table, qint64 id, const Row &row)
{
    const Rows stored =
        txn.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(table)), {id});
    if (stored.size() != 1)
        return row;
    Row out;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        const auto found = stored.first().constFind(it.key());
        if (found == stored.first().cend() || !storedAlike(*found, it.value()))
            out.insert(it.key(), it.value());
    }
    return out;
}

// Fails when unsent local work of a record's dependants owns the balances the
// snapshot would overwrite.
void refusePendingDependants(const SqlReader &txn, const QString &entity, qint64 localId)
{
    struct Dependant {
        const char *entity;
        const char *table;
        const char *linkColumn;
        const char *ownerColumn;
        const char *ownerEntity;
        const char *message;
    };
    static const Dependant dependants[] = {
        {"sale", "customer_payments", "bill_id", "id", "payment",
         "Local payment is pending; invoice balances retained"},
        {"purchase", "supplier_payments", "purchase_bill_id", "id", "supplier-payment",
         "Local supplier payment is pending; purchase balances retained"},
        {"staff-advance", "staff_payroll_advance_links", "advance_id", "payroll_id", "payroll",
         "Local payroll is pending; advance balance retained"},
    };
    for (const Dependant &dependant : dependants) {
        const QString table = QString::fromLatin1(dependant.table);
        if (entity != QLatin1String(dependant.entity) || !txn.tableExists(table))
            continue;
        // The dependants come from the link column's index and are then
        // looked up by the queue's key; a join could walk the queue instead.
        const QString sql =
            QStringLiteral("SELECT 1 FROM offline_sync_queue WHERE entity = ? AND local_id IN "
                           "(SELECT %2 FROM %1 WHERE %3 = ?) "
                           "AND (status <> 'synced' OR (inflight IS NOT NULL AND inflight <> '')) LIMIT 1")
                .arg(SqlReader::quoteIdentifier(table),
                     SqlReader::quoteIdentifier(QString::fromLatin1(dependant.ownerColumn)),
                     SqlReader::quoteIdentifier(QString::fromLatin1(dependant.linkColumn)));
        if (exists(txn, sql, {QString::fromLatin1(dependant.ownerEntity), localId}))
            throw StateError(QString::fromLatin1(dependant.message));
    }
}

} // namespace

struct DownloadItemApplier::Run {
    QString entity;
    QString table;
    qint64 serverId = 0;
    QString version;
    QString proof;
    QString contentHash;
    bool historical = false;
    Row data;
    const Json *item = nullptr;
    bool validated = false;
};

QString DownloadItemApplier::tableOf(const QString &entity)
{
    const SyncEntity *found = SyncEntityMap::find(entity);
    return found ? found->table : QString();
}

Row DownloadItemApplier::columns(Transaction &txn, const QString &table, const Row &row)
{
    return m_shape.writable(txn, table, row);
}

void DownloadItemApplier::rememberUnchangedDocument(Transaction &txn, const QString &entity, qint64 localId,
                                                    qint64 serverId, const Row &data, const Json &item,
                                                    bool allowHistoricalProducts)
{
    DocumentLineMemory::Snapshot snapshot;
    snapshot.localDocumentId = localId;
    snapshot.serverDocumentId = serverId;
    snapshot.data = data;
    snapshot.version = DownloadValue::fromJson(item.value("version", Json())).toString();
    snapshot.proof = DownloadValue::fromJson(item.value("proof", Json())).toString();
    DocumentLineMemory::rememberUnchanged(txn, m_shape, entity, snapshot, allowHistoricalProducts);
}

DownloadItemResult DownloadItemApplier::apply(Transaction &txn, const QString &entity, const Json &item)
{
    const Json serverId = item.is_object() && item.contains("server_id") ? item.at("server_id") : Json();
    if (!serverId.is_number_integer())
        throw FormatError(QStringLiteral("server_id of %1 is not an integer.").arg(entity));
    Run run;
    run.entity = entity;
    run.serverId =
        serverId.is_number_unsigned() && serverId.get<quint64>() > quint64(INT64_MAX) ? 0 : serverId.get<qint64>();
    run.item = &item;

    txn.execute(QStringLiteral("SAVEPOINT download_item"));
    QString message;
    try {
        DownloadItemResult result = applySteps(txn, run);
        txn.execute(QStringLiteral("RELEASE download_item"));
        return result;
    } catch (const std::exception &failure) {
        message = displayText(failure);
    }
    txn.execute(QStringLiteral("ROLLBACK TO download_item"));
    txn.execute(QStringLiteral("RELEASE download_item"));
    if (run.validated && message.contains(kPreserved)) {
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET download_proof = ?, download_version = ?, "
                                     "download_historical = ? WHERE entity = ? AND server_id = ?"),
                      {run.proof, run.version, run.historical ? 1 : 0, entity, run.serverId});
    }
    txn.rawUpdate(QStringLiteral("INSERT OR REPLACE INTO offline_download_issues (entity, server_id, message) "
                                 "VALUES (?, ?, ?)"),
                  {entity, run.serverId, message});
    return {DownloadItemResult::Kind::Issue, message};
}

DownloadItemResult DownloadItemApplier::applySteps(Transaction &txn, Run &run)
{
    const Json &item = *run.item;
    const QString &entity = run.entity;
    const qint64 serverId = run.serverId;
    const auto field = [&](const char *key) { return DownloadValue::fromJson(item.value(key, Json())); };
    const QVariant version = field("version");
    const QVariant proof = field("proof");
    const QVariant contentHash = field("content_hash");
    if (serverId <= 0 || !DownloadValue::isHex64(version) || !DownloadValue::isHex64(proof) ||
        !DownloadValue::isHex64(contentHash)) {
        throw StateError(QStringLiteral("Invalid server snapshot proof/version"));
    }
    run.version = version.toString();
    run.proof = proof.toString();
    run.contentHash = contentHash.toString();
    run.historical =
        item.contains("historical") && item.at("historical").is_boolean() && item.at("historical").get<bool>();
    run.table = tableOf(entity);
    if (run.table.isEmpty())
        throw StateError(QStringLiteral("Unknown download entity"));
    const QString &table = run.table;
    const QVariant dataValue = field("data");
    if (!DownloadValue::isMap(dataValue))
        DownloadValue::wrongType(QStringLiteral("data"), entity, serverId, QStringLiteral("an object"));
    Row data = dataValue.toMap();
    if (!DownloadValue::same(data.value(QStringLiteral("id"), DownloadValue::null()), serverId))
        throw StateError(QStringLiteral("Server snapshot identity differs"));
    run.validated = true;
    const QVariant serializedFlag = data.value(QStringLiteral("_serialized"));
    const bool serialized = entity == QStringLiteral("product") && serializedFlag.metaType().id() == QMetaType::Bool &&
                            serializedFlag.toBool();
    const bool document = isDocument(entity);

    const auto recordProofs = [&](qint64 localId) {
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET download_proof = ?, download_version = ?, "
                                     "download_historical = ? WHERE entity = ? AND server_id = ? AND local_id = ?"),
                      {run.proof, run.version, run.historical ? 1 : 0, entity, serverId, localId});
    };
    const auto upsertMap = [&](qint64 localId, const QVariant &stockSnapshot) {
        txn.rawUpdate(QStringLiteral("INSERT OR REPLACE INTO offline_download_map (entity, server_id, local_id, "
                                     "content_hash, stock_snapshot) VALUES (?, ?, ?, ?, ?)"),
                      {entity, serverId, localId, run.contentHash, stockSnapshot});
    };
    const auto deleteIssue = [&] {
        txn.rawUpdate(QStringLiteral("DELETE FROM offline_download_issues WHERE entity = ? AND server_id = ?"),
                      {entity, serverId});
    };

    const Rows mapRows =
        txn.rawQuery(QStringLiteral("SELECT local_id, content_hash, stock_snapshot FROM offline_download_map "
                                    "WHERE entity = ? AND server_id = ?"),
                     {entity, serverId});
    const std::optional<Row> map = mapRows.isEmpty() ? std::nullopt : std::optional<Row>(mapRows.first());
    const bool issueOpen =
        exists(txn, QStringLiteral("SELECT 1 FROM offline_download_issues WHERE entity = ? AND server_id = ?"),
               {entity, serverId});
    const bool unchanged =
        map && map->value(QStringLiteral("content_hash")).toString() == run.contentHash && !issueOpen;
    if (unchanged && !document) {
        recordProofs(map->value(QStringLiteral("local_id")).toLongLong());
        return {DownloadItemResult::Kind::Unchanged, {}};
    }

    const Rows queueRows =
        txn.rawQuery(QStringLiteral("SELECT * FROM offline_sync_queue WHERE entity = ? AND server_id = ? LIMIT 2"),
                     {entity, serverId});
    if (queueRows.size() > 1)
        throw StateError(QStringLiteral("Multiple local records map to one server record"));
    const std::optional<Row> queue = queueRows.isEmpty() ? std::nullopt : std::optional<Row>(queueRows.first());
    const bool hasLocal = queue.has_value();
    const qint64 localIdValue = hasLocal ? queue->value(QStringLiteral("local_id")).toLongLong() : 0;
    if (map && (!hasLocal || map->value(QStringLiteral("local_id")).toLongLong() != localIdValue))
        throw StateError(QStringLiteral("Download mapping identity is inconsistent"));
    if (queue && (queue->value(QStringLiteral("status")).toString() != QStringLiteral("synced") ||
                  inflightSet(queue->value(QStringLiteral("inflight"))))) {
        throw StateError(kPreserved);
    }
    const bool sameVersion = queue && DownloadValue::same(queue->value(QStringLiteral("server_version")), version);

    if (entity == QStringLiteral("job") && hasLocal && sameVersion) {
        if (!exists(txn, QStringLiteral("SELECT 1 FROM service_job_cards WHERE id = ?"), {localIdValue}))
            throw StateError(QStringLiteral("Acknowledged Job Card is missing locally"));
        recordProofs(localIdValue);
        upsertMap(localIdValue, DownloadValue::null());
        deleteIssue();
        return {DownloadItemResult::Kind::Unchanged, {}};
    }
    if (entity == QStringLiteral("purchase") && hasLocal && !sameVersion &&
        txn.tableExists(QStringLiteral("product_serials")) &&
        exists(txn, QStringLiteral("SELECT 1 FROM product_serials WHERE purchase_bill_id = ? LIMIT 1"),
               {localIdValue})) {
        throw StateError(QStringLiteral("Serialized purchase revision changed; original item identities retained"));
    }
    if (entity == QStringLiteral("purchase") && hasLocal && run.historical && sameVersion) {
        refusePendingDependants(txn, entity, localIdValue);
        rememberUnchangedDocument(txn, entity, localIdValue, serverId, data, item, true);
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET download_proof = ?, download_version = ?, "
                                     "download_historical = 1 WHERE entity = 'purchase' AND local_id = ?"),
                      {run.proof, run.version, localIdValue});
        // The purchase change trigger ignores these three columns, so this
        // write needs no silencing.
        Row balances;
        for (const QString &column :
             {QStringLiteral("paid_amount"), QStringLiteral("balance_amount"), QStringLiteral("payment_mode")}) {
            if (data.contains(column))
                balances.insert(column, data.value(column));
        }
        balances = columns(txn, table, balances);
        if (!balances.isEmpty())
            txn.update(table, balances, QStringLiteral("id = ?"), {localIdValue});
        upsertMap(localIdValue, DownloadValue::null());
        deleteIssue();
        return {DownloadItemResult::Kind::Applied, {}};
    }
    if (unchanged && document && hasLocal && sameVersion &&
        DownloadValue::same(queue->value(QStringLiteral("download_proof")), proof)) {
        rememberUnchangedDocument(txn, entity, localIdValue, serverId, data, item);
        return {DownloadItemResult::Kind::Unchanged, {}};
    }

    QString changedReceipt;
    if (!hasLocal) {
        const QVariant receipt = data.value(QStringLiteral("receipt_number"));
        if ((entity == QStringLiteral("payment") || entity == QStringLiteral("supplier-payment")) &&
            DownloadValue::isText(receipt) &&
            ReceiptNumberStore::acknowledgedCollision(txn, entity, serverId, receipt.toString())) {
            changedReceipt = QStringLiteral("%1 [server %2]").arg(receipt.toString()).arg(serverId);
        }
        Row checked = data;
        if (!changedReceipt.isEmpty())
            checked.insert(QStringLiteral("receipt_number"), changedReceipt);
        IdentityCollisionCheck::check(txn, entity, checked, serverId);
    }

    if (document && hasLocal) {
        const ReturnKind kind = entity == QStringLiteral("sale") ? ReturnKind::sale : ReturnKind::purchase;
        try {
            ReturnStore::assertSourceEditable(txn, kind, localIdValue);
        } catch (const StateError &) {
            if (sameVersion) {
                Row compared = data;
                for (const char *key : {"received_amount", "advance_paid", "paid_amount", "balance_amount",
                                        "payment_status", "payment_date", "created_at", "updated_at"}) {
                    compared.remove(QString::fromLatin1(key));
                }
                for (const auto &[column, through] :
                     {std::pair{"customer_id", "customer"}, std::pair{"supplier_id", "supplier"},
                      std::pair{"service_job_card_id", "job"}}) {
                    const QString key = QString::fromLatin1(column);
                    if (!compared.contains(key))
                        continue;
                    const auto localRef =
                        DownloadMapping::local(txn, QString::fromLatin1(through),
                                               DownloadValue::reference(compared.value(key), key, entity, serverId));
                    compared.insert(key, localRef ? QVariant(*localRef) : DownloadValue::null());
                }
                const Rows localRows =
                    txn.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(table)),
                                 {localIdValue});
                if (localRows.size() == 1 &&
                    OfflineDocumentItemStore::matchesFields(localRows.first(), columns(txn, table, compared))) {
                    rememberUnchangedDocument(txn, entity, localIdValue, serverId, data, item);
                    const qint64 serverLines = data.value(OfflineDocumentItemStore::lineTable(entity)).toList().size();
                    const qint64 provenLines =
                        txn.scalar(QStringLiteral("SELECT COUNT(*) FROM offline_document_items WHERE entity = ? "
                                                  "AND parent_local_id = ?"),
                                   {entity, localIdValue})
                            .toLongLong();
                    if (serverLines > 0 && provenLines == serverLines) {
                        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET server_version = ? "
                                                     "WHERE entity = ? AND local_id = ?"),
                                      {run.version, entity, localIdValue});
                        recordProofs(localIdValue);
                        upsertMap(localIdValue, DownloadValue::null());
                        deleteIssue();
                        return {DownloadItemResult::Kind::Applied, {}};
                    }
                }
            }
            throw;
        }
    }
    if (hasLocal)
        refusePendingDependants(txn, entity, localIdValue);

    for (const auto &key : m_shape.foreignKeys(txn, table)) {
        const QVariant value = data.value(key.column);
        if (!DownloadValue::isNull(value) && !DownloadValue::same(value, 0) && !isReferenceColumn(key.column))
            throw StateError(QStringLiteral("Unmapped %1 reference requires review").arg(key.table));
    }

    for (const auto &[column, through] : SyncEntityMap::referenceColumns()) {
        const QVariant value = data.value(column);
        if (DownloadValue::isNull(value))
            continue;
        const auto bill = DownloadValue::integer(value);
        if (entity == QStringLiteral("payment") && column == QStringLiteral("bill_id") && bill && *bill < -999999999) {
            const auto customer = DownloadValue::integer(data.value(QStringLiteral("customer_id")));
            data.insert(column, EsavaiDownloadStore::localLedger(txn, *bill, customer.value_or(0)));
            continue;
        }
        const auto localRef =
            DownloadMapping::local(txn, through, DownloadValue::reference(value, column, entity, serverId));
        data.insert(column, localRef ? QVariant(*localRef) : DownloadValue::null());
    }

    struct ChildRows {
        QString table;
        QString parentColumn;
        QList<Row> rows;
    };
    QList<ChildRows> children;
    for (const ChildTable &child : kChildTables) {
        if (entity != QLatin1String(child.entity))
            continue;
        ChildRows rows{QString::fromLatin1(child.table), QString::fromLatin1(child.parentColumn), {}};
        const QVariant list = data.value(rows.table);
        if (!DownloadValue::isNull(list) && !DownloadValue::isList(list))
            DownloadValue::wrongType(rows.table, entity, serverId, QStringLiteral("a list"));
        for (const QVariant &element : list.toList()) {
            if (!DownloadValue::isMap(element))
                DownloadValue::wrongType(rows.table, entity, serverId, QStringLiteral("a list of objects"));
            Row row = element.toMap();
            for (const auto &[column, through] :
                 {std::pair{"product_id", "product"}, std::pair{"advance_id", "staff-advance"}}) {
                const QString key = QString::fromLatin1(column);
                if (key == QStringLiteral("advance_id") && rows.table != QStringLiteral("staff_payroll_advance_links"))
                    continue;
                if (DownloadValue::isNull(row.value(key)))
                    continue;
                const auto localRef = DownloadMapping::local(
                    txn, QString::fromLatin1(through), DownloadValue::reference(row.value(key), key, entity, serverId));
                row.insert(key, localRef ? QVariant(*localRef) : DownloadValue::null());
            }
            rows.rows.append(row);
        }
        children.append(rows);
    }

    QVariant newSnapshot = DownloadValue::null();
    bool stockRetained = false;
    if (entity == QStringLiteral("product")) {
        const QString stockKey = QStringLiteral("stock");
        QVariant serverStock = data.contains(stockKey) ? data.value(stockKey) : QVariant();
        QVariant localStock = 0;
        if (hasLocal) {
            const Rows rows = txn.rawQuery(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {localIdValue});
            localStock = rows.isEmpty() ? QVariant() : rows.first().value(stockKey);
        }
        if (serialized) {
            data.insert(stockKey, localStock.isValid() ? localStock : QVariant(0));
            serverStock = QVariant();
        }
        if (hasLocal) {
            const QVariant snapshot = map ? map->value(QStringLiteral("stock_snapshot")) : QVariant();
            if (DownloadValue::same(localStock, data.value(stockKey)) ||
                (map && !DownloadValue::isNull(snapshot) && DownloadValue::same(localStock, snapshot))) {
                newSnapshot = serverStock.isValid() ? serverStock : DownloadValue::null();
            } else {
                data.insert(stockKey, localStock);
                newSnapshot = map ? snapshot : DownloadValue::null();
                stockRetained = true;
            }
        } else {
            newSnapshot = serverStock.isValid() ? serverStock : DownloadValue::null();
        }
    }

    Row row = columns(txn, table, data);
    const QString receiptKey = QStringLiteral("receipt_number");
    if (!changedReceipt.isEmpty())
        row.insert(receiptKey, changedReceipt);
    if (entity == QStringLiteral("supplier-payment") && hasLocal)
        row.remove(receiptKey);
    const bool keepLocal = entity == QStringLiteral("payment") && hasLocal &&
                           ReceiptNumberStore::preserveOriginal(txn, localIdValue, serverId, data);

    qint64 writtenId = 0;
    {
        ApplyingDownloadScope silenced(txn);
        if (!hasLocal) {
            writtenId = txn.insert(table, row);
        } else {
            writtenId = localIdValue;
            // A sale writes only the columns whose stored value differs: an
            // unchanged number, customer or date leaves the bill's indexes,
            // search text and kept figures as they are.
            const Row changed =
                entity == QStringLiteral("sale") && !keepLocal ? differing(txn, table, writtenId, row) : row;
            if (!keepLocal && !changed.isEmpty())
                txn.update(table, changed, QStringLiteral("id = ?"), {writtenId});
        }
        for (const ChildRows &child : children) {
            if (!txn.tableExists(child.table))
                continue;
            txn.rawUpdate(
                QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                    .arg(SqlReader::quoteIdentifier(child.table), SqlReader::quoteIdentifier(child.parentColumn)),
                {writtenId});
            if (document)
                OfflineDocumentItemStore::clear(txn, entity, writtenId);
            for (Row line : child.rows) {
                const QVariant serverLineId = line.value(QStringLiteral("id"));
                line.insert(child.parentColumn, writtenId);
                const Row written = columns(txn, child.table, line);
                if (!document) {
                    txn.insert(child.table, written);
                    continue;
                }
                // The line's identity is proven on the row as the file keeps
                // it, which its insert answers.
                const auto integral = DownloadValue::integer(serverLineId);
                OfflineDocumentItemStore::remember(txn, entity, txn.insertReturningRow(child.table, written),
                                                   integral ? QVariant(*integral) : serverLineId, writtenId, serverId,
                                                   run.proof, run.version);
            }
        }
        const QVariantList proofs = {run.proof, run.version, run.historical ? 1 : 0};
        if (queue) {
            txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET server_id = ?, server_version = ?, "
                                         "status = 'synced', baseline = 0, message = '', inflight = NULL, "
                                         "inflight_revision = NULL, reconcile = 0, download_proof = ?, "
                                         "download_version = ?, download_historical = ? "
                                         "WHERE entity = ? AND local_id = ?"),
                          QVariantList{serverId, run.version} + proofs + QVariantList{entity, writtenId});
        } else {
            txn.rawInsert(QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, server_id, server_version, "
                                         "status, baseline, message, inflight, inflight_revision, reconcile, "
                                         "download_proof, download_version, download_historical) "
                                         "VALUES (?, ?, ?, ?, 'synced', 0, '', NULL, NULL, 0, ?, ?, ?)"),
                          QVariantList{entity, writtenId, serverId, run.version} + proofs);
        }
        upsertMap(writtenId, newSnapshot);
        deleteIssue();
    }
    QString issue;
    if (serialized) {
        issue = QStringLiteral("Serial inventory requires reconciliation; product identity downloaded for historical "
                               "documents, local stock retained");
    } else if (stockRetained) {
        issue = QStringLiteral("Local stock changed independently; stock retained for inventory reconciliation");
    }
    if (!issue.isEmpty()) {
        txn.rawUpdate(QStringLiteral("INSERT OR REPLACE INTO offline_download_issues (entity, server_id, message) "
                                     "VALUES (?, ?, ?)"),
                      {entity, serverId, issue});
    }
    return {DownloadItemResult::Kind::Applied, issue};
}

} // namespace erp
