#pragma once

#include "services/sync/return_sync_identity.h"
#include "services/sync/return_sync_stores.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPromise>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace erp {

class Database;

// Return notes and credit allocations travel outside the general outbox:
// frozen requests sent one by one under a "return-" key, and four download
// streams ("return-sale", "return-purchase", "credit-sale",
// "credit-purchase"), one page each per cycle. A worker serves one sync
// cycle: available() first, then upload() and download() only when it
// answered true. Refusals of one document or item are recorded and the work
// goes on; anything else fails the future and reaches the cycle.
class ReturnSyncWorker : public std::enable_shared_from_this<ReturnSyncWorker> {
public:
    using Query = QList<QPair<QString, QString>>;
    // The cycle's request: a GET with the query without a body, a POST under
    // the "return-" key of the body's bytes with one.
    using Send = std::function<QFuture<nlohmann::ordered_json>(const QString &path, const Query &query,
                                                               const std::optional<nlohmann::ordered_json> &body)>;

    // `stores` may be null: return sync is then unavailable.
    static std::shared_ptr<ReturnSyncWorker> create(QObject *context, Database &database, ReturnSyncIdentity identity,
                                                    std::shared_ptr<ReturnSyncStores> stores, Send send,
                                                    std::function<bool()> stillCurrent);

    QFuture<bool> available();
    QFuture<void> upload();
    QFuture<void> download();

private:
    enum class Kind { Return, Credit };
    struct Task;

    ReturnSyncWorker(QObject *context, Database &database, ReturnSyncIdentity identity,
                     std::shared_ptr<ReturnSyncStores> stores, Send send, std::function<bool()> stillCurrent);

    bool credits() const;
    void uploadKind(const std::shared_ptr<Task> &task, Kind kind);
    void uploadNext(const std::shared_ptr<Task> &task, Kind kind, QList<qint64> ids);
    void uploadAnswered(const std::shared_ptr<Task> &task, Kind kind, QList<qint64> ids, qint64 id,
                        QFuture<nlohmann::ordered_json> answered);
    void refuse(Kind kind, qint64 id, const QString &message);
    void setMessage(Kind kind, qint64 id, const QString &message);
    void downloadStream(const std::shared_ptr<Task> &task, int index);
    void applyPage(const QString &stream, const nlohmann::ordered_json &page, qint64 cursor);

    QObject *m_context;
    Database &m_database;
    ReturnSyncIdentity m_identity;
    std::shared_ptr<ReturnSyncStores> m_stores;
    Send m_send;
    std::function<bool()> m_stillCurrent;
    nlohmann::ordered_json m_capabilities;
};

} // namespace erp
