#include "main/brivane_zuri_app.h"

#include "database/accounts/account_movement_store.h"
#include "database/database_helper.h"
#include "pages/login/login_page.h"
#include "platform/window_bridge.h"
#include "services/session/managed_staff_access.h"
#include "services/session/session_context.h"
#include "services/sync/offline_sync_controller.h"
#include "utils/erp_error.h"
#include "widgets/form_input_policy.h"
#include "widgets/managed_staff_gate.h"
#include "widgets/offline_sync_status.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"
#include "widgets/staff_reconnect_dialog.h"
#include "widgets/theme_palette.h"
#include "widgets/windows_page_scroll.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

namespace {

// Room for the window system's own buttons beside a dialog's title.
constexpr int kTitleBarButtons = 160;
constexpr int kSharedPoolThreads = 2;

BrivaneZuriApp::Lifecycle lifecycleOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return BrivaneZuriApp::Lifecycle::Resumed;
    case Qt::ApplicationInactive:
        return BrivaneZuriApp::Lifecycle::Inactive;
    case Qt::ApplicationHidden:
        return BrivaneZuriApp::Lifecycle::Hidden;
    case Qt::ApplicationSuspended:
        return BrivaneZuriApp::Lifecycle::Paused;
    }
    return BrivaneZuriApp::Lifecycle::Inactive;
}

} // namespace

BrivaneZuriApp::BrivaneZuriApp(WindowBridge &bridge, std::shared_ptr<OfflineSyncController> sync,
                               LoginPage::StaffReconnect showStaffReconnect, DatabaseHelper &helper,
                               std::shared_ptr<SecureStore> secureStore)
    : BrivaneZuriApp(
          bridge, [sync](SessionContext &) { return sync; }, std::move(showStaffReconnect), helper,
          std::move(secureStore))
{}

BrivaneZuriApp::BrivaneZuriApp(WindowBridge &bridge, const SyncFactory &makeSync,
                               LoginPage::StaffReconnect showStaffReconnect, DatabaseHelper &helper,
                               std::shared_ptr<SecureStore> secureStore)
    : m_bridge(bridge), m_helper(helper), m_session(std::make_unique<SessionContext>(std::move(secureStore))),
      m_showStaffReconnect(std::move(showStaffReconnect))
{
    if (!m_showStaffReconnect) {
        SessionContext *session = m_session.get();
        m_showStaffReconnect = [session](QWidget *screen, qint64 userId) {
            return StaffReconnectDialog::showStaffReconnect(screen, *session, userId);
        };
    }
    m_sync = makeSync ? makeSync(*m_session) : nullptr;
    if (!m_sync)
        throw ArgumentError(QStringLiteral("The sync controller is required."));
    m_session->setSyncController(m_sync.get());
    m_staffAccess = ManagedStaffAccess::forSession(*m_session);
    m_session->setStaffAccess(m_staffAccess.get());

    // The program's own colours before any page exists: the desktop's
    // palette (a dark one) would otherwise show through the light cards.
    ThemePalette::applyToApplication();
    // One rule for the wheel and Enter in every form and dialog, before any
    // of them exists.
    FormInputPolicy::install();

    // From the outside in: staff access gate, sync status strip, PageUp /
    // PageDown, then the stack itself, so every page and route sits inside.
    auto *stack = new PageStack;
    stack->setObjectName(QStringLiteral("brivane-navigator"));
    auto *scroll = new WindowsPageScroll(stack);
    auto *status = new OfflineSyncStatus(scroll, stack, *m_session);
    auto *gate = new ManagedStaffGate(status, stack, *m_session, m_helper, m_showStaffReconnect);
    m_stack = stack;
    m_root = gate;

    // Above every page: the one notice that must stay until the user acts.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("application-content"));
    auto *notice = new QLabel(content);
    notice->setObjectName(QStringLiteral("data-damage-notice"));
    notice->setWordWrap(true);
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice->setContentsMargins(12, 8, 12, 8);
    notice->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-weight: bold; }")
                              .arg(ThemePalette::css(ThemeColor::Error), ThemePalette::css(ThemeColor::OnPrimary)));
    notice->hide();
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(notice);
    contentLayout->addWidget(gate, 1);
    m_content = content;
    m_damageNotice = notice;

    const std::weak_ptr<bool> alive = m_alive;
    stack->registerRoute(QString::fromLatin1(kLoginRoute), [this, alive]() -> QWidget * {
        if (alive.expired())
            throw StateError(QStringLiteral("The application is closing."));
        return newLoginPage();
    });
    stack->push(newLoginPage());
    m_bridge.setContent(content);
}

