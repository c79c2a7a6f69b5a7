/*
 * Applies one downloaded record to the local database, whole or not at all. A Run carries the
 * record through a fixed row of steps; a step may fill the Run for later ones, end the work early
 * with a result, or throw. The snapshot, the mapping and the outbox row are read first because the
 * later decisions rest on them, and the record itself is written near the end with the outbox
 * triggers silent. A savepoint surrounds the steps, so a failure undoes this record alone and is
 * kept as its download issue.
 */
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

// Thrown by readOutboxRow and recognised again by its text in apply, so both must use this one
// constant.
const QString kPreserved = QStringLiteral("Local edit/review is preserved; server snapshot was not applied");

// One link from an entity to a child table. An entity may have several rows, as "job" does for
// parts and labour, and childRows gathers them in the order given.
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

// Tells refuseUnmappedReferences which foreign keys translateReferences is able to replace.
bool isReferenceColumn(const QString &column)
{
    for (const auto &reference : SyncEntityMap::referenceColumns()) {
        if (column == reference.first)
            return true;
    }
    return false;
}

// The two entities whose lines have server identities remembered in offline_document_items.
bool isDocument(const QString &entity)
{
    return entity == QStringLiteral("sale") || entity == QStringLiteral("purchase");
}

// Null and '' both mean that nothing is being sent; the query in refusePendingDependants applies
// the same rule in SQL.
bool inflightSet(const QVariant &value)
{
    return !DownloadValue::isNull(value) && !value.toString().isEmpty();
}

// A null scalar is read as "no row", so the query has to select something that is not null, such
// as the constant 1.
bool exists(const SqlReader &txn, const QString &sql, const QVariantList &args)
{
    return !DownloadValue::isNull(txn.scalar(sql, args));
}

QString displayText(const std::exception &failure)
{
    // The database failure is tested before the general one so that SQLite's own sentence is used
    // without a prefix.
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
    // Numbers the storage classes: 0 null, 1 integer, 2 real, 3 text, 4 blob, and -1 for a type
    // that cannot be judged here.
    const auto kind = [](const QVariant &value) {
        if (DownloadValue::isNull(value))
            return 0;
        switch (value.metaType().id()) {
        // Both integer widths are one kind, so an Int 5 and a LongLong 5 count as alike.
        case QMetaType::LongLong:
        case QMetaType::Int:
            return 1;
        case QMetaType::Double:
            return 2;
        case QMetaType::QString:
            return 3;
        case QMetaType::QByteArray:
            return 4;
        // A type not listed, a bool for example, makes the values count as different. The column
        // is then written once too often rather than left out.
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
        // 0.0 == -0.0 is true in C++, so the sign is compared as well to tell the two apart.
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
    // With no stored row to compare against, the full row is the answer.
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
    // One kind of dependant: `linkColumn` of `table` points at the record, and `ownerColumn` holds
    // the local id under which `ownerEntity` stands in the outbox. For payments that is the row's
    // own id; for an advance it is the payroll the link row belongs to.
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
        // A link table that does not exist can hold no dependants, and querying it would fail.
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
        // Sale 12 with payment 40: the inner query finds 40, and the sale is refused if the outbox
        // row of payment 40 is not 'synced' or still has something in flight.
        if (exists(txn, sql, {QString::fromLatin1(dependant.ownerEntity), localId}))
            throw StateError(QString::fromLatin1(dependant.message));
    }
}

} // namespace

// The state of one record on its way through applySteps. Fields are filled by the early steps and
// read by later ones, so a step moved ahead of its source would see the defaults below.
struct DownloadItemApplier::Run {
    QString entity;
    QString table;
    qint64 serverId = 0;
    QString version;
    QString proof;
    QString contentHash;
    bool historical = false;
    // Starts as the server's values and is changed in place: translateReferences puts in local ids
    // and productStock may put in the local stock. Steps that compare with server ids must come
    // before that.
    Row data;
    // Not owned; points at the caller's JSON, which outlives the Run inside apply.
    const Json *item = nullptr;
    // Set at the end of the identity checks in readSnapshot. Until then apply must not store the
    // proofs, as they have not been checked.
    bool validated = false;

    // Read off the snapshot.
    bool serialized = false;
    bool document = false;
    // What the file holds of the record: its download mapping, whether that
    // proves this very content, and its outbox row.
    std::optional<Row> map;
    // True when the mapping's content hash equals the snapshot's and no download issue is open.
    bool unchanged = false;
    std::optional<Row> queue;
    qint64 localId = 0;
    bool sameVersion = false;
    // A new receipt's number when the server's is one an acknowledged
    // receipt already holds.
    QString changedReceipt;

    // Means something only after readOutboxRow; before that the answer is false for any record.
    bool hasLocal() const { return queue.has_value(); }
};

