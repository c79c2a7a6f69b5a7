#pragma once

namespace erp {

// What the application shell needs of the automatic sync cycle: start it with
// the application, pause it while the application is in the background,
// resume it (one cycle at once) when it returns, stop it for good before the
// exit backup, and drop the server connection at sign-out. The sync subsystem
// supplies the real cycle; until then NoOpOfflineSyncController stands in.
class OfflineSyncController {
public:
    virtual ~OfflineSyncController() = default;

    // The repeating cycle plus one cycle at once.
    virtual void start() = 0;
    // Cycles are skipped until resume().
    virtual void pause() = 0;
    // Clears the pause and runs one cycle at once.
    virtual void resume() = 0;
    // Pauses, cancels the network calls in flight and returns once a running
    // cycle has ended; `forShutdown` says no cycle will follow.
    virtual void pauseAndWait(bool forShutdown) = 0;
    // Forgets the server session of the signed-out user.
    virtual void disconnect() = 0;

protected:
    OfflineSyncController() = default;
    OfflineSyncController(const OfflineSyncController &) = default;
    OfflineSyncController &operator=(const OfflineSyncController &) = default;
};

} // namespace erp
