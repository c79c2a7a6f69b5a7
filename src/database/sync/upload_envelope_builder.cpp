/*
 * Turns one outbox row into the JSON envelope that is uploaded for it. The constructor reads the
 * row's state flags; build() then loads the local record into m_record, adds child rows and entity
 * extras, gathers proofs of the rows it refers to in m_proofs, and wraps both in envelope(). The
 * steps share m_record, m_proofs and m_reconcile, so their order matters: product ids are mapped
 * before they are staged or proven, and the internal receipt step precedes envelope() because it
 * can switch m_reconcile on. A step that cannot go on throws, and no envelope results.
 */
#include "database/sync/upload_envelope_builder.h"

#include "database/esavai/esavai_upload_store.h"
#include "database/products/product_identity_store.h"
#include "database/sqlite/transaction.h"
#include "database/sync/historical_product_link_store.h"
#include "database/sync/service_work_staging_store.h"
#include "database/sync/sync_dependency_pending.h"
#include "database/sync/sync_entity_map.h"
#include "database/sync/sync_record_reader.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"

#include <QSet>

#include <cmath>

namespace erp {

namespace {

using Json = nlohmann::ordered_json;

// Internal receipts name an E-Sevai bill by a negative bill_id, -(offset + bill id).
// addInternalReceipt() takes the offset off again, so changing it would make stored references
// point at other bills.
constexpr qint64 kEsavaiOffset = 1000000000;
// addLineProofs() compares this exactly with the start of stored issue messages, so the wording
// must stay equal to what they begin with.
const QString kSerialIssue = QStringLiteral("Serial inventory requires reconciliation");

// Null and an empty string are empty; a blank or a number is not. Callers read with a null
// default, so a missing key counts as empty too.
bool emptyText(const Json &value)
{
    return value.is_null() || (value.is_string() && value.get<std::string>().empty());
}

bool emptyList(const Json &object, const char *key)
{
    return !object.contains(key) || object.at(key).is_null() || (object.at(key).is_array() && object.at(key).empty());
}

QVariant bindable(const Json &value)
{
    return SyncRecordReader::scalar(value);
}

bool hasText(const QVariant &value)
{
    return !value.isNull() && value.isValid() && !value.toString().isEmpty();
}

Json proofObject(const QVariant &serverId, const QString &version, bool historical, const QString &proof)
{
    Json out = Json::object();
    out["server_id"] = JsonWriter::value(serverId);
    out["version"] = version.toStdString();
    out["historical"] = historical;
    out["proof"] = proof.toStdString();
    return out;
}

// A real that is not finite has no JSON form; such a row needs a person.
void requireFinite(const Json &value)
{
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        throw StateError(QStringLiteral("Record holds a number that is not finite (infinite or not a number); "
                                        "review before sync"));
    }
    // Arrays and objects are walked to any depth, and iterating an object gives its values.
    // Without this check the JSON library would write an infinite number as null.
    if (value.is_structured()) {
        for (const Json &element : value)
            requireFinite(element);
    }
}

} // namespace

// Keeps references to txn and queued, so both must outlive the builder. A null baseline or
// reconcile reads as 0; only the value 1 turns the flag on.
UploadEnvelopeBuilder::UploadEnvelopeBuilder(Transaction &txn, const Row &queued, const UploadFlags &flags)
    : m_txn(txn), m_queued(queued), m_flags(flags)
{
    m_entity = queued.value(QStringLiteral("entity")).toString();
    m_localId = queued.value(QStringLiteral("local_id")).toLongLong();
    m_baseline = queued.value(QStringLiteral("baseline")).toLongLong() == 1;
    m_reconcile = queued.value(QStringLiteral("reconcile")).toLongLong() == 1;
    m_hasServerId = !queued.value(QStringLiteral("server_id")).isNull();
}

// True for baseline 0, reconcile 0 and a null server_id together. It decides whether a purchase
// sends full serial rows and whether line products are mapped.
bool UploadEnvelopeBuilder::isNewLocal() const
{
    return !m_baseline && !m_reconcile && !m_hasServerId;
}