// The translated rows for one child table. An empty list still counts: it tells writeChildRows to
// remove what is stored.
struct DownloadItemApplier::ChildRows {
    QString table;
    QString parentColumn;
    QList<Row> rows;
};

// Answers an empty name for an unknown entity, which readSnapshot turns into a failure.
QString DownloadItemApplier::tableOf(const QString &entity)
{
    const SyncEntity *found = SyncEntityMap::find(entity);
    return found ? found->table : QString();
}

Row DownloadItemApplier::columns(Transaction &txn, const QString &table, const Row &row)
{
    return m_shape.writable(txn, table, row);
}

// Packs the snapshot for DocumentLineMemory, which throws when the lines cannot be paired. `data`
// must still hold server ids, since the pairing translates the products itself.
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

// Gives one result per record. Failures of the steps come back as an Issue result, while a failure
// of the savepoint or of the writes after the rollback reaches the caller.
DownloadItemResult DownloadItemApplier::apply(Transaction &txn, const QString &entity, const Json &item)
{
    const Json serverId = item.is_object() && item.contains("server_id") ? item.at("server_id") : Json();
    // Thrown before the savepoint and outside the handler, so it goes to the caller: without a
    // server id there is no key to store an issue under.
    if (!serverId.is_number_integer())
        throw FormatError(QStringLiteral("server_id of %1 is not an integer.").arg(entity));
    Run run;
    run.entity = entity;
    // An unsigned id above INT64_MAX does not fit qint64. 9223372036854775808, for example,
    // becomes 0, which readSnapshot refuses because ids must be above 0.
    run.serverId =
        serverId.is_number_unsigned() && serverId.get<quint64>() > quint64(INT64_MAX) ? 0 : serverId.get<qint64>();
    run.item = &item;

    // Nested inside the caller's transaction, so that undoing this record keeps the records
    // applied before it.
    txn.execute(QStringLiteral("SAVEPOINT download_item"));
    QString message;
    try {
        DownloadItemResult result = applySteps(txn, run);
        txn.execute(QStringLiteral("RELEASE download_item"));
        return result;
    } catch (const std::exception &failure) {
        message = displayText(failure);
    }
    // In SQLite, ROLLBACK TO undoes the work but leaves the savepoint open; the RELEASE after it
    // takes it off the stack.
    txn.execute(QStringLiteral("ROLLBACK TO download_item"));
    txn.execute(QStringLiteral("RELEASE download_item"));
    // The refused record keeps its local edit, yet its outbox row learns the proof and version of
    // the snapshot. `contains` is used because the failure's text may hold more than this
    // sentence. The update must follow the rollback, which would otherwise undo it.
    if (run.validated && message.contains(kPreserved)) {
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET download_proof = ?, download_version = ?, "
                                     "download_historical = ? WHERE entity = ? AND server_id = ?"),
                      {run.proof, run.version, run.historical ? 1 : 0, entity, run.serverId});
    }
    // Also after the rollback, so the issue is kept with the caller's transaction although the
    // record's own writes are gone.
    txn.rawUpdate(QStringLiteral("INSERT OR REPLACE INTO offline_download_issues (entity, server_id, message) "
                                 "VALUES (?, ?, ?)"),
                  {entity, run.serverId, message});
    return {DownloadItemResult::Kind::Issue, message};
}

// Runs the steps in an order that matters: the shortcuts for records already held come before the
// refusals and translations that a full write needs. The first step to answer a result ends the
// work.
DownloadItemResult DownloadItemApplier::applySteps(Transaction &txn, Run &run)
{
    readSnapshot(run);
    readMapping(txn, run);
    // Stands before the outbox row is read, so a record with known content ends here without its
    // local edits being looked at.
    if (auto done = unchangedRecord(txn, run))
        return *done;
    readOutboxRow(txn, run);
    if (auto done = acknowledgedJob(txn, run))
        return *done;
    refuseSerializedPurchaseRevision(txn, run);
    if (auto done = historicalPurchase(txn, run))
        return *done;
    if (auto done = unchangedDocument(txn, run))
        return *done;
    checkNewRecordIdentity(txn, run);
    if (auto done = provenLockedDocument(txn, run))
        return *done;
    // A record new to this database has no local dependants whose balances could be overwritten.
    if (run.hasLocal())
        refusePendingDependants(txn, run.entity, run.localId);
    // Must see the server's values, so it runs before translateReferences replaces them.
    refuseUnmappedReferences(txn, run);
    translateReferences(txn, run);
    const QList<ChildRows> children = childRows(txn, run);
    bool stockRetained = false;
    const QVariant stockSnapshot = productStock(txn, run, stockRetained);
    writeSnapshot(txn, run, children, stockSnapshot);
    return reviewIssue(txn, run, stockRetained);
}

