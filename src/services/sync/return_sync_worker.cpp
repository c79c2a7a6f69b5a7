/*
 * Sends pending return notes and then credit allocations to the server one at a time, and fetches
 * one page per download stream to apply item by item. Each operation hands a shared Task from
 * callback to callback, and the callbacks hold the worker alive. The capability answer kept by
 * available() decides whether the credit half of both directions runs, so that call comes first. A
 * StateError from a store concerns one document or item: its sentence goes to a table and the work
 * continues. When the session is no longer current, the operation ends without an error and leaves
 * the rest for a later cycle.
 */
#include "services/sync/return_sync_worker.h"

#include "database/accounts/money_ledger.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_future.h"
#include "database/sqlite/database.h"
#include "utils/erp_error.h"

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// Limits each kind separately. With 70 pending return notes, one upload() takes the 50 lowest ids
// and the other 20 wait.
constexpr int kUploadBatch = 50;

// One download stream: the name is the key of its cursor row, path and kind form the request, and
// idKey names the item field that holds the server id.
struct Stream {
    const char *name;
    const char *path;
    const char *kind;
    const char *idKey;
    // Keeps returns and credits of the same kind apart in return_download_issues. If both used
    // "sale", applying credit 7 would also delete the issue of return 7.
    const char *issueKind;
};

// The return streams must stay in front, because downloadStream cuts the table after
// kReturnStreams entries when credits are off. A renamed stream no longer finds its stored cursor
// and starts from 0.
const Stream kStreams[] = {
    {"return-sale", "document-returns/download", "sale", "server_return_id", "sale"},
    {"return-purchase", "document-returns/download", "purchase", "server_return_id", "purchase"},
    {"credit-sale", "return-credits/download", "sale", "server_allocation_id", "credit-sale"},
    {"credit-purchase", "return-credits/download", "purchase", "server_allocation_id", "credit-purchase"},
};
// Number of leading kStreams entries that carry return notes; change it together with the table.
constexpr int kReturnStreams = 2;

// Accepts only a JSON boolean. A missing key, the number 1 or the text "true" leaves a feature off
// instead of throwing.
bool isTrue(const json &object, const char *key)
{
    return object.is_object() && object.contains(key) && object.at(key).is_boolean() && object.at(key).get<bool>();
}

// Guards the get<qint64>() calls that follow it. A value written as 1.0 is a float to the JSON
// library and is rejected, as is "1".
bool isInteger(const json &object, const char *key)
{
    return object.is_object() && object.contains(key) && object.at(key).is_number_integer();
}

// Gives nothing for an error that did not come from the API. An empty optional equals no number,
// so callers can compare the result with a status directly.
std::optional<int> statusOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &api) {
        return api.statusCode();
    } catch (...) {
        return std::nullopt;
    }
}

// The entity part of the message key. A return note and an allocation can share a local id, so
// writing and deleting a message must both take the name from here.
QString messageEntity(bool credit)
{
    return credit ? QStringLiteral("return-credit") : QStringLiteral("document-return");
}

} // namespace

// One asynchronous operation of the worker: its promise, finished once.
struct ReturnSyncWorker::Task {
    QPromise<void> done;

    // The first outcome stands and later calls return early. setException() alone does not finish
    // a QPromise, so finish() follows in both cases.
    void finish(std::exception_ptr error = nullptr)
    {
        if (done.future().isFinished()) {
            return;
        }
        if (error) {
            done.setException(error);
        }
        done.finish();
    }
    // The futures returned by then() are dropped, so an exception leaving a callback would not
    // reach the caller. Running the step in here turns it into the task's error.
    template <typename Step> void guarded(Step &&step)
    {
        try {
            step();
        } catch (...) {
            finish(std::current_exception());
        }
    }
};

// The constructor is private, so std::make_shared cannot call it. A shared_ptr must own the worker
// before the first request, since requests take shared_from_this().
std::shared_ptr<ReturnSyncWorker> ReturnSyncWorker::create(QObject *context, Database &database,
                                                           ReturnSyncIdentity identity,
                                                           std::shared_ptr<ReturnSyncStores> stores, Send send,
                                                           std::function<bool()> stillCurrent)
{
    return std::shared_ptr<ReturnSyncWorker>(new ReturnSyncWorker(
        context, database, std::move(identity), std::move(stores), std::move(send), std::move(stillCurrent)));
}

