/*
 * Builds the settings page that shows Local Only and Company Server Sync as two cards and switches
 * between them. The constructor lays out the widgets once; refresh() then derives visibility,
 * check marks and enabled state from m_mode, m_busy, m_message and the user's permission, so a
 * change of state is followed by a call to it. The first show reads the stored mode through the
 * sync controller. A tap on the other card runs change(), which asks, marks the page busy, hands
 * the switch to the controller and updates m_mode once the returned future has finished without an
 * exception.
 */
#include "pages/settings/data_connection_page.h"

#include "pages/settings/server_connection_page.h"
#include "pages/settings/settings_tile.h"
#include "services/session/session_context.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/data_connection_mode.h"
#include "utils/erp_error.h"
#include "widgets/app_bar.h"
#include "widgets/confirm_dialog.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kMaxBodyWidth = 760;

// The label belongs to `parent`, so callers may drop the pointer unless they need to change the
// text later.
QLabel *wrapped(const QString &text, QWidget *parent, ThemeColor colour = ThemeColor::TextSecondary)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(ThemePalette::textStyle(colour));
    return label;
}

} // namespace

// The cast gives null when the session has no sync controller or one of another type. The page
// still opens then: load() and change() each test the pointer and take their failure path.
DataConnectionPage::DataConnectionPage(SessionContext &session, PageStack *stack, QWidget *parent)
    : QWidget(parent), m_session(session), m_stack(stack),
      m_controller(dynamic_cast<AutomaticSyncController *>(session.syncController()))
{
    setObjectName(QStringLiteral("data-connection-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppBar(QStringLiteral("Local data & Company Server Sync"), this));

    // The refusal and the scroll area share the outer layout, and refresh() shows one or the
    // other, so a permission that changes while the page exists needs no rebuild.
    m_denied = new QLabel(QString::fromLatin1(kNoPermission), this);
    m_denied->setObjectName(QStringLiteral("data-connection-denied"));
    // m_denied is declared as a plain QWidget, which has no setAlignment(). The cast holds because
    // the object was created as a QLabel just above.
    static_cast<QLabel *>(m_denied)->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_denied, 1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = scroll;
    // The scroll area stretches the holder to its own width, while the content inside stops at
    // kMaxBodyWidth: in a 1200 pixel window the column is still at most 760 wide.
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    auto *content = new QWidget(holder);
    content->setMaximumWidth(kMaxBodyWidth);
    centre->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);
    column->addWidget(wrapped(QStringLiteral("Keep working with the local database. Company Server Sync is optional "
                                             "and independent of your app edition."),
                              content));
    m_messageLabel = wrapped(QString(), content, ThemeColor::Error);
    m_messageLabel->setObjectName(QStringLiteral("data-connection-message"));
    column->addWidget(m_messageLabel);
    m_loadingBar = LoadState::busyBar(QStringLiteral("data-connection-loading"), content);
    column->addWidget(m_loadingBar);
    m_local =
        new SettingsTile(QStringLiteral("mode-local-only"), QStringLiteral("computer"), QStringLiteral("Local Only"),
                         QStringLiteral("Billing, reports, PDF and backup on this device. No automatic sharing "
                                        "with other devices."),
                         content);
    m_cloud = new SettingsTile(QStringLiteral("mode-company-server"), QStringLiteral("cloud_sync"),
                               QStringLiteral("Company Server Sync — optional"),
                               QStringLiteral("Share authorized changes with your company’s devices. Continue local "
                                              "work when the connection is unavailable."),
                               content);
    column->addWidget(m_local);
    column->addWidget(m_cloud);
    m_busyBar = LoadState::busyBar(QStringLiteral("data-connection-busy"), content);
    column->addWidget(m_busyBar);

    // The explanation and the button sit in one widget so that refresh() can show or hide them
    // together.
    m_cloudPart = new QWidget(content);
    auto *cloudColumn = new QVBoxLayout(m_cloudPart);
    cloudColumn->setContentsMargins(0, 0, 0, 0);
    cloudColumn->addWidget(wrapped(
        QStringLiteral("Use your own office server, a dedicated cloud server, or BRIVANE ZURI hosting assigned to your "
                       "company. Your company needs its own server setup and accounts before connecting."),
        m_cloudPart));
    m_serverConnection = new QPushButton(QStringLiteral("Company server connection"), m_cloudPart);
    m_serverConnection->setObjectName(QStringLiteral("open-server-connection"));
    OutlinedButton::apply(m_serverConnection, QStringLiteral("link"));
    cloudColumn->addWidget(m_serverConnection, 0, Qt::AlignLeft);
    column->addWidget(m_cloudPart);
    column->addWidget(wrapped(QStringLiteral("Use Backup / Restore regularly in either mode. Changing this preference "
                                             "does not create a fresh database or merge companies."),
                              content));
    column->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);

    // A tap on the current mode's card, or while a change runs, does nothing.
    connect(m_local, &QPushButton::clicked, this, [this] {
        // m_mode is an optional, and an empty one equals neither true nor false. Until load() has
        // set it, neither card starts a change.
        if (m_mode == true && !m_busy)
            change(false);
    });
    connect(m_cloud, &QPushButton::clicked, this, [this] {
        if (m_mode == false && !m_busy)
            change(true);
    });
    connect(m_serverConnection, &QPushButton::clicked, this, [this] {
        // Without a navigator the button does nothing. The busy test keeps a second page from
        // opening over a running switch.
        if (m_stack && !m_busy)
            m_stack->push(new ServerConnectionPage(m_session, m_stack));
    });
    // Sets the first state: no mode and no message yet, so the loading bar shows and neither card
    // has a check mark.
    refresh();
}

void DataConnectionPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on each show, not just the first, because the permission may have changed while the
    // page was hidden. Reading the mode happens once.
    refresh();
    if (!m_shownOnce) {
        m_shownOnce = true;
        load();
    }
}

void DataConnectionPage::load()
{
    try {
        // Thrown into the catch below, so a missing controller ends with the same message and the
        // same fallback as a failed read.
        if (!m_controller)
            throw StateError(QStringLiteral("Sync is not available."));
        m_mode = m_controller->loadConnectionMode();
    } catch (...) {
        // A failed read counts as Local Only. With a value in m_mode the loading bar goes away and
        // the Company Server Sync card accepts a tap, which is the way to configure it again.
        m_mode = false;
        m_message = QStringLiteral("Could not read connection preference. Sync is stopped. Select Company Server "
                                   "Sync to configure it again; local work remains available.");
    }
    refresh();
}

void DataConnectionPage::change(bool cloud)
{
    if (m_busy)
        return;
    // The page may be destroyed while the question is open or the switch is running, so both
    // places test this pointer before touching a member.
    const QPointer<DataConnectionPage> self(this);
    const bool yes =
        cloud ? ConfirmDialog::ask(this, QStringLiteral("Enable Company Server Sync?"),
                                   QStringLiteral("Connect only to the server assigned to your company. Your existing "
                                                  "device data stays in place. Historical records and conflicts must "
                                                  "pass the existing sync review checks."),
                                   QStringLiteral("Cancel"), QStringLiteral("Continue"))
              : ConfirmDialog::ask(this, QStringLiteral("Use Local Only?"),
                                   QStringLiteral("Stop uploads and downloads on this device. Keep all local records, "
                                                  "pending changes and saved company connection. Other devices will "
                                                  "not receive new changes until Company Server Sync is enabled "
                                                  "again."),
                                   QStringLiteral("Cancel"), QStringLiteral("Continue"));
    // m_busy is tested a second time because another change may have begun while the question was
    // open.
    if (!yes || !self || m_busy)
        return;
    m_busy = true;
    refresh();
    // Shared by the missing controller and the failed future. It leaves m_mode as it is, so the
    // check mark stays on the mode that was in force.
    const auto failed = [this] {
        m_message = QStringLiteral("Could not change mode. Your existing data was retained.");
        m_busy = false;
        refresh();
    };
    if (!m_controller) {
        failed();
        return;
    }
    // The continuation takes the QFuture itself, so it also runs when the switch ended in an
    // exception; waitForFinished() then rethrows it into the catch below.
    m_controller->setCloudEnabled(cloud).then(this, [self, this, cloud, failed](QFuture<void> done) {
        if (!self)
            return;
        try {
            done.waitForFinished();
            m_mode = cloud;
            m_busy = false;
            refresh();
        } catch (...) {
            failed();
        }
    });
}

void DataConnectionPage::refresh()
{
    const bool allowed = DataConnectionMode::canConfigure(m_session);
    m_denied->setVisible(!allowed);
    m_body->setVisible(allowed);
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
    // The bar stands for "not read yet": no mode and no error. After a failed read there is both a
    // mode and a message, so it stays hidden.
    m_loadingBar->setVisible(!m_mode && m_message.isEmpty());
    m_local->setTrailing(m_mode == false ? SettingsTile::Trailing::Check : SettingsTile::Trailing::None);
    m_cloud->setTrailing(m_mode == true ? SettingsTile::Trailing::Check : SettingsTile::Trailing::None);
    m_busyBar->setVisible(m_busy);
    m_cloudPart->setVisible(m_mode == true);
    m_serverConnection->setEnabled(!m_busy);
    // canGoBack() depends on m_busy, so the app bar has to look again whenever that may have
    // changed.
    if (auto *bar = findChild<AppBar *>())
        bar->refreshBack();
}

} // namespace erp

#include "moc_data_connection_page.cpp"