// The local id is part of the condition, so an outbox row bound to another local record is left as
// it is.
void DownloadItemApplier::recordProofs(Transaction &txn, const Run &run, qint64 localId)
{
    txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET download_proof = ?, download_version = ?, "
                                 "download_historical = ? WHERE entity = ? AND server_id = ? AND local_id = ?"),
                  {run.proof, run.version, run.historical ? 1 : 0, run.entity, run.serverId, localId});
}

// Replaces the whole mapping row, so the stock snapshot has to be handed in each time; passing
// null drops the one stored before.
void DownloadItemApplier::upsertMap(Transaction &txn, const Run &run, qint64 localId, const QVariant &stockSnapshot)
{
    txn.rawUpdate(QStringLiteral("INSERT OR REPLACE INTO offline_download_map (entity, server_id, local_id, "
                                 "content_hash, stock_snapshot) VALUES (?, ?, ?, ?, ?)"),
                  {run.entity, run.serverId, localId, run.contentHash, stockSnapshot});
}

// An issue left open would keep readMapping from calling the record unchanged at the next
// download.
void DownloadItemApplier::deleteIssue(Transaction &txn, const Run &run)
{
    txn.rawUpdate(QStringLiteral("DELETE FROM offline_download_issues WHERE entity = ? AND server_id = ?"),
                  {run.entity, run.serverId});
}

// The snapshot's proofs, table and data, each of the form the server sends.
void DownloadItemApplier::readSnapshot(Run &run)
{
    const Json &item = *run.item;
    // A missing field reads as null, which then fails the checks below. `item` is known to be an
    // object, since apply found server_id in it.
    const auto field = [&](const char *key) { return DownloadValue::fromJson(item.value(key, Json())); };
    const QVariant version = field("version");
    const QVariant proof = field("proof");
    const QVariant contentHash = field("content_hash");
    if (run.serverId <= 0 || !DownloadValue::isHex64(version) || !DownloadValue::isHex64(proof) ||
        !DownloadValue::isHex64(contentHash)) {
        throw StateError(QStringLiteral("Invalid server snapshot proof/version"));
    }
    run.version = version.toString();
    run.proof = proof.toString();
    run.contentHash = contentHash.toString();
    // Anything but a JSON true, such as 1 or "true", counts as not historical.
    run.historical =
        item.contains("historical") && item.at("historical").is_boolean() && item.at("historical").get<bool>();
    run.table = tableOf(run.entity);
    if (run.table.isEmpty())
        throw StateError(QStringLiteral("Unknown download entity"));
    const QVariant dataValue = field("data");
    if (!DownloadValue::isMap(dataValue))
        DownloadValue::wrongType(QStringLiteral("data"), run.entity, run.serverId, QStringLiteral("an object"));
    run.data = dataValue.toMap();
    // The id inside the data must repeat the id outside it, or the data could be stored under
    // another record's identity. 5 and 5.0 count as the same id.
    if (!DownloadValue::same(run.data.value(QStringLiteral("id"), DownloadValue::null()), run.serverId))
        throw StateError(QStringLiteral("Server snapshot identity differs"));
    run.validated = true;
    const QVariant serializedFlag = run.data.value(QStringLiteral("_serialized"));
    // Asks for a real boolean and for a product; for other entities the flag has no effect.
    run.serialized = run.entity == QStringLiteral("product") && serializedFlag.metaType().id() == QMetaType::Bool &&
                     serializedFlag.toBool();
    run.document = isDocument(run.entity);
}

// The record's download mapping, and whether it proves this content already.
void DownloadItemApplier::readMapping(Transaction &txn, Run &run)
{
    const Rows mapRows =
        txn.rawQuery(QStringLiteral("SELECT local_id, content_hash, stock_snapshot FROM offline_download_map "
                                    "WHERE entity = ? AND server_id = ?"),
                     {run.entity, run.serverId});
    run.map = mapRows.isEmpty() ? std::nullopt : std::optional<Row>(mapRows.first());
    // An open issue forces the full path even when the hash is equal, so a record waiting for
    // review is examined again.
    const bool issueOpen =
        exists(txn, QStringLiteral("SELECT 1 FROM offline_download_issues WHERE entity = ? AND server_id = ?"),
               {run.entity, run.serverId});
    run.unchanged =
        run.map && run.map->value(QStringLiteral("content_hash")).toString() == run.contentHash && !issueOpen;
}

// A record that is not a document, already holding this content: only its
// proofs are new.
std::optional<DownloadItemResult> DownloadItemApplier::unchangedRecord(Transaction &txn, const Run &run)
{
    if (!run.unchanged || run.document)
        return std::nullopt;
    // Takes the local id from the mapping, because the outbox row has not been read at this point.
    recordProofs(txn, run, run.map->value(QStringLiteral("local_id")).toLongLong());
    return DownloadItemResult{DownloadItemResult::Kind::Unchanged, {}};
}