// With empty capabilities credits() is false, so without an answer from available() only return
// notes travel.
ReturnSyncWorker::ReturnSyncWorker(QObject *context, Database &database, ReturnSyncIdentity identity,
                                   std::shared_ptr<ReturnSyncStores> stores, Send send,
                                   std::function<bool()> stillCurrent)
    : m_context(context), m_database(database), m_identity(std::move(identity)), m_stores(std::move(stores)),
      m_send(std::move(send)), m_stillCurrent(std::move(stillCurrent)), m_capabilities(json::object())
{}

bool ReturnSyncWorker::credits() const
{
    return isTrue(m_capabilities, "credit_allocations");
}

// True needs protocol 1 and both directions: {"protocol": 1, "upload": true} gives false because
// download is missing. A 404 also counts as unavailable, while other errors fail the future.
QFuture<bool> ReturnSyncWorker::available()
{
    // Without the local stores nothing could be frozen or applied, so the
    // server is not even asked.
    if (!m_stores || !m_database.tableExists(QStringLiteral("return_sync_outbox"))) {
        return OstrelFuture::ready(false);
    }
    auto self = shared_from_this();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const QFuture<bool> result = promise->future();
    OstrelFuture::guard<json>([&] {
        return m_send(QStringLiteral("document-returns/capabilities"), {}, std::nullopt);
    }).then(m_context, [self, promise](QFuture<json> answered) {
        try {
            self->m_capabilities = answered.result();
            const json &caps = self->m_capabilities;
            const bool protocol = isInteger(caps, "protocol") && caps.at("protocol").get<qint64>() == 1;
            promise->addResult(protocol && isTrue(caps, "upload") && isTrue(caps, "download"));
        } catch (...) {
            if (statusOf(std::current_exception()) == 404) {
                // Drops an answer kept from an earlier call, so that it cannot leave the credit
                // half switched on.
                self->m_capabilities = json::object();
                promise->addResult(false);
            } else {
                promise->setException(std::current_exception());
            }
        }
        promise->finish();
    });
    return result;
}

// Succeeds even when single documents were refused; their reasons are in return_sync_messages. The
// first step runs inside guarded(), so a database error before the first request fails the future
// instead of being thrown at the caller.
QFuture<void> ReturnSyncWorker::upload()
{
    auto task = std::make_shared<Task>();
    task->done.start();
    const QFuture<void> result = task->done.future();
    task->guarded([&] { uploadKind(task, Kind::Return); });
    return result;
}

void ReturnSyncWorker::uploadKind(const std::shared_ptr<Task> &task, Kind kind)
{
    // Credits are the last kind, so having none to send ends the whole upload.
    if (kind == Kind::Credit && !credits()) {
        task->finish();
        return;
    }
    // Documents of other local users wait until their creator signs in.
    const QString table =
        kind == Kind::Return ? QStringLiteral("document_returns") : QStringLiteral("return_credit_allocations");
    // The ids are fixed before the first send of this kind. A document that stays pending after a
    // refusal is therefore not tried twice in one upload, and rows added meanwhile wait.
    QList<qint64> ids;
    const Rows rows = m_database.rawQuery(
        QStringLiteral("SELECT id FROM %1 WHERE sync_status = 'pending' AND actor_id = ? ORDER BY id LIMIT ?")
            .arg(Database::quoteIdentifier(table)),
        {m_identity.localUserId, kUploadBatch});
    for (const Row &row : rows) {
        ids << row.value(QStringLiteral("id")).toLongLong();
    }
    uploadNext(task, kind, ids);
}

// Loops only past documents refused before sending. The first prepared request is sent and the
// method returns; uploadAnswered calls it again with the remaining ids, so one request is under
// way at a time. With ids 4, 5, 6 and 4 refused locally, 4 gets a message, 5 is sent and 6 waits
// for the answer to 5.
void ReturnSyncWorker::uploadNext(const std::shared_ptr<Task> &task, Kind kind, QList<qint64> ids)
{
    while (!ids.isEmpty()) {
        const qint64 id = ids.takeFirst();
        if (!m_stillCurrent()) {
            task->finish();
            return;
        }
        json request;
        try {
            // The transaction ends before the send, so the frozen request is already stored if the
            // answer gets lost.
            request = m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
                return kind == Kind::Return ? m_stores->prepareReturn(txn, id, m_identity)
                                            : m_stores->prepareCredit(txn, id, m_identity);
            }));
        } catch (const StateError &refused) {
            setMessage(kind, id, refused.message());
            continue;
        }
        // Stopping here loses nothing: the request is stored and a later cycle gets the same text
        // from the store.
        if (!m_stillCurrent()) {
            task->finish();
            return;
        }
        const QString path =
            kind == Kind::Return ? QStringLiteral("document-returns/apply") : QStringLiteral("return-credits/apply");
        auto self = shared_from_this();
        OstrelFuture::guard<json>([&] {
            return m_send(path, {}, request);
        }).then(m_context, [self, task, kind, ids, id](QFuture<json> answered) {
            task->guarded([&] { self->uploadAnswered(task, kind, ids, id, answered); });
        });
        return;
    }
    if (kind == Kind::Return) {
        uploadKind(task, Kind::Credit);
    } else {
        task->finish();
    }
}

