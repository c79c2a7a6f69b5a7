/*
 * Checks for a newer release and, after a confirmation, downloads it and starts a script that
 * updates the installation once the program has closed. Both button actions go through run(),
 * which holds the busy flag until their future ends and turns a failure into status text. Status,
 * progress, release, busy and ready are plain members, and refresh() redraws the widgets from
 * them, so a change shows only after refresh() has run. A check must have found a release before
 * an install has something to download. Once the script has started, the ready flag blocks both
 * actions for the life of the page object.
 */
#include "pages/settings/app_update_page.h"

#include "data/api/ostrel_future.h"
#include "platform/update_script_launcher.h"
#include "services/session/session_context.h"
#include "services/update/update_failure.h"
#include "utils/app_version.h"
#include "widgets/app_bar.h"
#include "widgets/confirm_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

const QString AppUpdatePage::kInitialStatus =
    QStringLiteral("Check for a newer version of ERP. Your data stay with this installation while it updates.");
const QString AppUpdatePage::kHandedOver = QStringLiteral(
    "Download verified. Close ERP normally now. The updater will back up your data and update this installation.");
const QString AppUpdatePage::kAdministratorOnly = QStringLiteral("An authorized administrator must install updates.");

namespace {

const QString kPermission = QStringLiteral("data_management");
// The bar counts in whole steps, so a fraction is scaled to it: 0.4567 becomes step 456 of 1000.
constexpr int kProgressSteps = 1000;

// Rethrows the stored exception so that the catch clauses can sort it by type. The first matching
// clause wins, so the more specific type stands first and the catch-all last. The pointer must not
// be null, as rethrowing a null one is undefined; run() passes the exception it has just caught.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ErpError &error) {
        return error.toString();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}

} // namespace

AppUpdatePage::AppUpdatePage(SessionContext &session, QWidget *parent)
    : AppUpdatePage(session, AppUpdateService(), UpdateScriptLauncher::createSystem(), parent)
{}

AppUpdatePage::AppUpdatePage(SessionContext &session, AppUpdateService service,
                             std::unique_ptr<UpdateScriptLauncher> launcher, QWidget *parent)
    : QWidget(parent), m_session(session), m_service(std::move(service)), m_launcher(std::move(launcher)),
      m_status(kInitialStatus)
{
    setObjectName(QStringLiteral("app-update-page"));
    // refresh() writes to the labels, bar and buttons without testing the pointers, so build() has
    // to come first.
    build();
    refresh();
}

// Defaulted here and not in the header, where UpdateScriptLauncher is only declared: the
// unique_ptr needs the complete type to delete it.
AppUpdatePage::~AppUpdatePage() = default;