// The record's outbox row, which must agree with the mapping and hold no
// local work the server has not received.
void DownloadItemApplier::readOutboxRow(Transaction &txn, Run &run)
{
    // Two rows are enough to tell a single match from several.
    const Rows queueRows =
        txn.rawQuery(QStringLiteral("SELECT * FROM offline_sync_queue WHERE entity = ? AND server_id = ? LIMIT 2"),
                     {run.entity, run.serverId});
    if (queueRows.size() > 1)
        throw StateError(QStringLiteral("Multiple local records map to one server record"));
    run.queue = queueRows.isEmpty() ? std::nullopt : std::optional<Row>(queueRows.first());
    run.localId = run.hasLocal() ? run.queue->value(QStringLiteral("local_id")).toLongLong() : 0;
    // A mapping needs an outbox row with the same local id: a mapping to 12 beside an outbox row
    // for 15 fails. An outbox row without a mapping is accepted, and the mapping is written later.
    if (run.map && (!run.hasLocal() || run.map->value(QStringLiteral("local_id")).toLongLong() != run.localId))
        throw StateError(QStringLiteral("Download mapping identity is inconsistent"));
    // A row marked synced but with something still in flight is refused too, since the server's
    // answer to it is not yet settled.
    if (run.queue && (run.queue->value(QStringLiteral("status")).toString() != QStringLiteral("synced") ||
                      inflightSet(run.queue->value(QStringLiteral("inflight"))))) {
        throw StateError(kPreserved);
    }
    // Compares with the version the outbox row last took as the server's. Several shortcuts depend
    // on it, and it stays false for a new record.
    run.sameVersion =
        run.queue && DownloadValue::same(run.queue->value(QStringLiteral("server_version")), QVariant(run.version));
}

// A Job Card the server acknowledged at this version stays as the shop keeps it.
std::optional<DownloadItemResult> DownloadItemApplier::acknowledgedJob(Transaction &txn, const Run &run)
{
    if (run.entity != QStringLiteral("job") || !run.hasLocal() || !run.sameVersion)
        return std::nullopt;
    // The proofs and the mapping must not vouch for a card that is gone.
    if (!exists(txn, QStringLiteral("SELECT 1 FROM service_job_cards WHERE id = ?"), {run.localId}))
        throw StateError(QStringLiteral("Acknowledged Job Card is missing locally"));
    recordProofs(txn, run, run.localId);
    // Stores the new content hash, so the next download of the same content can end in
    // unchangedRecord.
    upsertMap(txn, run, run.localId, DownloadValue::null());
    deleteIssue(txn, run);
    return DownloadItemResult{DownloadItemResult::Kind::Unchanged, {}};
}

// A purchase whose items carry serials keeps the revision they came with.
void DownloadItemApplier::refuseSerializedPurchaseRevision(Transaction &txn, const Run &run)
{
    // Applying a new revision deletes and inserts the purchase lines, which would break the tie
    // between the serials and the lines they came with. At the same version the record goes on to
    // the later steps.
    if (run.entity == QStringLiteral("purchase") && run.hasLocal() && !run.sameVersion &&
        txn.tableExists(QStringLiteral("product_serials")) &&
        exists(txn, QStringLiteral("SELECT 1 FROM product_serials WHERE purchase_bill_id = ? LIMIT 1"),
               {run.localId})) {
        throw StateError(QStringLiteral("Serialized purchase revision changed; original item identities retained"));
    }
}

// A historical purchase at the version the shop holds: its lines are proven
// and only its balances are taken.
std::optional<DownloadItemResult> DownloadItemApplier::historicalPurchase(Transaction &txn, const Run &run)
{
    if (run.entity != QStringLiteral("purchase") || !run.hasLocal() || !run.historical || !run.sameVersion)
        return std::nullopt;
    // Comes first because the balances written below would overwrite the effect of a supplier
    // payment not yet sent.
    refusePendingDependants(txn, run.entity, run.localId);
    // Throws unless every line is paired, so the writes after it are reached with proven lines.
    // The last argument lets a line match by the stored proof of a historical product.
    rememberUnchangedDocument(txn, run.entity, run.localId, run.serverId, run.data, *run.item, true);
    txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET download_proof = ?, download_version = ?, "
                                 "download_historical = 1 WHERE entity = 'purchase' AND local_id = ?"),
                  {run.proof, run.version, run.localId});
    // The purchase change trigger ignores these three columns, so this
    // write needs no silencing.
    Row balances;
    for (const QString &column :
         {QStringLiteral("paid_amount"), QStringLiteral("balance_amount"), QStringLiteral("payment_mode")}) {
        // A column missing from the snapshot is left out, so its stored value stays instead of
        // becoming null.
        if (run.data.contains(column))
            balances.insert(column, run.data.value(column));
    }
    balances = columns(txn, run.table, balances);
    // Without a column to set there is nothing to update.
    if (!balances.isEmpty())
        txn.update(run.table, balances, QStringLiteral("id = ?"), {run.localId});
    upsertMap(txn, run, run.localId, DownloadValue::null());
    deleteIssue(txn, run);
    return DownloadItemResult{DownloadItemResult::Kind::Applied, {}};
}

