#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "services/sync/download_context.h"
#include "services/sync/sync_store_registry.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace erp {

class Database;

// The download half of one sync cycle: one page per entity stream in a
// fixed order (masters before the documents that name them), the loan
// identity and E-Sevai pre-steps where their dependants need them, then the
// product identity aliases and the serial inventory. Requests run on the
// cycle's client; between every request and every applied page it asks the
// cycle whether it is still current and stops quietly once it is not. A 403
// skips a stream, a pre-step or the serial inventory; any other failure
// fails the future and so the cycle.
class SyncDownloadPhase : public std::enable_shared_from_this<SyncDownloadPhase> {
public:
    struct Inputs {
        Database *database = nullptr;
        OstrelApiClient client;
        OstrelServerConfig config;
        OstrelServerSession session;
        nlohmann::ordered_json capabilities;
        QString deviceId;
        SyncStoreRegistry stores;
        // Address, users and the still-current check (generation, pause,
        // signed in) handed to the appliers.
        DownloadContext context;
        // The same check with the cycle's user still signed in.
        std::function<bool()> sameUserCurrent;
        // Generation unchanged and not paused: the test after a page arrives.
        std::function<bool()> sameGeneration;
        // Records the diagnostic stage of the step about to run.
        std::function<void(const QString &)> setStage;
    };

    // The 31 entity streams in download order.
    static const QStringList &entityOrder();

    static QFuture<void> run(QObject *context, Inputs inputs);

private:
    SyncDownloadPhase(QObject *context, Inputs inputs);

    void nextEntity(int index);
    void preStep(int index, const QString &path, const std::shared_ptr<DownloadPageApplier> &applier,
                 const QString &cursorName);
    void fetchEntity(int index);
    void productIdentities();
    void serialInventory();

    // GETs the path; hands the answer to `then` (which may keep it), a 403 to
    // `skipped` (or fails the phase when there is none), any other failure to
    // the phase.
    void get(const QString &path, const QList<QPair<QString, QString>> &query,
             std::function<void(nlohmann::ordered_json &)> then, std::function<void()> skipped);
    // Waits for an applier's future; then `then`, or the failure.
    void whenApplied(QFuture<void> applied, std::function<void()> then, std::function<void()> skipped = {});
    QList<QPair<QString, QString>> cursorQuery(const QString &name) const;
    bool on(const char *key) const;
    bool accepted(const QString &entity) const;
    // Runs a step of the chain; whatever it throws ends the phase instead of
    // escaping into the event loop.
    void guarded(const std::function<void()> &step);
    void finish(std::exception_ptr error = nullptr);

    QObject *m_context;
    Inputs m_in;
    std::optional<QStringList> m_entities;
    QPromise<void> m_done;
};

} // namespace erp
