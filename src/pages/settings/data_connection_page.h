#pragma once

#include "widgets/stacked_page.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace erp {

class AutomaticSyncController;
class PageStack;
class SessionContext;
class SettingsTile;

// "Local data & Company Server Sync": shows whether this installation works
// Local Only or syncs with the company server, switches between the two
// after a confirmation, and leads on to the server connection page. The
// choice itself is kept and applied by the sync controller; local records
// and pending outbox rows are never touched here.
class DataConnectionPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const char *const kNoPermission = "Data Management permission is required.";

    // `stack` is the navigator the server connection page opens on.
    DataConnectionPage(SessionContext &session, PageStack *stack, QWidget *parent = nullptr);

    // True: Company Server Sync; false: Local Only; none until read.
    std::optional<bool> currentMode() const { return m_mode; }
    bool isBusy() const { return m_busy; }
    QString message() const { return m_message; }

    // Reads the installation's preference.
    void load();
    // Asks, then switches to Company Server Sync (true) or Local Only.
    void change(bool cloud);

    bool canGoBack() const override { return !m_busy; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SessionContext &m_session;
    PageStack *m_stack = nullptr;
    QPointer<AutomaticSyncController> m_controller;
    std::optional<bool> m_mode;
    bool m_busy = false;
    bool m_shownOnce = false;
    QString m_message;

    QWidget *m_denied = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_messageLabel = nullptr;
    QProgressBar *m_loadingBar = nullptr;
    SettingsTile *m_local = nullptr;
    SettingsTile *m_cloud = nullptr;
    QProgressBar *m_busyBar = nullptr;
    QWidget *m_cloudPart = nullptr;
    QPushButton *m_serverConnection = nullptr;
};

} // namespace erp