// Meant to run once per builder: m_proofs and a changed m_reconcile are not reset, so a second
// call would start from what the first one left.
Json UploadEnvelopeBuilder::build()
{
    const SyncEntity *entity = SyncEntityMap::find(m_entity);
    if (!entity)
        throw StateError(QStringLiteral("Unsupported outbox entity"));
    if (m_entity == QStringLiteral("esavai")) {
        // The whole bill travels: header, lines and receipts.
        m_record = EsavaiUploadStore::contents(m_txn, m_localId);
        addEsavaiReceiptProofs();
    } else {
        const Rows rows = SyncRecordReader::byId(m_txn, entity->table, m_localId);
        // An outbox row can outlast its record; it then goes to review instead of uploading an
        // empty one.
        if (rows.isEmpty())
            throw StateError(QStringLiteral("Deleted local record requires review"));
        m_record = SyncRecordReader::record(m_txn, entity->table, rows.first());
    }

    // credit_days is dropped for every supplier, and for a purchase unless siteFundPurchaseSync is
    // on. Erasing a key that is not there does nothing.
    if (m_entity == QStringLiteral("supplier") ||
        (m_entity == QStringLiteral("purchase") && !m_flags.siteFundPurchaseSync)) {
        m_record.erase("credit_days");
    }
    if (m_entity == QStringLiteral("purchase"))
        addPurchase();
    else if (m_entity == QStringLiteral("sale"))
        addSale();
    else if (m_entity == QStringLiteral("purchase-order"))
        addPurchaseOrder();
    else if (m_entity == QStringLiteral("quotation"))
        m_record["items"] = SyncRecordReader::children(m_txn, QStringLiteral("quotation_items"),
                                                       QStringLiteral("quotation_id"), m_localId);
    else if (m_entity == QStringLiteral("job")) {
        m_record["parts"] = SyncRecordReader::children(m_txn, QStringLiteral("service_job_card_parts"),
                                                       QStringLiteral("job_card_id"), m_localId);
        m_record["labour"] = SyncRecordReader::children(m_txn, QStringLiteral("service_job_card_labour"),
                                                        QStringLiteral("job_card_id"), m_localId);
    } else if (m_entity == QStringLiteral("loan") && !m_baseline)
        addLoan();
    // Mapping comes first so that stageJob() and the proofs see the product ids that are really
    // sent. It also has to look at _serials before addLineProofs() can put its marker there,
    // because a non-empty list turns a mapped line into an error.
    mapLineProducts();
    addStaging();
    addReferenceProofs();
    addLineProofs();
    addEntityLinks();
    addInternalReceipt();
    Json out = envelope();
    // Checked on the finished envelope, so child rows are covered along with the record's own
    // numbers.
    requireFinite(out);
    return out;
}

// A new purchase sends each serial with its links and status and lists the items that have none;
// any other purchase sends just the serial numbers. Without a product_serials table there is no
// _serials key.
void UploadEnvelopeBuilder::addPurchase()
{
    if (m_flags.supplierPaymentSync && !m_baseline && !m_hasServerId) {
        const double paid =
            m_txn
                .scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(amount, 0)), 0) FROM supplier_payments "
                                       "WHERE purchase_bill_id = ?"),
                        {m_localId})
                .toDouble();
        const Json recorded = m_record.value("paid_amount", Json(0));
        const double expected = recorded.is_number() ? recorded.get<double>() : 0.0;
        // A difference of one hundredth passes, and 1e-9 absorbs binary rounding: 100.01 - 100.00
        // comes out slightly above 0.01 and would otherwise be refused. With 100.02 against 100.00
        // the row goes to review.
        if (std::fabs(paid - expected) > 0.01 + 1e-9)
            throw StateError(QStringLiteral("Purchase payment rows differ from paid amount; review before sync"));
        m_record["_supplier_payments_separate"] = true;
    }
    m_record["items"] = SyncRecordReader::children(m_txn, QStringLiteral("purchase_items"),
                                                   QStringLiteral("purchase_bill_id"), m_localId);
    if (!m_txn.tableExists(QStringLiteral("product_serials")))
        return;
    const bool fresh = isNewLocal();
    const QStringList columns =
        fresh ? QStringList{QStringLiteral("serial_number"),    QStringLiteral("barcode"),
                            QStringLiteral("purchase_bill_id"), QStringLiteral("purchase_item_id"),
                            QStringLiteral("product_id"),       QStringLiteral("status"),
                            QStringLiteral("sale_bill_id"),     QStringLiteral("service_job_card_id"),
                            QStringLiteral("customer_id")}
              : QStringList{QStringLiteral("serial_number")};
    const Rows serials = m_txn.rawQuery(
        QStringLiteral("SELECT * FROM product_serials WHERE purchase_bill_id = ? ORDER BY id"), {m_localId});
    Json list = Json::array();
    QSet<qint64> namedItems;
    for (const Row &serial : serials) {
        Json object = Json::object();
        for (const QString &column : columns)
            object[column.toStdString()] = JsonWriter::value(serial.value(column));
        list.push_back(object);
        const QVariant item = serial.value(QStringLiteral("purchase_item_id"));
        if (!item.isNull())
            namedItems.insert(item.toLongLong());
    }
    m_record["_serials"] = list;
    if (!fresh)
        return;
    // An item is listed when it has an integer id, no serial row names it and its own
    // serial_number is empty. With items 11, 12 and 13, a serial row for 11 and a serial_number on
    // 13, the list is [12]. An empty list is not sent.
    Json untracked = Json::array();
    for (const Json &item : m_record["items"]) {
        const Json itemId = item.value("id", Json());
        if (itemId.is_number_integer() && !namedItems.contains(itemId.get<qint64>()) &&
            emptyText(item.value("serial_number", Json()))) {
            untracked.push_back(itemId);
        }
    }
    if (!untracked.empty())
        m_record["_confirmed_untracked_purchase_items"] = untracked;
}