// A document already holding this content, version and proof: its line
// identities are proven again.
std::optional<DownloadItemResult> DownloadItemApplier::unchangedDocument(Transaction &txn, const Run &run)
{
    // Equal content is not enough for a document: version and proof must agree as well, because
    // they are stored with each line's identity. If one differs, the record goes on to the later
    // steps.
    if (!run.unchanged || !run.document || !run.hasLocal() || !run.sameVersion ||
        !DownloadValue::same(run.queue->value(QStringLiteral("download_proof")), QVariant(run.proof)))
        return std::nullopt;
    rememberUnchangedDocument(txn, run.entity, run.localId, run.serverId, run.data, *run.item);
    return DownloadItemResult{DownloadItemResult::Kind::Unchanged, {}};
}

// A record new to this file may not repeat a local one's identity; a receipt
// whose number an acknowledged receipt holds gets a number of its own.
void DownloadItemApplier::checkNewRecordIdentity(Transaction &txn, Run &run)
{
    if (run.hasLocal())
        return;
    const QVariant receipt = run.data.value(QStringLiteral("receipt_number"));
    // Looks for an acknowledged receipt that already holds this number, for the two payment
    // entities alone.
    if ((run.entity == QStringLiteral("payment") || run.entity == QStringLiteral("supplier-payment")) &&
        DownloadValue::isText(receipt) &&
        ReceiptNumberStore::acknowledgedCollision(txn, run.entity, run.serverId, receipt.toString())) {
        // Receipt "R-15" of server record 42 becomes "R-15 [server 42]"; the server id keeps the
        // new number apart from that of another server record.
        run.changedReceipt = QStringLiteral("%1 [server %2]").arg(receipt.toString()).arg(run.serverId);
    }
    Row checked = run.data;
    if (!run.changedReceipt.isEmpty())
        checked.insert(QStringLiteral("receipt_number"), run.changedReceipt);
    // Checks the row with its changed receipt number, as it will be written; with the server's
    // number the collision just resolved would be found again.
    IdentityCollisionCheck::check(txn, run.entity, checked, run.serverId);
}

// A document a return or return credit holds may not change; at the version
// the shop holds, one whose fields and lines the snapshot proves unchanged
// takes the snapshot's proofs instead. Anything else fails as the hold does.
std::optional<DownloadItemResult> DownloadItemApplier::provenLockedDocument(Transaction &txn, const Run &run)
{
    if (!run.document || !run.hasLocal())
        return std::nullopt;
    const ReturnKind kind = run.entity == QStringLiteral("sale") ? ReturnKind::sale : ReturnKind::purchase;
    // assertSourceEditable throws a StateError when the document is held. Other kinds of failure
    // are not caught here and fail the record directly.
    try {
        ReturnStore::assertSourceEditable(txn, kind, run.localId);
    } catch (const StateError &) {
        // Short-circuits on purpose: lockedDocumentProven writes as it goes, so it must not start
        // for a different version.
        if (run.sameVersion && lockedDocumentProven(txn, run))
            return DownloadItemResult{DownloadItemResult::Kind::Applied, {}};
        throw;
    }
    return std::nullopt;
}