// A success is acknowledged, a lasting refusal goes to review, and both continue with the
// remaining ids. A 409 for id 5 still lets 6 go out; a 500 for 5 ends the upload before 6.
void ReturnSyncWorker::uploadAnswered(const std::shared_ptr<Task> &task, Kind kind, QList<qint64> ids, qint64 id,
                                      QFuture<json> answered)
{
    json answer;
    try {
        answer = answered.result();
    } catch (const OstrelApiException &api) {
        const std::optional<int> status = api.statusCode();
        if (status == 400 || status == 403 || status == 409 || status == 422) {
            // Refused for good: later cycles must not send it again.
            refuse(kind, id, api.message());
            uploadNext(task, kind, ids);
            return;
        }
        // Other statuses, or none, do not settle the document's fate. It is not marked here, and
        // guarded() passes the error to the caller.
        throw;
    }
    try {
        if (kind == Kind::Return) {
            m_stores->acknowledgeReturn(m_database, id, answer, m_identity);
        } else {
            m_stores->acknowledgeCredit(m_database, id, answer, m_identity);
        }
    } catch (const StateError &refused) {
        // The note stays pending; the next cycle sends the same frozen body.
        setMessage(kind, id, refused.message());
        uploadNext(task, kind, ids);
        return;
    }
    // Comes after the acknowledgement, so a reason recorded by an earlier attempt goes away only
    // once the receipt is stored.
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        txn.rawUpdate(QStringLiteral("DELETE FROM return_sync_messages WHERE entity = ? AND local_id = ?"),
                      {messageEntity(kind == Kind::Credit), id});
    }));
    uploadNext(task, kind, ids);
}

// Records the reason without touching sync_status. Whether the document is tried again or goes to
// review is up to the caller.
void ReturnSyncWorker::setMessage(Kind kind, qint64 id, const QString &message)
{
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        txn.rawInsert(
            QStringLiteral("INSERT OR REPLACE INTO return_sync_messages (entity, local_id, message) VALUES (?, ?, ?)"),
            {messageEntity(kind == Kind::Credit), id, message});
    }));
}

// For a return note the store changes the statuses and the message follows separately. For an
// allocation all three writes share one transaction, so message, allocation and outbox row change
// together.
void ReturnSyncWorker::refuse(Kind kind, qint64 id, const QString &message)
{
    if (kind == Kind::Return) {
        m_stores->requireReturnReview(m_database, id, message, m_identity);
        setMessage(kind, id, message);
        return;
    }
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        txn.rawInsert(
            QStringLiteral("INSERT OR REPLACE INTO return_sync_messages (entity, local_id, message) VALUES (?, ?, ?)"),
            {messageEntity(true), id, message});
        // uploadKind selects only 'pending' rows, so this takes the allocation out of later
        // batches.
        txn.rawUpdate(QStringLiteral("UPDATE return_credit_allocations SET sync_status = 'review' WHERE id = ?"), {id});
        // An outbox row that is already 'synced' keeps its status and message.
        txn.rawUpdate(QStringLiteral("UPDATE return_credit_outbox SET status = 'review', message = ? "
                                     "WHERE local_allocation_id = ? AND status <> 'synced'"),
                      {message, id});
    }));
}

// Streams run one after another. If a later one fails, the earlier ones keep their applied items
// and their moved cursors.
QFuture<void> ReturnSyncWorker::download()
{
    auto task = std::make_shared<Task>();
    task->done.start();
    const QFuture<void> result = task->done.future();
    task->guarded([&] { downloadStream(task, 0); });
    return result;
}

