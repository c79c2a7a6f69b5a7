/*
 * Runs the upload outbox, from choosing pending rows to recording what the server answered. A
 * row's envelope is frozen into inflight together with the revision it was built from, and stays
 * there until it is acknowledged or released, so that a retry repeats the same text. Comparing
 * that revision with the current one shows whether the row was edited while its upload was under
 * way. The page methods handle many rows in one transaction, with savepoints to keep one bad row
 * from undoing the others. Further methods bind the file to a device and settle rows that wait for
 * review.
 */
#include "database/sync/offline_sync_store.h"

#include "database/sqlite/database.h"
#include "database/sync/applying_download_scope.h"
#include "database/sync/offline_sync_status_tally.h"
#include "database/sync/service_work_staging_store.h"
#include "database/sync/sync_dependency_pending.h"
#include "database/sync/sync_entity_map.h"
#include "database/sync/sync_record_reader.h"
#include "database/sync/upload_envelope_builder.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"

#include <QElapsedTimer>

#include <openssl/rand.h>

namespace erp {

namespace {

// Builds a sort key in SQL, such as "(CASE entity WHEN 'x' THEN 3 ELSE 17 END)".
QString entityPriorityExpression()
{
    QString sql = QStringLiteral("(CASE entity");
    for (const SyncEntity &entity : SyncEntityMap::entities()) {
        // Entities of priority 17 need no branch, as ELSE gives them the same value; the two
        // numbers must change together.
        if (entity.priority != 17)
            sql += QStringLiteral(" WHEN '%1' THEN %2").arg(entity.name).arg(entity.priority);
    }
    return sql + QStringLiteral(" ELSE 17 END)");
}

// Queues a row again after its own acknowledgement. The revision and status tests leave a row
// alone that was edited meanwhile, since that one is already pending.
void rependIfSynced(Transaction &txn, const QString &entity, qint64 localId, qint64 revision)
{
    txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET status = 'pending', revision = revision + 1 "
                                 "WHERE entity = ? AND local_id = ? AND revision = ? AND status = 'synced'"),
                  {entity, localId, revision});
}

// A missing key, or JSON that is no object, gives an invalid QVariant instead of an exception.
QVariant jsonScalar(const nlohmann::ordered_json &json, const char *key)
{
    if (!json.is_object() || !json.contains(key))
        return {};
    return SyncRecordReader::scalar(json.at(key));
}

// Counting a whole status walks its index entries, which on a large queue
// takes tens of milliseconds. The statuses are found by index seeks; every
// status but a large one is counted exactly, and a single large one is the
// rest of the table's row count, which SQLite reads from the b-tree cheaply.
QMap<QString, qint64> queueStatusCounts(const SqlReader &db)
{
    constexpr qint64 kExactUpTo = 20000;
    // Each step seeks the smallest status above the last one. With pending and synced in the table
    // it yields those two and then null, which ends the recursion and is filtered out.
    const Rows statuses =
        db.rawQuery(QStringLiteral("WITH RECURSIVE s(status) AS (SELECT MIN(status) FROM offline_sync_queue UNION ALL "
                                   "SELECT (SELECT MIN(status) FROM offline_sync_queue WHERE status > s.status) FROM s "
                                   "WHERE s.status IS NOT NULL) SELECT status FROM s WHERE status IS NOT NULL"));
    QMap<QString, qint64> out;
    QStringList large;
    qint64 counted = 0;
    for (const Row &row : statuses) {
        const QString status = row.value(QStringLiteral("status")).toString();
        // The inner LIMIT stops the walk at 20001 entries: enough to know that a status is large
        // without reading all of it.
        const qint64 n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM offline_sync_queue "
                                                  "INDEXED BY idx_offline_sync_status WHERE status = ? LIMIT ?)"),
                                   {status, kExactUpTo + 1})
                             .toLongLong();
        if (n > kExactUpTo) {
            large << status;
        } else {
            out.insert(status, n);
            counted += n;
        }
    }
    // With 1,000,500 rows in total and 500 of them counted under small statuses, the one large
    // status must hold 1,000,000.
    if (large.size() == 1) {
        out.insert(large.first(),
                   db.scalar(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue")).toLongLong() - counted);
        return out;
    }
    // Two or more large statuses cannot be told apart by subtraction, so each is counted in full.
    for (const QString &status : large) {
        out.insert(status,
                   db.scalar(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE status = ?"), {status})
                       .toLongLong());
    }
    return out;
}

// The text "true" and the number 1 do not count, and a missing key is false.
bool isExactlyTrue(const nlohmann::ordered_json &json, const char *key)
{
    return json.is_object() && json.contains(key) && json.at(key).is_boolean() && json.at(key).get<bool>();
}

// Puts the row behind every other in attempt order.
void moveToBack(Transaction &txn, const QString &entity, qint64 localId)
{
    // With a highest sequence of 41 the row gets 42, so pending offers it after the rows not tried
    // since.
    txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET attempt_sequence = "
                                 "(SELECT COALESCE(MAX(attempt_sequence), 0) + 1 FROM offline_sync_queue) "
                                 "WHERE entity = ? AND local_id = ?"),
                  {entity, localId});
}

