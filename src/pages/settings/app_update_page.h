#pragma once

#include "services/update/app_release.h"
#include "services/update/app_update_service.h"
#include "widgets/stacked_page.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace erp {

class SessionContext;
class UpdateScriptLauncher;

// "App updates": the installed version, the update check and, for an
// administrator, the verified download of an offered release and its
// hand-over to the update script, which waits for the program to close.
class AppUpdatePage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static const QString kInitialStatus;
    static const QString kHandedOver;
    static const QString kAdministratorOnly;

    // The program as built: no release source and this system's launcher.
    explicit AppUpdatePage(SessionContext &session, QWidget *parent = nullptr);
    AppUpdatePage(SessionContext &session, AppUpdateService service, std::unique_ptr<UpdateScriptLauncher> launcher,
                  QWidget *parent = nullptr);
    ~AppUpdatePage() override;

    // Runs one page action with the busy flag; ignored while busy. Its
    // failure becomes the status text.
    void run(std::function<QFuture<void>()> action);
    // "Check for updates".
    void checkForUpdates();
    // "Update now": asks, downloads and verifies, prepares the update folder
    // and starts the update script.
    void install();

    bool isBusy() const { return m_busy; }
    bool isReady() const { return m_ready; }
    QString status() const { return m_status; }
    std::optional<double> progress() const { return m_progress; }
    const std::optional<AppRelease> &release() const { return m_release; }

    bool canGoBack() const override { return !m_busy; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void refresh();
    QFuture<void> installAction();

    SessionContext &m_session;
    AppUpdateService m_service;
    std::unique_ptr<UpdateScriptLauncher> m_launcher;
    std::optional<AppRelease> m_release;
    bool m_busy = false;
    bool m_ready = false;
    std::optional<double> m_progress;
    QString m_status;

    QLabel *m_statusLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_update = nullptr;
};

} // namespace erp