// Compares the header fields first and then the lines, and stores the new proofs if both agree. It
// may have written line pairs before it answers false; the caller then rethrows, and the savepoint
// in apply takes them back.
bool DownloadItemApplier::lockedDocumentProven(Transaction &txn, const Run &run)
{
    Row compared = run.data;
    // Payment figures and timestamps are left out of the comparison, so a difference in them does
    // not count as a change of the document.
    for (const char *key : {"received_amount", "advance_paid", "paid_amount", "balance_amount", "payment_status",
                            "payment_date", "created_at", "updated_at"}) {
        compared.remove(QString::fromLatin1(key));
    }
    // The stored row holds local ids, so the server's are translated first: customer 7 mapped to
    // local 3 is compared as 3. `run.data` itself stays untouched, as the line pairing below needs
    // the server ids.
    for (const auto &[column, through] : {std::pair{"customer_id", "customer"}, std::pair{"supplier_id", "supplier"},
                                          std::pair{"service_job_card_id", "job"}}) {
        const QString key = QString::fromLatin1(column);
        if (!compared.contains(key))
            continue;
        const auto localRef =
            DownloadMapping::local(txn, QString::fromLatin1(through),
                                   DownloadValue::reference(compared.value(key), key, run.entity, run.serverId));
        compared.insert(key, localRef ? QVariant(*localRef) : DownloadValue::null());
    }
    const Rows localRows = txn.rawQuery(
        QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(run.table)), {run.localId});
    if (localRows.size() != 1 ||
        !OfflineDocumentItemStore::matchesFields(localRows.first(), columns(txn, run.table, compared)))
        return false;
    rememberUnchangedDocument(txn, run.entity, run.localId, run.serverId, run.data, *run.item);
    // The pairing returns quietly when a line has no server id, so its success is read from the
    // stored pairs: three server lines need three rows. A document without lines proves nothing
    // and answers false.
    const qint64 serverLines = run.data.value(OfflineDocumentItemStore::lineTable(run.entity)).toList().size();
    const qint64 provenLines = txn.scalar(QStringLiteral("SELECT COUNT(*) FROM offline_document_items WHERE entity = ? "
                                                         "AND parent_local_id = ?"),
                                          {run.entity, run.localId})
                                   .toLongLong();
    if (serverLines <= 0 || provenLines != serverLines)
        return false;
    txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET server_version = ? WHERE entity = ? AND local_id = ?"),
                  {run.version, run.entity, run.localId});
    recordProofs(txn, run, run.localId);
    upsertMap(txn, run, run.localId, DownloadValue::null());
    deleteIssue(txn, run);
    return true;
}

// A reference the download cannot translate waits for review.
void DownloadItemApplier::refuseUnmappedReferences(Transaction &txn, const Run &run)
{
    for (const auto &key : m_shape.foreignKeys(txn, run.table)) {
        const QVariant value = run.data.value(key.column);
        // 0 is taken as "no reference", like null. Any other value in a foreign key that
        // translateReferences does not know would point at an unrelated local row.
        if (!DownloadValue::isNull(value) && !DownloadValue::same(value, 0) && !isReferenceColumn(key.column))
            throw StateError(QStringLiteral("Unmapped %1 reference requires review").arg(key.table));
    }
}

// Each server reference in the record replaced by its proven local row.
void DownloadItemApplier::translateReferences(Transaction &txn, Run &run)
{
    for (const auto &[column, through] : SyncEntityMap::referenceColumns()) {
        const QVariant value = run.data.value(column);
        if (DownloadValue::isNull(value))
            continue;
        const auto bill = DownloadValue::integer(value);
        // Payment bills below -999999999 are resolved by EsavaiDownloadStore instead of the
        // mapping: -1000000000 goes there, -999999999 does not. The customer id is read from
        // `run.data` as it stands, so whether it is already local depends on the order of
        // referenceColumns. A missing customer is passed as 0.
        if (run.entity == QStringLiteral("payment") && column == QStringLiteral("bill_id") && bill &&
            *bill < -999999999) {
            const auto customer = DownloadValue::integer(run.data.value(QStringLiteral("customer_id")));
            run.data.insert(column, EsavaiDownloadStore::localLedger(txn, *bill, customer.value_or(0)));
            continue;
        }
        const auto localRef =
            DownloadMapping::local(txn, through, DownloadValue::reference(value, column, run.entity, run.serverId));
        // Without a proven local row the link is cleared, because the server's id could name a
        // different local record.
        run.data.insert(column, localRef ? QVariant(*localRef) : DownloadValue::null());
    }
}

// The child rows the snapshot carries, their products and advances
// translated to local rows.
QList<DownloadItemApplier::ChildRows> DownloadItemApplier::childRows(Transaction &txn, const Run &run)
{
    QList<ChildRows> children;
    for (const ChildTable &child : kChildTables) {
        if (run.entity != QLatin1String(child.entity))
            continue;
        ChildRows rows{QString::fromLatin1(child.table), QString::fromLatin1(child.parentColumn), {}};
        // The rows sit in the record's data under the child table's own name. A missing or null
        // list is treated as an empty one.
        const QVariant list = run.data.value(rows.table);
        if (!DownloadValue::isNull(list) && !DownloadValue::isList(list))
            DownloadValue::wrongType(rows.table, run.entity, run.serverId, QStringLiteral("a list"));
        for (const QVariant &element : list.toList()) {
            if (!DownloadValue::isMap(element))
                DownloadValue::wrongType(rows.table, run.entity, run.serverId, QStringLiteral("a list of objects"));
            Row row = element.toMap();
            for (const auto &[column, through] :
                 {std::pair{"product_id", "product"}, std::pair{"advance_id", "staff-advance"}}) {
                const QString key = QString::fromLatin1(column);
                // Elsewhere an advance_id is left as the server sent it.
                if (key == QStringLiteral("advance_id") && rows.table != QStringLiteral("staff_payroll_advance_links"))
                    continue;
                if (DownloadValue::isNull(row.value(key)))
                    continue;
                const auto localRef =
                    DownloadMapping::local(txn, QString::fromLatin1(through),
                                           DownloadValue::reference(row.value(key), key, run.entity, run.serverId));
                row.insert(key, localRef ? QVariant(*localRef) : DownloadValue::null());
            }
            rows.rows.append(row);
        }
        // Added even without rows, so that writeChildRows still clears the stored children of a
        // record that has none now.
        children.append(rows);
    }
    return children;
}

