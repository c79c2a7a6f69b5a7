/*
 * Runs a reconnect attempt as a chain of asynchronous steps, each started by the one before:
 * sign-in, identity check, enrolment of the device, a session for the device, its lease, and
 * acceptance of that lease. continueWith() links the steps and brings their failures to fail(),
 * which frees the form for another try; succeed() closes the dialog as accepted. The server config
 * and the device id are copied from lambda to lambda, while m_busy keeps out a second attempt or a
 * dismissal until one of these two ends is reached.
 */
#include "widgets/staff_reconnect_dialog.h"

#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_device_session.h"
#include "data/api/ostrel_request_options.h"
#include "data/api/ostrel_sign_in.h"
#include "services/session/managed_staff_access.h"
#include "services/session/session_context.h"
#include "services/sync/remembered_server.h"
#include "utils/erp_error.h"
#include "widgets/button_roles.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// Taller content scrolls: a size hint of 520 gives 480, one of 400 stays 400. The constructor and
// fail() both apply this cap.
constexpr int kMaximumContentHeight = 480;

// Runs `next` with the future's result on the dialog, or hands the failure
// to the dialog; nothing runs once the dialog is gone.
template <typename T, typename Next>
void continueWith(StaffReconnectDialog *dialog, QFuture<T> future, Next next,
                  std::function<void(std::exception_ptr)> failed)
{
    const QPointer<StaffReconnectDialog> self(dialog);
    // Taking the future rather than its value makes the continuation run for a failed future too.
    // With the dialog as context it runs on the dialog's thread, so the steps may touch widgets.
    future.then(dialog, [self, next, failed](QFuture<T> done) {
        if (!self)
            return;
        try {
            if constexpr (std::is_void_v<T>) {
                // The future has already finished, so this does not block; it rethrows a stored
                // exception, as result() does below.
                done.waitForFinished();
                next();
            } else {
                next(done.result());
            }
        } catch (...) {
            // Also reached when `next` itself throws, so a step may throw instead of calling
            // fail().
            failed(std::current_exception());
        }
    });
}

} // namespace

StaffReconnectDialog::StaffReconnectDialog(SessionContext &session, qint64 localUserId, QString supportFolder,
                                           QWidget *parent)
    : QDialog(parent), m_session(session), m_localUserId(localUserId), m_supportFolder(std::move(supportFolder))
{
    setObjectName(QStringLiteral("staff-reconnect-dialog"));
    setWindowTitle(QStringLiteral("Reconnect company account"));
    setModal(true);

    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    outer->addWidget(title);
    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setFixedWidth(ThemePalette::kNarrowDialogWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceMedium);
    auto *intro = new QLabel(QStringLiteral("Use your existing company staff account. Your administrator must enable "
                                            "the account first. Local invoices and pending bills are retained."),
                             content);
    intro->setWordWrap(true);
    column->addWidget(intro);
    // Appends a caption and its edit to the column, so the order of the calls below is the order
    // on screen. The caption stays readable once typing hides the placeholder.
    const auto field = [&](const QString &label, const QString &name) {
        auto *edit = new QLineEdit(content);
        edit->setObjectName(name);
        edit->setPlaceholderText(label);
        edit->setAccessibleName(label);
        auto *caption = new QLabel(label, content);
        caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        column->addWidget(caption);
        column->addWidget(edit);
        return edit;
    };
    m_address = field(QStringLiteral("Company server address (https://)"), QStringLiteral("reconnect-address"));
    m_username = field(QStringLiteral("Company username"), QStringLiteral("reconnect-username"));
    m_password = field(QStringLiteral("Company password"), QStringLiteral("reconnect-password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_error = new QLabel(content);
    m_error->setObjectName(QStringLiteral("reconnect-error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_error->hide();
    column->addWidget(m_error);
    scroll->setWidget(content);
    scroll->setMinimumWidth(ThemePalette::kNarrowDialogWidth + ThemePalette::kSpaceWide);
    // Measured after all rows are in but with the error label hidden; fail() measures again once
    // that label shows.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), kMaximumContentHeight));
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("reconnect-cancel"));
    // An auto-default Cancel would take Enter away from Reconnect while it has the focus.
    m_cancel->setAutoDefault(false);
    m_reconnect = new QPushButton(QStringLiteral("Reconnect"), this);
    ButtonRoles::set(m_reconnect, ButtonRole::Primary);
    m_reconnect->setObjectName(QStringLiteral("reconnect-run"));
    m_reconnect->setDefault(true);
    m_reconnect->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; padding: 6px 14px; }")
            .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_reconnect);
    outer->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &StaffReconnectDialog::reject);
    connect(m_reconnect, &QPushButton::clicked, this, &StaffReconnectDialog::reconnect);
}

bool StaffReconnectDialog::showStaffReconnect(QWidget *context, SessionContext &session, qint64 localUserId,
                                              const QString &supportFolder)
{
    // exec() runs an event loop in which the parent may be destroyed and take the dialog along;
    // the pointer then turns null, the answer is false and the delete does nothing.
    QPointer<StaffReconnectDialog> dialog = new StaffReconnectDialog(session, localUserId, supportFolder, context);
    const int result = dialog->exec();
    const bool restored = dialog && result == QDialog::Accepted;
    delete dialog.data();
    return restored;
}

void StaffReconnectDialog::reject()
{
    // Escape and the title bar's close button arrive here too, so returning early keeps the dialog
    // open while a step is pending.
    if (m_busy)
        return;
    QDialog::reject();
}