// The row's frozen envelope, built and stored when it has none yet.
UploadEnvelope freeze(Transaction &txn, const QString &entity, qint64 localId, const UploadFlags &flags,
                      bool &frozenHere)
{
    // The row is read again here, so an envelope never rests on column values the caller read
    // earlier.
    frozenHere = false;
    const Rows current = txn.rawQuery(
        QStringLiteral("SELECT * FROM offline_sync_queue WHERE entity = ? AND local_id = ?"), {entity, localId});
    if (current.isEmpty())
        throw StateError(QStringLiteral("Outbox row was not found"));
    const Row &queued = current.first();
    const QVariant inflight = queued.value(QStringLiteral("inflight"));
    // An envelope already stored is returned as it is, even if the row was edited since; the newer
    // revision goes out after this one is acknowledged.
    if (!inflight.isNull() && !inflight.toString().isEmpty()) {
        UploadEnvelope frozen;
        frozen.text = inflight.toString().toUtf8();
        frozen.json = nlohmann::ordered_json::parse(frozen.text.toStdString());
        return frozen;
    }
    UploadEnvelope built;
    built.json = UploadEnvelopeBuilder(txn, queued, flags).build();
    built.text = JsonWriter::write(built.json);
    // inflight_revision keeps the revision the envelope was built from. acknowledgeIn needs it to
    // match an answer to its upload.
    txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET inflight = ?, inflight_revision = ? "
                                 "WHERE entity = ? AND local_id = ?"),
                  {QString::fromUtf8(built.text), queued.value(QStringLiteral("revision")), entity, localId});
    // Set only when this call stored the envelope; settlePage uses it to decide whether an unsent
    // envelope may be dropped.
    frozenHere = true;
    return built;
}

// Shared by acknowledge and settlePage, which supply the transaction. The row is found through the
// envelope's own entity, local_id and revision.
void acknowledgeIn(Transaction &txn, const nlohmann::ordered_json &envelope, const nlohmann::ordered_json &answer)
{
    const QString entity = jsonScalar(envelope, "entity").toString();
    const QVariant localId = jsonScalar(envelope, "local_id");
    const QVariant revision = jsonScalar(envelope, "revision");
    // Say revision 4 was sent. If the row is still at 4 it becomes synced; if an edit made it 5 it
    // becomes pending, so the edit is uploaded next. A repeated answer finds inflight_revision
    // already null and changes nothing.
    const int changed = txn.rawUpdate(
        QStringLiteral("UPDATE offline_sync_queue SET server_id = ?, server_version = ?, baseline = 0, "
                       "status = CASE WHEN revision = ? THEN 'synced' ELSE 'pending' END, inflight = NULL, "
                       "inflight_revision = NULL, message = '', reconcile = 0 "
                       "WHERE entity = ? AND local_id = ? AND inflight_revision = ?"),
        {jsonScalar(answer, "id"), jsonScalar(answer, "version"), revision, entity, localId, revision});
    // Skipped when no row matched, so a late or repeated answer does not reach the staging store.
    if (changed > 0)
        ServiceWorkStagingStore::acknowledge(txn, envelope, answer);
    // The server asks for a second step, so the row just marked synced goes back to pending under
    // a new revision.
    if (entity == QStringLiteral("fund") && isExactlyTrue(answer, "needs_finalize"))
        rependIfSynced(txn, entity, localId.toLongLong(), revision.toLongLong());
    // The upload also changed its parent on the server, so the parent's queue row takes over the
    // new version. This needs parent_version on both sides, in the envelope and in the answer.
    const QVariant answerParent = jsonScalar(answer, "parent_version");
    const bool envelopeHasParent = envelope.is_object() && envelope.contains("parent_version");
    if (answer.is_object() && answer.contains("parent_version") && envelopeHasParent) {
        const bool sale = entity == QStringLiteral("sale");
        const nlohmann::ordered_json data = envelope.value("data", nlohmann::ordered_json::object());
        const QVariant parentId = jsonScalar(data, sale ? "service_job_card_id" : "loan_id");
        // The parent is updated only while it holds the version the envelope was built on; a
        // version stored since then is kept. IS is used because = would never match a null version
        // with a null one.
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET server_version = ? "
                                     "WHERE entity = ? AND local_id = ? AND server_version IS ?"),
                      {answerParent, sale ? QStringLiteral("job") : QStringLiteral("loan"), parentId,
                       jsonScalar(envelope, "parent_version")});
    }
}

