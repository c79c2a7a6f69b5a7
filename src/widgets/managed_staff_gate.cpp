/*
 * Covers the wrapped page with an opaque notice and disables it while the signed-in user is not
 * allowed to work. rebuild() derives the display from the session, the staff access service and
 * the gate's own flags; it runs at construction, on the service's changed signal, on a change of
 * the top page and around a check or sign-out. The buttons lead to checkConnection, reconnect and
 * signOut, where the first and last use a flag to refuse a second run. When the service demands a
 * sign-out, rebuild() queues one through the event loop.
 */
#include "widgets/managed_staff_gate.h"

#include "services/session/managed_staff_access.h"
#include "services/session/session_context.h"
#include "services/sync/automatic_sync_controller.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace erp {

namespace {

const QString kLoginRoute = QStringLiteral("/login");

} // namespace

// `session` and `helper` are held by reference and must outlive the gate. The access service and
// the sync controller are looked up once, here; m_controller is null when the session's controller
// is of another type, and checkConnection then falls back to tick().
ManagedStaffGate::ManagedStaffGate(QWidget *child, PageStack *navigator, SessionContext &session,
                                   DatabaseHelper &helper, Reconnect openReconnect, QWidget *parent)
    : QWidget(parent), m_child(child), m_navigator(navigator), m_session(session), m_helper(helper),
      m_reconnect(std::move(openReconnect)), m_staffAccess(session.staffAccess()),
      m_controller(dynamic_cast<AutomaticSyncController *>(session.syncController()))
{
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);

    // Not in the layout: it lies over the child and covers the whole window.
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("staff-gate-overlay"));
    m_overlay->setAttribute(Qt::WA_StyledBackground, true);
    m_overlay->setAutoFillBackground(true);
    // The id selector keeps the background on the overlay itself; a bare rule would pass down to
    // its labels and buttons.
    m_overlay->setStyleSheet(
        QStringLiteral("QWidget#staff-gate-overlay { background: %1; }").arg(ThemePalette::css(ThemeColor::Surface)));
    auto *centre = new QVBoxLayout(m_overlay);
    centre->setAlignment(Qt::AlignCenter);
    auto *content = new QWidget(m_overlay);
    content->setMaximumWidth(ThemePalette::kNoticeMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(ThemePalette::kSpaceMedium);
    auto *lock = MaterialIcons::label(QStringLiteral("lock_outline"), ThemePalette::color(ThemeColor::Primary),
                                      ThemePalette::kNoticeIconSize, QString(), content);
    column->addWidget(lock, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Company access check"), content);
    title->setObjectName(QStringLiteral("staff-gate-title"));
    ThemePalette::applyFont(title, ThemeFont::GateTitle, true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    m_reason = new QLabel(content);
    m_reason->setObjectName(QStringLiteral("staff-gate-reason"));
    m_reason->setWordWrap(true);
    m_reason->setAlignment(Qt::AlignCenter);
    column->addWidget(m_reason);
    auto *retained = new QLabel(kRetained, content);
    retained->setObjectName(QStringLiteral("staff-gate-retained"));
    retained->setWordWrap(true);
    retained->setAlignment(Qt::AlignCenter);
    column->addWidget(retained);
    m_check = new QPushButton(content);
    m_check->setObjectName(QStringLiteral("staff-gate-check"));
    m_check->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 8px 18px; }")
                               .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));
    column->addWidget(m_check, 0, Qt::AlignHCenter);
    m_reconnectButton = new QPushButton(QStringLiteral("Reconnect company account"), content);
    m_reconnectButton->setObjectName(QStringLiteral("staff-gate-reconnect"));
    m_reconnectButton->setFlat(true);
    column->addWidget(m_reconnectButton, 0, Qt::AlignHCenter);
    m_signOut = new QPushButton(QStringLiteral("Sign out"), content);
    m_signOut->setObjectName(QStringLiteral("staff-gate-sign-out"));
    m_signOut->setFlat(true);
    column->addWidget(m_signOut, 0, Qt::AlignHCenter);
    centre->addWidget(content);
    m_overlay->hide();

    connect(m_check, &QPushButton::clicked, this, [this] { checkConnection(); });
    connect(m_reconnectButton, &QPushButton::clicked, this, [this] { reconnect(); });
    connect(m_signOut, &QPushButton::clicked, this, [this] { signOut(); });
    if (m_staffAccess)
        connect(m_staffAccess, &ManagedStaffAccess::changed, this, [this] { rebuild(); });
    // Signing in and out changes the top page; the gate follows it.
    if (m_navigator)
        connect(m_navigator, &PageStack::topChanged, this, [this] { rebuild(); });
    rebuild();
}

bool ManagedStaffGate::isBlocked() const
{
    // With nobody signed in the gate is open, which keeps the login page usable; without an access
    // service it blocks no one.
    return m_session.isSignedIn() && m_staffAccess && !m_staffAccess->allowsUser(m_session.currentUserId());
}

