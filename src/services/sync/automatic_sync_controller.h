#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "services/sync/offline_sync_controller.h"
#include "services/sync/sync_store_registry.h"
#include "utils/row.h"

#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace erp {

class DatabaseHelper;
class SessionContext;

// The automatic sync engine: holds the company-server session of the
// connected local user and runs one sync cycle at a time, every 15 seconds
// and on request. A cycle is a chain of asynchronous steps on the event loop;
// between steps it checks that it is still current (same generation, not
// paused, same signed-in user), and it never holds a database transaction
// across a network wait. Observers listen to changed().
class AutomaticSyncController final : public QObject, public OfflineSyncController {
    Q_OBJECT

public:
    struct Options {
        // The connection mode file; empty: the installation's file.
        QString connectionModePath;
        // The folder of the installation id file; empty: the support folder.
        QString supportFolder;
        // The wall clock of session ages and lease checks; none: local time.
        std::function<QDateTime()> clock;
        std::chrono::milliseconds period{15000};
        std::chrono::milliseconds followUpDelay{250};
    };

    AutomaticSyncController(DatabaseHelper &helper, SessionContext &session, Options options);
    AutomaticSyncController(DatabaseHelper &helper, SessionContext &session);
    ~AutomaticSyncController() override;

    void start() override;
    void pause() override;
    void resume() override;
    QFuture<void> pauseAndWait(bool forShutdown) override { return pauseUntilIdle(forShutdown); }
    void disconnectSession() override;

    // Pauses (cancelling the network for shutdown) and completes once the
    // running cycle has ended, at once when none runs.
    QFuture<void> pauseUntilIdle(bool forShutdown = false);

    // One sync cycle; completes when it ends, at once when skipped.
    QFuture<void> runCycle();
    void tick() override { runCycle(); }

    // Adopts a server session for the signed-in local user.
    void connectSession(const OstrelServerConfig &config, const OstrelServerSession &session);
    // Switches between the company server and Local Only; completes when the
    // mode is written (or failed) and the controller resumed as before.
    QFuture<void> setCloudEnabled(bool enabled);
    bool loadConnectionMode();

    std::optional<OstrelServerSession> session() const;
    std::optional<OstrelServerConfig> config() const;
    // The folder of the installation id file the remembered devices use.
    const QString &supportFolder() const { return m_options.supportFolder; }

    bool ready() const { return m_ready; }
    bool running() const { return m_running; }
    bool paused() const { return m_paused; }
    const QString &statusText() const { return m_statusText; }
    const QMap<QString, qint64> &queueCounts() const { return m_queueCounts; }
    int downloadIssueCount() const { return m_downloadIssueCount; }
    const QString &lastDownloadCompleted() const { return m_lastDownloadCompleted; }
    std::optional<bool> cloudEnabled() const { return m_cloudEnabled; }
    qint64 generation() const { return m_generation; }

    static QString idempotencyKey(const QString &prefix, const QByteArray &body);

    // The download and return stores the cycle uses; their owners register
    // them here. Read at every step, so a store registered between cycles is
    // used from the next cycle on.
    SyncStoreRegistry &stores() { return m_stores; }

Q_SIGNALS:
    void changed();

private:
    struct Cycle;

    QDateTime now() const;
    OstrelApiClient clientForCycle();
    QString connectionModePath() const;
    bool stillCurrent(const Cycle &cycle, bool sameUser) const;
    // stillCurrent for the stores and steps that call back later; false once
    // this controller is gone.
    std::function<bool()> currentCheck(const std::shared_ptr<Cycle> &cycle, bool sameUser);
    // Shows "Local Only" when the saved choice says so, without the database.
    void showSavedLocalOnly();

    void runRestoreDecision(const std::shared_ptr<Cycle> &cycle);
    void runConnectionCheck(const std::shared_ptr<Cycle> &cycle);
    void runCapabilities(const std::shared_ptr<Cycle> &cycle);
    void runLease(const std::shared_ptr<Cycle> &cycle);
    void runReady(const std::shared_ptr<Cycle> &cycle);
    // Freezes the next page of rows in one transaction and starts sending it.
    void uploadNext(const std::shared_ptr<Cycle> &cycle);
    // Sends the page's rows one request after another; settles the page when
    // all went or the upload stops.
    void sendNext(const std::shared_ptr<Cycle> &cycle);
    // Records the page's outcomes in one transaction; false (the cycle
    // failed) when that write failed.
    bool settlePage(const std::shared_ptr<Cycle> &cycle);
    // Records one row's failure; false when the upload stops (the page is
    // settled then and the cycle moved on).
    bool handleUploadFailure(const std::shared_ptr<Cycle> &cycle, std::size_t at, std::exception_ptr error);
    void finishUpload(const std::shared_ptr<Cycle> &cycle);
    void afterUpload(const std::shared_ptr<Cycle> &cycle);
    void runDownloads(const std::shared_ptr<Cycle> &cycle);
    void runReturnDownload(const std::shared_ptr<Cycle> &cycle);
    void finishCycle(const std::shared_ptr<Cycle> &cycle);
    void fail(const std::shared_ptr<Cycle> &cycle, std::exception_ptr error);
    void end(const std::shared_ptr<Cycle> &cycle);

    QFuture<void> checkStaffLease(const std::shared_ptr<Cycle> &cycle);

    DatabaseHelper &m_helper;
    SessionContext &m_session;
    Options m_options;
    SyncStoreRegistry m_stores;

    std::optional<OstrelServerConfig> m_connectedConfig;
    std::optional<OstrelServerSession> m_connectedSession;
    qint64 m_connectedUserId = 0;
    qint64 m_generation = 0;
    QTimer *m_timer = nullptr;
    bool m_running = false;
    std::shared_ptr<QPromise<void>> m_cycleDone;
    std::optional<OstrelApiClient> m_cycleClient;
    bool m_paused = false;
    bool m_ready = false;
    QString m_statusText;
    QMap<QString, qint64> m_queueCounts;
    int m_downloadIssueCount = 0;
    QString m_lastDownloadCompleted;
    std::optional<bool> m_cloudEnabled;
    // The access token of the session whose lease was last checked.
    std::optional<QString> m_leaseCheckedToken;
    std::optional<QDateTime> m_leaseCheckedAt;
};

} // namespace erp
