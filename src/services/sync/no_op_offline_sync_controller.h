#pragma once

#include "services/sync/offline_sync_controller.h"

namespace erp {

// The sync cycle of an application without a sync engine: every call does
// nothing, so the shell's calls are already in place for the real one.
class NoOpOfflineSyncController final : public OfflineSyncController {
public:
    NoOpOfflineSyncController() = default;

    void start() override {}
    void pause() override {}
    void resume() override {}
    void pauseAndWait(bool forShutdown) override { static_cast<void>(forShutdown); }
    void disconnect() override {}
};

} // namespace erp
