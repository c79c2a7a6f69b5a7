#pragma once

#include <QFuture>

#include <functional>
#include <map>

namespace erp {

// What the application shell needs of the automatic sync cycle: start it with
// the application, pause it while the application is in the background,
// resume it (one cycle at once) when it returns, stop it for good before the
// exit backup, and drop the server connection at sign-out. The sync subsystem
// supplies the real cycle (AutomaticSyncController).
class OfflineSyncController {
public:
    virtual ~OfflineSyncController() = default;

    // The repeating cycle plus one cycle at once.
    virtual void start() = 0;
    // Cycles are skipped until resume().
    virtual void pause() = 0;
    // Clears the pause and runs one cycle at once.
    virtual void resume() = 0;
    // Pauses and completes once a running cycle has ended (at once when none
    // runs); with `forShutdown` the network calls in flight are cancelled
    // first. Callers continue when the future completes, never in a nested
    // event loop.
    virtual QFuture<void> pauseAndWait(bool forShutdown) = 0;
    // Forgets the server session of the signed-out user.
    virtual void disconnectSession() = 0;
    // One cycle now, unless one runs or sync is paused; returns at once.
    virtual void tick() {}

    // Screens that show live data listen here: every cycle start, finish and
    // status change is announced. Returns the key for removeChangeListener.
    int addChangeListener(std::function<void()> listener)
    {
        m_listeners.emplace(++m_lastListener, std::move(listener));
        return m_lastListener;
    }
    void removeChangeListener(int key) { m_listeners.erase(key); }
    // How many screens listen now.
    std::size_t changeListenerCount() const { return m_listeners.size(); }

protected:
    // Tells every listener; a listener may remove itself meanwhile.
    void notifyChanged()
    {
        const auto listeners = m_listeners;
        for (const auto &[key, listener] : listeners)
            if (m_listeners.count(key) != 0)
                listener();
    }

    OfflineSyncController() = default;
    OfflineSyncController(const OfflineSyncController &) = default;
    OfflineSyncController &operator=(const OfflineSyncController &) = default;

private:
    std::map<int, std::function<void()>> m_listeners;
    int m_lastListener = 0;
};

} // namespace erp