// Handles one stream and starts the next from its answer. Without credit allocations, indexes 0
// and 1 are requested and index 2 finishes the task.
void ReturnSyncWorker::downloadStream(const std::shared_ptr<Task> &task, int index)
{
    const int streams = credits() ? int(std::size(kStreams)) : kReturnStreams;
    if (index >= streams || !m_stillCurrent()) {
        task->finish();
        return;
    }
    const Stream &stream = kStreams[index];
    // A null result converts to 0, which asks for the stream from its beginning.
    const qint64 cursor = m_database
                              .scalar(QStringLiteral("SELECT cursor FROM return_download_state WHERE stream = ?"),
                                      {QString::fromLatin1(stream.name)})
                              .toLongLong();
    const Query query{{QStringLiteral("kind"), QString::fromLatin1(stream.kind)},
                      {QStringLiteral("after_id"), QString::number(cursor)}};
    auto self = shared_from_this();
    OstrelFuture::guard<json>([&] {
        return m_send(QString::fromLatin1(stream.path), query, std::nullopt);
    }).then(m_context, [self, task, index, cursor](QFuture<json> answered) {
        task->guarded([&] {
            json page;
            try {
                page = answered.result();
            } catch (const OstrelApiException &api) {
                // A 403 closes only this stream. Its cursor stays where it is and the next stream
                // is still tried.
                if (api.statusCode() == 403) {
                    self->downloadStream(task, index + 1);
                    return;
                }
                throw;
            }
            // The session may have changed during the request, and the page belongs to the old
            // one.
            if (!self->m_stillCurrent()) {
                task->finish();
                return;
            }
            self->applyPage(QString::fromLatin1(kStreams[index].name), page, cursor);
            if (!self->m_stillCurrent()) {
                task->finish();
                return;
            }
            self->downloadStream(task, index + 1);
        });
    });
}

// Checks the page's frame before the first write and moves the cursor last. If the work stops in
// between, the same items are delivered again, so the stores must cope with an item they have
// already applied.
void ReturnSyncWorker::applyPage(const QString &name, const json &page, qint64 cursor)
{
    const Stream *stream = nullptr;
    for (const Stream &candidate : kStreams) {
        if (name == QLatin1String(candidate.name)) {
            stream = &candidate;
        }
    }
    // next_id may equal the cursor but not fall behind it: with cursor 120, 120 and 150 pass and
    // 119 does not. Each presence check stands before its at(), which would throw on a missing
    // key.
    const bool valid = isInteger(page, "protocol") && page.at("protocol").get<qint64>() == 1 && page.contains("kind") &&
                       page.at("kind") == json(stream->kind) && page.contains("items") && page.at("items").is_array() &&
                       isInteger(page, "next_id") && page.at("next_id").get<qint64>() >= cursor &&
                       page.contains("complete") && page.at("complete").is_boolean();
    if (!valid) {
        throw StateError(QStringLiteral("Invalid return download page"));
    }
    const bool credit = QLatin1String(stream->path) == QLatin1String("return-credits/download");
    for (const json &item : page.at("items")) {
        if (!m_stillCurrent()) {
            return;
        }
        // Without a usable id the item could not be recorded as an issue. This throw lies outside
        // the try below, so it ends the download and leaves the cursor unmoved.
        if (!isInteger(item, stream->idKey) || item.at(stream->idKey).get<qint64>() < 1) {
            throw StateError(QStringLiteral("Invalid server return amount or identity"));
        }
        const qint64 serverId = item.at(stream->idKey).get<qint64>();
        const QString issueKind = QString::fromLatin1(stream->issueKind);
        try {
            if (credit) {
                m_stores->applyCredit(m_database, item, m_identity);
            } else {
                m_stores->applyReturn(m_database, item, m_identity);
            }
        } catch (const StateError &refused) {
            // A refused item does not hold back the rest of the page; its reason stays until a
            // later apply succeeds.
            m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
                txn.rawInsert(QStringLiteral("INSERT OR REPLACE INTO return_download_issues (kind, server_id, "
                                             "message) VALUES (?, ?, ?)"),
                              {issueKind, serverId, refused.message()});
            }));
            continue;
        }
        m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
            txn.rawUpdate(QStringLiteral("DELETE FROM return_download_issues WHERE kind = ? AND server_id = ?"),
                          {issueKind, serverId});
        }));
    }
    // The cursor row names the stream but no user, so it must not move for a session that has
    // ended.
    if (!m_stillCurrent()) {
        return;
    }
    // After the last page the stream starts again, so refused items are
    // offered again and mapped ones only compare versions.
    const qint64 next = page.at("complete").get<bool>() ? 0 : page.at("next_id").get<qint64>();
    // With next_id 150, an incomplete page stores 150 and a complete one stores 0.
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        txn.rawInsert(QStringLiteral("INSERT OR REPLACE INTO return_download_state (stream, cursor) VALUES (?, ?)"),
                      {name, next});
    }));
}

} // namespace erp
