#pragma once

#include "data/api/import/local_server_sync_service.h"

#include <QMutex>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace erp {

class Database;

// One operation of the staged import, run on a thread of its own with its own
// connection to the live file and its own company-server client, so the
// window keeps answering while tens of thousands of records go by. Progress
// texts arrive once per record; the task keeps only the latest for the page
// to pick up on its own timer. The result comes back on the window's thread
// unless the context is gone by then; the operation itself always runs on
// to its end. A file without a path (a test's in-memory one) runs on the
// window's thread on the live connection.
class ServerSyncTask {
public:
    using Progress = LocalServerSyncService::Progress;
    using Operation = std::function<QFuture<std::any>(const LocalServerSyncService &service, const Progress &progress)>;
    // `error` is set when the operation failed; `result` is then empty.
    using Done = std::function<void(const std::any &result, const std::optional<QString> &error)>;

    static std::shared_ptr<ServerSyncTask> start(Database &database, QObject *context, Operation operation, Done done);

    // A result of a QFuture<T>, carried as std::any.
    template <typename T> static QFuture<std::any> carry(QFuture<T> future)
    {
        if constexpr (std::is_void_v<T>)
            return future.then([] { return std::any(); });
        else
            return future.then([](const T &value) { return std::any(value); });
    }

    // The newest progress text when it changed since the last call.
    std::optional<QString> takeProgress();
    // Tasks started and not yet ended, in this process.
    static int running();

private:
    void setProgress(const QString &text);
    void runOn(Database &database, const Operation &operation);

    QMutex m_mutex;
    QString m_progress;
    bool m_progressChanged = false;
    std::any m_result;
    std::optional<QString> m_error;
};

} // namespace erp