// Conflict wins over review, and with neither flag the row stays pending for another try. The
// frozen envelope is not touched here.
void failIn(Transaction &txn, const QString &entity, qint64 localId, const QString &message, bool conflict, bool review)
{
    const QString status = conflict ? QStringLiteral("conflict")
                           : review ? QStringLiteral("review")
                                    : QStringLiteral("pending");
    txn.rawUpdate(
        QStringLiteral("UPDATE offline_sync_queue SET status = ?, message = ? WHERE entity = ? AND local_id = ?"),
        {status, message, entity, localId});
}

} // namespace

// Built once, on first use, and shared by later calls.
const QString &OfflineSyncStore::priorityExpression()
{
    static const QString expression = entityPriorityExpression();
    return expression;
}

QString OfflineSyncStore::copiedDatabaseMessage()
{
    return QStringLiteral("Database restored/copied from another installation. Reconcile source identity before "
                          "syncing.");
}

// 24 random bytes give an id of 48 hex characters.
QString OfflineSyncStore::newDeviceId()
{
    unsigned char bytes[24];
    // RAND_bytes reports success only with 1. On anything else the buffer must not be used, so no
    // id is made.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw GeneralError(QStringLiteral("Secure random source is unavailable"));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
}

Rows OfflineSyncStore::pending(const std::optional<QStringList> &entities) const
{
    // INDEXED BY makes the statement fail if the index cannot be used, instead of quietly scanning
    // the whole queue.
    QString sql = QStringLiteral("SELECT * FROM offline_sync_queue INDEXED BY idx_offline_sync_pending "
                                 "WHERE status = 'pending'");
    QVariantList args;
    if (entities) {
        // An empty list asks for no entity and gets no rows, unlike a missing list, which asks for
        // all of them. It also avoids building an empty IN ().
        if (entities->isEmpty())
            return {};
        QStringList marks;
        for (const QString &entity : *entities) {
            marks << QStringLiteral("?");
            args << entity;
        }
        sql += QStringLiteral(" AND entity IN (") + marks.join(QLatin1Char(',')) + u')';
    }
    // The attempt order comes first, so a row that keeps failing cannot hold up the others.
    // Priority and local_id only settle ties.
    sql += QStringLiteral(" ORDER BY attempt_sequence, %1, local_id LIMIT 100").arg(priorityExpression());
    return m_database.rawQuery(sql, args);
}

// Takes just the entity and local_id from the row. An error from building the envelope reaches the
// caller, whereas preparePage records it as a refusal.
UploadEnvelope OfflineSyncStore::prepare(const Row &row, const UploadFlags &flags)
{
    const QString entity = row.value(QStringLiteral("entity")).toString();
    const qint64 localId = row.value(QStringLiteral("local_id")).toLongLong();
    // The move to the back commits on its own: a row that waits keeps its new
    // place, so the rows behind it reach the next batch.
    m_database.transaction([&](Transaction &txn) { moveToBack(txn, entity, localId); });
    return m_database.transaction([&](Transaction &txn) {
        bool frozenHere = false;
        return freeze(txn, entity, localId, flags, frozenHere);
    });
}

namespace {

// Later picks transactionSyncedLater. Only one branch runs, so the body is forwarded once.
template <typename Body> void commitPage(Database &db, PageCommit commit, Body &&body)
{
    if (commit == PageCommit::Later)
        db.transactionSyncedLater(std::forward<Body>(body));
    else
        db.transaction(std::forward<Body>(body));
}

} // namespace