// A product's stock: the server's unless the shop's changed apart from it
// (then the shop's stays, for review); a serialized product keeps the
// shop's. Answers the stock snapshot the mapping keeps next.
QVariant DownloadItemApplier::productStock(Transaction &txn, Run &run, bool &retained)
{
    // Null stands for "no stock known to agree with the server", while an invalid QVariant below
    // means that a value was missing.
    QVariant newSnapshot = DownloadValue::null();
    if (run.entity != QStringLiteral("product"))
        return newSnapshot;
    Row &data = run.data;
    const QString stockKey = QStringLiteral("stock");
    QVariant serverStock = data.contains(stockKey) ? data.value(stockKey) : QVariant();
    QVariant localStock = 0;
    if (run.hasLocal()) {
        const Rows rows = txn.rawQuery(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {run.localId});
        localStock = rows.isEmpty() ? QVariant() : rows.first().value(stockKey);
    }
    if (run.serialized) {
        // The local stock replaces the server's in the data, so the first comparison below
        // succeeds and `retained` stays false. With no server stock left, the mapping gets a null
        // snapshot.
        data.insert(stockKey, localStock.isValid() ? localStock : QVariant(0));
        serverStock = QVariant();
    }
    if (run.hasLocal()) {
        const QVariant snapshot = run.map ? run.map->value(QStringLiteral("stock_snapshot")) : QVariant();
        // The server's stock is taken when the local stock equals it or has not moved since the
        // last snapshot. With snapshot 10, local 10 and server 7, the product gets 7 and the next
        // snapshot is 7.
        if (DownloadValue::same(localStock, data.value(stockKey)) ||
            (run.map && !DownloadValue::isNull(snapshot) && DownloadValue::same(localStock, snapshot))) {
            newSnapshot = serverStock.isValid() ? serverStock : DownloadValue::null();
        } else {
            // With snapshot 10, local 8 and server 7, the product keeps 8 and the snapshot stays
            // 10. The difference therefore shows again at the next full pass, until the local
            // stock equals one of the two.
            data.insert(stockKey, localStock);
            newSnapshot = run.map ? snapshot : DownloadValue::null();
            retained = true;
        }
    } else {
        newSnapshot = serverStock.isValid() ? serverStock : DownloadValue::null();
    }
    return newSnapshot;
}

// The record, its child rows, its outbox row and its mapping written with
// the outbox triggers silent.
void DownloadItemApplier::writeSnapshot(Transaction &txn, const Run &run, const QList<ChildRows> &children,
                                        const QVariant &stockSnapshot)
{
    Row row = columns(txn, run.table, run.data);
    const QString receiptKey = QStringLiteral("receipt_number");
    if (!run.changedReceipt.isEmpty())
        row.insert(receiptKey, run.changedReceipt);
    // A supplier payment already held keeps the receipt number it has here; without the column the
    // update does not touch it.
    if (run.entity == QStringLiteral("supplier-payment") && run.hasLocal())
        row.remove(receiptKey);
    // When the original payment is to be preserved, its row is not written, but its outbox row and
    // mapping still move to this snapshot.
    const bool keepLocal = run.entity == QStringLiteral("payment") && run.hasLocal() &&
                           ReceiptNumberStore::preserveOriginal(txn, run.localId, run.serverId, run.data);

    // Lasts to the end of the method, so all the writes below are covered and the earlier flag is
    // back before apply releases the savepoint.
    ApplyingDownloadScope silenced(txn);
    // Goes first because the child rows, the outbox row and the mapping need the local id, which a
    // new record gets from its insert.
    const qint64 writtenId = writeRecord(txn, run, row, keepLocal);
    writeChildRows(txn, run, children, writtenId);
    writeOutboxRow(txn, run, writtenId);
    upsertMap(txn, run, writtenId, stockSnapshot);
    deleteIssue(txn, run);
}

