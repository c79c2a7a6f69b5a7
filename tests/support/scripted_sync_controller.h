#pragma once

#include "services/sync/offline_sync_controller.h"

#include <QFuture>
#include <QPromise>

namespace erp::test {

// A sync controller as a page sees it: it counts the cycles asked for and
// sends its change notices when the test says.
class ScriptedController : public OfflineSyncController {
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
    void disconnect() override {}
    void tick() override { ++ticks; }
    void announce() { notifyChanged(); }
    int ticks = 0;
};

} // namespace erp::test