void UploadEnvelopeBuilder::addSale()
{
    m_record["items"] =
        SyncRecordReader::children(m_txn, QStringLiteral("bill_items"), QStringLiteral("bill_id"), m_localId);
    if (!m_txn.tableExists(QStringLiteral("product_serials")))
        return;
    Json list = Json::array();
    const Rows serials = m_txn.rawQuery(
        QStringLiteral("SELECT serial_number FROM product_serials WHERE sale_bill_id = ? ORDER BY id"), {m_localId});
    for (const Row &serial : serials) {
        Json object = Json::object();
        object["serial_number"] = JsonWriter::value(serial.value(QStringLiteral("serial_number")));
        list.push_back(object);
    }
    m_record["_serials"] = list;
}

void UploadEnvelopeBuilder::addPurchaseOrder()
{
    m_record["items"] = SyncRecordReader::children(m_txn, QStringLiteral("purchase_order_items"),
                                                   QStringLiteral("purchase_order_id"), m_localId);
    // Without the purchase_order_id column no bill can be tied to the order, so its status is left
    // alone.
    if (m_record.value("order_status", Json()) != "RECEIVED" ||
        !m_txn.columnSet(QStringLiteral("purchase_bills")).contains(QStringLiteral("purchase_order_id"))) {
        return;
    }
    // A received order whose purchase bill the server does not have yet is
    // still open there.
    const bool unsynced =
        m_txn
            .scalar(QStringLiteral("SELECT 1 FROM purchase_bills b LEFT JOIN offline_sync_queue q "
                                   "ON q.entity = 'purchase' AND q.local_id = b.id "
                                   "WHERE b.purchase_order_id = ? AND (q.local_id IS NULL OR q.server_id IS NULL "
                                   "OR q.status <> 'synced') LIMIT 1"),
                    {m_localId})
            .isValid();
    // One such bill is enough, and a bill with no outbox row counts through the LEFT JOIN. An
    // order with no bills gives no row and stays RECEIVED. Only the envelope's copy changes, not
    // the local order.
    if (unsynced)
        m_record["order_status"] = "OPEN";
}

// Counts active EMI payments whose outbox row is not baseline and has no server id. If three of
// five non-baseline payments have one, the count is 2. Payments without an outbox row are left out
// by the join.
void UploadEnvelopeBuilder::addLoan()
{
    const qint64 count =
        m_txn
            .scalar(QStringLiteral("SELECT COUNT(*) FROM loan_payments p JOIN offline_sync_queue q "
                                   "ON q.entity = 'loan-payment' AND q.local_id = p.id "
                                   "WHERE p.loan_id = ? AND p.payment_type = 'EMI PAYMENT' "
                                   "AND p.payment_status = 'ACTIVE' AND q.baseline = 0 AND q.server_id IS NULL"),
                    {m_localId})
            .toLongLong();
    m_record["_unposted_emi_count"] = count;
}

