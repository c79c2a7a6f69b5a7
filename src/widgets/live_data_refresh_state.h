#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;
class QWidget;

namespace erp {

class OfflineSyncController;

// The live refresh a list or dashboard page owns: sync notifications, the
// page being uncovered and the application resuming are folded into one
// reload 150 ms after the last of them, never two at once (triggers during a
// reload give exactly one more), and only while the page is on screen. Loads
// are numbered so that an older load that finishes late is dropped. A failing
// reload is logged as "View refresh deferred: <error>" and goes no further.
class LiveDataRefreshState : public QObject {
    Q_OBJECT

public:
    static constexpr int kDebounceMs = 150;
    static inline const QString kDeferred = QStringLiteral("View refresh deferred: ");

    // The reload answers a future that ends when the page holds the new data
    // (a ready one for a reload that runs at once); it may throw.
    using Reload = std::function<QFuture<void>()>;

    // Owned by `page`; listens to `controller` (may be null) until destroyed.
    LiveDataRefreshState(QWidget *page, OfflineSyncController *controller, Reload reload);
    ~LiveDataRefreshState() override;

    // A page load starts: the new load's number.
    int beginLiveLoad() { return ++m_generation; }
    // True while `generation` is the latest load's number.
    bool isLatestLiveLoad(int generation) const { return generation == m_generation; }
    // A reload of the live refresh is running (its load asks for no sync).
    bool isRefreshing() const { return m_refreshing; }
    // One sync cycle now, without waiting.
    void requestBackgroundSync();
    // Reload soon and ask for a sync (a refresh action, the app resuming).
    void refreshVisibleData();
    // The page is on top of its stack again: one reload after the next frame.
    void routeBecameCurrent();
    // Extra condition of being shown (the dashboard: its own overview chosen).
    void setVisibleCheck(std::function<bool()> check) { m_visibleCheck = std::move(check); }
    bool liveDataVisible() const;

    void scheduleLiveRefresh();

private:
    void runLiveRefresh();
    void finishRefresh();

    QPointer<QWidget> m_page;
    OfflineSyncController *m_controller;
    // Set when the controller is a QObject: a controller gone first is not
    // asked to forget the listener.
    QPointer<QObject> m_controllerObject;
    bool m_trackedController = false;
    int m_listenerKey = 0;
    Reload m_reload;
    std::function<bool()> m_visibleCheck;
    QTimer *m_timer = nullptr;
    bool m_refreshing = false;
    bool m_rerun = false;
    int m_generation = 0;
};

} // namespace erp