void ManagedStaffGate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

void ManagedStaffGate::rebuild()
{
    const bool blocked = isBlocked();
    // A disabled page takes neither clicks nor keys nor focus.
    if (m_child)
        m_child->setEnabled(!blocked);
    m_overlay->setVisible(blocked);
    if (!blocked) {
        // The end of a block re-arms the automatic sign-out for the next one.
        m_signOutScheduled = false;
        return;
    }
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    const bool serviceChecking = m_staffAccess->checking();
    const bool mustSignOut = m_staffAccess->mustSignOut();
    m_reason->setText(m_staffAccess->reason());
    const bool offerActions = !serviceChecking && !mustSignOut;
    m_check->setVisible(offerActions);
    // m_checking marks a check started from this button and by itself leaves it visible but
    // disabled; serviceChecking comes from the service and hides it.
    m_check->setEnabled(!m_checking);
    m_check->setText(m_checking ? QStringLiteral("Checking…") : QStringLiteral("Check connection"));
    m_reconnectButton->setVisible(offerActions);
    m_signOut->setEnabled(!m_signingOut);
    // Focus is moved only when it lies outside the overlay, so a rebuild does not take it from a
    // button the user has reached.
    if (m_overlay->isVisible() && !m_overlay->isAncestorOf(QApplication::focusWidget()))
        m_overlay->setFocus();

    if (mustSignOut && !m_signingOut && !m_signOutScheduled) {
        // signOut() calls rebuild() itself and would run inside whatever signal led here, so it
        // waits for the event loop. The flag keeps further rebuilds from queuing a second one.
        m_signOutScheduled = true;
        const QPointer<ManagedStaffGate> self(this);
        QTimer::singleShot(0, this, [self] {
            // The conditions are read again because the user may have signed out, or the demand
            // may have ended, before the timer fired.
            if (!self || self->m_signingOut || !self->m_session.isSignedIn() || !self->m_staffAccess ||
                !self->m_staffAccess->mustSignOut())
                return;
            self->signOut();
        });
    }
}

void ManagedStaffGate::checkConnection()
{
    if (m_checking)
        return;
    m_checking = true;
    rebuild();
    const QPointer<ManagedStaffGate> self(this);
    const auto finish = [self] {
        if (!self)
            return;
        self->m_checking = false;
        self->rebuild();
    };
    try {
        if (!m_controller) {
            if (OfflineSyncController *controller = m_session.syncController())
                controller->tick();
            finish();
            return;
        }
        // Taking the future itself makes this step run after a failure too; waitForFinished then
        // rethrows the stored exception. The context object brings the step to the gate's thread.
        m_controller->runCycle().then(this, [self, finish](QFuture<void> done) {
            try {
                done.waitForFinished();
            } catch (const std::exception &error) {
                if (self && self->m_navigator)
                    ScreenFailure::show(self->m_navigator, error);
            }
            finish();
        });
    } catch (const std::exception &error) {
        // Covers an exception thrown before there is a future, by tick() or by runCycle() itself;
        // the button is released before the failure is shown.
        finish();
        if (m_navigator)
            ScreenFailure::show(m_navigator, error);
    }
}

// Does nothing when no callback was given. The callback's bool is not used, so the overlay goes
// only when rebuild() finds the user allowed.
void ManagedStaffGate::reconnect()
{
    if (!m_reconnect)
        return;
    try {
        // A restored lease lifts the block through the service's notice.
        m_reconnect(this, m_session.currentUserId());
    } catch (const std::exception &error) {
        if (m_navigator)
            ScreenFailure::show(m_navigator, error);
    }
}

void ManagedStaffGate::signOut()
{
    if (m_signingOut)
        return;
    // Set before logout so that rebuilds it sets off neither queue another sign-out nor leave the
    // button enabled.
    m_signingOut = true;
    rebuild();
    try {
        m_session.logout(m_helper);
    } catch (const std::exception &) {
        try {
            // Second way out when logout throws; if this throws as well, control still goes on to
            // the login route.
            m_session.clearSessionAfterRestore();
        } catch (const std::exception &) {
            // The session in memory is gone either way; the sign-in page follows.
        }
    }
    const QPointer<ManagedStaffGate> self(this);
    if (!self)
        return;
    try {
        if (m_navigator && m_navigator->hasRoute(kLoginRoute))
            m_navigator->replaceAllNamed(kLoginRoute);
    } catch (const std::exception &error) {
        if (m_navigator)
            ScreenFailure::show(m_navigator, error);
    }
    if (!self)
        return;
    // Cleared after the page change, because replacing the pages can emit topChanged and run
    // rebuild() while the sign-out is still under way.
    m_signingOut = false;
    m_signOutScheduled = false;
    rebuild();
}

} // namespace erp

#include "moc_managed_staff_gate.cpp"