// Gives the lines of a new sale, purchase or job the product id that stockOwner() returns: product
// 12 owned by 7 is sent as 7. The local rows are not touched, and ids that are missing, not
// integers or below 1 stay as they are.
void UploadEnvelopeBuilder::mapLineProducts()
{
    const bool lined = m_entity == QStringLiteral("sale") || m_entity == QStringLiteral("purchase") ||
                       m_entity == QStringLiteral("job");
    if (!lined || !isNewLocal())
        return;
    for (const char *key : {"items", "parts"}) {
        if (!m_record.contains(key) || !m_record.at(key).is_array())
            continue;
        Json lines = Json::array();
        for (const Json &line : m_record.at(key)) {
            Json copy = line;
            const Json product = line.value("product_id", Json());
            if (product.is_number_integer() && product.get<qint64>() >= 1) {
                const qint64 owner = ProductIdentityStore::stockOwner(m_txn, product.get<qint64>());
                if (owner != product.get<qint64>()) {
                    // A line may not change product while serials are involved. One entry in the
                    // record's _serials is enough to refuse, even when this line carries no serial
                    // itself.
                    if (!emptyList(m_record, "_serials") || !emptyText(line.value("serial_number", Json())) ||
                        !emptyList(line, "serial_ids")) {
                        throw StateError(QStringLiteral("Serialized product identity needs explicit reconciliation"));
                    }
                    copy["product_id"] = owner;
                }
            }
            lines.push_back(copy);
        }
        m_record[key] = lines;
    }
}

// A job is staged on each build that gets past the first check, with or without a server id. A
// sale calls beforeSale() only while it has no server id and names its job by an integer.
void UploadEnvelopeBuilder::addStaging()
{
    if (!m_flags.serviceWorkStaging || m_baseline || m_reconcile)
        return;
    if (m_entity == QStringLiteral("job")) {
        ServiceWorkStagingStore::stageJob(m_txn, m_localId, m_record);
        return;
    }
    const Json job = m_record.value("service_job_card_id", Json());
    if (m_entity == QStringLiteral("sale") && job.is_number_integer() && !m_hasServerId)
        ServiceWorkStagingStore::beforeSale(m_txn, job.get<qint64>(), m_localId);
}

// Files the download proof of a referred-to record under "entity:id", such as "product:42".
// Without a usable proof nothing is added or thrown, so the reference travels unproven. Three
// lines with the same product leave one entry.
void UploadEnvelopeBuilder::dependencyProof(const QString &entity, const Json &id)
{
    if (id.is_null() || (id.is_number() && id.get<double>() == 0.0))
        return;
    const QVariant localId = bindable(id);
    if (!localId.isValid())
        return;
    const QString key = entity + QLatin1Char(':') + localId.toString();
    const Rows rows =
        m_txn.rawQuery(QStringLiteral("SELECT server_id, download_proof, download_version, download_historical "
                                      "FROM offline_sync_queue WHERE entity = ? AND local_id = ?"),
                       {entity, localId});
    // Proof and version count only as a pair; a row with just one of them is passed over.
    if (!rows.isEmpty() && hasText(rows.first().value(QStringLiteral("download_proof"))) &&
        hasText(rows.first().value(QStringLiteral("download_version")))) {
        const Row &row = rows.first();
        m_proofs[key.toStdString()] = proofObject(row.value(QStringLiteral("server_id")),
                                                  row.value(QStringLiteral("download_version")).toString(),
                                                  row.value(QStringLiteral("download_historical")).toLongLong() == 1,
                                                  row.value(QStringLiteral("download_proof")).toString());
        return;
    }
    // The second source is asked only for products of a baseline row, after the outbox gave no
    // complete proof.
    if (entity == QStringLiteral("product") && id.is_number_integer() && m_baseline) {
        if (const auto proof = HistoricalProductLinkStore::proof(m_txn, id.get<qint64>()))
            m_proofs[key.toStdString()] = proofObject(proof->serverId, proof->version, proof->historical, proof->proof);
    }
}

// Needs _payments in m_record, as at() throws without it. A server id alone gives no entry, since
// dependencyProof() also wants a proof and a version.
void UploadEnvelopeBuilder::addEsavaiReceiptProofs()
{
    // Receipts the server already knows are proven; the others travel inside
    // the bill.
    for (const Json &receipt : m_record.at("_payments")) {
        const QVariant id = bindable(receipt.value("id", Json()));
        if (!id.isValid())
            continue;
        const QVariant serverId = m_txn.scalar(
            QStringLiteral("SELECT server_id FROM offline_sync_queue WHERE entity = 'payment' AND local_id = ?"), {id});
        if (!serverId.isNull() && serverId.isValid())
            dependencyProof(QStringLiteral("payment"), receipt.at("id"));
    }
}

void UploadEnvelopeBuilder::addReferenceProofs()
{
    for (const auto &[column, entity] : SyncEntityMap::referenceColumns()) {
        if (m_record.contains(column.toStdString()))
            dependencyProof(entity, m_record.at(column.toStdString()));
    }
}