// Prepares the leading rows that share the first row's entity. For sale, sale, loan, sale the page
// holds the first two. The rows are not moved back in the attempt order here; settlePage does that
// once the outcome is known.
std::vector<PreparedUpload> OfflineSyncStore::preparePage(const Rows &rows, const UploadFlags &flags,
                                                          std::chrono::milliseconds budget, qsizetype limit,
                                                          PageCommit commit)
{
    std::vector<PreparedUpload> page;
    if (rows.isEmpty())
        return page;
    const QString entity = rows.first().value(QStringLiteral("entity")).toString();
    QElapsedTimer clock;
    clock.start();
    commitPage(m_database, commit, [&](Transaction &txn) {
        for (const Row &row : rows) {
            if (row.value(QStringLiteral("entity")).toString() != entity || qsizetype(page.size()) >= limit)
                break;
            // The time budget is checked only after the page has a row, so one slow row cannot
            // leave every page empty.
            if (!page.empty() && clock.elapsed() >= budget.count())
                break;
            PreparedUpload prepared;
            prepared.row = row;
            // A refused row leaves nothing behind; the rest of the page stands.
            txn.execute(QStringLiteral("SAVEPOINT upload_row"));
            try {
                prepared.envelope =
                    freeze(txn, entity, row.value(QStringLiteral("local_id")).toLongLong(), flags, prepared.frozenHere);
                txn.execute(QStringLiteral("RELEASE upload_row"));
            } catch (const ErpError &error) {
                // ROLLBACK TO undoes the work but keeps the savepoint open, so RELEASE must follow
                // or the next row would nest inside it.
                txn.execute(QStringLiteral("ROLLBACK TO upload_row"));
                txn.execute(QStringLiteral("RELEASE upload_row"));
                prepared.refusal = error.message();
                // A row that waits for another one is merely not ready yet; any other refusal is
                // marked for review.
                prepared.review = dynamic_cast<const SyncDependencyPending *>(&error) == nullptr;
                // The rollback removed any envelope stored for this row, so there is none for
                // settlePage to drop.
                prepared.frozenHere = false;
            }
            // Refused rows join the page too, because settlePage pairs rows and outcomes by index.
            page.push_back(std::move(prepared));
        }
    });
    return page;
}

// Records a page's outcomes in one transaction. Untouched rows keep their place in the attempt
// order; the others move to the back, whatever came of them.
void OfflineSyncStore::settlePage(const std::vector<PreparedUpload> &page, const std::vector<UploadOutcome> &outcomes,
                                  PageCommit commit)
{
    // Checked before the transaction starts, so a mismatch changes no row.
    if (outcomes.size() != page.size())
        throw ArgumentError(QStringLiteral("Every row of an upload page needs its outcome"));
    commitPage(m_database, commit, [&](Transaction &txn) {
        for (std::size_t i = 0; i < page.size(); ++i) {
            const PreparedUpload &prepared = page[i];
            const UploadOutcome &outcome = outcomes[i];
            const QString entity = prepared.row.value(QStringLiteral("entity")).toString();
            const qint64 localId = prepared.row.value(QStringLiteral("local_id")).toLongLong();
            if (outcome.kind == UploadOutcome::Kind::Untouched) {
                // Never sent, so nobody has seen this envelope: the row is
                // built afresh when the upload reaches it.
                if (prepared.frozenHere && prepared.envelope) {
                    // An envelope frozen in an earlier round stays, as it may have been sent then.
                    // Comparing the text makes sure that only this page's envelope is cleared.
                    txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET inflight = NULL, inflight_revision = "
                                                 "NULL WHERE entity = ? AND local_id = ? AND inflight = ?"),
                                  {entity, localId, QString::fromUtf8(prepared.envelope->text)});
                }
                continue;
            }
            moveToBack(txn, entity, localId);
            if (outcome.kind == UploadOutcome::Kind::Acknowledged && prepared.envelope) {
                // If acknowledging fails halfway, only this row's changes are undone and the page
                // goes on.
                txn.execute(QStringLiteral("SAVEPOINT upload_ack"));
                try {
                    acknowledgeIn(txn, prepared.envelope->json, outcome.answer);
                    txn.execute(QStringLiteral("RELEASE upload_ack"));
                } catch (const ErpError &error) {
                    txn.execute(QStringLiteral("ROLLBACK TO upload_ack"));
                    txn.execute(QStringLiteral("RELEASE upload_ack"));
                    // The rollback brought the envelope back, so the row goes to review with what
                    // was sent still stored.
                    failIn(txn, entity, localId, error.message(), false, true);
                }
            } else if (outcome.kind == UploadOutcome::Kind::Failed) {
                failIn(txn, entity, localId, outcome.message, outcome.conflict, outcome.review);
                // Without a release the next attempt sends the same envelope again; after it,
                // freeze builds a new one from the current row.
                if (outcome.release) {
                    txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET inflight = NULL, inflight_revision = "
                                                 "NULL WHERE entity = ? AND local_id = ?"),
                                  {entity, localId});
                }
            }
        }
    });
}