BrivaneZuriApp::~BrivaneZuriApp()
{
    // The pages hold the session by reference and leave its listeners in
    // their destructors: they go first, even while the window stays.
    if (m_content)
        delete m_content.data();
    else if (m_root)
        delete m_root.data();
    *m_alive = false;
    m_alive.reset();
    m_session->setStaffAccess(nullptr);
    m_session->setSyncController(nullptr);
    if (m_started) {
        QObject::disconnect(m_lifecycleConnection);
        m_bridge.setCloseHandler({});
        m_session->setSignOutHandler({});
        m_helper.setOpenNoticeHandler({});
        m_helper.setDamageNoticeHandler({});
    }
}

void BrivaneZuriApp::start()
{
    if (m_started)
        return;
    m_started = true;
    // Qt's shared pool (the log's sync to disk, large image work of the
    // toolkit) would otherwise start a thread per core and keep them.
    QThreadPool::globalInstance()->setMaxThreadCount(kSharedPoolThreads);

    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_lifecycleConnection =
            QObject::connect(application, &QGuiApplication::applicationStateChanged, m_root.data(),
                             [this](Qt::ApplicationState state) { handleLifecycle(lifecycleOf(state)); });
    }

    // Signing out drops the server connection (the session clears the staff
    // lease itself). No screen makes a manual backup or restore yet; the
    // exit backup of the window close waits for a running cycle first.
    const std::shared_ptr<OfflineSyncController> sync = m_sync;
    m_session->setSignOutHandler([sync] { sync->disconnectSession(); });
    // Shown after the step that opened the file has finished with the screen.
    const QPointer<QWidget> root = m_root;
    m_helper.setOpenNoticeHandler([root](const QString &text) {
        QTimer::singleShot(0, root, [root, text] {
            if (root)
                SnackBar::showMessage(root, text, kOpenNoticeMs);
        });
    });
    const std::weak_ptr<bool> alive = m_alive;
    m_helper.setDamageNoticeHandler([this, alive](const QString &text) {
        if (!alive.expired())
            showDamageNotice(text);
    });
    m_sync->start();

    m_bridge.setCloseHandler([this] { onWindowClose(); });
}

void BrivaneZuriApp::handleLifecycle(Lifecycle state)
{
    try {
        switch (state) {
        case Lifecycle::Resumed:
            m_staffAccess->observe();
            if (!m_closing)
                m_sync->resume();
            break;
        case Lifecycle::Paused:
        case Lifecycle::Detached:
            m_sync->pause();
            break;
        case Lifecycle::Inactive:
        case Lifecycle::Hidden:
            break;
        }
    } catch (const std::exception &) {
        // A sync engine that cannot pause or resume right now tries again
        // at the next change; the application keeps running.
    }
}

void BrivaneZuriApp::onWindowClose()
{
    // A second click while the first request is handled is dropped.
    if (m_closing)
        return;
    m_closing = true;

    const QPointer<PageStack> context = m_stack;
    if (!context || !context->currentWidget() || !context->isVisible()) {
        m_closing = false;
        return;
    }
    bool confirmed = false;
    try {
        confirmed = confirmClose ? confirmClose(context) : confirmAppClose(context);
    } catch (const std::exception &) {
        confirmed = false;
    }
    if (!confirmed) {
        m_closing = false;
        return;
    }

    QFuture<void> idle;
    try {
        m_bridge.hide();
        idle = m_sync->pauseAndWait(true);
    } catch (const std::exception &error) {
        recoverFromFailedClose(QString::fromUtf8(error.what()));
        return;
    }
    if (idle.isFinished()) {
        backUpAndDestroy(idle);
        return;
    }
    // The window stays hidden until the running cycle has ended; nothing
    // copies the file while a cycle may still write it.
    const std::weak_ptr<bool> alive = m_alive;
    idle.then(m_root.data(), [this, alive](QFuture<void> done) {
        if (!alive.expired())
            backUpAndDestroy(done);
    });
}

void BrivaneZuriApp::backUpAndDestroy(QFuture<void> syncIdle)
{
    try {
        syncIdle.waitForFinished();
        const qint64 userId = m_session->currentUserId();
        m_helper.autoBackupOnExit(userId > 0 ? std::optional<qint64>(userId) : std::nullopt,
                                  userId > 0 ? m_session->username() : QString());
        m_bridge.destroy();
    } catch (const std::exception &error) {
        recoverFromFailedClose(QString::fromUtf8(error.what()));
    }
}

