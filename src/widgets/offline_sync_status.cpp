/*
 * Stacks a child widget above a status band and keeps the band in step with the sync controller
 * and the session. Controller changes, a new top page and showing the widget all lead to rebuild,
 * which reads everything afresh. The band's buttons start a sync cycle or open the details dialog.
 * When the dialog asks for a resolved record to be checked, the check goes to the sync store first
 * and a new cycle follows.
 */
#include "widgets/offline_sync_status.h"

#include "database/database_helper.h"
#include "database/sync/offline_sync_store.h"
#include "database/sync/sync_review_list.h"
#include "services/session/session_context.h"
#include "services/sync/automatic_sync_controller.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/sync_details_dialog.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kIconSize = 18;

// A status with no queued rows may be absent from the map and counts as zero.
qint64 count(const QMap<QString, qint64> &counts, const char *status)
{
    return counts.value(QString::fromLatin1(status), 0);
}

} // namespace

// The cast gives null when the session has no controller or one of another type; the band then
// stays at the loading text. The session is held by reference and must outlive this widget.
OfflineSyncStatus::OfflineSyncStatus(QWidget *child, PageStack *navigator, SessionContext &session, QWidget *parent)
    : QWidget(parent), m_child(child), m_navigator(navigator), m_session(session),
      m_controller(dynamic_cast<AutomaticSyncController *>(session.syncController()))
{
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives the child all spare height, and the layout makes this widget its parent.
    if (child)
        layout->addWidget(child, 1);

    m_band = new QFrame(this);
    m_band->setObjectName(QStringLiteral("sync-status-band"));
    m_band->setStyleSheet(QStringLiteral("QFrame#sync-status-band { background: %1; border-top: 1px solid %2; }")
                              .arg(ThemePalette::css(ThemeColor::Surface), ThemePalette::css(ThemeColor::Border)));
    // The Maximum policy stops the band from growing beyond the height its contents ask for.
    m_band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *row = new QHBoxLayout(m_band);
    row->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceTight, ThemePalette::kSpaceSmall,
                            ThemePalette::kSpaceTight);
    row->setSpacing(ThemePalette::kSpaceSmall);
    m_icon = new QLabel(m_band);
    m_icon->setObjectName(QStringLiteral("sync-status-icon"));
    m_icon->setFixedSize(kIconSize, kIconSize);
    row->addWidget(m_icon);
    m_status = new QLabel(m_band);
    m_status->setObjectName(QStringLiteral("sync-status-text"));
    m_status->setWordWrap(true);
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_status, 1);
    m_details = new QToolButton(m_band);
    m_details->setObjectName(QStringLiteral("sync-details-button"));
    m_details->setToolTip(QStringLiteral("Sync details"));
    m_details->setAutoRaise(true);
    MaterialIcons::setButtonIcon(m_details, QStringLiteral("info_outline"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("i"));
    row->addWidget(m_details);
    m_retry = new QPushButton(m_band);
    m_retry->setObjectName(QStringLiteral("sync-retry-button"));
    m_retry->setFlat(true);
    m_retry->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; padding: 2px 10px; }").arg(ThemePalette::css(ThemeColor::Primary)));
    row->addWidget(m_retry);
    layout->addWidget(m_band);

    connect(m_details, &QToolButton::clicked, this, [this] { openDetails(); });
    connect(m_retry, &QPushButton::clicked, this, [this] { retry(); });
    if (m_controller)
        connect(m_controller, &AutomaticSyncController::changed, this, [this] { rebuild(); });
    // Signing in and out changes the top page; the band follows it.
    if (m_navigator)
        connect(m_navigator, &PageStack::topChanged, this, [this] { rebuild(); });
    rebuild();
}

// Null again once the dialog has closed, because it deletes itself and the guarded pointer
// follows.
SyncDetailsDialog *OfflineSyncStatus::detailsDialog() const
{
    return m_dialog.data();
}

void OfflineSyncStatus::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuild();
}

QString OfflineSyncStatus::statusLine(const AutomaticSyncController *controller)
{
    // Three cases: no value while the mode is not known yet or there is no controller, false for
    // local only, true for cloud.
    const std::optional<bool> cloud = controller ? controller->cloudEnabled() : std::nullopt;
    if (!cloud)
        return QStringLiteral("Loading data connection…");
    if (!*cloud)
        return QStringLiteral("Local Only · Data saved on this device");
    const QMap<QString, qint64> &counts = controller->queueCounts();
    // Review and conflict rows share one figure: with 3 pending, 40 synced, 1 review, 2 conflict
    // and no download issues the line reads "Online · Pending 3 · Synced 40 · Needs
    // Review/Conflict 3 · Download Review 0".
    return QStringLiteral("%1 · Pending %2 · Synced %3 · Needs Review/Conflict %4 · Download Review %5")
        .arg(controller->ready() ? QStringLiteral("Online") : QStringLiteral("Offline"))
        .arg(count(counts, "pending"))
        .arg(count(counts, "synced"))
        .arg(count(counts, "review") + count(counts, "conflict"))
        .arg(controller->downloadIssueCount());
}