void UploadEnvelopeBuilder::addLineProofs()
{
    const bool sale = m_entity == QStringLiteral("sale");
    for (const char *key : {"items", "parts"}) {
        if (!m_record.contains(key) || !m_record.at(key).is_array())
            continue;
        for (const Json &line : m_record.at(key)) {
            const Json product = line.value("product_id", Json());
            dependencyProof(QStringLiteral("product"), product);
            if (!sale || product.is_null())
                continue;
            // The issue is found through the product's server id. Only the first 40 characters of
            // its message are compared, so text after the fixed sentence does not matter.
            const bool needsReconciliation =
                m_txn
                    .scalar(QStringLiteral("SELECT 1 FROM offline_sync_queue q JOIN offline_download_issues i "
                                           "ON i.entity = 'product' AND i.server_id = q.server_id "
                                           "WHERE q.entity = 'product' AND q.local_id = ? AND q.server_id IS NOT NULL "
                                           "AND substr(i.message, 1, ?) = ? LIMIT 1"),
                            {bindable(product), qint64(kSerialIssue.size()), kSerialIssue})
                    .isValid();
            if (needsReconciliation) {
                // One such product puts the marker in place of the whole list from addSale(), and
                // the collected numbers are not sent.
                Json marker = Json::object();
                marker["requires_serial_reconciliation"] = true;
                m_record["_serials"] = Json::array({marker});
            }
        }
    }
}

// Adds the lists that only payroll, crm and fund carry. For crm and fund a missing table gives an
// empty list, so the key is there either way. Payroll and fund also look up a proof for each
// linked row.
void UploadEnvelopeBuilder::addEntityLinks()
{
    if (m_entity == QStringLiteral("payroll")) {
        m_record["_advance_links"] = SyncRecordReader::children(m_txn, QStringLiteral("staff_payroll_advance_links"),
                                                                QStringLiteral("payroll_id"), m_localId);
        for (const Json &link : m_record["_advance_links"])
            dependencyProof(QStringLiteral("staff-advance"), link.value("advance_id", Json()));
    } else if (m_entity == QStringLiteral("crm")) {
        Json refs = Json::array();
        const QString table = QStringLiteral("crm_lead_conversion_history");
        if (m_txn.tableExists(table)) {
            for (const Row &row : m_txn.rawQuery(
                     QStringLiteral("SELECT * FROM crm_lead_conversion_history WHERE lead_id = ?"), {m_localId})) {
                refs.push_back(SyncRecordReader::record(m_txn, table, row));
            }
        }
        m_record["_conversion_refs"] = refs;
    } else if (m_entity == QStringLiteral("fund")) {
        Json ids = Json::array();
        if (m_txn.tableExists(QStringLiteral("staff_site_fund_expenses"))) {
            for (const Row &row : m_txn.rawQuery(
                     QStringLiteral("SELECT id FROM staff_site_fund_expenses WHERE site_fund_id = ? ORDER BY id"),
                     {m_localId})) {
                ids.push_back(row.value(QStringLiteral("id")).toLongLong());
            }
        }
        m_record["_entry_ids"] = ids;
        for (const Json &entryId : ids)
            dependencyProof(QStringLiteral("fund-entry"), entryId);
    }
}