qint64 DownloadItemApplier::writeRecord(Transaction &txn, const Run &run, const Row &row, bool keepLocal)
{
    if (!run.hasLocal())
        return txn.insert(run.table, row);
    // A sale writes only the columns whose stored value differs: an
    // unchanged number, customer or date leaves the bill's indexes, search
    // text and kept figures as they are.
    const Row changed =
        run.entity == QStringLiteral("sale") && !keepLocal ? differing(txn, run.table, run.localId, row) : row;
    // A sale equal to its stored row leaves nothing to set, so no update runs.
    if (!keepLocal && !changed.isEmpty())
        txn.update(run.table, changed, QStringLiteral("id = ?"), {run.localId});
    return run.localId;
}

// The child rows replace the stored ones; a document's lines each get their
// proven identity.
void DownloadItemApplier::writeChildRows(Transaction &txn, const Run &run, const QList<ChildRows> &children,
                                         qint64 writtenId)
{
    for (const ChildRows &child : children) {
        if (!txn.tableExists(child.table))
            continue;
        // Stored children are not matched with the new ones but removed and inserted afresh, so a
        // repeated download cannot double them.
        txn.rawUpdate(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                          .arg(SqlReader::quoteIdentifier(child.table), SqlReader::quoteIdentifier(child.parentColumn)),
                      {writtenId});
        // The remembered identities belong to the lines just deleted and must go with them.
        if (run.document)
            OfflineDocumentItemStore::clear(txn, run.entity, writtenId);
        for (Row line : child.rows) {
            // At this point the id is still the server's line id, not that of the local row about
            // to be inserted.
            const QVariant serverLineId = line.value(QStringLiteral("id"));
            line.insert(child.parentColumn, writtenId);
            const Row written = columns(txn, child.table, line);
            if (!run.document) {
                txn.insert(child.table, written);
                continue;
            }
            // The line's identity is proven on the row as the file keeps
            // it, which its insert answers.
            const auto integral = DownloadValue::integer(serverLineId);
            // An id such as 12.0 is passed on as the integer 12; one that is no integer goes
            // through as it was sent, and remember() gets to judge it.
            OfflineDocumentItemStore::remember(txn, run.entity, txn.insertReturningRow(child.table, written),
                                               integral ? QVariant(*integral) : serverLineId, writtenId, run.serverId,
                                               run.proof, run.version);
        }
    }
}

// The record synced at the snapshot's version.
void DownloadItemApplier::writeOutboxRow(Transaction &txn, const Run &run, qint64 writtenId)
{
    // Bound in the order download_proof, download_version, download_historical; both statements
    // below must keep these columns together in that order.
    const QVariantList proofs = {run.proof, run.version, run.historical ? 1 : 0};
    if (run.queue) {
        // Clearing the in-flight columns loses no local work, because readOutboxRow has refused a
        // row that was unsynced or still being sent.
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET server_id = ?, server_version = ?, "
                                     "status = 'synced', baseline = 0, message = '', inflight = NULL, "
                                     "inflight_revision = NULL, reconcile = 0, download_proof = ?, "
                                     "download_version = ?, download_historical = ? "
                                     "WHERE entity = ? AND local_id = ?"),
                      QVariantList{run.serverId, run.version} + proofs + QVariantList{run.entity, writtenId});
    } else {
        txn.rawInsert(QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, server_id, server_version, "
                                     "status, baseline, message, inflight, inflight_revision, reconcile, "
                                     "download_proof, download_version, download_historical) "
                                     "VALUES (?, ?, ?, ?, 'synced', 0, '', NULL, NULL, 0, ?, ?, ?)"),
                      QVariantList{run.entity, writtenId, run.serverId, run.version} + proofs);
    }
}

// An applied product whose serials or stock the shop must still reconcile.
DownloadItemResult DownloadItemApplier::reviewIssue(Transaction &txn, const Run &run, bool stockRetained)
{
    QString issue;
    // Tested first, since a serialized product keeps its local stock by rule and its serials are
    // what needs attention.
    if (run.serialized) {
        issue = QStringLiteral("Serial inventory requires reconciliation; product identity downloaded for historical "
                               "documents, local stock retained");
    } else if (stockRetained) {
        issue = QStringLiteral("Local stock changed independently; stock retained for inventory reconciliation");
    }
    // Follows writeSnapshot, whose deleteIssue would otherwise remove the new issue. While it
    // stays open, readMapping does not call the product unchanged. The result is still Applied,
    // with the issue as its message.
    if (!issue.isEmpty()) {
        txn.rawUpdate(QStringLiteral("INSERT OR REPLACE INTO offline_download_issues (entity, server_id, message) "
                                     "VALUES (?, ?, ?)"),
                      {run.entity, run.serverId, issue});
    }
    return {DownloadItemResult::Kind::Applied, issue};
}

} // namespace erp