// Unlike settlePage, an error here is passed to the caller and does not put the row into review.
void OfflineSyncStore::acknowledge(const nlohmann::ordered_json &envelope, const nlohmann::ordered_json &answer)
{
    m_database.transaction([&](Transaction &txn) { acknowledgeIn(txn, envelope, answer); });
}

// Leaves both the place in the attempt order and the frozen envelope as they are.
void OfflineSyncStore::fail(const Row &row, const QString &message, bool conflict, bool review)
{
    m_database.transaction([&](Transaction &txn) {
        failIn(txn, row.value(QStringLiteral("entity")).toString(), row.value(QStringLiteral("local_id")).toLongLong(),
               message, conflict, review);
    });
}

QMap<QString, qint64> OfflineSyncStore::counts() const
{
    // The tally answers from a handful of rows; a file without it is counted.
    const std::optional<QMap<QString, qint64>> tallied = OfflineSyncStatusTally::counts(m_database);
    QMap<QString, qint64> out = tallied ? *tallied : queueStatusCounts(m_database);
    // Adds to what is there: 3 pending queue rows and 2 pending returns make 5.
    const auto add = [&](const QString &sql) {
        for (const Row &row : m_database.rawQuery(sql)) {
            out[row.value(QStringLiteral("status")).toString()] += row.value(QStringLiteral("n")).toLongLong();
        }
    };
    for (const char *table : {"document_returns", "return_credit_allocations"}) {
        const QString name = QString::fromLatin1(table);
        // A table without a sync_status column is skipped, since the grouped query would fail on
        // it.
        if (m_database.columnSet(name).contains(QStringLiteral("sync_status"))) {
            add(QStringLiteral("SELECT sync_status AS status, COUNT(*) AS n FROM %1 GROUP BY sync_status")
                    .arg(SqlReader::quoteIdentifier(name)));
        }
    }
    return out;
}

// An empty queue gives 0. moveToBack hands out one more than this value.
qint64 OfflineSyncStore::largestAttemptSequence() const
{
    return m_database.scalar(QStringLiteral("SELECT COALESCE(MAX(attempt_sequence), 0) FROM offline_sync_queue"))
        .toLongLong();
}

void OfflineSyncStore::bindInstallation(const QString &deviceId)
{
    m_database.transaction([&](Transaction &txn) {
        const Rows meta =
            txn.rawQuery(QStringLiteral("SELECT device_id, endpoint FROM offline_sync_meta WHERE id = 1"));
        if (meta.isEmpty())
            throw StateError(QStringLiteral("Sync metadata is missing"));
        // The usual case: the file already belongs to this device, and nothing is written.
        if (meta.first().value(QStringLiteral("device_id")).toString() == deviceId)
            return;
        // Stored before the checks below, so the rows are judged once per change of device: the
        // next call with the same id returns above.
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_meta SET device_id = ? WHERE id = 1"), {deviceId});
        // A file that never reached a server is this shop's own offline work,
        // however much of it there is: adopted, so that it uploads. Only a
        // row the server knows (its id, version or download proof, or marked
        // synced) shows that the file was connected from somewhere else.
        const bool neverConnected = meta.first().value(QStringLiteral("endpoint")).toString().isEmpty();
        const bool nothingFromAServer =
            txn.scalar(QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM offline_sync_queue WHERE server_id IS NOT NULL "
                                      "OR server_version IS NOT NULL OR download_proof IS NOT NULL "
                                      "OR status = 'synced')"))
                .toLongLong() == 1;
        // Both must hold. An endpoint alone, or a single row known to a server, sends the file to
        // review.
        if (neverConnected && nothingFromAServer)
            return;
        // There is no WHERE: every queue row goes to review, and envelopes frozen under the former
        // device id are dropped.
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET status = 'review', message = ?, inflight = NULL, "
                                     "inflight_revision = NULL"),
                      {copiedDatabaseMessage()});
    });
}