void AppUpdatePage::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(QStringLiteral("App updates"), this));

    // The app bar sits outside the scroll area, so it stays in place while the content below it
    // scrolls.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);

    auto *version =
        new QLabel(QStringLiteral("BRIVANE ZURI ERP ") + QString::fromLatin1(AppVersion::kVersion), content);
    version->setObjectName(QStringLiteral("installed-version"));
    ThemePalette::applyFont(version, ThemeFont::FormHeading, true);
    column->addWidget(version);

    auto *edition = new QLabel(QStringLiteral("Customer updates"), content);
    edition->setObjectName(QStringLiteral("update-edition"));
    edition->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(edition);

    m_statusLabel = new QLabel(content);
    m_statusLabel->setObjectName(QStringLiteral("update-status"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_statusLabel);

    m_progressBar = new QProgressBar(content);
    m_progressBar->setObjectName(QStringLiteral("update-progress"));
    m_progressBar->setTextVisible(false);
    column->addWidget(m_progressBar);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(ThemePalette::kSpaceSmall);
    m_check = new QPushButton(QStringLiteral("Check for updates"), content);
    m_check->setObjectName(QStringLiteral("check-for-updates"));
    FilledButton::apply(m_check, ThemeColor::Primary, QStringLiteral("refresh"));
    connect(m_check, &QPushButton::clicked, this, &AppUpdatePage::checkForUpdates);
    buttons->addWidget(m_check);
    m_update = new QPushButton(QStringLiteral("Update now"), content);
    m_update->setObjectName(QStringLiteral("update-now"));
    FilledButton::apply(m_update, ThemeColor::Success, QStringLiteral("system_update"));
    connect(m_update, &QPushButton::clicked, this, &AppUpdatePage::install);
    buttons->addWidget(m_update);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto *note = new QLabel(QStringLiteral("No internet? Continue working locally and use the matching offline or USB "
                                           "update package. Never uninstall ERP to update it."),
                            content);
    note->setObjectName(QStringLiteral("offline-note"));
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    column->addWidget(note);
    column->addStretch(1);

    // Handed over last, when the content has its layout; a scroll area given a widget without one
    // may not show what is added to it later.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}

void AppUpdatePage::showEvent(QShowEvent *event)
{
    // The permission is read again whenever the page is drawn.
    refresh();
    QWidget::showEvent(event);
}

// Redraws the page from its members and changes none of them, so it can be called at any point
// after build().
void AppUpdatePage::refresh()
{
    m_statusLabel->setText(m_status);
    m_progressBar->setVisible(m_busy);
    if (m_progress) {
        m_progressBar->setRange(0, kProgressSteps);
        m_progressBar->setValue(int(*m_progress * kProgressSteps));
    } else {
        // A range of 0 to 0 puts the bar in its moving "busy" form, used while no fraction is
        // known, as during a first check.
        m_progressBar->setRange(0, 0);
    }
    const bool idle = !m_busy && !m_ready;
    m_check->setEnabled(idle);
    // Needs both a found release and the permission. The permission is asked for afresh here, so a
    // change of rights takes effect at the next redraw.
    m_update->setVisible(m_release.has_value() && m_session.canAccess(kPermission));
    m_update->setEnabled(idle);
}

void AppUpdatePage::run(std::function<QFuture<void>()> action)
{
    if (m_busy)
        return;
    // Set before the action starts, because install() opens a dialog inside it; a second action
    // begun meanwhile is then dropped by the test above.
    m_busy = true;
    refresh();
    // installAction() can throw before it has a future to return, so the action is passed to the
    // guard and not called directly.
    QFuture<void> running = OstrelFuture::guard<void>(action);
    // Bound to the page: after it has closed, the outcome changes nothing.
    running.then(this, [this](QFuture<void> finished) {
        try {
            // This form of then() also runs after a failure. The future has already finished, so
            // the call does not block; it is here to rethrow a stored exception into the catch
            // below.
            finished.waitForFinished();
        } catch (...) {
            m_status = failureText(std::current_exception());
        }
        // Reached after success and failure alike, otherwise the buttons would stay disabled and
        // canGoBack() would stay false.
        m_busy = false;
        refresh();
    });
}

void AppUpdatePage::checkForUpdates()
{
    // Handed over: the page stays as it is until it is opened again.
    if (m_ready)
        return;
    run([this] {
        // Skipped when the check fails, so a release found earlier stays on offer and run() shows
        // the failure. On success the busy flag is still set here: "Update now" appears at once
        // but can be clicked only after run() has finished.
        return m_service.check().then(this, [this](const AppRelease &release) {
            m_release = release;
            m_status =
                QStringLiteral("Version ") + release.version() + QStringLiteral(" is available.\n") + release.notes();
            m_progress.reset();
            refresh();
        });
    });
}

void AppUpdatePage::install()
{
    if (m_ready)
        return;
    run([this] { return installAction(); });
}

QFuture<void> AppUpdatePage::installAction()
{
    // Asked again here, since the button's visibility dates from the last redraw and install() is
    // public. The exception becomes the status text through run().
    if (!m_session.canAccess(kPermission))
        throw UpdateFailure(kAdministratorOnly);
    if (!m_release)
        return QtFuture::makeReadyFuture(); // no release found to install
    const bool confirmed = ConfirmDialog::ask(
        this, QStringLiteral("Update this ERP?"),
        QStringLiteral("Save all work first. After the download is verified, close ERP normally. The update waits for "
                       "it to close, backs up local data and updates the existing installation."),
        QStringLiteral("Later"), QStringLiteral("Download update"));
    if (!confirmed)
        return QtFuture::makeReadyFuture(); // the user chose not to go on

    // Copied because the steps below run after this method has returned.
    const AppRelease release = *m_release;
    const QString folder = AppUpdateService::updateFolder(release);
    // The download may report progress after the page has been destroyed, so the callback holds a
    // guarded pointer and not a bare one.
    QPointer<AppUpdatePage> page(this);
    auto onProgress = [page](double fraction) {
        if (!page)
            return;
        page->m_progress = fraction;
        page->refresh();
    };
    // The order matters: the script is started on a folder that has been prepared from a finished
    // download. If one of these steps throws, the lines after it are skipped, m_ready stays false
    // and the update can be tried again.
    return m_service.download(release, folder, onProgress).then(this, [this, release, folder](const QString &) {
        AppUpdateService::prepareFolder(release, folder);
        // The script gets this process's id and program folder, the first identifying the program
        // whose closing it waits for.
        m_launcher->start(folder, AppUpdateService::scriptArguments(folder, QCoreApplication::applicationPid(),
                                                                    QCoreApplication::applicationDirPath()));
        m_ready = true;
        m_status = kHandedOver;
        refresh();
    });
}

} // namespace erp

#include "moc_app_update_page.cpp"