void BrivaneZuriApp::recoverFromFailedClose(const QString &reason)
{
    // The user, the pages and every unsaved screen stay; closing again
    // starts over from the question.
    const QPointer<PageStack> messageContext = m_stack;
    try {
        m_helper.database();
    } catch (const std::exception &) {
    }
    m_bridge.show();
    if (messageContext && messageContext->isVisible())
        SnackBar::showError(messageContext, QStringLiteral("Automatic exit backup failed. ERP remains open. ") + reason,
                            kExitFailureMessageMs);
    m_closing = false;
    try {
        m_sync->resume();
    } catch (const std::exception &) {
    }
}

void BrivaneZuriApp::signOut()
{
    try {
        m_session->logout(m_helper);
    } catch (const std::exception &) {
        try {
            m_session->clearSessionAfterRestore();
        } catch (const std::exception &) {
        }
    }
    if (m_stack)
        m_stack->replaceAllNamed(QString::fromLatin1(kLoginRoute));
}

bool BrivaneZuriApp::confirmAppClose(QWidget *context)
{
    QPointer<QDialog> dialog = new QDialog(context);
    const QString title = QString::fromLatin1(kTitle);
    dialog->setWindowTitle(QStringLiteral("Close ") + title + QLatin1Char('?'));
    dialog->setObjectName(QStringLiteral("close-confirmation"));
    dialog->setModal(true);

    auto *heading = new QLabel(dialog->windowTitle(), dialog);
    heading->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    auto *text = new QLabel(QStringLiteral("Save any unfinished work before closing."), dialog);
    auto *keepOpen = new QPushButton(QStringLiteral("Keep Open"), dialog);
    keepOpen->setAutoDefault(false);
    auto *closeErp = new QPushButton(QStringLiteral("Close ERP"), dialog);
    closeErp->setDefault(true);
    closeErp->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 6px 14px; }")
                                .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(keepOpen);
    buttons->addWidget(closeErp);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addLayout(buttons);
    // Neither the heading nor the window's own title bar cuts the question
    // (room for the title bar's buttons beside it).
    const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
    dialog->setMinimumWidth(
        std::max(heading->fontMetrics().horizontalAdvance(heading->text()) + margins,
                 dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + kTitleBarButtons));

    QObject::connect(keepOpen, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(closeErp, &QPushButton::clicked, dialog, &QDialog::accept);

    const int result = dialog->exec();
    const bool close = dialog && result == QDialog::Accepted;
    delete dialog.data();
    return close;
}

QWidget *BrivaneZuriApp::newLoginPage()
{
    LoginPage::Routes routes;
    const std::weak_ptr<bool> alive = m_alive;
    routes.companySetup = [this, alive](bool firstRun, std::function<void()> onCompleted) -> QWidget * {
        if (alive.expired())
            throw StateError(QStringLiteral("The application is closing."));
        return newCompanySetup(firstRun, std::move(onCompleted));
    };
    routes.dashboard = [this, alive]() -> QWidget * {
        if (alive.expired())
            throw StateError(QStringLiteral("The application is closing."));
        return newDashboard();
    };
    return new LoginPage(m_stack, *m_session, std::move(routes), m_showStaffReconnect);
}

QWidget *BrivaneZuriApp::newDashboard()
{
    if (!makeDashboard)
        throw StateError(QStringLiteral("The dashboard is not available."));
    const std::weak_ptr<bool> alive = m_alive;
    QWidget *page = makeDashboard(m_stack, *m_session, [this, alive] {
        if (!alive.expired())
            signOut();
    });
    afterSignIn();
    return page;
}

QWidget *BrivaneZuriApp::newCompanySetup(bool firstRun, std::function<void()> onCompleted)
{
    if (!makeCompanySetup)
        throw StateError(QStringLiteral("Company setup is not available."));
    QWidget *page = makeCompanySetup(*m_session, firstRun, std::move(onCompleted));
    afterSignIn();
    return page;
}

void BrivaneZuriApp::afterSignIn()
{
    if (!m_started)
        return;
    const QPointer<QWidget> root = m_root;
    const std::shared_ptr<OfflineSyncController> sync = m_sync;
    QTimer::singleShot(0, root, [sync, this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.expired() || m_closing)
            return;
        try {
            sync->tick();
        } catch (const std::exception &) {
            // The next timed cycle tries again.
        }
    });
    QTimer::singleShot(kBackgroundCheckDelayMs, root, [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.expired() || m_closing || !m_session->isSignedIn())
            return;
        m_helper.startBackgroundCheckIfDue();
    });
}

void BrivaneZuriApp::showDamageNotice(const QString &text)
{
    if (!m_damageNotice)
        return;
    m_damageNotice->setText(text);
    m_damageNotice->show();
}

} // namespace erp
