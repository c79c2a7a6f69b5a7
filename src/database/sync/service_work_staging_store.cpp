/*
 * Gets a job card's parts and labour to the server ahead of the invoice that uses them. stageJob
 * rewrites the outgoing job record and stamps it with the invoice id and a hash of the work;
 * acknowledge stores that pair in offline_job_work_stage and makes the job pending again.
 * beforeSale lets the invoice go only while the stored hash equals a fresh one, so a change to the
 * job's work in between calls for another staging round.
 */
#include "database/sync/service_work_staging_store.h"

#include "database/sqlite/transaction.h"
#include "database/sync/sync_dependency_pending.h"
#include "database/sync/sync_record_reader.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"

#include <nlohmann/json.hpp>

namespace erp {

namespace {

using Json = nlohmann::ordered_json;

// All three values have to match: work staged for another invoice, or before a later edit, does
// not count.
bool stageMatches(const SqlReader &txn, qint64 jobId, qint64 saleId, const QString &workHash)
{
    return txn
        .scalar(QStringLiteral("SELECT 1 FROM offline_job_work_stage WHERE job_local_id = ? AND "
                               "invoice_local_id = ? AND source_hash = ?"),
                {jobId, saleId, workHash})
        .isValid();
}

} // namespace

// Equal rows must give equal text: ordered_json keeps insertion order, columns follow the table
// and child rows follow their id. Renaming or reordering the keys below changes the hash, and
// stages already stored would stop matching.
QString ServiceWorkStagingStore::hash(const SqlReader &txn, qint64 jobId)
{
    const QString jobs = QStringLiteral("service_job_cards");
    const Rows job = SyncRecordReader::byId(txn, jobs, jobId);
    if (job.size() != 1)
        throw StateError(QStringLiteral("Job card of staged work was not found"));
    Json work = Json::object();
    work["job"] = SyncRecordReader::record(txn, jobs, job.first());
    work["parts"] =
        SyncRecordReader::children(txn, QStringLiteral("service_job_card_parts"), QStringLiteral("job_card_id"), jobId);
    work["labour"] = SyncRecordReader::children(txn, QStringLiteral("service_job_card_labour"),
                                                QStringLiteral("job_card_id"), jobId);
    return JsonWriter::sha256Hex(work);
}

// The tests run from "nothing to stage" through "must wait" to the rewrite, and the record is
// untouched until all of them have passed. Only the outgoing JSON changes; the job card's row
// keeps its real state.
void ServiceWorkStagingStore::stageJob(Transaction &txn, qint64 jobId, nlohmann::ordered_json &record)
{
    const Rows invoices = txn.rawQuery(
        QStringLiteral("SELECT id FROM bills WHERE service_job_card_id = ? AND bill_status = 'ACTIVE'"), {jobId});
    if (invoices.isEmpty())
        return;
    if (invoices.size() > 1)
        throw StateError(QStringLiteral("Multiple active service invoices require review"));
    const qint64 invoiceId = invoices.first().value(QStringLiteral("id")).toLongLong();
    const Rows queued = txn.rawQuery(
        QStringLiteral("SELECT status, inflight FROM offline_sync_queue WHERE entity = 'sale' AND local_id = ?"),
        {invoiceId});
    if (queued.size() != 1)
        throw SyncDependencyPending(QStringLiteral("Waiting for service invoice identity"));
    // With the invoice on the server the job card can go up as it really is, which is the final
    // upload of the sequence.
    if (queued.first().value(QStringLiteral("status")).toString() == QStringLiteral("synced"))
        return;
    const QVariant inflight = queued.first().value(QStringLiteral("inflight"));
    if (!inflight.isNull() && !inflight.toString().isEmpty())
        throw SyncDependencyPending(QStringLiteral("Waiting for the frozen service invoice acknowledgement"));
    const QString workHash = hash(txn, jobId);
    // This work is already acknowledged for this invoice, so the job now waits for the sale. Once
    // a part or labour row changes, the hash differs and a new staged record is built.
    if (stageMatches(txn, jobId, invoiceId, workHash))
        throw SyncDependencyPending(QStringLiteral("Waiting for the service invoice to consume acknowledged JC work"));

    record["invoice_number"] = "";
    record["invoice_status"] = "Not Invoiced";
    record["job_status"] = "Completed";
    Json parts = Json::array();
    for (const Json &part : record.value("parts", Json::array())) {
        Json copy = part;
        // Each part is shown as fully reserved: quantity 3 gives reserved_quantity 3, and a part
        // without a quantity gets null.
        copy["reserved_quantity"] = part.value("quantity", Json());
        parts.push_back(copy);
    }
    record["parts"] = parts;
    // acknowledge reads these three keys back from the envelope, so their names must stay the same
    // in both methods. The hash was computed from the database rows, not from the rewritten
    // record.
    record["_work_before_invoice"] = true;
    record["_work_invoice_local_id"] = invoiceId;
    record["_work_source_hash"] = workHash.toStdString();
}

// Hashes the job again at the moment of the sale. If a labour row was added after staging, the
// hashes differ and the invoice waits until the job has been staged anew.
void ServiceWorkStagingStore::beforeSale(Transaction &txn, qint64 jobId, qint64 saleId)
{
    if (!stageMatches(txn, jobId, saleId, hash(txn, jobId)))
        throw SyncDependencyPending(QStringLiteral("Waiting for complete JC parts/labour before posting its invoice"));
}

void ServiceWorkStagingStore::acknowledge(Transaction &txn, const nlohmann::ordered_json &envelope,
                                          const nlohmann::ordered_json &answer)
{
    if (envelope.value("entity", Json()) != "job")
        return;
    // Only a literal true asks for the second job upload; an absent key, null or 1 leaves this an
    // ordinary acknowledgement.
    const Json needs = answer.is_object() ? answer.value("needs_job_finalize", Json()) : Json();
    if (!needs.is_boolean() || !needs.get<bool>())
        return;
    const Json record = envelope.value("data", Json::object());
    // A request to finalize a job that was not sent in staged form is an error, raised before
    // anything is written.
    const Json staged = record.value("_work_before_invoice", Json());
    if (!staged.is_boolean() || !staged.get<bool>())
        throw StateError(QStringLiteral("Unexpected staged JC acknowledgement"));
    const Json jobId = envelope.value("local_id", Json());
    const Json invoiceId = record.value("_work_invoice_local_id", Json());
    const Json workHash = record.value("_work_source_hash", Json());
    if (!jobId.is_number_integer() || !invoiceId.is_number_integer() || !workHash.is_string())
        throw StateError(QStringLiteral("Unexpected staged JC acknowledgement"));
    txn.rawInsert(QStringLiteral("INSERT OR REPLACE INTO offline_job_work_stage "
                                 "(job_local_id, invoice_local_id, source_hash) VALUES (?, ?, ?)"),
                  {jobId.get<qint64>(), invoiceId.get<qint64>(), QString::fromStdString(workHash.get<std::string>())});
    // Needs the outbox row to be marked synced before this call, otherwise nothing is updated. The
    // revision guard leaves a row alone that has moved on: for an envelope of revision 4, a synced
    // row at 4 becomes pending at 5, while a row already at 5 stays as it is.
    txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET status = 'pending', revision = revision + 1 "
                                 "WHERE entity = 'job' AND local_id = ? AND revision = ? AND status = 'synced'"),
                  {jobId.get<qint64>(), envelope.value("revision", qint64(0))});
}

} // namespace erp