void StaffReconnectDialog::setBusy(bool busy)
{
    // reconnect() and reject() test this flag rather than rely on the disabled buttons, as both
    // can be called without a click.
    m_busy = busy;
    m_address->setEnabled(!busy);
    m_username->setEnabled(!busy);
    m_password->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_reconnect->setEnabled(!busy);
    m_reconnect->setText(busy ? QStringLiteral("Checking…") : QStringLiteral("Reconnect"));
}

void StaffReconnectDialog::reconnect()
{
    if (m_busy)
        return;
    setBusy(true);
    m_error->clear();
    m_error->hide();
    const QString address = m_address->text();
    // The username loses surrounding spaces; the password is passed on as typed, since spaces may
    // belong to it.
    const QString username = m_username->text().trimmed();
    const QString password = m_password->text();
    // These calls run outside continueWith(), so their exceptions need a catch of their own. A
    // missing staff access, or a load() or parse() that throws, ends the attempt before the
    // credentials are sent.
    try {
        ManagedStaffAccess *staff = m_session.staffAccess();
        if (!staff)
            throw StateError(QStringLiteral("Company staff access is not available."));
        staff->load(m_localUserId);
        const OstrelServerConfig config = OstrelServerConfig::parse(address, false);
        // The lambda copies config because this function returns before the sign-in has answered.
        continueWith(
            this, OstrelSignIn::signInAndLoadCapabilities(config, username, password),
            [this, config](const OstrelServerSession &session) { afterSignIn(config, session); },
            [this](std::exception_ptr error) { fail(error); });
    } catch (...) {
        fail(std::current_exception());
    }
}

void StaffReconnectDialog::afterSignIn(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    // Read once and handed down the chain, so the identity check, the lease query and accept() all
    // get the same id.
    const QString deviceId = RememberedServer(m_session.sharedSecureStore(), m_supportFolder).installationId();
    continueWith(
        this, OstrelApiClient().v9Request(config, QStringLiteral("company-identity"), session),
        [this, config, session, deviceId](const json &identity) {
            ManagedStaffAccess *staff = m_session.staffAccess();
            if (!staff)
                throw StateError(QStringLiteral("Company staff access is not available."));
            // Has to come before afterIdentity(): an exception here leads to fail(), and the
            // device is not enrolled.
            staff->verifyRecoveryIdentity(identity, deviceId);
            afterIdentity(config, session, deviceId);
        },
        [this](std::exception_ptr error) { fail(error); });
}

void StaffReconnectDialog::afterIdentity(const OstrelServerConfig &config, const OstrelServerSession &session,
                                         const QString &deviceId)
{
    continueWith(
        this, RememberedServer(m_session.sharedSecureStore(), m_supportFolder).enroll(m_localUserId, config, session),
        [this, config, deviceId] { afterEnrolment(config, deviceId); },
        [this](std::exception_ptr error) { fail(error); });
}

void StaffReconnectDialog::afterEnrolment(const OstrelServerConfig &config, const QString &deviceId)
{
    // enroll() delivers no value, so the credential is read back under the same local user id. The
    // throw below happens inside the previous continuation, which passes it to fail().
    const std::optional<json> entry =
        RememberedServer(m_session.sharedSecureStore(), m_supportFolder).read(m_localUserId);
    if (!entry || !entry->contains("credential"))
        throw StateError(QStringLiteral("The remembered company device is missing."));
    // From here on the device's own session is used; the staff sign-in's session is not passed
    // further.
    continueWith(
        this, OstrelDeviceSession().restoreDevice(config, entry->at("credential")),
        [this, config, deviceId](const OstrelServerSession &device) { afterDeviceSession(config, device, deviceId); },
        [this](std::exception_ptr error) { fail(error); });
}

void StaffReconnectDialog::afterDeviceSession(const OstrelServerConfig &config, const OstrelServerSession &device,
                                              const QString &deviceId)
{
    OstrelRequestOptions options;
    options.query = {{QStringLiteral("device_id"), deviceId}};
    continueWith(
        this,
        OstrelApiClient().v9Request(config, QStringLiteral("device-session/lease"), device, QByteArrayLiteral("GET"),
                                    options),
        [this, device, deviceId](const json &lease) {
            ManagedStaffAccess *staff = m_session.staffAccess();
            if (!staff)
                throw StateError(QStringLiteral("Company staff access is not available."));
            // Accepting is asynchronous too, so succeed() waits for its future. accept() gets both
            // ids, the user of the device session and the local user.
            continueWith(
                this, staff->accept(lease, deviceId, device.user.id, m_localUserId), [this] { succeed(); },
                [this](std::exception_ptr error) { fail(error); });
        },
        [this](std::exception_ptr error) { fail(error); });
}

void StaffReconnectDialog::fail(std::exception_ptr error)
{
    QString text = kGeneralFailure;
    try {
        // Rethrowing gives access to the type behind the exception_ptr, which decides the text.
        std::rethrow_exception(error);
    } catch (const OstrelApiException &apiError) {
        text = apiError.message();
    } catch (...) {
        // Every other failure reads the same; its detail stays out of sight.
    }
    m_password->clear();
    // Unlocks the form with address and username still filled in, so a retry needs only the
    // password again.
    setBusy(false);
    m_error->setText(text);
    m_error->show();
    // The whole sentence stays in view below the fields.
    m_scroll->setMinimumHeight(std::min(m_scroll->widget()->sizeHint().height(), kMaximumContentHeight));
    adjustSize();
}

void StaffReconnectDialog::succeed()
{
    m_password->clear();
    setBusy(false);
    // Ends exec() with the Accepted result that showStaffReconnect() reports as restored access.
    accept();
}

} // namespace erp

#include "moc_staff_reconnect_dialog.cpp"