// Puts a reviewed row back in the queue, marked with reconcile. Clearing inflight_revision means
// that a late answer to the old envelope no longer matches, and the status test leaves rows in
// other states alone.
void OfflineSyncStore::checkReconciled(const QString &entity, qint64 localId)
{
    m_database.transaction([&](Transaction &txn) {
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET status = 'pending', reconcile = 1, "
                                     "revision = revision + 1, inflight = NULL, inflight_revision = NULL "
                                     "WHERE entity = ? AND local_id = ? AND status IN ('review', 'conflict')"),
                      {entity, localId});
    });
}

// Discards queue rows of loans that were deleted locally and that no server has known, and returns
// how many. It joins the caller's transaction.
int OfflineSyncStore::retireDeletedHistoricalLoans(Transaction &txn)
{
    // A file that lacks one of these tables has nothing to retire, and the query below would fail
    // on it.
    for (const char *table : {"loans", "loan_payments", "offline_sync_queue"}) {
        if (!txn.tableExists(QString::fromLatin1(table)))
            return 0;
    }
    // The row must carry no server id, version or proof, and both the loan and its payments must
    // be gone; one payment left is enough to keep the row.
    const Rows rows = txn.rawQuery(
        QStringLiteral("SELECT q.local_id, q.inflight FROM offline_sync_queue q WHERE q.entity = 'loan' "
                       "AND q.status IN ('review', 'conflict') AND q.server_id IS NULL AND q.server_version IS NULL "
                       "AND q.download_proof IS NULL AND (q.baseline = 1 OR q.reconcile = 1) "
                       "AND NOT EXISTS (SELECT 1 FROM loans l WHERE l.id = q.local_id) "
                       "AND NOT EXISTS (SELECT 1 FROM loan_payments p WHERE p.loan_id = q.local_id)"));
    int retired = 0;
    for (const Row &row : rows) {
        const qint64 localId = row.value(QStringLiteral("local_id")).toLongLong();
        const QVariant inflight = row.value(QStringLiteral("inflight"));
        if (!inflight.isNull()) {
            // Parsing without exceptions turns damaged text into a value that is no object, so
            // such a row is skipped and stays in review.
            const auto json = nlohmann::ordered_json::parse(inflight.toString().toStdString(), nullptr, false);
            if (!json.is_object() || json.value("entity", nlohmann::ordered_json()) != "loan")
                continue;
            // The envelope must name this very loan; a mismatch leaves the row for a person to
            // judge.
            const auto id = json.value("local_id", nlohmann::ordered_json());
            if (!id.is_number_integer() || id.get<qint64>() != localId)
                continue;
            if (!isExactlyTrue(json, "baseline") && !isExactlyTrue(json, "reconcile"))
                continue;
            // An expected version or a download proof means that the envelope was built against a
            // server loan, so the row is kept.
            if ((json.contains("expected_version") && !json.at("expected_version").is_null()) ||
                (json.contains("download_proof") && !json.at("download_proof").is_null())) {
                continue;
            }
        }
        // The envelope stays in the row, as the message promises. The update repeats the status
        // and server id tests and adds the rows it really changed.
        retired += txn.rawUpdate(
            QStringLiteral("UPDATE offline_sync_queue SET status = 'discarded', message = ? WHERE entity = 'loan' "
                           "AND local_id = ? AND status IN ('review', 'conflict') AND server_id IS NULL"),
            {QStringLiteral("Deleted local-only historical loan; queue snapshot retained for audit. No server loan "
                            "or payment changed."),
             localId});
    }
    return retired;
}

void OfflineSyncStore::updateLoanAfterPayment(Transaction &txn, qint64 loanId, const QVariantMap &values)
{
    // A named object, so that the scope lasts until the function returns and covers the update; a
    // temporary would end at once.
    ApplyingDownloadScope silent(txn);
    // An empty map has no column to set, so no statement is run.
    if (!values.isEmpty())
        txn.update(QStringLiteral("loans"), values, QStringLiteral("id = ?"), {loanId});
}

} // namespace erp
