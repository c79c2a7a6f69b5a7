#pragma once

#include "services/sync/offline_sync_controller.h"

#include <QFuture>
#include <QPromise>

namespace erp::test {

// A sync controller whose change notices the test sends; it counts the
// cycles screens ask for.
class ScriptedSyncController final : public OfflineSyncController {
public:
    void start() override {}
    void pause() override {}
    void resume() override {}
    QFuture<void> pauseAndWait(bool) override
    {
        QPromise<void> idle;
        idle.start();
        idle.finish();
        return idle.future();
    }
    void disconnectSession() override {}
    void tick() override { ++ticks; }
    void announce() { notifyChanged(); }
    int ticks = 0;
};

} // namespace erp::test