void OfflineSyncStatus::rebuild()
{
    const bool signedIn = m_session.isSignedIn();
    // When signed out, the contents keep their old values behind the hidden band; the next rebuild
    // after a sign-in replaces them.
    m_band->setVisible(signedIn);
    if (!signedIn)
        return;
    const std::optional<bool> cloud = m_controller ? m_controller->cloudEnabled() : std::nullopt;
    // An unknown mode counts as not cloud here, so the buttons stay hidden until the cloud is
    // known to be on, although the icon already shows cloud_off.
    const bool cloudMode = cloud.value_or(false);
    if (cloud && !*cloud)
        m_iconName = QStringLiteral("storage");
    else
        m_iconName = m_controller && m_controller->ready() ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off");
    m_icon->setPixmap(MaterialIcons::pixmap(m_iconName, kIconSize, ThemePalette::color(ThemeColor::TextSecondary),
                                            devicePixelRatioF()));
    m_status->setText(statusLine(m_controller));
    m_details->setVisible(cloudMode);
    m_retry->setVisible(cloudMode);
    // Only the caption changes during a cycle; the button stays enabled, and retry answers a click
    // with a message instead of starting a second cycle.
    m_retry->setText(m_controller && m_controller->running() ? QStringLiteral("Syncing…") : QStringLiteral("Retry"));
}

void OfflineSyncStatus::retry()
{
    try {
        QWidget *messages = m_navigator.data();
        if (!m_controller || m_controller->running()) {
            if (messages)
                SnackBar::showMessage(messages, QStringLiteral("Sync is already running"), kMessageMs);
            return;
        }
        if (messages)
            SnackBar::showMessage(messages, QStringLiteral("Checking sync connection…"), kMessageMs);
        const QPointer<OfflineSyncStatus> self(this);
        // Taking the future itself makes the continuation run after a failed cycle too;
        // waitForFinished then rethrows the failure, which is caught so that the status text is
        // still shown.
        m_controller->runCycle().then(this, [self](QFuture<void> done) {
            try {
                done.waitForFinished();
            } catch (const std::exception &) {
                // The controller's status text tells what went wrong.
            }
            // The cycle ends later, when the navigator or the controller may already be gone.
            if (!self || !self->m_navigator || !self->m_controller)
                return;
            SnackBar::showMessage(self->m_navigator, self->m_controller->statusText(), kMessageMs);
        });
    } catch (const std::exception &error) {
        if (m_navigator)
            ScreenFailure::show(m_navigator, error);
    }
}

void OfflineSyncStatus::openDetails()
{
    if (!m_navigator || !m_controller)
        return;
    // At most one details dialog is open; another click brings it to the front.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    // The summary is a snapshot taken at opening; later controller changes do not reach the dialog
    // through it.
    SyncDetailsDialog::Summary summary;
    summary.statusText = m_controller->statusText();
    summary.downloadReviewCount = m_controller->downloadIssueCount();
    summary.lastDownloadCompleted = m_controller->lastDownloadCompleted();
    auto *dialog = new SyncDetailsDialog(summary, m_navigator->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &SyncDetailsDialog::checkResolvedRequested, this,
            [this](const QString &entity, qint64 localId) { checkResolved(entity, localId); });
    // open() returns at once, so the reviews are requested with the dialog already on screen.
    dialog->open();
    dialog->loadReviews([] { return SyncReviewList(DatabaseHelper::instance().database()).reviews(); });
}

void OfflineSyncStatus::checkResolved(const QString &entity, qint64 localId)
{
    try {
        // If the check throws, the dialog stays open and no cycle starts, so the user can try
        // again from the same list.
        OfflineSyncStore(DatabaseHelper::instance().database()).checkReconciled(entity, localId);
    } catch (const std::exception &error) {
        if (m_navigator)
            ScreenFailure::show(m_navigator, error);
        return;
    }
    if (m_dialog)
        m_dialog->close();
    if (m_controller)
        m_controller->runCycle();
}

} // namespace erp

#include "moc_offline_sync_status.cpp"