void UploadEnvelopeBuilder::addInternalReceipt()
{
    const Json billId = m_record.value("bill_id", Json());
    if (m_entity != QStringLiteral("payment") || !billId.is_number_integer() || billId.get<qint64>() >= 0)
        return;
    const qint64 reference = billId.get<qint64>();
    // The range stands for bill ids 1 to 999999999: -1000000007 becomes 1000000007 - 1000000000 =
    // 7. A value outside it, such as -5, goes to review.
    if (reference > -1000000001 || reference < -1999999999)
        throw StateError(QStringLiteral("Internal receipt requires historical reconciliation"));
    const qint64 bill = -reference - kEsavaiOffset;
    const Rows queued = m_txn.rawQuery(
        QStringLiteral(
            "SELECT status, server_version FROM offline_sync_queue WHERE entity = 'esavai' AND local_id = ?"),
        {bill});
    // The receipt must not go before its bill. A bill without an outbox row passes here and is
    // judged by its mapping alone.
    if (!queued.isEmpty() && queued.first().value(QStringLiteral("status")).toString() != QStringLiteral("synced"))
        throw SyncDependencyPending(QStringLiteral("Waiting for E-Sevai bill and receipts to sync"));
    if (!m_txn.tableExists(QStringLiteral("esavai_download_map")))
        throw StateError(QStringLiteral("Waiting for proven E-Sevai bill identity to download"));
    // IS treats two nulls as equal, unlike =, so a receipt and a bill that both lack a customer
    // still match. A different customer gives no row, and the receipt waits.
    const Rows mappings =
        m_txn.rawQuery(QStringLiteral("SELECT m.server_id, m.source_version, m.download_proof, m.download_historical "
                                      "FROM esavai_download_map m JOIN esavai_bills b ON b.id = m.local_id "
                                      "WHERE m.local_id = ? AND b.customer_id IS ?"),
                       {bill, bindable(m_record.value("customer_id", Json()))});
    if (mappings.size() != 1)
        throw SyncDependencyPending(QStringLiteral("Waiting for proven E-Sevai bill/customer identity"));
    const Row &mapping = mappings.first();
    // If the versions differ, the mapping's proof belongs to another state of the bill than the
    // outbox knows, so the receipt waits until they agree.
    if (!queued.isEmpty() && mapping.value(QStringLiteral("source_version")).toString() !=
                                 queued.first().value(QStringLiteral("server_version")).toString()) {
        throw SyncDependencyPending(QStringLiteral("Waiting for the latest signed E-Sevai bill snapshot"));
    }
    Json esavai = Json::object();
    esavai["server_id"] = JsonWriter::value(mapping.value(QStringLiteral("server_id")));
    esavai["version"] = JsonWriter::value(mapping.value(QStringLiteral("source_version")));
    esavai["proof"] = JsonWriter::value(mapping.value(QStringLiteral("download_proof")));
    if (mapping.value(QStringLiteral("download_historical")).toLongLong() == 0)
        esavai["historical"] = false;
    m_record["_esavai_bill"] = esavai;
    // A baseline payment, or a bill with an outbox row, turns reconcile on. The change is made in
    // memory only, and envelope() reads it afterwards.
    m_reconcile = m_reconcile || m_baseline || !queued.isEmpty();
}

// ordered_json keeps keys in the order they are set. The text is hashed byte for byte, so moving a
// line here changes the hash of an otherwise equal envelope.
Json UploadEnvelopeBuilder::envelope()
{
    Json out = Json::object();
    out["device_id"] =
        m_txn.scalar(QStringLiteral("SELECT device_id FROM offline_sync_meta WHERE id = 1")).toString().toStdString();
    out["entity"] = m_entity.toStdString();
    out["local_id"] = m_localId;
    out["revision"] = m_queued.value(QStringLiteral("revision")).toLongLong();
    out["baseline"] = m_baseline;
    out["expected_version"] = JsonWriter::value(m_queued.value(QStringLiteral("server_version")));
    out["reconcile"] = m_reconcile;
    out["data"] = m_record;
    if (!m_proofs.empty())
        out["dependency_proofs"] = m_proofs;
    const QVariant proof = m_queued.value(QStringLiteral("download_proof"));
    // This is the row's own proof, apart from dependency_proofs. Without it none of the four
    // download keys is written; with it only the version can be missing.
    if (hasText(proof)) {
        out["download_proof"] = proof.toString().toStdString();
        const QVariant version = m_queued.value(QStringLiteral("download_version"));
        if (hasText(version))
            out["download_version"] = version.toString().toStdString();
        out["download_server_id"] = JsonWriter::value(m_queued.value(QStringLiteral("server_id")));
        out["download_historical"] = m_queued.value(QStringLiteral("download_historical")).toLongLong() == 1;
    }
    // A loan payment has its loan as parent, and a sale the service job it names. parent_version
    // is left out for other entities and when the parent has no outbox row.
    QString parentEntity;
    Json parentId;
    if (m_entity == QStringLiteral("loan-payment")) {
        parentEntity = QStringLiteral("loan");
        parentId = m_record.value("loan_id", Json());
    } else if (m_entity == QStringLiteral("sale") && !m_record.value("service_job_card_id", Json()).is_null()) {
        parentEntity = QStringLiteral("job");
        parentId = m_record.value("service_job_card_id", Json());
    }
    if (!parentEntity.isEmpty() && !parentId.is_null()) {
        const Rows parent = m_txn.rawQuery(
            QStringLiteral("SELECT server_version FROM offline_sync_queue WHERE entity = ? AND local_id = ?"),
            {parentEntity, bindable(parentId)});
        if (!parent.isEmpty())
            out["parent_version"] = JsonWriter::value(parent.first().value(QStringLiteral("server_version")));
    }
    return out;
}

} // namespace erp
