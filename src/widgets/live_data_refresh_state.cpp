/*
 * Turns change notices, a return to the foreground and route changes into debounced reloads of a
 * page while it is visible. Requests restart m_timer, and its timeout calls m_reload. m_refreshing
 * keeps a second reload from starting during a running one, and m_rerun remembers that another was
 * wanted.
 */
#include "widgets/live_data_refresh_state.h"

#include "services/sync/offline_sync_controller.h"

#include <QDebug>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace erp {

LiveDataRefreshState::LiveDataRefreshState(QWidget *page, OfflineSyncController *controller, Reload reload)
    : QObject(page), m_page(page), m_controller(controller), m_reload(std::move(reload))
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(kDebounceMs);
    connect(m_timer, &QTimer::timeout, this, &LiveDataRefreshState::runLiveRefresh);
    // Back from the background: a page on screen reloads and asks for a sync.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && liveDataVisible())
            refreshVisibleData();
    });
    if (m_controller != nullptr) {
        // If the controller is a QObject, the QPointer notices its deletion. Otherwise deletion
        // cannot be seen, and the controller must outlive this object.
        m_controllerObject = dynamic_cast<QObject *>(m_controller);
        m_trackedController = !m_controllerObject.isNull();
        QPointer<LiveDataRefreshState> self(this);
        m_listenerKey = m_controller->addChangeListener([self] {
            if (self)
                self->scheduleLiveRefresh();
        });
    }
}

LiveDataRefreshState::~LiveDataRefreshState()
{
    m_timer->stop();
    // Skips a tracked controller that has already been destroyed.
    if (m_controller != nullptr && (!m_trackedController || m_controllerObject))
        m_controller->removeChangeListener(m_listenerKey);
}

void LiveDataRefreshState::requestBackgroundSync()
{
    if (m_controller != nullptr && (!m_trackedController || m_controllerObject))
        m_controller->tick();
}

void LiveDataRefreshState::refreshVisibleData()
{
    scheduleLiveRefresh();
    requestBackgroundSync();
}

void LiveDataRefreshState::routeBecameCurrent()
{
    QPointer<LiveDataRefreshState> self(this);
    // Deferred to the event loop, so visibility is judged after the current route change has run.
    QTimer::singleShot(0, this, [self] {
        if (self && self->liveDataVisible())
            self->refreshVisibleData();
    });
}

bool LiveDataRefreshState::liveDataVisible() const
{
    return m_page && m_page->isVisible() && (!m_visibleCheck || m_visibleCheck());
}

void LiveDataRefreshState::scheduleLiveRefresh()
{
    if (!liveDataVisible())
        return;
    // Restarts a running timer, so a burst of requests ends in one reload, kDebounceMs after the
    // last.
    m_timer->start();
}

void LiveDataRefreshState::runLiveRefresh()
{
    // Checked again because the page may have been hidden during the wait.
    if (!liveDataVisible())
        return;
    if (m_refreshing) {
        // A flag, not a count: several timeouts during one reload lead to a single rerun.
        m_rerun = true;
        return;
    }
    m_refreshing = true;
    QFuture<void> done;
    try {
        done = m_reload();
    } catch (const std::exception &error) {
        qWarning().noquote() << kDeferred + QString::fromUtf8(error.what());
        // Without this, m_refreshing would stay true after a throw and block later reloads.
        finishRefresh();
        return;
    }
    QPointer<LiveDataRefreshState> self(this);
    done.then(this,
              [self] {
                  if (self)
                      self->finishRefresh();
              })
        .onFailed(this, [self](const std::exception &error) {
            qWarning().noquote() << kDeferred + QString::fromUtf8(error.what());
            if (self)
                self->finishRefresh();
        });
}

void LiveDataRefreshState::finishRefresh()
{
    m_refreshing = false;
    if (m_rerun) {
        m_rerun = false;
        // The rerun waits for its own quiet period, whatever came meanwhile.
        if (liveDataVisible())
            m_timer->start();
    }
}

} // namespace erp

#include "moc_live_data_refresh_state.cpp"
